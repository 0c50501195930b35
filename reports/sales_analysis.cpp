// C03ANL: the sales analysis program: start, collecting the ranking table,
// sorting, printing and the end of a run.
#include "reports/sales_analysis.h"

#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/company_code.h"
#include "common/company_config.h"
#include "common/record_access.h"
#include "common/report_engine.h"
#include "common/report_line.h"
#include "common/screen.h"
#include "launcher/session_block.h"
#include "platform/numbers.h"
#include "reports/inventory_listings.h"

namespace reports {
namespace {

using analysis::AnalysisKind;
using analysis::RankingRow;
using analysis::SalesFigures;
using common::Report;

constexpr int heading_width = 72;
constexpr int page_number_end_column = 65;
// Two figure lines and a blank line, so that a page break does not part a row.
constexpr int row_room = 3;
constexpr int sorting_row = 22;
constexpr int sorting_column = 23;
constexpr int command_number = 34;
constexpr uint16_t record_word_offset = 2;
// Upper bound for the configured department count: 200 is taken as 127, a negative count as 0.
constexpr int largest_department = 127;

std::string kind_option(AnalysisKind kind) { return std::to_string(int(kind)); }

}  // namespace

SalesAnalysis::SalesAnalysis() : ModuleProgram("C03ANL") {}

// Runs the one analysis of the option, or under option 99 one kind after another up to the
// departments. An analysis stopped without a flush counts as printed, so option 99 then goes on
// with the next kind.
void SalesAnalysis::main() {
  editor_.emplace(screen());
  set_up();
  for (;;) {
    const RunEnd end = run_analysis();
    // A flushed report ends the queue; an analysis without items ends the
    // run (and the rest of option 99) through the queue runner.
    if (end != RunEnd::printed) finish_program(false);
    if (!all_ || kind_ == AnalysisKind::by_department) break;
    kind_ = AnalysisKind(int(kind_) + 1);
    show_title_screen();
  }
  finish_program(session().queued(0).command_number == command_number);
}

void SalesAnalysis::set_up() {
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  prefix_ = common::company_prefix(ctx().data_drive, code);
  company_label_ = "(" + ctx().data_drive.substr(0, 1) + ") " + code;
  const int option = ctx().current_command.option_number;
  const std::optional<AnalysisKind> kind = analysis::analysis_kind(option);
  if (!kind) {
    // finish_program is not used here, as it would write back a printer id line that has not been
    // read yet. The code below relies on chain_to_program not coming back, since it dereferences
    // kind.
    session().set_index_loaded(0);
    chain_to_program("QRN");
  }
  kind_ = *kind;
  all_ = option == 99;

  // The item index lies in block 4, up to block 3.
  if (ctx().block_count >= 4) {
    // Block 4 lies below block 3, so the distance between their start addresses is its length:
    // 40000 and 42000 give 2000 bytes. The casts keep addresses from 32768 up positive in the
    // comparison.
    const uint16_t block_3 = uint16_t(peek_word(uint16_t(ctx().directory_address - 6)));
    const uint16_t block_4 = uint16_t(peek_word(uint16_t(ctx().directory_address - 8)));
    block_ = common::IndexBlockRef{ctx().area_segment, block_4,
                                   block_3 > block_4 ? int32_t(block_3 - block_4) : 0};
  }

  // A configuration that cannot be read whole leaves the values it had.
  common::CompanyConfig config;
  common::read_configuration_file(rt(), prefix_, config);
  company_name_ = config.company_name;
  department_count_ = std::clamp(int(std::lround(config.number(common::config_number::department_count))), 0,
                                 largest_department);

  show_title_screen();
  screen().show_one_moment(ctx().message_row);
  marks_ = common::read_sort_bookmarks(rt(), prefix_);
  common::open_item_file(rt(), prefix_);
  printer_id_line_ = s.printer_id_line();
  status_ = common::read_status_file(rt(), prefix_);
  journal_state_ = int(status_.cell(common::status_cell::journal_state));
  period_date_ = analysis::period_date_text(status_.cell(common::status_cell::last_posting_date));
}

void SalesAnalysis::show_title_screen() {
  screen().show_heading("I/C - Sales Analysis: " + company_label_,
                        std::to_string(ctx().current_command.menu_number) + "." +
                            std::to_string(command_number) + "." + kind_option(kind_));
}

void SalesAnalysis::operator_keys_on() {
  editor_->set_function_keys(common::key_kind::operators);
  editor_->draw_key_legend(common::key_kind::operators);
}

// Collects one row per item, category group or department, sorts the rows by margin and prints
// them. A row holds just the margin and a reference; print_row gets the other figures again from
// the item file or the department sums.
SalesAnalysis::RunEnd SalesAnalysis::run_analysis() {
  common::ReportEngine engine(screen(), *editor_);
  Report report(engine, {.heading = [this](Report& r) { page_heading(r); },
                         .width = heading_width,
                         .margin = common::MarginRule::report_program,
                         .print_foot = true,
                         .foot_text = printer_id_line_});
  report.start();
  operator_keys_on();

  // Under option 99 the same object runs several analyses, so the rows of the one before must go
  // first.
  rows_.clear();
  department_sums_.clear();
  // The category analysis follows a chain, so a head below 0 means no items; the other two go by
  // the item count. With items but a department count of 0, a page is printed without rows.
  const bool empty =
      kind_ == AnalysisKind::by_category ? marks_.head(common::SortOrder::category) < 0 : item_count() == 0;
  if (empty) {
    report.end_output();
    return RunEnd::no_items;
  }

  bool collected = false;
  switch (kind_) {
    case AnalysisKind::by_item:
      collected = collect_by_item(report);
      break;
    case AnalysisKind::by_category:
      collected = collect_by_category();
      break;
    case AnalysisKind::by_department:
      collected = collect_by_department();
      break;
  }
  // A collection broken off by the operator leaves a partial table, which is neither sorted nor
  // printed.
  if (collected) {
    rank();
    print_rows(report);
  }
  // An operator END or FLUSH comes here as well.
  if (report.page_number() > 0) report.finish_page();
  const bool flushed = report.flushed();
  if (flushed) end_command_queue();
  report.end_output();
  return flushed ? RunEnd::flushed : RunEnd::printed;
}

// ---------------------------------------------------------------- collecting

bool SalesAnalysis::collect_by_item(Report& report) {
  const int total = item_count();
  for (int position = 1; position <= total; ++position) {
    SalesFigures f;
    f.add(item_at_position(position));
    // The record is kept rather than the position, because print_row reads the item again by
    // record.
    rows_.push_back({analysis::year_margin(f), common::read_index_entry(rt(), block_, position).record});
    screen().show_progress(position, total);
    report.engine().check_operator_keys();
    if (report.stopped()) return false;
  }
  return true;
}

// Follows the category chain and makes one row per run of neighbouring items with the same
// category. The row refers to the first record of the run, from which category_group can add up
// the same figures again.
bool SalesAnalysis::collect_by_category() {
  const int total = item_count();
  const int limit = item_slot_count();
  int count = 0;
  int record = marks_.head(common::SortOrder::category);
  while (record >= 0) {
    const int first = record;
    std::string category;
    SalesFigures group;
    // The group: consecutive items of the chain with the same category.
    while (record >= 0) {
      // A count above the number of item slots shows a damaged chain, such as one that runs in a
      // circle, which would otherwise keep this loop going for ever.
      if (++count > limit) common::damaged_file();
      const common::Item it = item_at_record(record);
      if (record != first && it.a.category() != category) break;
      category = it.a.category();
      group.add(it);
      screen().show_progress(count, total);
      record = it.a.chain(common::SortOrder::category).next;
    }
    // With categories A, A, B the first walk counts to 3 at B and goes back to 2, so the next walk
    // counts B as 3.
    if (record >= 0) --count;  // the first item of the next group is counted again there
    rows_.push_back({analysis::year_margin(group), first});
  }
  return true;
}

bool SalesAnalysis::collect_by_department() {
  const int total = item_count();
  // The department number is the index, so element 0 stays unused. Items with a department outside
  // 1 to the count appear in no row, while a department without items still gets one.
  department_sums_.assign(size_t(department_count_) + 1, SalesFigures{});
  for (int position = 1; position <= total; ++position) {
    const common::Item it = item_at_position(position);
    const int department = it.a.department();
    if (department >= 1 && department <= department_count_) department_sums_[size_t(department)].add(it);
    screen().show_progress(position, total);
  }
  for (int department = 1; department <= department_count_; ++department)
    rows_.push_back({analysis::year_margin(department_sums_[size_t(department)]), department});
  return true;
}

void SalesAnalysis::rank() {
  common::Screen& s = screen();
  s.locate(sorting_row, sorting_column);
  s.print_highlighted("Sorting Tables - Please Stand By");
  analysis::heapsort_by_margin(rows_);
  s.locate_clear_line(sorting_row, 0);
}

// ---------------------------------------------------------------- printing

void SalesAnalysis::print_rows(Report& report) {
  if (!report.page_break()) return;
  // Highest margin first.
  for (auto row = rows_.rbegin(); row != rows_.rend(); ++row)
    if (!print_row(report, *row)) return;
}

// The reference is read according to kind_: an item's record, the first record of a category
// group, or a department number. A false result makes print_rows stop.
bool SalesAnalysis::print_row(Report& report, const RankingRow& row) {
  if (!report.keep_together(row_room)) return false;
  std::array<std::string, 2> lines;
  switch (kind_) {
    case AnalysisKind::by_item: {
      const common::Item it = item_at_record(row.reference);
      SalesFigures f;
      f.add(it);
      // The number shown comes from the first four characters of the key: "0012" gives 12.
      const std::string number = common::plain_number_text(std::floor(plat::val(it.a.item_key.substr(0, 4))));
      lines = analysis::figure_lines(number, it.a.description, f);
      break;
    }
    case AnalysisKind::by_category: {
      std::string category;
      const SalesFigures f = category_group(row.reference, &category);
      lines = analysis::figure_lines(category, "", f);
      break;
    }
    case AnalysisKind::by_department:
      lines =
          analysis::figure_lines(numeric_text(row.reference), "", department_sums_.at(size_t(row.reference)));
      break;
  }
  return report.line(lines[0]) && report.line(lines[1]) && report.blank();
}

// The report calls this through the lambda set in run_analysis, so kind_ must stay the same while
// a report is being printed.
void SalesAnalysis::page_heading(Report& report) {
  report.centred(company_name_);
  report.centred(analysis::analysis_title(kind_, journal_state_));
  report.centred(period_date_);
  common::ReportLine l;
  l.place_right_aligned(page_number_end_column, "Page" + numeric_text(report.page_number()));
  report.line(l);
  for (const std::string& text : analysis::column_heading_lines(kind_)) {
    if (text.empty())
      report.blank();
    else
      report.line(text);
  }
}

// ---------------------------------------------------------------- items

SalesFigures SalesAnalysis::category_group(int record, std::string* category) {
  const int limit = item_slot_count();
  int count = 0;
  SalesFigures group;
  const int first = record;
  while (record >= 0) {
    if (++count > limit) common::damaged_file();
    const common::Item it = item_at_record(record);
    // The first item is taken whatever *category holds on entry; after that, a different category
    // ends the group.
    if (record != first && it.a.category() != *category) break;
    *category = it.a.category();
    group.add(it);
    record = it.a.chain(common::SortOrder::category).next;
  }
  return group;
}

common::Item SalesAnalysis::item_at_position(int position) {
  return common::read_item(rt(), block_, position);
}

common::Item SalesAnalysis::item_at_record(int record) {
  // The record goes through index entry 0, as every item read does.
  if (block_.entry_capacity() < 1) common::damaged_file();
  // Overwrites the record word of index entry 0, from which the next line takes the record back.
  // The collecting loops start at position 1 and so do not meet the changed entry.
  poke_word(uint16_t(block_.address + record_word_offset), record);
  return common::read_item_at(rt(), common::read_index_entry(rt(), block_, 0).record);
}

// The status cell holds the position after the last item: 101 means 100 items, at positions 1 to
// 100, and 1 or less means none.
int SalesAnalysis::item_count() const {
  const double end = status_.cell(common::status_cell::item_index_end);
  return end > 1 ? int(end) - 1 : 0;
}

// Counts two file records to an item, plus one: 100 records give a limit of 51. The item file must
// be open.
int SalesAnalysis::item_slot_count() { return common::item_file_records(rt()) / 2 + 1; }

// ---------------------------------------------------------------- the end

void SalesAnalysis::finish_program(bool next_is_ours) {
  rt().close(common::slot::item);
  session().set_printer_id_line(printer_id_line_);
  // Entry 0's record word was used as the slot of item reads by record.
  session().set_index_loaded(0);
  // Chaining straight to the next analysis passes the queue runner by, so the queue has to be
  // moved up here first.
  if (next_is_ours) {
    move_queue_up();
    chain_to_program("ANL");
  }
  chain_to_program("QRN");
}

void SalesAnalysis::move_queue_up() {
  namespace sf = launcher::session_field;
  const int last_slot = sf::queued_commands + 3 * (sf::queue_slots - 1);
  // Entries are 3 bytes long. Copying upwards from the lowest byte reads each source byte before
  // it is overwritten; the last slot is then zeroed, or its command would stand in the queue
  // twice.
  for (int n = sf::current_command; n < last_slot; ++n) set_session_byte(n, session_byte(n + 3));
  for (int n = last_slot; n < last_slot + 3; ++n) set_session_byte(n, 0);
}

}  // namespace reports
