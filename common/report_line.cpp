#include "common/report_line.h"

namespace common {

void ReportLine::fit(int length) {
  if (length < 0) length = 0;
  text_.resize(size_t(length), ' ');
}

void ReportLine::place_at_column(int c, std::string_view text) {
  fit(c - 1);
  text_ += text;
}

void ReportLine::place_centred(int width, std::string_view text) {
  // Integer part of a half: the floor, also when the text is wider than the
  // report and the difference is negative.
  const int diff = width - int(text.size());
  const int half = diff >= 0 ? diff / 2 : -((-diff + 1) / 2);
  place_at_column(half + 1, text);
}

void ReportLine::place_right_aligned(int c, std::string_view text) {
  fit(c - int(text.size()));
  text_ += text;
}

}  // namespace common
