// The line buffer of a report: text placed at a column, centred in the
// report width, or ending at a column. Columns count from 1.
#pragma once

#include <string>
#include <string_view>

namespace common {

class ReportLine {
 public:
  // The line is padded with blanks or cut to c - 1 characters, then the text
  // is appended, so the text starts in column c. A column below 1 counts as 1.
  void place_at_column(int c, std::string_view text);
  // Centred in `width` columns: the text starts in column
  // floor((width - length) / 2) + 1.
  void place_centred(int width, std::string_view text);
  // The line is padded or cut so that the text, appended, ends in column c;
  // a text longer than c starts in column 1.
  void place_right_aligned(int c, std::string_view text);

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }
  void assign(std::string_view text) { text_.assign(text); }

 private:
  // Pads with blanks or cuts to exactly `length` characters (none below 0),
  // then appends `text`.
  void fit_then_append(int length, std::string_view text);
  std::string text_;
};

}  // namespace common
