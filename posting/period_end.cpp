// C03PCL: End of period and end of year.
#include "posting/period_end.h"

#include <algorithm>
#include <cmath>

#include "common/company_code.h"
#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace posting {
namespace {

namespace cell = common::status_cell;
namespace lo = common::ledger_offset;

// Files of the rolled copies while they are written; the company's ledger
// and item files keep their own slots.
constexpr int rolled_ledger_slot = 6;
constexpr int rolled_item_slot = 7;

// Index positions the rolls start from: the class records 1 to 5 stand
// first in the general-ledger section.
constexpr int period_first_position = 5;
// The year close has no lower limit on keys, so its start position alone keeps it off the five
// class records.
constexpr int year_first_position = 6;
// Compared with index keys, which hold the account number times 2: key 100 is account 50, and
// class record 5 has key 10.
constexpr int lowest_rolled_key = 100;  // numbers below 50 are the class records

// Values of class_or_address that the year close looks for; an account with any other value there
// keeps its balance.
constexpr int income_class = 4;
constexpr int expense_class = 5;

constexpr int cleared_row = 19;
constexpr int request_row = 12;
constexpr int request_indent = 14;

// Overwrites one amount inside the record image with its MBF double form and leaves the bytes
// around it alone. The offset must leave room for the whole number, as nothing here checks it.
void put_amount(std::span<uint8_t> record, size_t offset, double cents) {
  // Negative zero compares equal to 0, so this assignment replaces it with a plain zero before the
  // conversion.
  if (cents == 0) cents = 0;  // never a negative zero
  const auto bytes = plat::double_to_mbf8(cents);
  std::copy(bytes.begin(), bytes.end(), record.begin() + std::ptrdiff_t(offset));
}

using common::put_single;
using common::put_word;

bool file_exists(plat::Runtime& rt, const std::string& name) { return !rt.find(name).empty(); }

// The test comes first so that a name with no file is passed over instead of reaching kill.
void remove_if_there(plat::Runtime& rt, const std::string& name) {
  if (file_exists(rt, name)) rt.kill(name);
}

// The ledger record a position of the index names.
int ledger_record_of(const common::LedgerIndex& index, int position) {
  // Positions count from 1 and entry 0 is not an account, so an index of 10 entries accepts 1 to
  // 9. A bad position stops the run before any record is changed through it.
  if (position < 1 || size_t(position) >= index.entries.size()) common::damaged_file();
  const int record = index.entries[size_t(position)].record;
  if (record < 1) common::damaged_file();
  return record;
}

// The key of a position: the number x 2, odd for a heading.
int16_t key_of(const common::LedgerIndex& index, int position) {
  if (position < 1 || size_t(position) >= index.entries.size()) common::damaged_file();
  return index.entries[size_t(position)].key;
}

// In C++ the remainder of a negative odd number is -1, so comparing with 0 sorts negative keys
// correctly too.
bool whole_number_key(int16_t key) { return key % 2 == 0; }

}  // namespace

// ---- record images ----

std::span<uint8_t> RecordImage::record(int r) {
  // Gives a writable view of record r, growing the image with zero bytes when it is too short.
  // With 100-byte records, record 3 ends at byte 300 and the view covers bytes 200 to 299. Growing
  // may move the buffer, which makes views taken earlier invalid.
  if (r < 1) plat::raise(plat::err::bad_record_number);
  const size_t end = size_t(r) * size_t(record_length_);
  if (bytes_.size() < end) bytes_.resize(end, 0);
  return std::span<uint8_t>(bytes_).subspan(end - size_t(record_length_), size_t(record_length_));
}

// Returns a copy and, unlike record(), never grows the image. A record past the end comes back as
// zeros, and one that is only partly there is filled up with zeros.
std::vector<uint8_t> RecordImage::read(int r) const {
  if (r < 1) plat::raise(plat::err::bad_record_number);
  std::vector<uint8_t> out(size_t(record_length_), 0);
  const size_t start = size_t(r - 1) * size_t(record_length_);
  if (start < bytes_.size())
    std::copy_n(bytes_.begin() + std::ptrdiff_t(start), std::min(out.size(), bytes_.size() - start),
                out.begin());
  return out;
}

