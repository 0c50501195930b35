#include "common/report_line.h"

#include <algorithm>
#include <functional>

namespace common {

namespace {
// Room a line takes at once when it first outgrows the string's own: the
// widest printer line and a little more, so that building a line grows it
// once instead of at every column.
constexpr std::size_t line_room = 136;
}  // namespace

void ReportLine::fit_then_append(int length, std::string_view text) {
  const std::size_t keep = length < 0 ? 0 : std::size_t(length);
  const std::size_t had = text_.size();
  const std::size_t needed = keep + text.size();
  if (needed > text_.capacity()) {
    // A text that is a piece of this line itself stays where it is: the
    // string grows as it appends it.
    const std::less<const char*> before;
    const bool own_text = !before(text.data(), text_.data()) && before(text.data(), text_.data() + had);
    if (!own_text) text_.reserve(std::max(needed, line_room));
  }
  if (keep <= had)
    text_.erase(keep);
  else
    text_.append(keep - had, ' ');
  text_.append(text);
}

void ReportLine::place_at_column(int c, std::string_view text) { fit_then_append(c - 1, text); }

void ReportLine::place_centred(int width, std::string_view text) {
  // Integer part of a half: the floor, also when the text is wider than the
  // report and the difference is negative.
  const int diff = width - int(text.size());
  const int half = diff >= 0 ? diff / 2 : -((-diff + 1) / 2);
  place_at_column(half + 1, text);
}

void ReportLine::place_right_aligned(int c, std::string_view text) {
  fit_then_append(c - int(text.size()), text);
}

}  // namespace common
