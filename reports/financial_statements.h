// C03FST: the financial reports of the I/C General Ledger: command 33
// "Print Trial Balance", commands 32.1 to 32.11 and 32.99 (the income
// statements by department, consolidated, or all of them) and commands
// 73.1 to 73.5 and 73.99 (the schedules of G/L accounts, customers and
// vendors). The ledger index is loaded into block 4 over the item index, so
// the index is marked as not loaded when the program ends. Nothing of the
// company is written. A queued 32 or 33 that follows runs in a new run of
// this program, a queued 73 in the same run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_editor.h"
#include "common/item_index.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/report.h"
#include "common/status_file.h"

namespace reports {

// The period date text of a posting date YYMMDD, its year read through the
// two-digit year window: "March 5, 1986", "March 5, 2026"; dates before
// 01/01/77 read as January 1, 1977.
std::string period_date_text(double yymmdd);

// An income-statement amount: the 15-character amount, a negative one in
// parentheses in the same width ("     (1,234.56)").
std::string statement_amount_text(double cents);
// Percent of `value` against `base` in tenths, without sign: "12.3", ".5",
// ".0"; "***" for a zero base or above 999.9.
std::string percent_text(double value, double base);
// The department digit of an account: the fifth character of its numeric
// text (4011 gives 1); the last digit of a shorter number.
int department_digit(double number);
// The key length of the alphabetical schedules: the largest k up to 13 for
// which `rows` rows of k + 2 bytes fit in `free_bytes` less 1000; at least 1.
int schedule_key_length(int rows, int64_t free_bytes);

// A row of an alphabetical schedule's table.
struct ScheduleRow {
  std::string key;   // upper-case name cut to the key length
  int position = 0;  // ledger index entry
};
// Sorts the rows by key with a heapsort; rows with equal keys come out in
// no defined order.
void heap_sort_rows(std::vector<ScheduleRow>& rows);

class FinancialStatements : public common::ModuleProgram {
 public:
  FinancialStatements();

  // Income statement selection codes.
  static constexpr int consolidated = 10;
  static constexpr int all_departments = 99;

 protected:
  void main() override;

 private:
  // ---- the frame ----
  void start();
  void load_ledger_index();
  common::LedgerIndexEntry index_entry(int position);
  common::LedgerRecord record_at(int position);
  int section_start(int s) const { return status_.section_start[size_t(s)]; }
  void show_title_screen(const std::string& row_1);
  void operator_keys(bool on);
  common::PageLayout page_layout(std::function<void(common::Report&)> heading) const;
  // The end of a trial balance or income statement run.
  [[noreturn]] void end_of_run();
  void move_queue_up();
  [[noreturn]] void back_to_queue_runner();

  // ---- trial balance ----
  void print_trial_balance(common::Report& report);
  void statement_heading(common::Report& report);

  // ---- income statement ----
  struct RangeEntry {
    double number = 0;
    bool heading = false;
    int position = 0;  // ledger index entry
    int digit = 0;
    bool income = false;  // an income account: its amounts are shown negated
    double current = 0;
    double year_to_date = 0;
  };
  struct SectionSums {
    int count = 0;
    double current = 0;
    double year_to_date = 0;
    // What the section adds to Net Income: income accounts add, expense
    // accounts take away. Only sections past the fifth use it.
    double net_current = 0;
    double net_year_to_date = 0;
  };
  void set_up_income_statement();
  // Prints the statements of the selection; true when END or FLUSH stopped
  // one (FLUSH leaves the loop).
  void print_income_statements(common::Report& report);
  // One statement; false when it was not printed (nothing to show).
  bool print_statement(common::Report& report, int department);
  void merge_account_families();
  bool close_section(common::Report& report, int section, int printed);
  bool amount_line(common::Report& report, int label_column, std::string_view label, double current,
                   double year_to_date);
  bool net_income_lines(common::Report& report);
  bool computed_line(common::Report& report, std::string_view label, double current, double year_to_date);
  std::string department_title() const;

  // ---- schedules ----
  [[noreturn]] void run_schedules();
  void print_schedule(int option);
  void schedule_heading(common::Report& report, int option);
  bool print_account_schedule(common::Report& report);
  bool print_name_schedule(common::Report& report, common::ReportEngine& engine, int option);
  // False when the operator ended the build.
  bool build_table(common::ReportEngine& engine, int section, std::vector<ScheduleRow>& rows);

  std::optional<common::FieldEditor> editor_;
  common::IndexBlockRef block_;
  int32_t loaded_bytes_ = 0;

  int command_ = 0;
  int option_ = 0;
  bool all_ = false;
  int selection_ = 0;  // command 32: department 0-9, consolidated, all_departments

  std::string prefix_;
  std::string company_label_;
  std::string company_name_;
  double income_transfer_account_ = 0;
  double last_posting_date_ = 0;
  int journal_state_ = 0;
  std::string period_text_;
  std::string printer_id_line_;
  common::StatusFile status_;

  // Income statement tables and state.
  std::vector<RangeEntry> range_;
  std::array<int, 11> department_counts_{};
  // Section 0 (before the first heading) and one section a heading, at
  // least five; Net Income closes the last one.
  std::vector<std::string> captions_;
  std::vector<SectionSums> sums_;
  int net_income_section_ = 5;
  bool suppress_consolidated_line_ = false;
  bool merged_ = false;
  int department_ = 0;
  bool statement_printed_ = false;

  // Schedules.
  std::string today_;
  int key_length_ = 13;
  bool schedule_flushed_ = false;
};

}  // namespace reports