// Reads the whole open file into memory, record by record. The count is rounded up so that a short
// last record is not lost: 250 bytes in 100-byte records give (250 + 99) / 100 = 3 records.
RecordImage RecordImage::load(plat::Runtime& rt, int file_number, int record_length) {
  RecordImage image(record_length);
  const int64_t length = rt.lof(file_number);
  const int64_t records = (length + record_length - 1) / record_length;
  image.bytes_.reserve(size_t(records) * size_t(record_length));
  for (int64_t r = 1; r <= records; ++r) {
    // The records are laid end to end, so record() finds the right bytes only if each read
    // delivers exactly record_length bytes.
    const std::vector<uint8_t> bytes = rt.get(file_number, int32_t(r));
    image.bytes_.insert(image.bytes_.end(), bytes.begin(), bytes.end());
  }
  return image;
}

// The target file must be open with the same record length as the image, because record r is
// written under the same number r.
void RecordImage::save(plat::Runtime& rt, int file_number) const {
  for (int r = 1; r <= records(); ++r) rt.put(file_number, r, read(r));
}

// ---- the rolls ----

void roll_ledger_period(RecordImage& ledger, const common::LedgerIndex& index,
                        const common::SectionStarts& starts, bool posted_since_period_end) {
  // The general-ledger section is the first that holds anything.
  int section = 0;
  // A section is empty when its start is not below the next one's. With starts 1, 1, 40 the first
  // section is passed over and the second holds positions 1 to 39. The limit keeps the look-ahead
  // inside the free_area entry.
  while (section < common::ledger_section::free_area &&
         starts[size_t(section)] >= starts[size_t(section) + 1])
    ++section;
  // Every section is empty, so there is nothing to roll and the image stays unchanged.
  if (section == common::ledger_section::free_area) return;
  const int end = starts[size_t(section) + 1];
  for (int position = period_first_position; position < end; ++position) {
    const int16_t key = key_of(index, position);
    // Headings have odd keys and class records have keys below 100; neither carries a balance to
    // roll. Account 1000, with key 2000, goes on.
    if (!whole_number_key(key) || key < lowest_rolled_key) continue;
    const std::span<uint8_t> record = ledger.record(ledger_record_of(index, position));
    const common::LedgerRecord account = common::decode_ledger_record(record);
    // Period amounts count only if the journal state cell is not 0; a ledger posting that went
    // through sets it to 2. With 50000 cents forward and 1250 for the period, the new forward
    // balance is 51250, or 50000 when nothing was posted.
    const double period = posted_since_period_end ? account.period_amount : 0;
    put_amount(record, lo::balance_forward, plat::nearest(account.balance_forward + period));
    put_amount(record, lo::period_amount, 0);
  }
}

// Sets the income and expense accounts to zero without carrying their amounts anywhere. Other
// accounts are skipped before any write, so their records stay byte for byte the same.
void close_ledger_year(RecordImage& ledger, const common::LedgerIndex& index,
                       const common::SectionStarts& starts) {
  const int end = starts[common::ledger_section::customers];
  for (int position = year_first_position; position < end; ++position) {
    if (!whole_number_key(key_of(index, position))) continue;
    const std::span<uint8_t> record = ledger.record(ledger_record_of(index, position));
    const common::LedgerRecord account = common::decode_ledger_record(record);
    if (account.class_or_address != income_class && account.class_or_address != expense_class) continue;
    put_amount(record, lo::balance_forward, 0);
    put_amount(record, lo::period_amount, 0);
    // LedgerPosting can take aux_1 as the head of the account's journal chain, and the roll
    // replaces the journal, so the link goes with the amounts.
    put_word(record, lo::aux_1, 0);
  }
}

// An item takes two neighbouring records, the first with an odd number: 7 goes with 8. Period
// figures are cleared in both kinds of close, year figures only at year end.
void clear_item_figures(RecordImage& items, int record_a, PeriodClose close) {
  if (record_a < 1 || record_a % 2 == 0 || record_a + 1 > items.records()) common::damaged_file();
  namespace a_off = common::item_a_offset;
  namespace b_off = common::item_b_offset;
  const std::span<uint8_t> a = items.record(record_a);
  // Both views stay valid together because the check above proved that the second record exists,
  // so this call cannot grow the image.
  const std::span<uint8_t> b = items.record(record_a + 1);
  put_word(a, a_off::units_sold_ptd, 0);
  put_amount(b, b_off::cost_of_sales_ptd, 0);
  put_amount(b, b_off::sales_ptd, 0);
  if (close == PeriodClose::year) {
    put_single(a, a_off::units_sold_ytd, 0);
    put_amount(b, b_off::cost_of_sales_ytd, 0);
    put_amount(b, b_off::sales_ytd, 0);
  }
}

