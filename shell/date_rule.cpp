/*
 * Accepts a typed date in two stages: tidied_date_text shapes it by text rules alone, and
 * checked_session_date lets the clock decide whether such a day exists. The first stage lets
 * impossible months and days through, so its result is not yet a checked date. Both return nothing
 * for a refused text.
 */
#include "shell/date_rule.h"

#include <vector>

#include "common/screen.h"

namespace shell {

namespace {

constexpr size_t date_length = 8;
constexpr size_t digits_only_length = 6;

std::vector<std::string> parts_of(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '/') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

}  // namespace

std::optional<std::string> tidied_date_text(std::string_view typed) {
  std::string text = common::upper_case_answer(typed);
  // The placeholder has eight characters too and would pass the length test below.
  if (text == unset_date) return std::nullopt;
  for (char& c : text)
    if (c == '-') c = '/';
  std::vector<std::string> parts = parts_of(text);
  if (parts.size() == 3) {
    // One "0" is added at most, so an empty part stays too short: "1//90" becomes "01/0/90", seven
    // characters, and is refused.
    for (std::string& part : parts)
      if (part.size() < 2) part.insert(0, "0");
    text = parts[0] + "/" + parts[1] + "/" + parts[2];
  }
  // Month, day and year typed together.
  if (text.size() == digits_only_length)
    text = text.substr(0, 2) + "/" + text.substr(2, 2) + "/" + text.substr(4);
  if (text.size() != date_length) return std::nullopt;
  return text;
}

std::optional<std::string> checked_session_date(plat::Runtime& rt, std::string_view typed) {
  std::optional<std::string> text = tidied_date_text(typed);
  if (!text) return std::nullopt;
  // The clock is the judge: set it to the text and back to what it held.
  const std::string saved = rt.date();
  const int refused = rt.trap([&] { rt.set_date(*text); });
  if (refused != 0) return std::nullopt;
  rt.set_date(saved);
  return text;
}

}  // namespace shell
