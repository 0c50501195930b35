// C03JRP: the journal reports.
#include "reports/journal_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/amount.h"
#include "common/company_code.h"
#include "common/date_text.h"
#include "common/ledger_file.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/report_line.h"
#include "common/screen.h"
#include "launcher/session_block.h"
#include "platform/year_window.h"

namespace reports {
namespace {

namespace sf = launcher::session_field;
using common::JournalKind;
using common::Report;
using common::ReportLine;

constexpr int report_width = 72;
// Stands as the account number of an entry's first line when the entry is void.
constexpr int void_account = -1;
constexpr char text_line_separator = '\x14';

// Columns of the cash receipts, invoice register and merchandise journals.
constexpr int date_column = 1;
constexpr int payor_column = 10;
constexpr int name_column = 15;
// These columns follow the dashes in journal_layout: the number ends at 13, the name fills 15 to
// 33, the reference ends at 42, the account starts at 44 and the detail ends at 63. Change both
// together.
constexpr int number_end_column = 13;
constexpr int name_width = 19;
constexpr int reference_end_column = 42;
constexpr int due_label_column = 15;
constexpr int due_text_column = 20;
constexpr int receipts_account_column = 39;
constexpr int account_column = 44;
constexpr int sub_account_column = 44;
constexpr int detail_end_column = 63;
constexpr int net_end_column = 72;
constexpr int receipts_total_column = 10;
constexpr int total_column = 15;

// Columns of the general journal.
constexpr int je_number_end_column = 14;
constexpr int debit_account_column = 16;
constexpr int credit_account_column = 21;
constexpr int account_name_offset = 5;
constexpr int debit_end_column = 60;
constexpr int credit_end_column = 71;
constexpr int rules_end_column = 70;
constexpr int text_column = 16;

constexpr int page_number_end_column = 70;

// The due-date table's progress lines on the screen.
constexpr int rows_above_message_row = 5;
constexpr int status_row = 20;
constexpr int status_column = 2;
constexpr int sorting_row = 19;

// The trailing blank puts the last dash in column 71 when the rule is right-aligned at
// net_end_column, 72.
constexpr std::string_view single_rule = "---------- ";
constexpr std::string_view double_rule = "========== ";
constexpr std::string_view general_single_rules = "---------- ----------";
constexpr std::string_view general_double_rules = "========== ==========";
constexpr std::string_view sorting_notice = " Sorting-Please Stand By ";

// The number's digits behind a blank, or behind "-" when it is negative.
std::string numeric_text(long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string fit(double amount_cents) { return common::format_amount_fit("", amount_cents); }

bool prints_purchases(JournalCode code) {
  return code == JournalCode::merchandise_purchased || code == JournalCode::purchases_by_due_date;
}

// "C" for a customer's line (the receivable account), "V" for a vendor's.
std::string sub_account_mark(int account, int receivable, int payable) {
  if (account == receivable) return "C";
  if (account == payable) return "V";
  return "";
}

std::optional<int> two_digits(std::string_view text, size_t at) {
  if (at + 2 > text.size()) return std::nullopt;
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

// main uses an empty result to end its loop over queued journals; 25 is not a journal command.
std::optional<JournalCode> journal_code_of(int command) {
  switch (command) {
    case 21:
      return JournalCode::cash_receipts;
    case 22:
      return JournalCode::merchandise_purchased;
    case 23:
      return JournalCode::invoice_register;
    case 24:
      return JournalCode::general_journal;
    case 26:
      return JournalCode::purchases_by_due_date;
    default:
      return std::nullopt;
  }
}

common::JournalKind journal_kind_of(JournalCode code) {
  // The due-date listing has no kind of its own and selects merchandise entries. For the rest the
  // kind is the code less 20, so the two enumerations must stay in step.
  if (code == JournalCode::purchases_by_due_date) return JournalKind::merchandise_purchased;
  return JournalKind(int(code) - 20);
}

const JournalLayout& journal_layout(JournalCode code) {
  static constexpr std::string_view invoice_headings[] = {
      "  Date    No  Name                  Number  No       Detail     Net Amt",
      "-------- ---- ------------------- -------- ---- --------------- -------"};
  static const JournalLayout receipts{
      "I/C-Cash  Receipts",
      {"                                      Acct Sub",
       "  Date   Payor                        No   Acct      Detail     Net Amt",
       "-------- ---------------------------- ---- ---- --------------- -------"},
      "I/C - Print Cash Receipts: "};
  static const JournalLayout invoices{
      "I/C-Invoice Register",
      {"          Customer                 Invoice Acct", invoice_headings[0], invoice_headings[1]},
      "I/C - Print Invoice  Register: "};
  static const JournalLayout purchases{
      "I/C-Merchandise  Purchased",
      {"           Vendor                  Invoice Acct", invoice_headings[0], invoice_headings[1]},
      "I/C - Print Merchandise Purchased: "};
  static const JournalLayout general{
      "I/C-General  Journal",
      {"  Date    JE#  Description                         Debit      Credit",
       "-------- ----- -------------------------------- ----------- ----------"},
      "I/C - Print General Journal: "};
  static const JournalLayout by_due_date{"I/C-Merchandise Purchased  By Due Date", purchases.column_headings,
                                         "I/C - Print Mdse. Purchased  (Due Date): "};
  switch (code) {
    case JournalCode::cash_receipts:
      return receipts;
    case JournalCode::invoice_register:
      return invoices;
    case JournalCode::merchandise_purchased:
      return purchases;
    case JournalCode::general_journal:
      return general;
    case JournalCode::purchases_by_due_date:
      break;
  }
  return by_due_date;
}

std::string journal_date_text(double yymmdd) { return common::mmddyy_of(yymmdd); }

// Makes one sortable number from a MM/DD/YY text and the entry's last record. Text without digits
// where the date should have them gives 0 and sorts ahead of the rest; empty text counts as
// "00/00/00".
int64_t due_date_key(std::string_view due_text, int last_record) {
  const std::string_view text = due_text.empty() ? std::string_view("00/00/00") : due_text;
  const auto year = two_digits(text, 6), month = two_digits(text, 0), day = two_digits(text, 3);
  if (!year || !month || !day) return 0;
  // The date through the year window, so that 01/02/00 is due after
  // 12/31/99; "00/00/00" stays no date and sorts first.
  const bool no_date = *year == 0 && *month == 0 && *day == 0;
  const int64_t date_key = no_date ? 0 : plat::windowed_date_key(long(*year) * 10000 + *month * 100 + *day);
  // The record takes the lowest five digits, so entries due on the same day keep file order as
  // long as record numbers stay below 100000. Without a date, last record 42 gives the key 42.
  return date_key * 100000 + last_record;
}

// Builds the text without printing it, so print_entry can hold the entry together. The entry needs
// at least one line, the amounts must already have the sign they print with, and name may be empty
// where none is printed.
std::vector<std::string> entry_lines(JournalCode code, const PrintedEntry& printed, std::string_view name,
                                     int receivable, int payable) {
  const common::JournalEntryBuffer& e = printed.entry;
  const std::vector<common::JournalLine>& lines = e.lines;
  const bool receipts = code == JournalCode::cash_receipts;
  const bool purchases = prints_purchases(code);
  const common::JournalLine& first = lines.front();
  std::vector<std::string> out;

  ReportLine l;
  l.place_at_column(date_column, journal_date_text(e.date));
  // Void is tested first, so a void entry shows no payor, customer or vendor, and the function
  // returns below before any account or amount is placed.
  if (first.account_number == void_account)
    l.place_at_column(receipts ? payor_column : name_column, "Void");
  else if (code == JournalCode::invoice_register && first.subsidiary_number == 0)
    l.place_at_column(name_column, "Cash");
  else if (receipts)
    l.place_at_column(payor_column, e.text);
  else {
    l.place_right_aligned(number_end_column, std::to_string(first.subsidiary_number));
    l.place_at_column(name_column, name.substr(0, name_width));
  }
  if (!receipts) l.place_right_aligned(reference_end_column, " " + e.reference);
  if (first.account_number == void_account) {
    out.push_back(l.text());
    return out;
  }

  // With one line, account and net amount share the first printed line. With more, each line
  // carries its own detail amount and the net follows on a line alone: 10000 and 2500 cents make
  // three lines, the last with 12500.
  const bool one_line = lines.size() == 1;
  double net = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const common::JournalLine& j = lines[i];
    net += j.amount;
    if (i > 0) l.clear();
    // The due date fills the free name column of the second account line; an entry with only one
    // line gets it on an extra line at the end.
    if (purchases && i == 1 && !e.text.empty()) {
      l.place_at_column(due_label_column, "Due:");
      l.place_at_column(due_text_column, e.text);
    }
    l.place_at_column(receipts ? receipts_account_column : account_column, std::to_string(j.account_number));
    // Customer 45 on the receivable account prints as "C45"; abs lets a negative account number
    // match as well.
    if (receipts && j.subsidiary_number != 0)
      l.place_at_column(sub_account_column,
                        sub_account_mark(std::abs(j.account_number), receivable, payable) +
                            std::to_string(j.subsidiary_number));
    if (!one_line) {
      l.place_right_aligned(detail_end_column, fit(j.amount));
      out.push_back(l.text());
    }
  }
  // With one line, l still holds the date, name and account, and the net amount must join them.
  if (!one_line) l.clear();
  l.place_right_aligned(net_end_column, fit(net));
  out.push_back(l.text());

  if (purchases && one_line && !e.text.empty()) {
    l.clear();
    l.place_at_column(due_label_column, "Due:");
    l.place_at_column(due_text_column, e.text);
    out.push_back(l.text());
  }
  return out;
}

// ---------------------------------------------------------------- program

JournalReports::JournalReports() : ModuleProgram("C03JRP") {}

// Prints the requested journal and then any journals that directly follow in the queue, without
// leaving the program. set_up runs once, so the configuration, ledger index and open ledger file
// serve all of them.
void JournalReports::main() {
  editor_.emplace(screen());
  set_up();
  for (;;) {
    print_journal();
    // The next queued command is run here when it is another journal.
    common::read_shared_context(rt(), ctx());
    // The queue is only looked at here; a command that is not a journal stays in it when the
    // program chains to QRN.
    const std::optional<JournalCode> next = journal_code_of(session().queued(0).command_number);
    if (!next) break;
    // The move makes the queued command the current one, so it must come before current_command is
    // read. The title in turn needs the new code_.
    move_queue_up();
    ctx().current_command = session().current_command();
    ctx().screen_id = common::make_screen_id(ctx().current_command);
    code_ = *next;
    show_title_screen();
    read_session_values();
  }
  rt().close(common::slot::ledger);
  screen().clear_screen();
  chain_to_program("QRN");
}

void JournalReports::set_up() {
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  prefix_ = common::company_prefix(ctx().data_drive, code);
  company_label_ = "(" + ctx().data_drive.substr(0, 1) + ") " + code;
  const std::optional<JournalCode> journal = journal_code_of(ctx().current_command.command_number);
  // The dereference below relies on chain_to_program not returning.
  if (!journal) chain_to_program("QRN");
  code_ = *journal;
  show_title_screen();
  read_session_values();

  // A configuration that cannot be read whole leaves the values it had.
  common::CompanyConfig config;
  common::read_configuration_file(rt(), prefix_, config);
  company_name_ = config.company_name;
  receivable_account_ = int(std::lround(config.number(common::config_number::receivable_account)));
  payable_account_ = int(std::lround(config.number(common::config_number::payable_account)));

  status_ = common::read_status_file(rt(), prefix_);
  // status_ must be read by now: its section_start is needed to load the index, and ledger_name
  // uses it with the index again.
  ledger_index_ = common::load_ledger_index(rt(), prefix_, status_.section_start);
  common::open_ledger_file(rt(), prefix_);
  // Read like in the other report programs, though no journal needs it.
  common::read_prompt_accounts_file(rt(), prefix_);
}

void JournalReports::show_title_screen() {
  screen().show_heading(std::string(journal_layout(code_).screen_title) + company_label_);
}

void JournalReports::read_session_values() {
  const launcher::SessionBlock s = session();
  as_of_date_ = s.as_of_date();
  printer_id_line_ = s.printer_id_line();
}

// ---------------------------------------------------------------- one journal

void JournalReports::print_journal() {
  common::FieldEditor& keys = *editor_;
  keys.set_function_keys(common::key_kind::operators);
  keys.draw_key_legend(common::key_kind::operators);
  common::ReportEngine engine(screen(), keys);
  Report report(engine, {.heading = [this](Report& r) { page_heading(r); },
                         .width = report_width,
                         .margin = common::MarginRule::report_program,
                         .print_foot = true,
                         .foot_text = printer_id_line_});
  report.start();
  // The same object may print several journals, so the totals start again each time. The general
  // journal uses credit_total_ for its credits, the others for everything but cash sales.
  credit_total_ = 0;
  cash_total_ = 0;
  debit_total_ = 0;

  bool going = true;
  // The table is built before the first page and kept, so a second due-date run in this program
  // does not build it again. A stop while building leaves no page printed.
  if (code_ == JournalCode::purchases_by_due_date && !due_table_built_) going = build_due_date_table(engine);
  if (going) {
    open_journal();
    if (report.page_break()) {
      if (code_ == JournalCode::general_journal)
        print_general_journal(report);
      else
        print_entries(report);
    }
  }
  // An operator END or FLUSH comes here as well.
  if (report.page_number() > 0) report.finish_page();
  rt().close(common::slot::sequential);
  report.end_output();
}

void JournalReports::page_heading(Report& report) {
  const JournalLayout& layout = journal_layout(code_);
  report.centred(company_name_);
  report.centred(layout.page_title);
  report.blank();
  ReportLine l;
  l.place_at_column(1, "As Of " + as_of_date_);
  l.place_right_aligned(page_number_end_column, "Page" + numeric_text(report.page_number()));
  report.line(l);
  if (code_ != JournalCode::cash_receipts) report.blank();
  for (std::string_view heading : layout.column_headings) report.line(heading);
}

// ---------------------------------------------------------------- CR, IR, MP

bool JournalReports::print_entries(Report& report) {
  if (code_ == JournalCode::purchases_by_due_date) {
    // The rows hold only merchandise entries in key order, so no kind test is needed; each entry
    // is read again from its head record.
    for (const DueRow& row : due_rows_)
      if (!print_entry(report, read_entry(row.head_record))) return false;
  } else {
    const JournalKind kind = journal_kind_of(code_);
    // Entries lie one after another from record 1, each starting just after the last record of the
    // one before. head moves on before the kind test, or a skipped entry would be read again and
    // again.
    int head = 1;
    for (int n = 0; n < counters_.entry_count; ++n) {
      const PrintedEntry e = read_entry(head);
      head = e.last_record + 1;
      if (e.entry.kind != kind) continue;
      if (!print_entry(report, e)) return false;
    }
  }
  return print_totals(report);
}

bool JournalReports::print_entry(Report& report, const PrintedEntry& read) {
  // A copy, because the signs are turned for printing while the caller's entry stays as read.
  PrintedEntry e = read;
  std::vector<common::JournalLine>& lines = e.entry.lines;
  // A line of -5000 prints and adds up as 5000 in these two journals; purchases keep their sign.
  if (e.entry.kind == JournalKind::cash_receipts || e.entry.kind == JournalKind::invoice_register)
    for (common::JournalLine& l : lines) l.amount = -l.amount;

  const common::JournalLine& first = lines.front();
  // Customer number 0 in the invoice register marks a cash sale, which has its own total and no
  // name.
  const bool cash_sale = code_ == JournalCode::invoice_register && first.subsidiary_number == 0;
  for (const common::JournalLine& l : lines) (cash_sale ? cash_total_ : credit_total_) += l.amount;

  std::string name;
  // The name is looked up only where it will print. ledger_name raises an error for a number it
  // can't find, so cash sales and void entries must not reach it.
  if (code_ != JournalCode::cash_receipts && first.account_number != void_account && !cash_sale)
    name = ledger_name(code_ == JournalCode::invoice_register ? common::ledger_section::customers
                                                              : common::ledger_section::vendors,
                       first.subsidiary_number);

  // Room is checked once, for the entry's lines and the blank line before
  // them; the net line and the due line that follow stay with the entry on
  // the same page.
  const std::vector<std::string> printed = entry_lines(code_, e, name, receivable_account_, payable_account_);
  return report.group(int(lines.size()) + 1, [&] {
    if (!report.blank()) return false;
    for (const std::string& l : printed)
      if (!report.line(l)) return false;
    return true;
  });
}

bool JournalReports::print_totals(Report& report) {
  const bool invoices = code_ == JournalCode::invoice_register;
  ReportLine l;
  const auto amount_line = [&](int column, std::string_view label, double amount) {
    l.clear();
    l.place_at_column(column, label);
    l.place_right_aligned(net_end_column, fit(amount));
    return report.line(l);
  };
  const auto rule = [&](std::string_view text) {
    l.clear();
    l.place_right_aligned(net_end_column, text);
    return report.line(l);
  };

  // A journal whose totals are 0 gets no single rule, but its total line and double rule still
  // print.
  if ((credit_total_ != 0 || cash_total_ != 0) && !rule(single_rule)) return false;
  // The split is shown only when both totals are other than 0: credit 30000 and cash 5000 print on
  // their own lines before the total of 35000.
  if (invoices && credit_total_ != 0 && cash_total_ != 0) {
    if (!report.keep_together(6) || !amount_line(total_column, "Total Credit Invoices", credit_total_) ||
        !amount_line(total_column, "Total Cash Invoices", cash_total_) || !rule(single_rule))
      return false;
  }
  const int column = code_ == JournalCode::cash_receipts ? receipts_total_column : total_column;
  return report.keep_together(2) && amount_line(column, "Total ", credit_total_ + cash_total_) &&
         rule(double_rule);
}

// ---------------------------------------------------------------- GJ

bool JournalReports::print_general_journal(Report& report) {
  int head = 1;
  for (int n = 0; n < counters_.entry_count; ++n) {
    const PrintedEntry e = read_entry(head);
    head = e.last_record + 1;
    if (e.entry.kind != JournalKind::general_journal) continue;
    if (!print_general_entry(report, e)) return false;
  }
  return print_general_totals(report);
}

bool JournalReports::print_general_entry(Report& report, const PrintedEntry& e) {
  if (!report.blank()) return false;
  ReportLine l;
  for (size_t i = 0; i < e.entry.lines.size(); ++i) {
    const common::JournalLine& j = e.entry.lines[i];
    l.clear();
    if (i == 0) {
      l.place_at_column(date_column, journal_date_text(e.entry.date));
      l.place_right_aligned(je_number_end_column, e.entry.reference);
    }
    const bool debit = j.amount >= 0;
    const int column = debit ? debit_account_column : credit_account_column;
    const int name_at = column + account_name_offset;
    l.place_at_column(column, std::to_string(j.account_number));
    l.place_at_column(name_at, ledger_name(common::ledger_section::gl_accounts, j.account_number));
    // With a subsidiary number the account line goes out first, without an amount; the number
    // follows under the account name, and that second line carries the amount.
    if (j.subsidiary_number != 0) {
      if (!report.line(l)) return false;
      l.clear();
      // A customer on the receivable account, a vendor on the payable
      // account; on any other account the number stands alone.
      const std::string mark = sub_account_mark(j.account_number, receivable_account_, payable_account_);
      std::string sub = mark + std::to_string(j.subsidiary_number);
      if (!mark.empty())
        sub += " " +
               ledger_name(mark == "C" ? common::ledger_section::customers : common::ledger_section::vendors,
                           j.subsidiary_number);
      l.place_at_column(name_at, sub);
    }
    l.place_right_aligned(debit ? debit_end_column : credit_end_column, fit(j.amount));
    // Credits are negative in the entry, so subtracting makes credit_total_ positive: -2500 adds
    // 2500, and a balanced entry raises both totals alike.
    if (debit)
      debit_total_ += j.amount;
    else
      credit_total_ -= j.amount;
    if (!report.line(l)) return false;
  }
  if (!report.blank()) return false;
  // Each line of the explanation ends with the separator.
  const std::string& text = e.entry.text;
  // With / for the separator, "AB/CD/" has ends at 2 and 5 and prints AB, then CD; text after the
  // last separator is not printed.
  for (size_t from = 0, end = text.find(text_line_separator); end != std::string::npos;
       from = end + 1, end = text.find(text_line_separator, from)) {
    l.clear();
    l.place_at_column(text_column, std::string_view(text).substr(from, end - from));
    if (!report.line(l)) return false;
  }
  return true;
}

bool JournalReports::print_general_totals(Report& report) {
  // Four lines at most: single rules, debits, credits and double rules.
  if (!report.keep_together(4)) return false;
  ReportLine l;
  if (debit_total_ != 0 || credit_total_ != 0) {
    l.place_right_aligned(rules_end_column, general_single_rules);
    if (!report.line(l)) return false;
  }
  l.clear();
  l.place_at_column(text_column, "Totals");
  l.place_right_aligned(debit_end_column, fit(debit_total_));
  if (!report.line(l)) return false;
  l.clear();
  l.place_right_aligned(credit_end_column, fit(credit_total_));
  if (!report.line(l)) return false;
  l.clear();
  l.place_right_aligned(rules_end_column, general_double_rules);
  return report.line(l);
}

// ---------------------------------------------------------------- due-date table

bool JournalReports::build_due_date_table(common::ReportEngine& engine) {
  // Reads the whole journal once, noting the sort key and head record of each merchandise entry;
  // the entries themselves are read again when they print. Returns false if the operator ends the
  // report on the way.
  common::Screen& s = screen();
  s.show_one_moment(ctx().message_row - rows_above_message_row);
  due_rows_.clear();
  open_journal();
  const std::string total = numeric_text(counters_.entry_count) + " ";
  int head = 1;
  // n counts from 1 because it is shown on the screen as the entry's number out of the total.
  for (int n = 1; n <= counters_.entry_count; ++n) {
    const PrintedEntry e = read_entry(head);
    head = e.last_record + 1;
    s.colour_normal();
    s.locate(status_row, status_column);
    s.print(" Status " + numeric_text(n) + " :" + total);
    // The keys are looked at once per entry, so a long journal can be broken off. The half-built
    // rows are dropped and due_table_built_ stays false, so a later run starts again from the
    // beginning.
    if (engine.check_operator_keys() || engine.ended_by_operator()) {
      rt().close(common::slot::sequential);
      due_rows_.clear();
      return false;
    }
    if (e.entry.kind == JournalKind::merchandise_purchased)
      due_rows_.push_back({due_date_key(e.entry.text, e.last_record), e.head_record});
  }
  s.locate_clear_line(sorting_row, 0);
  s.move_to_column(ctx().centre_column - double(sorting_notice.size()) / 2 - 0.5);
  s.print_highlighted(sorting_notice);
  // Equal keys (texts that are no date) keep the order of the file.
  std::sort(due_rows_.begin(), due_rows_.end(), [](const DueRow& a, const DueRow& b) {
    // std::sort does not keep the order of equal elements, so the head record decides between
    // them.
    return a.key != b.key ? a.key < b.key : a.head_record < b.head_record;
  });
  rt().close(common::slot::sequential);
  s.locate_clear_lines(sorting_row, 0, 1);
  due_table_built_ = true;
  return true;
}

// ---------------------------------------------------------------- files

void JournalReports::open_journal() {
  if (common::open_journal_file(rt(), prefix_) != 0) {
    // No journal file: nothing to print, unless the status file counts
    // entries that should be in it.
    counters_ = {};
    if (status_.cell(common::status_cell::journal_records_used) != 0 ||
        status_.cell(common::status_cell::journal_entry_count) != 0)
      plat::raise(plat::err::file_not_found);
    return;
  }
  counters_ = common::checked_journal_counters(rt(), status_);
}

// If an entry starts at record 10 and next comes back as 14, last_record is 13, and the callers go
// on at 14.
PrintedEntry JournalReports::read_entry(int head_record) {
  PrintedEntry e;
  int next = 0;
  e.entry = common::read_journal_entry(rt(), head_record, counters_.records_used, &next);
  // Trimming matters beyond looks: entry_lines takes an empty text to mean no due date, and the
  // reference is right-aligned by its last character.
  e.entry.reference = common::right_trim(e.entry.reference);
  e.entry.text = common::right_trim(e.entry.text);
  e.head_record = head_record;
  e.last_record = next - 1;
  return e;
}

// The ledger index and the open ledger file must be ready. Position 0 means the number is not in
// that section, which is treated as a damaged file, so callers ask only for numbers that must
// exist.
std::string JournalReports::ledger_name(int section, int number) {
  const int position = common::find_account(ledger_index_, status_.section_start, section, number);
  if (position == 0) plat::raise(common::damaged_file_error);
  return common::read_ledger_record(rt(), ledger_index_, position).name;
}

void JournalReports::move_queue_up() {
  const int last_slot = sf::queued_commands + 3 * (sf::queue_slots - 1);
  // This relies on the current command lying just before the queue, in slots of three bytes; going
  // up, each byte is read before it is overwritten.
  for (int n = sf::current_command; n < last_slot; ++n) set_session_byte(n, session_byte(n + 3));
  // The emptied last slot has command number 0, which journal_code_of takes as no journal, so
  // main's loop comes to an end.
  for (int n = last_slot; n < last_slot + 3; ++n) set_session_byte(n, 0);
}

}  // namespace reports