// Must run after roll_ledger_period() has been given the journal state, which is zeroed here. The
// zero counts match the new journal file that write_rolled_files() creates.
void reset_period_cells(common::StatusFile& status) {
  for (int c : {cell::receivables_transfer_mark, cell::general_accounting_transfer_mark, cell::journal_state,
                cell::journal_records_used, cell::journal_detail_count, cell::journal_entry_count,
                cell::spare_counter_10, cell::daily_invoice_count})
    status.cell(c) = 0;
}

// ---- the files of a run ----

void write_rolled_files(plat::Runtime& rt, const PeriodEndNames& names, const RecordImage& ledger,
                        const RecordImage& items, const common::StatusFile& status) {
  // Everything is written under the rolled names, so the company's own files are untouched until
  // swap_in_rolled_files().
  rt.open(rolled_ledger_slot, common::company_file(names.rolled, ".L"), plat::FileMode::random,
          common::ledger_record_length);
  ledger.save(rt, rolled_ledger_slot);
  rt.close(rolled_ledger_slot);
  rt.open(rolled_item_slot, common::company_file(names.rolled, ".INV"), plat::FileMode::random,
          common::item_record_length);
  items.save(rt, rolled_item_slot);
  rt.close(rolled_item_slot);
  common::create_journal_file(rt, names.rolled);
  common::create_cost_file(rt, names.rolled);
  common::write_status_file(rt, names.rolled, status);
}

void swap_in_rolled_files(plat::Runtime& rt, const PeriodEndNames& names) {
  // The old files move aside first, which frees their names for the rolled ones. A company file
  // that does not exist is skipped, whereas each rolled file must be there.
  for (std::string_view ext : common::replaced_extensions) {
    const std::string own = common::company_file(names.company, ext);
    if (file_exists(rt, own)) rt.rename(own, common::company_file(names.backup, ext));
  }
  for (std::string_view ext : common::rolled_extensions)
    rt.rename(common::company_file(names.rolled, ext), common::company_file(names.company, ext));
  // The old copies go only after every rolled file has its final name.
  for (std::string_view ext : common::replaced_extensions)
    remove_if_there(rt, common::company_file(names.backup, ext));
}

// ---- the program ----

PeriodEnd::PeriodEnd() : ModuleProgram("C03PCL") {}

void PeriodEnd::main() {
  // Without a session or a data drive there is no company to close; draw_screen() also takes the
  // first character of data_drive, which must not be empty.
  if (!ctx().has_session || ctx().data_drive.empty()) chain_to_program("QRN");
  editor_.emplace(screen());
  editor().set_function_keys(common::key_kind::none);
  // 41 closes the period; any other command the year.
  close_ =
      ctx().current_command.command_number == end_of_period_command ? PeriodClose::period : PeriodClose::year;
  const std::string code = session().company_code();
  prefix_ = common::company_prefix(ctx().data_drive, code);
  names_ = common::period_end_names(ctx().data_drive, code);
  draw_screen();

  // A result of 0 means the roll ran through; anything else is the error that stopped it.
  const int e = rt().trap([&] { roll(); });
  if (e != 0) {
    // Nothing of a roll that could not be finished stays: the company's
    // files are as they were, and the error is reported as usual.
    const plat::RuntimeError failure = rt().last_error();
    // The failure was copied beforehand because these trapped calls may raise errors of their own.
    // Files are closed before the settling works on them by name.
    rt().trap([&] { rt().close_all(); });
    rt().trap([&] { common::settle_period_end_files(rt(), names_); });
    plat::raise(failure.code, failure.line);
  }

  ask_for_program_disk();
  chain_to_program("QRN");
}

void PeriodEnd::draw_screen() {
  common::Screen& s = screen();
  const common::SharedContext& c = ctx();
  const std::string label = std::string("(") + c.data_drive.front() + ") " + session().company_code();
  s.colour_normal();
  s.clear_screen();
  s.show_one_moment(c.message_row);
  s.colour_heading();
  s.locate(0, 0);
  s.print_centred(c.system_title);
  s.show_screen_id();
  s.locate(1, 0);
  s.print_centred((close_ == PeriodClose::period ? "I/C - End-of-Period Processing: "
                                                 : "I/C - End-of-Year Processing: ") +
                  label);
  s.colour_normal();
}

