// Reading and writing the sort bookmarks file.
#include "common/sort_bookmarks.h"

#include "common/record_access.h"
#include "platform/numbers.h"

namespace common {

using common::slot::sequential;

void write_sort_bookmarks(plat::Runtime& rt, std::string_view prefix, const SortBookmarks& marks) {
  // The whole text goes out in one write: with 250 rows it has 1500 lines.
  std::string text;
  // Going through a single loses nothing for 16-bit values, since a single holds whole numbers
  // exactly up to 16777216.
  auto number = [&](int v) {
    text += plat::number_text_single(float(v));
    text += "\r\n";
  };
  number(chain_end_count);
  for (int16_t e : marks.chain_end) number(e);
  // With no rows this writes -1, which the reader turns back into a size of 0.
  number(marks.last_row());
  for (const BookmarkRow& row : marks.rows) {
    for (const Bookmark& b : row) {
      number(b.record);
      text += '"';
      text += b.key;
      text += "\"\r\n";
    }
  }
  rt.open(sequential, common::company_file(prefix, ".FKY"), plat::FileMode::output);
  rt.write_text(sequential, text);
  rt.close(sequential);
}

SortBookmarks read_sort_bookmarks(plat::Runtime& rt, std::string_view prefix) {
  rt.open(sequential, common::company_file(prefix, ".FKY"), plat::FileMode::input);
  return common::reading_text_file(rt, sequential, [&] {
    SortBookmarks marks;
    if (rt.input_number(sequential) != chain_end_count) common::damaged_file();
    for (int16_t& e : marks.chain_end) e = plat::to_int16(rt.input_number(sequential));
    const double last = rt.input_number(sequential);
    // The range is tested before the conversion to int and before the resize, so NaN or a huge
    // figure reaches neither. 249 passes and gives 250 rows, -1 gives none, and 250 or 3.5 counts
    // as damage.
    if (!(last >= -1 && last < bookmark_max_rows) || last != double(int(last))) common::damaged_file();
    marks.rows.resize(size_t(int(last) + 1));
    for (BookmarkRow& row : marks.rows) {
      for (Bookmark& b : row) {
        b.record = plat::to_int16(rt.input_number(sequential));
        // The key is taken as a whole line, not as a delimited field, so commas and quotes inside
        // it stay part of the key; only the outer pair of quotes is removed below.
        b.key = rt.line_input(sequential);
        if (b.key.size() >= 2 && b.key.front() == '"' && b.key.back() == '"')
          b.key = b.key.substr(1, b.key.size() - 2);
      }
    }
    rt.close(sequential);
    return marks;
  });
}

}  // namespace common
