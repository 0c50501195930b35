// C03FST: start, the ledger index in block 4, the trial balance, the page
// heading of the statements and the end of a run.
#include "reports/financial_statements.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/amount.h"
#include "common/company_code.h"
#include "common/company_config.h"
#include "common/memory_image.h"
#include "common/record_access.h"
#include "common/report_line.h"
#include "common/screen.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "platform/numbers.h"
#include "platform/year_window.h"
#include "reports/inventory_listings.h"

namespace reports {
namespace {

namespace sf = launcher::session_field;
using common::Report;
using common::ReportLine;

constexpr int report_width = 72;
constexpr int first_account_entry = 6;  // after the five class records
constexpr int index_entry_bytes = 4;

constexpr int trial_balance_command = 33;
constexpr int income_statement_command = 32;
constexpr int schedules_command = 73;

// Trial balance columns.
constexpr int caption_column = 6;
constexpr int number_column = 9;
constexpr int name_column = 15;
constexpr int amount_end_column = 66;
constexpr int rule_column = 56;
constexpr int page_end_column = 65;
constexpr std::string_view heading_rule = "     ------------------------------------------------------------";

// Each name fills nine characters, padded with blanks, so month m starts at (m - 1) * 9: March
// starts at 18. The two literals join without a gap because "September" fills its slot exactly.
constexpr std::string_view month_names =
    "January  February March    April    May      June     July     August   September"
    "October  November December ";
constexpr int month_name_width = 9;

}  // namespace

std::string period_date_text(double yymmdd) {
  // The key is taken apart as YYYYMMDD: 19860305 gives year 1986, month 198603 % 100 = 3 and day
  // 5.
  const long key = plat::posting_date_key(yymmdd);
  const long year = key / 10000, month = key / 100 % 100, day = key % 100;
  std::string name;
  // A month outside 1 to 12 leaves the name empty instead of indexing outside the table; the text
  // then starts with a blank.
  if (month >= 1 && month <= 12)
    name = common::right_trim(month_names.substr(size_t((month - 1) * month_name_width), month_name_width));
  return name + " " + std::to_string(day) + ", " + std::to_string(year);
}

FinancialStatements::FinancialStatements() : ModuleProgram("C03FST") {}

void FinancialStatements::main() {
  editor_.emplace(screen());
  start();
  // run_schedules does not return, so everything below serves commands 32 and 33 alone.
  if (command_ == schedules_command) run_schedules();

  common::ReportEngine engine(screen(), *editor_);
  Report report(engine, page_layout([this](Report& r) { statement_heading(r); }));
  report.start();
  screen().locate_clear_to_bottom(2, 0);
  operator_keys(true);
  if (command_ == trial_balance_command) {
    print_trial_balance(report);
    // An operator END or FLUSH comes here as well.
    if (report.page_number() > 0) report.finish_page();
  } else {
    print_income_statements(report);
  }
  // FLUSH ends the queue after this command and the run here.
  const bool flushed = report.flushed();
  // A flushed run must not reach end_of_run, which would go on with a queued 32 or 33. The queue
  // is ended first and control then goes straight to the queue runner.
  if (flushed) end_command_queue();
  report.end_output();
  if (flushed) back_to_queue_runner();
  end_of_run();
}

// ---------------------------------------------------------------- start

void FinancialStatements::start() {
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  prefix_ = common::company_prefix(ctx().data_drive, code);
  company_label_ = "(" + ctx().data_drive.substr(0, 1) + ") " + code;
  command_ = ctx().current_command.command_number;
  option_ = ctx().current_command.option_number;
  if (command_ != trial_balance_command && command_ != income_statement_command &&
      command_ != schedules_command)
    back_to_queue_runner();

  // A configuration that cannot be read whole leaves the values it had.
  common::CompanyConfig config;
  common::read_configuration_file(rt(), prefix_, config);
  company_name_ = config.company_name;
  income_transfer_account_ = config.number(common::config_number::income_transfer_account);

  if (command_ == income_statement_command) {
    // Options 1 to 9 are the department itself, and 10 stands for department 0. The codes overlap:
    // option 11 becomes the selection code 10, consolidated, so option_ and selection_ must not be
    // mixed up.
    selection_ = option_;
    if (option_ == 10) selection_ = 0;
    if (option_ == 11) selection_ = consolidated;
    if (option_ == 99) selection_ = all_departments;
  }
  printer_id_line_ = s.printer_id_line();
  // This has to follow the choice of selection_ above: with option_ already set to 1, an income
  // statement run for all departments would be taken for department 1.
  if (option_ == 99) {
    all_ = true;
    option_ = 1;
  }

  // The status file comes before the index, because load_ledger_index takes the section starts
  // from status_ to know how many entries it needs.
  status_ = common::read_status_file(rt(), prefix_);
  last_posting_date_ = status_.cell(common::status_cell::last_posting_date);
  journal_state_ = int(std::lround(status_.cell(common::status_cell::journal_state)));
  load_ledger_index();

  period_text_ = period_date_text(last_posting_date_);
  // A report program reads the ledger; it never makes one.
  const std::string ledger = common::company_file(prefix_, ".L");
  if (rt().find(ledger).empty()) plat::raise(plat::err::file_not_found);
  common::open_ledger_file(rt(), prefix_);

  // The schedules leave with the index loaded and the ledger open, but without a title screen or
  // the income statement tables.
  if (command_ == schedules_command) return;
  if (command_ == trial_balance_command)
    show_title_screen("I/C - Trial  Balance: " + company_label_);
  else
    show_title_screen("I/C - Income Statement - " + department_title());
  screen().show_one_moment(ctx().message_row);
  if (command_ == income_statement_command) set_up_income_statement();
}

void FinancialStatements::load_ledger_index() {
  // Block 4 holds the item index the queue runner loaded; the ledger index
  // goes over it. A block too small for the ledger index (or none) is made
  // anew: the item index is loaded again after this program anyway.
  launcher::SharedMemory memory(shared_area(rt(), ctx()));
  // The start of the end section is the number of index positions, counted from 0: 250 positions
  // need 1000 bytes. At least one entry is asked for, so the block is never of zero size.
  const int32_t wanted = std::max<int32_t>(section_start(common::ledger_section::end), 1) * index_entry_bytes;
  int32_t size = 0;
  // Blocks are laid downwards in the segment, so block 4 reaches from its own address up to that
  // of block 3, and the difference is its size. Without a block 4 the size stays 0 and the block
  // is made below.
  if (memory.block_count() >= 4) size = int32_t(memory.block_address(3)) - int32_t(memory.block_address(4));
  if (size < wanted) {
    while (memory.block_count() > 3) memory.release_block();
    memory.allocate_block(4, wanted);
    size = wanted;
  }
  // The address is asked for only now, since block 4 may just have been made anew. index_entry
  // reads through this reference for the rest of the run.
  block_ = common::IndexBlockRef{ctx().area_segment, memory.block_address(4), size};
  const common::MemoryTarget target{block_.segment, block_.address, size};
  loaded_bytes_ =
      common::load_memory_image(rt(), common::slot::sequential, common::company_file(prefix_, ".X"), target);
  // Every entry the sections name must have come with the image.
  if (wanted > loaded_bytes_) plat::raise(common::damaged_file_error);
}

common::LedgerIndexEntry FinancialStatements::index_entry(int position) {
  // The whole four-byte entry must lie within the bytes loaded, not merely within the block. With
  // 400 bytes loaded, position 99 is the last allowed; position 100 would need 404.
  if (position < 0 || int64_t(position + 1) * index_entry_bytes > loaded_bytes_) common::damaged_file();
  const auto word = [&](int at) {
    const uint16_t a = uint16_t(block_.address + at);
    return int16_t(common::peek_word(rt(), block_.segment, a));
  };
  return {word(position * index_entry_bytes), word(position * index_entry_bytes + 2)};
}

common::LedgerRecord FinancialStatements::record_at(int position) {
  const int record = index_entry(position).record;
  // Ledger records are numbered from 1, so an entry with a zero or negative record number stops
  // the run before the ledger is read.
  if (record < 1) plat::raise(common::damaged_file_error);
  return common::read_ledger_record_at(rt(), record);
}

void FinancialStatements::show_title_screen(const std::string& row_1) { screen().show_heading(row_1); }

void FinancialStatements::operator_keys(bool on) {
  editor_->set_function_keys(on ? common::key_kind::operators : common::key_kind::cleared);
  editor_->draw_key_legend(on ? common::key_kind::operators : common::key_kind::cleared);
}

common::PageLayout FinancialStatements::page_layout(std::function<void(Report&)> heading) const {
  // The foot text is taken from the session in start(), so a layout made before start() would have
  // an empty foot.
  return {.heading = std::move(heading),
          .width = report_width,
          .margin = common::MarginRule::report_program,
          .print_foot = true,
          .foot_text = printer_id_line_};
}

// ---------------------------------------------------------------- trial balance

void FinancialStatements::print_trial_balance(Report& report) {
  double total = 0;
  std::string caption;
  int group_lines = 0;
  for (int p = first_account_entry; p < section_start(common::ledger_section::customers); ++p) {
    const common::LedgerRecord r = record_at(p);
    // An odd key marks a heading record. Its name is only held here and printed with the first
    // account after it, so a heading without accounts leaves no line. Setting group_lines to 0
    // makes that next account print the caption.
    if (index_entry(p).key % 2 != 0) {
      caption = r.name;
      group_lines = 0;
      continue;
    }
    if (group_lines == 0) {
      ReportLine c;
      c.place_at_column(caption_column, caption);
      // The three lines are the blank, the caption and the first account, so a caption does not
      // end a page without an account under it. When a call returns false the listing ends here,
      // without a total.
      if (!report.keep_together(3) || !report.blank() || !report.line(c)) return;
    }
    ++group_lines;
    // Below journal state 2 the balance brought forward is shown; from 2 on it is the record's
    // computed balance. The total adds up the same figure that is printed.
    const double balance = journal_state_ < 2 ? r.balance_forward : r.balance();
    ReportLine l;
    l.place_at_column(number_column, numeric_text(r.number));
    l.place_at_column(name_column, r.name);
    l.place_right_aligned(amount_end_column,
                          common::format_amount(balance, common::largest_amount_cents, 15));
    if (!report.line(l)) return;
    total += balance;
  }
  // The rule, the total and the double rule stay on one page.
  if (!report.keep_together(3)) return;
  ReportLine l;
  l.place_at_column(rule_column, "----------");
  if (!report.line(l)) return;
  l.clear();
  l.place_at_column(caption_column, "Total");
  l.place_right_aligned(amount_end_column, common::format_amount(total, common::largest_amount_cents, 15));
  if (!report.line(l)) return;
  l.clear();
  l.place_at_column(rule_column, "==========");
  report.line(l);
}

void FinancialStatements::statement_heading(Report& report) {
  report.centred(company_name_);
  std::string title = command_ == trial_balance_command ? "Trial Balance" : "Income Statement";
  // Only state 1 marks the title; states 0 and 2 or more print it plain.
  if (journal_state_ == 1) title += "-Unposted";
  report.centred(title);
  if (command_ == trial_balance_command) {
    report.centred(period_text_);
    ReportLine l;
    l.place_right_aligned(page_end_column, "Page" + numeric_text(report.page_number()));
    report.line(l);
    report.line(heading_rule);
    if (report.engine().destination() == 1) report.blank();
    // The trial balance heading is complete here; the department line and the column titles below
    // belong to the income statement.
    return;
  }
  if (!suppress_consolidated_line_)
    report.centred(department_ == consolidated ? std::string("Consolidated Statement")
                                               : "Department #" + numeric_text(department_));
  report.centred("Period Ending:  " + period_text_);
  report.blank();
  ReportLine l;
  l.place_at_column(37, "Current    %     Year-To-Date     %");
  report.line(l);
}

// ---------------------------------------------------------------- the end of a run

void FinancialStatements::end_of_run() {
  // A following 32 or 33 skips the queue runner: it is moved into the current command's place
  // first, since the new run of this program takes its command from there. Anything else, a queued
  // 73 included, goes through the queue runner.
  const launcher::QueueEntry next = session().queued(0);
  if (next.command_number == income_statement_command || next.command_number == trial_balance_command) {
    move_queue_up();
    rt().close(common::slot::ledger);
    chain_to_program("FST");
  }
  back_to_queue_runner();
}

// Moves every three-byte entry one place forward, the first queued one over the current command,
// which must lie directly before the queue. Going upwards, each byte is read before it is
// overwritten. The last entry is then zeroed, or its command would stand in the queue twice.
void FinancialStatements::move_queue_up() {
  const int last_slot = sf::queued_commands + 3 * (sf::queue_slots - 1);
  for (int n = sf::current_command; n < last_slot; ++n) set_session_byte(n, session_byte(n + 3));
  for (int n = last_slot; n < last_slot + 3; ++n) set_session_byte(n, 0);
}

void FinancialStatements::back_to_queue_runner() {
  rt().close(common::slot::ledger);
  screen().clear_screen();
  // The ledger index lies in block 4 now: the item index must be loaded
  // again before the next command that needs it.
  session().set_index_loaded(0);
  // Control does not come back from here, so the ledger must be closed and the index marked before
  // this call.
  chain_to_program("QRN");
}

}  // namespace reports