// Finds the item index in the shared area. With the directory at 1000, the words at 994 and 992
// hold the addresses of blocks 3 and 4; if these are 5000 and 4200, the index is 800 bytes long.
// With fewer than four blocks the size is 0, which clear_items() rejects as soon as there are
// items.
common::IndexBlockRef PeriodEnd::index_block() {
  const common::SharedContext& c = ctx();
  if (c.block_count < 4) return common::IndexBlockRef{c.area_segment, 0, 0};
  // Block k lies at the word directory_address - 2k; blocks are carved
  // downwards, so block 4 ends where block 3 begins.
  const uint16_t block_3 = uint16_t(peek_word(uint16_t(c.directory_address - 6)));
  const uint16_t block_4 = uint16_t(peek_word(uint16_t(c.directory_address - 8)));
  return common::IndexBlockRef{c.area_segment, block_4, block_3 > block_4 ? int32_t(block_3 - block_4) : 0};
}

// Reads the files into memory, changes only the images, and writes nothing under the rolled names
// until all changes have succeeded. A damaged index or item found on the way therefore stops the
// run before the first rolled file exists.
void PeriodEnd::roll() {
  common::settle_period_end_files(rt(), names_);

  common::CompanyConfig config;
  common::read_configuration_file(rt(), prefix_, config);
  status_ = common::read_status_file(rt(), prefix_);
  const common::LedgerIndex index = common::load_ledger_index(rt(), prefix_, status_.section_start);
  common::open_ledger_file(rt(), prefix_);
  RecordImage ledger = RecordImage::load(rt(), common::slot::ledger, common::ledger_record_length);
  screen().locate_clear_line(cleared_row, 0);

  screen().show_one_moment(ctx().message_row);
  if (close_ == PeriodClose::period)
    roll_ledger_period(ledger, index, status_.section_start, status_.cell(cell::journal_state) != 0);
  else
    close_ledger_year(ledger, index, status_.section_start);

  screen().show_one_moment(ctx().message_row);
  common::open_item_file(rt(), prefix_);
  RecordImage items = RecordImage::load(rt(), common::slot::item, common::item_record_length);
  clear_items(items);

  reset_period_cells(status_);
  // The company's files are closed here because the swap renames them.
  rt().close(common::slot::ledger);
  rt().close(common::slot::item);
  // The rolled files and the swap are one write group: the disk holds the
  // company as it was or rolled whole, and neither the rolled copies nor the
  // old files moved aside ever reach it, so a failure leaves nothing behind.
  plat::WriteGroup roll(rt());
  write_rolled_files(rt(), names_, ledger, items, status_);
  swap_in_rolled_files(rt(), names_);
  roll.commit();
}

void PeriodEnd::clear_items(RecordImage& items) {
  const common::IndexBlockRef block = index_block();
  // The cell holds the position after the last item: 4 means items at 1, 2 and 3, and 1 means
  // none. Capacity must be greater than the last position, so for 4 it must be at least 4.
  const double end = std::floor(status_.cell(cell::item_index_end));
  if (end > 1 && end - 1 >= block.entry_capacity()) common::damaged_file();
  for (int position = 1; position < end; ++position)
    clear_item_figures(items, common::read_index_entry(rt(), block, position).record, close_);
}

// ---- the program disk ----

void PeriodEnd::ask_for_program_disk() {
  screen().colour_normal();
  screen().locate_clear_to_bottom(3, 0);
  while (!program_disk_present()) {
    // Enter tries the disk again; any other key shows the request again.
    do {
      show_program_disk_request();
    } while (editor().wait_for_response_key() != common::field_exit::empty_enter);
  }
}

// Tests for the disk by opening a program file on it. Any error counts as absent, and on success
// the slot is closed again for later use.
bool PeriodEnd::program_disk_present() {
  const std::string file = ctx().program_prefix + ctx().system_number + "PLD.EXE";
  return rt().trap([&] {
    rt().open(common::slot::sequential, file, plat::FileMode::input);
    rt().close(common::slot::sequential);
  }) == 0;
}

void PeriodEnd::show_program_disk_request() {
  common::Screen& s = screen();
  const common::SharedContext& c = ctx();
  const int column = c.centre_column - request_indent;
  const std::string drive(1, c.program_prefix.empty() ? ' ' : c.program_prefix.front());
  s.colour_normal();
  // The five strings, the last one empty, fill rows 12 to 16, so the key prompt lands on row 17
  // below a blank row.
  int row = request_row;
  for (const std::string& line :
       {std::string("Please  insure   that   your"), std::string("Inventory Control Posting"),
        std::string("and Maintenance disk is in"), "drive " + drive + ".", std::string()})
    s.print_at(row++, column, line);
  s.print_at(row, column, "  When ready press ");
  s.print_inverse(c.enter_key_name);
}

}  // namespace posting
