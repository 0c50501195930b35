// The status file ".S": the cell count n, cells 1..n (singles) and the eight
// section starts of the ledger index.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace common {

// Cells of the status file (1-based, as the programs number them).
namespace status_cell {
inline constexpr int receivables_transfer_mark = 1;
inline constexpr int last_journal_entry_number = 2;
inline constexpr int general_accounting_transfer_mark = 3;
inline constexpr int last_invoice_number = 4;
inline constexpr int last_posting_date = 5;  // YYMMDD
inline constexpr int journal_state = 6;      // 0 nothing entered, 1 unposted, 2 posted
inline constexpr int journal_records_used = 7;
inline constexpr int journal_detail_count = 8;
inline constexpr int journal_entry_count = 9;
inline constexpr int spare_counter_10 = 10;
inline constexpr int status_11 = 11;
inline constexpr int open_po_list_length = 12;
inline constexpr int backorder_count = 13;
inline constexpr int daily_invoice_count = 14;
inline constexpr int item_bookmark_base = 15;
inline constexpr int item_index_end = 16;
inline constexpr int item_records_allocated = 17;
inline constexpr int item_index_capacity = 18;  // 8000.01: capacity + partitions / 100
inline constexpr int item_partition_count = 19;
inline constexpr int item_lowest_number = 20;   // partition 1
inline constexpr int item_highest_number = 21;  // partition 1
inline constexpr int item_count = 22;           // partition 1
// The cells of partition p (1-based): lowest, highest, count.
constexpr int partition_lowest(int p) { return 17 + 3 * p; }
}  // namespace status_cell

// Sections of the ledger index and the indices of their starts.
namespace ledger_section {
inline constexpr int gl_accounts = 0;
inline constexpr int customers = 1;
inline constexpr int vendors = 2;
inline constexpr int extension = 3;  // read in the extension layout; empty in this module
inline constexpr int free_area = 6;  // section_start(6): first entry of the free area
inline constexpr int end = 7;        // section_start(7): entry count, entry 0 included
}  // namespace ledger_section

using SectionStarts = std::array<int16_t, 8>;

// Cells held per status file: a new company has 22; partitioned data of the
// older version has 19 + 3 per partition, up to 99 partitions.
inline constexpr int status_min_cells = 19;
inline constexpr int status_max_cells = 19 + 3 * 99;
inline constexpr int status_known_cells = 22;
// Ledger index entries, entry 0 included: the free area ends at entry 5016.
inline constexpr int ledger_index_max_entries = 5017;

class StatusFile {
 public:
  // A file of `count` cells, all 0, starts all 1.
  explicit StatusFile(int count = status_known_cells);

  int count() const { return count_; }
  // Cells 1..count; cells 20..22 are always there (0 in a shorter file).
  float& cell(int i) { return cells_.at(size_t(i)); }
  float cell(int i) const { return cells_.at(size_t(i)); }
  SectionStarts section_start{};

 private:
  int count_ = status_known_cells;
  std::vector<float> cells_;  // [0] unused
};

// The status file of a new company: 22 cells, cell 5 the posting date,
// cells 11, 12, 15, 16 = 1, cell 18 = 8000.01, starts 1, 18, 18, ... 18.
StatusFile new_company_status(float posting_date_yymmdd);

// The starts are checked: entry 0 before the first section, never
// decreasing, the entry count inside the ledger index's capacity.
bool section_starts_valid(const SectionStarts& s);

// Reads prefix + ".S" in slot 1. A missing file is 53 to the caller's trap;
// a count or starts outside their tables, a file that ends early or a
// number beyond its field is damaged_file_error.
StatusFile read_status_file(plat::Runtime& rt, std::string_view prefix);
// Writes prefix + ".S" with the count read.
void write_status_file(plat::Runtime& rt, std::string_view prefix, const StatusFile& status);

}  // namespace common
