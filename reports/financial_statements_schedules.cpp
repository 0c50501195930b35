// C03FST: the schedules of G/L accounts, customers and vendors (numbers
// and names, in number order or alphabetically).
#include <algorithm>
#include <array>

#include "common/context.h"
#include "common/record_access.h"
#include "common/report_line.h"
#include "common/screen.h"
#include "launcher/session_block.h"
#include "reports/financial_statements.h"
#include "reports/inventory_listings.h"

namespace reports {
namespace {

using common::Report;
using common::ReportLine;

constexpr int schedules_command = 73;
// The account schedule starts at this index entry and prints nothing if the customers begin at or
// before it.
constexpr int first_account_entry = 6;
// Upper limit of the sort key; a crowded memory makes the key shorter.
constexpr int longest_key = 13;
constexpr int64_t memory_reserve = 1000;
constexpr int last_option = 5;

// One row for each option. The section picks the index range of customers or vendors;
// print_account_schedule sets its own range and doesn't use it. The two headings are spaced to
// stand over the columns of the printed lines.
struct Schedule {
  std::string_view name;
  int section = 0;
  std::string_view title;
  std::string_view heading_1;
  std::string_view heading_2;
  bool alphabetic = false;
};
constexpr std::array<Schedule, 5> schedules = {{
    {"Print General Ledger Accounts", 0, "General  Ledger", "G/L Acct", " Number       Acct Name", false},
    {"Print Customers (Numeric)", 1, "Customers In Numeric Order", "  Customer", " No.   Name", false},
    {"Print Customers (Alphabetic)", 1, "Customers In Alphabetic Order", "  Customer", " No.   Name", true},
    {"Print Vendors (Numeric)", 2, "Vendors In Numeric Order", "  Vendor", " No.   Name", false},
    {"Print Vendors (Alphabetic)", 2, "Vendors In Alphabetic Order", "  Vendor", " No.   Name", true},
}};
// Options count from 1 and the table from 0. An option outside 1 to 5 is moved to the nearest end,
// so the index stays inside the table.
const Schedule& schedule_of(int option) { return schedules[size_t(std::clamp(option, 1, last_option) - 1)]; }

// Columns.
constexpr int gl_caption_column = 12;
constexpr int gl_number_column = 3;
constexpr int gl_name_column = 14;
constexpr int number_column = 1;
constexpr int name_column = 8;
constexpr int date_column = 27;
constexpr int page_end_column = 70;
constexpr int dash_width = 70;

// The table build's lines on the screen.
constexpr int notice_row = 19;
constexpr int status_row = 20;
constexpr int status_column = 2;
constexpr std::string_view continuation_mark = " (CONT.)";

}  // namespace

// Shares the free memory, less the reserve, among the rows and takes off two bytes a row. With
// 4000 bytes free, 200 rows get 3000 / 200 - 2 = 13 characters and 500 rows get 4. The result
// stays between 1 and 13 even if less than the reserve is free, and no rows count as one, which
// avoids a division by zero.
int schedule_key_length(int rows, int64_t free_bytes) {
  const int64_t n = std::max(rows, 1);
  const int64_t k = (free_bytes - memory_reserve) / n - 2;
  return int(std::clamp<int64_t>(k, 1, longest_key));
}

// Sorts in place, in ascending order of key. Rows with equal keys may change places, so names that
// agree over the whole key length don't keep their ledger order. An empty table or a single row is
// left as it is.
void heap_sort_rows(std::vector<ScheduleRow>& rows) {
  const auto sift_down = [&rows](size_t root, size_t end) {
    for (;;) {
      size_t child = 2 * root + 1;
      if (child >= end) return;
      // Goes down on the side of the larger child; swapping in the smaller one would leave a
      // parent below its other child.
      if (child + 1 < end && rows[child].key < rows[child + 1].key) ++child;
      if (!(rows[root].key < rows[child].key)) return;
      std::swap(rows[root], rows[child]);
      root = child;
    }
  };
  const size_t n = rows.size();
  // Builds the heap from the last parent back to the root. Rows from n / 2 on have no children and
  // need no step.
  for (size_t start = n / 2; start-- > 0;) sift_down(start, n);
  // The largest remaining key moves to the end, and the heap shrinks by one. Keys B, C, A form the
  // heap C, B, A and come out as A, B, C.
  for (size_t end = n; end-- > 1;) {
    std::swap(rows[0], rows[end]);
    sift_down(0, end);
  }
}

// Prints the chosen schedule, or all five in turn, and then takes over further schedule commands
// waiting in the queue without leaving. Only when the next command is a different one does control
// go back to the queue runner.
void FinancialStatements::run_schedules() {
  show_title_screen("I/C - Print Schedules: " + company_label_);
  screen().show_one_moment(ctx().message_row);
  operator_keys(false);
  today_ = session().today_date();
  int largest = 1;
  // One key length serves the whole run, so it is worked out for the largest section.
  for (int s = 1; s <= 4; ++s) largest = std::max(largest, section_start(s + 1) - section_start(s));
  key_length_ = schedule_key_length(largest, common::free_memory_bytes(rt()));

  for (;;) {
    for (int option = option_; option <= last_option; ++option) {
      print_schedule(option);
      // FLUSH skips the schedules still to come of this run.
      if (!all_ || schedule_flushed_) break;
    }
    // A queued 73 runs in this run; FLUSH has ended the queue already.
    const launcher::QueueEntry next = session().queued(0);
    if (next.command_number != schedules_command) break;
    // The queue must move up before the current command is read, as the screen ID is made from it.
    // The option comes from next, which was copied beforehand.
    move_queue_up();
    ctx().current_command = session().current_command();
    ctx().screen_id = common::make_screen_id(ctx().current_command);
    option_ = next.option_number;
    // Option 99 stands for all schedules and starts again at the first.
    all_ = option_ == 99;
    if (all_) option_ = 1;
  }
  back_to_queue_runner();
}

// Builds a new engine and report for each schedule, so page numbers and operator state don't run
// on into the next one.
void FinancialStatements::print_schedule(int option) {
  const Schedule& schedule = schedule_of(option);
  show_title_screen("I/C - " + std::string(schedule.name) + ": " + company_label_);
  operator_keys(true);
  common::ReportEngine engine(screen(), *editor_);
  Report report(engine, page_layout([this, option](Report& r) { schedule_heading(r, option); }));
  report.start();
  if (option == 1)
    print_account_schedule(report);
  else
    print_name_schedule(report, engine, option);
  // A schedule without lines, or one ended before its first page, has no page to finish.
  if (report.page_number() > 0) report.finish_page();
  // Kept in a member before the operator state is cleared, because run_schedules needs it after
  // this report is gone.
  schedule_flushed_ = report.flushed();
  engine.clear_operator_state();
  report.end_output();
}

// Called through the page layout for each new page, so the page number is read here and not when
// the report is set up.
void FinancialStatements::schedule_heading(Report& report, int option) {
  const Schedule& schedule = schedule_of(option);
  report.centred(company_name_);
  report.centred("Listing  of");
  report.centred("I/C - " + std::string(schedule.title));
  ReportLine l;
  l.place_at_column(date_column, "Date Printed: " + today_);
  l.place_right_aligned(page_end_column, "Page" + numeric_text(report.page_number()));
  report.line(l);
  report.line(schedule.heading_1);
  report.line(schedule.heading_2);
  report.line(std::string(dash_width, '-'));
}

// Lists the accounts under the captions of their headings. False means that the operator or the
// report ended the listing early.
bool FinancialStatements::print_account_schedule(Report& report) {
  const int end = section_start(common::ledger_section::customers);
  if (end <= first_account_entry) return true;
  if (!report.page_break()) return false;
  std::string caption;
  int group_lines = 0;
  const auto caption_lines = [&] {
    ReportLine c;
    c.place_at_column(gl_caption_column, caption);
    return report.blank() && report.line(c) && report.blank();
  };
  common::ReportEngine& engine = report.engine();
  for (int p = first_account_entry; p < end; ++p) {
    const common::LedgerRecord r = record_at(p);
    if (engine.check_operator_keys() || report.stopped()) return false;
    // A heading is only remembered here. Its caption prints with the first account after it, so a
    // heading without accounts leaves no trace.
    if (index_entry(p).key % 2 != 0) {
      caption = r.name;
      group_lines = 0;
      continue;
    }
    // Asks for three lines in one piece, so that the blank, the caption and the blank after it
    // aren't split between pages.
    if (group_lines == 0 && (!report.keep_together(3) || !caption_lines())) return false;
    ++group_lines;
    // Breaks the page here, ahead of the line, because the caption has to be repeated with its
    // mark before the next account.
    if (engine.fewer_lines_left_than(1)) {
      if (!report.page_break()) return false;
      caption = common::right_trim(caption) + std::string(continuation_mark);
      if (!caption_lines()) return false;
    }
    ReportLine l;
    l.place_at_column(gl_number_column, numeric_text(r.number));
    l.place_at_column(gl_name_column, r.name);
    if (!report.line(l)) return false;
  }
  return true;
}

// The numeric schedules follow the index as it stands; the alphabetic ones follow the sorted
// table. An empty section prints no lines.
bool FinancialStatements::print_name_schedule(Report& report, common::ReportEngine& engine, int option) {
  const Schedule& schedule = schedule_of(option);
  if (engine.check_operator_keys() || report.stopped()) return false;
  std::vector<ScheduleRow> rows;
  if (schedule.alphabetic && !build_table(engine, schedule.section, rows)) return false;
  const int first = section_start(schedule.section);
  const int count = section_start(schedule.section + 1) - first;
  for (int k = 1; k <= count; ++k) {
    const int position = schedule.alphabetic ? rows[size_t(k - 1)].position : first - 1 + k;
    // The record is read again for an alphabetic schedule too, as the table holds only a shortened
    // upper-case key and the position.
    const common::LedgerRecord r = record_at(position);
    ReportLine l;
    l.place_at_column(number_column, numeric_text(r.number));
    l.place_at_column(name_column, r.name);
    if (!report.line(l)) return false;
  }
  return true;
}

// Reads the names of a section into rows and sorts them, showing its progress on the screen. False
// means that the operator ended the loading, and the caller then prints nothing from the partial
// table.
bool FinancialStatements::build_table(common::ReportEngine& engine, int section,
                                      std::vector<ScheduleRow>& rows) {
  operator_keys(false);
  const int first = section_start(section);
  const int count = section_start(section + 1) - first;
  if (count <= 0) {
    operator_keys(true);
    return true;
  }
  common::Screen& s = screen();
  const auto notice = [&](std::string_view text) {
    s.locate_clear_line(notice_row, 0);
    // Centres the text: the 32 characters of the loading notice start 16 columns left of the
    // centre.
    s.move_to_column(ctx().centre_column - double(text.size()) / 2);
    s.print_highlighted(text);
  };
  notice(" Loading Tables-Please Stand By ");
  const std::string total = numeric_text(count) + " ";
  rows.clear();
  for (int k = 1; k <= count; ++k) {
    s.colour_normal();
    s.locate(status_row, status_column);
    s.print(" Status " + numeric_text(k) + " :" + total);
    const common::LedgerRecord r = record_at(first - 1 + k);
    // Upper case makes the order independent of the case of the names. With a key length of 4,
    // "Baker" and "Bakery" both become "BAKE" and count as equal.
    rows.push_back({common::upper_case_line(r.name).substr(0, size_t(key_length_)), first - 1 + k});
    if (engine.check_operator_keys() || engine.ended_by_operator()) return false;
  }
  notice(" Sorting Tables-Please Stand By ");
  heap_sort_rows(rows);
  operator_keys(true);
  s.locate_clear_lines(notice_row, 0, 1);
  return true;
}

}  // namespace reports
