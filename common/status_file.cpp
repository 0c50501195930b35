// Reading and writing the status file.
#include "common/status_file.h"

#include <algorithm>

#include "common/record_access.h"
#include "platform/numbers.h"

namespace common {

// One element more than the cells, as index 0 is unused. A file of 19 cells still gets storage for
// 22, while `count_` stays 19.
StatusFile::StatusFile(int count)
    : count_(count), cells_(size_t(std::max(count, status_known_cells)) + 1, 0.0f) {
  section_start.fill(1);
}

StatusFile new_company_status(float posting_date_yymmdd) {
  StatusFile s(status_known_cells);
  s.cell(status_cell::last_posting_date) = posting_date_yymmdd;
  s.cell(status_cell::status_11) = 1;
  s.cell(status_cell::open_po_list_length) = 1;
  s.cell(status_cell::item_bookmark_base) = 1;
  s.cell(status_cell::item_index_end) = 1;
  s.cell(status_cell::item_index_capacity) = 8000.01f;
  // Entries 1 to 17 belong to the first section. The equal starts after it make the other sections
  // empty, and the last 18 is the entry count with entry 0 included.
  s.section_start = {1, 18, 18, 18, 18, 18, 18, 18};
  return s;
}

// Equal neighbours are allowed and mean an empty section. As the starts never decrease, testing
// the last one against the capacity bounds them all.
bool section_starts_valid(const SectionStarts& s) {
  if (s[0] < 1) return false;
  for (size_t k = 1; k < s.size(); ++k)
    if (s[k] < s[k - 1]) return false;
  return s[ledger_section::end] <= ledger_index_max_entries;
}

StatusFile read_status_file(plat::Runtime& rt, std::string_view prefix) {
  rt.open(slot::sequential, company_file(prefix, ".S"), plat::FileMode::input);
  return reading_text_file(rt, slot::sequential, [&] {
    double n = rt.input_number(slot::sequential);
    // The range test comes first so that the conversion to int is defined; NaN fails it too. Whole
    // counts from 19 to 316 pass.
    if (!(n >= status_min_cells && n <= status_max_cells) || n != double(int(n))) damaged_file();
    StatusFile s{int(n)};
    for (int i = 1; i <= s.count(); ++i) s.cell(i) = float(rt.input_number(slot::sequential));
    for (int16_t& start : s.section_start) start = plat::to_int16(rt.input_number(slot::sequential));
    if (!section_starts_valid(s.section_start)) damaged_file();
    rt.close(slot::sequential);
    return s;
  });
}

void write_status_file(plat::Runtime& rt, std::string_view prefix, const StatusFile& status) {
  // One number a line, as PRINT # writes a single, handed over in one write.
  std::string text;
  const auto add = [&text](float v) { (text += plat::number_text_single(v)) += "\r\n"; };
  // Uses the count and not the storage size, so a file read with 19 cells is written with 19 and
  // its extra zero cells stay out.
  add(float(status.count()));
  for (int i = 1; i <= status.count(); ++i) add(status.cell(i));
  for (int16_t start : status.section_start) add(float(start));
  rt.open(slot::sequential, company_file(prefix, ".S"), plat::FileMode::output);
  rt.write_text(slot::sequential, text);
  rt.close(slot::sequential);
}

}  // namespace common
