// C03PCL: Process End-of-Period (command 41) and Process End-of-Year
// (command 42).
//
// End-of-Period closes the posted period: the period amount of every
// general-ledger account goes into its balance forward, the items' period
// figures are cleared, the journal, the daily invoices and the cost
// accumulators start afresh and the period counters of the status file go
// back to 0. End-of-Year clears the income and expense accounts and the
// items' year figures as well. The queue runner has checked beforehand that
// the command may run; the program asks nothing until it has finished.
//
// A roll is all or nothing. The ledger, item, status, cost accumulator and
// journal files are rolled into copies beside the company's own files
// ("I!" + code); only when every copy is complete are they swapped in by
// renames, the old files (and the daily invoices) lying under a backup name
// ("I#" + code) until the swap is through. The status file leaves first and
// comes back last, so a company whose status file is missing while its
// backup is there is one whose swap did not finish: the old files are put
// back before anything else happens, and a failure at any point leaves the
// company as it was before the run. The roll needs room on the data disk
// for its copies; without it nothing is changed and the full disk is
// reported. A ledger rolled without its journal
// emptied would be counted twice by the next posting; a half-cleared item
// file or a truncated status file would be worse than no roll at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_editor.h"
#include "common/item_index.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/period_end_files.h"
#include "common/status_file.h"

namespace posting {

inline constexpr int end_of_period_command = 41;
inline constexpr int end_of_year_command = 42;

enum class PeriodClose { period, year };

// A record file held whole in memory while it is rolled: records numbered
// from 1, `record_length` bytes each.
class RecordImage {
 public:
  explicit RecordImage(int record_length) : record_length_(record_length) {}
  int record_length() const { return record_length_; }
  int records() const { return int(bytes_.size() / size_t(record_length_)); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Record r (1 or more). A record beyond the end makes the image reach it,
  // the records between holding zero bytes, as a record file grows when a
  // record past its end is written.
  std::span<uint8_t> record(int r);
  // Record r as it reads: zero bytes beyond the end.
  std::vector<uint8_t> read(int r) const;

  // The whole file open on `file_number` (a trailing part of a record reads
  // as a whole record padded with zeros), and the image written to it.
  static RecordImage load(plat::Runtime& rt, int file_number, int record_length);
  void save(plat::Runtime& rt, int file_number) const;

 private:
  int record_length_ = 1;
  std::vector<uint8_t> bytes_;
};

// End-of-Period on the ledger: the first non-empty section of the index
// (the general-ledger accounts), positions 5 to its end, headings and the
// numbers below 50 (the class records) left out. Each account's balance
// forward becomes nearest(balance forward + period amount) and its period
// amount 0; with nothing posted since the last End-of-Period the period
// amount counts as 0. Every other byte of the record stays as it was.
void roll_ledger_period(RecordImage& ledger, const common::LedgerIndex& index,
                        const common::SectionStarts& starts, bool posted_since_period_end);
// End-of-Year on the ledger: positions 6 to the end of the general-ledger
// section whose number is whole; an account of class 4 (income) or 5
// (expense) gets balance forward, period amount and its first chain word 0.
void close_ledger_year(RecordImage& ledger, const common::LedgerIndex& index,
                       const common::SectionStarts& starts);
// The period figures of the item whose record A is `record_a` (units sold,
// cost of sales and sales this period) become 0, at year end the year
// figures too. Record A must be odd with its record B inside the image,
// else damaged_file_error.
void clear_item_figures(RecordImage& items, int record_a, PeriodClose close);
// Cells 1, 3, 6, 7, 8, 9, 10 and 14 of the status file become 0.
void reset_period_cells(common::StatusFile& status);

using common::PeriodEndNames;

// Writes every rolled copy: the ledger and item images, an empty journal
// (17-byte records), a cost accumulator file of ten zeros and the end mark
// -1, and the status file.
void write_rolled_files(plat::Runtime& rt, const PeriodEndNames& names, const RecordImage& ledger,
                        const RecordImage& items, const common::StatusFile& status);
// Moves the replaced files aside and the rolled copies in, then removes the
// old files; run inside the roll's write group, which a failure drops whole.
void swap_in_rolled_files(plat::Runtime& rt, const PeriodEndNames& names);
class PeriodEnd : public common::ModuleProgram {
 public:
  PeriodEnd();

 protected:
  void main() override;

 private:
  void draw_screen();
  // The index block (block 4) as the block directory gives it; empty while
  // the directory holds fewer than four blocks.
  common::IndexBlockRef index_block();
  // Reads the company, rolls it in memory, writes the copies, swaps them in.
  void roll();
  void clear_items(RecordImage& items);
  // Waits until the Posting and Maintenance program disk is in the program drive.
  void ask_for_program_disk();
  void show_program_disk_request();
  bool program_disk_present();

  common::FieldEditor& editor() { return *editor_; }

  std::optional<common::FieldEditor> editor_;
  PeriodClose close_ = PeriodClose::period;
  std::string prefix_;
  PeriodEndNames names_;
  common::StatusFile status_;
};

}  // namespace posting
