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
  if (length < 0) length = 0;
  const std::size_t needed = std::size_t(length) + text.size();
  // A text that is a piece of this line itself stays where it is.
  const std::less<const char*> before;
  const bool own_text =
      !before(text.data(), text_.data()) && before(text.data(), text_.data() + text_.size());
  if (needed > text_.capacity() && !own_text) text_.reserve(std::max(needed, line_room));
  text_.resize(size_t(length), ' ');
  text_ += text;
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
