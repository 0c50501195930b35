// C03JRP: the journals of the current period, printed from the journal file
// as the entry programs wrote them: command 21 "Print Cash Receipts", 22
// "Print Merchandise Purchased", 23 "Print Invoice Register", 24 "Print
// General Journal" and 26 "Print Merchandise Purchased (Due Date)". Nothing
// is written. When the next queued command is again one of these, it is
// printed in the same run, without going back to the queue runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/field_editor.h"
#include "common/journal_file.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/report.h"
#include "common/report_engine.h"
#include "common/status_file.h"

namespace reports {

// The program's own code of a journal, made from the command: the code less
// 20 is the kind of entry printed, and 27 prints the merchandise purchased in
// order of their due dates.
enum class JournalCode : int {
  cash_receipts = 22,          // command 21, kind 2 (CR)
  invoice_register = 23,       // command 23, kind 3 (IR)
  merchandise_purchased = 24,  // command 22, kind 4 (MP)
  general_journal = 26,        // command 24, kind 6 (GJ)
  purchases_by_due_date = 27,  // command 26, kind 4 in due-date order
};

// The code of a journal command; none for any other command.
std::optional<JournalCode> journal_code_of(int command);
// The kind of entry a journal prints.
common::JournalKind journal_kind_of(JournalCode code);

// What a journal shows: the page title, the column heading lines below the
// page heading, and the title of the screen (the company label follows it).
struct JournalLayout {
  std::string_view page_title;
  std::vector<std::string_view> column_headings;
  std::string_view screen_title;
};
const JournalLayout& journal_layout(JournalCode code);

// A journal date YYMMDD as "MM/DD/YY".
std::string journal_date_text(double yymmdd);

// The sort key of a merchandise-purchased entry in the due-date journal: the
// due date "MM/DD/YY" as the number YYYYMMDD of its windowed year (12/31/99
// before 01/02/00) followed by the entry's last
// record as five digits, so that entries due the same day keep the order of
// the file. An empty text counts as "00/00/00"; a text that is not a date
// ("ASAP") gives 0.
int64_t due_date_key(std::string_view due_text, int last_record);

// One entry as the journals print it: the reference and the text without
// their trailing blanks, and where the entry lies in the file.
struct PrintedEntry {
  common::JournalEntryBuffer entry;
  int head_record = 0;
  int last_record = 0;
};

// The lines of one entry of the cash receipts, invoice register and
// merchandise purchased journals (codes 22, 23, 24, 27), without the blank
// line before it. Amounts of CR and IR entries are taken as already negated.
// `name` is the customer's or vendor's ledger name of line 0 (codes 23, 24,
// 27, when line 0 has one), `receivable` and `payable` the configuration's
// accounts that give the sub-account mark of the cash receipts.
std::vector<std::string> entry_lines(JournalCode code, const PrintedEntry& e, std::string_view name,
                                     int receivable, int payable);

class JournalReports : public common::ModuleProgram {
 public:
  JournalReports();

 protected:
  void main() override;

 private:
  // One row of the due-date table.
  struct DueRow {
    int64_t key = 0;
    int head_record = 0;
  };

  void set_up();
  void show_title_screen();
  void read_session_values();
  // Prints the journal of code_ through the engine, with its end steps.
  void print_journal();
  // The body of codes 22, 23, 24 and 27; false once the operator ended it.
  bool print_entries(common::Report& report);
  bool print_entry(common::Report& report, const PrintedEntry& e);
  bool print_totals(common::Report& report);
  // The body of the general journal; false once the operator ended it.
  bool print_general_journal(common::Report& report);
  bool print_general_entry(common::Report& report, const PrintedEntry& e);
  bool print_general_totals(common::Report& report);
  void page_heading(common::Report& report);

  // Builds and sorts the due-date table; false when the operator ended the
  // journal meanwhile (the table is then not kept).
  bool build_due_date_table(common::ReportEngine& engine);

  // The journal file in its slot, and the entries read from it.
  void open_journal();
  PrintedEntry read_entry(int head_record);

  // The ledger name of a number of section 0 (G/L), 1 (customers) or 2
  // (vendors); a number the ledger index does not hold stops the program.
  std::string ledger_name(int section, int number);
  // The command queue moves up one entry: the first queued entry becomes
  // the current command.
  void move_queue_up();

  std::optional<common::FieldEditor> editor_;
  JournalCode code_ = JournalCode::cash_receipts;

  std::string prefix_;         // data drive + "I-" + company code
  std::string company_label_;  // "(B) ACME01"
  std::string company_name_;
  std::string as_of_date_;
  std::string printer_id_line_;
  int receivable_account_ = 0;
  int payable_account_ = 0;
  common::StatusFile status_;
  common::LedgerIndex ledger_index_;
  common::JournalCounters counters_;

  // Totals of one journal, in cents.
  double credit_total_ = 0;
  double cash_total_ = 0;
  double debit_total_ = 0;

  std::vector<DueRow> due_rows_;
  bool due_table_built_ = false;
};

}  // namespace reports
