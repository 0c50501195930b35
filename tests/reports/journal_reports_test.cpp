// C03JRP on the headless machine with the real launcher: a company with a
// small journal (an entry of every kind) written by the journal writer, the
// journals printed to the printer and compared with the golden text of
// their page layouts, the screen destination, queued journals in one run,
// empty journals, page breaks, the operator keys and a missing ledger name.
#include "reports/journal_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/company_config.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "launcher/session_block.h"
#include "support/report_fixture.h"

namespace {

using common::JournalEntryBuffer;
using common::JournalKind;
using common::JournalLine;
using launcher::QueueEntry;

// Leads the name of every company file that write_company creates. The STOP test expects "(B)
// ACME01" in the screen title, so this text and that row have to change together.
constexpr std::string_view prefix = "B:I-ACME01";
// Stands after each line of a general journal description. Entry 17 carries two such lines, which
// print as "Count adjustment" and "Shelf 4" below its accounts.
constexpr char separator = '\x14';

using report_test::printed;
// The page heading of a golden text: its lines up to the blank line before
// the first entry.
std::string heading_of(std::string_view golden) {
  // The search needs the "0" of the first entry's month, because the headings hold other blank
  // lines that are followed by different text. Adding 2 keeps the "|" and newline that end the row
  // of dashes and leaves out the blank line, which belongs to the entry: an empty journal prints
  // its totals directly under the dashes.
  return std::string(golden.substr(0, golden.find("|\n|\n0") + 2));
}
using report_test::one_report;

// 1        10        20        30        40        50        60        70
// ---------+---------+---------+---------+---------+---------+---------+--
constexpr std::string_view cash_receipts = R"(
                             ACME SUPPLY CO|
                           I/C-Cash  Receipts|
|
As Of 03/31/86                                                  Page 1|
                                      Acct Sub|
  Date   Payor                        No   Acct      Detail     Net Amt|
-------- ---------------------------- ---- ---- --------------- -------|
|
03/03/86 Brown Hardware Supply Corp. (1200 C101                   20.00 |
|
03/04/86 Cole Paints                  1200 C102          15.00 |
                                      2100 V7             3.00 |
                                                                  18.00 |
|
03/05/86 Void|
                                                             ---------- |
         Total                                                    38.00 |
                                                             ========== |
)";

constexpr std::string_view invoice_register = R"(
                             ACME SUPPLY CO|
                          I/C-Invoice Register|
|
As Of 03/31/86                                                  Page 1|
|
          Customer                 Invoice Acct|
  Date    No  Name                  Number  No       Detail     Net Amt|
-------- ---- ------------------- -------- ---- --------------- -------|
|
03/03/86  101 Brown Hardware Supp     1001 4100         100.00 |
                                           2300           6.00 |
                                                                 106.00 |
|
03/04/86      Cash                    1002 4200                   50.00 |
                                                             ---------- |
              Total Credit Invoices                              106.00 |
              Total Cash Invoices                                 50.00 |
                                                             ---------- |
              Total                                              156.00 |
                                                             ========== |
)";

// Amounts print with the sign they are stored with, unlike the invoice register. The due text
// shares the line of the second account when there is one and otherwise gets a line of its own, so
// entries with one and with two accounts both take two lines before any net line.
constexpr std::string_view merchandise_purchased = R"(
                             ACME SUPPLY CO|
                       I/C-Merchandise  Purchased|
|
As Of 03/31/86                                                  Page 1|
|
           Vendor                  Invoice Acct|
  Date    No  Name                  Number  No       Detail     Net Amt|
-------- ---- ------------------- -------- ---- --------------- -------|
|
03/05/86    7 Acme Tool Works       V-3381 2100         125.00 |
              Due: 03/15/86                5100           7.50 |
                                                                 132.50 |
|
03/07/86   12 Northern Lumber Co      A-17 2100                   40.00 |
              Due: 00/00/00|
|
03/08/86    7 Acme Tool Works          B-2 2100                   30.00 |
              Due: 03/15/86|
|
03/09/86   12 Northern Lumber Co       C-9 2100                   10.00 |
              Due: ASAP|
                                                             ---------- |
              Total                                              212.50 |
                                                             ========== |
)";

// "ASAP" first (it is no date), then "00/00/00", then the two entries due
// 03/15/86 in the order of the file.
constexpr std::string_view purchases_by_due_date = R"(
                             ACME SUPPLY CO|
                 I/C-Merchandise Purchased  By Due Date|
|
As Of 03/31/86                                                  Page 1|
|
           Vendor                  Invoice Acct|
  Date    No  Name                  Number  No       Detail     Net Amt|
-------- ---- ------------------- -------- ---- --------------- -------|
|
03/09/86   12 Northern Lumber Co       C-9 2100                   10.00 |
              Due: ASAP|
|
03/07/86   12 Northern Lumber Co      A-17 2100                   40.00 |
              Due: 00/00/00|
|
03/05/86    7 Acme Tool Works       V-3381 2100         125.00 |
              Due: 03/15/86                5100           7.50 |
                                                                 132.50 |
|
03/08/86    7 Acme Tool Works          B-2 2100                   30.00 |
              Due: 03/15/86|
                                                             ---------- |
              Total                                              212.50 |
                                                             ========== |
)";

// Positive amounts go to the Debit column, negative ones to Credit with a trailing minus, while
// the credit total prints without it. Account 1200 of entry 18 has sub-account 102, so it takes
// two lines: the account name alone, then C102 with the amount. Entry 18 has no description, so no
// text block follows it. The totals are 25.00 + 10.00 on each side.
constexpr std::string_view general_journal = R"(
                             ACME SUPPLY CO|
                          I/C-General  Journal|
|
As Of 03/31/86                                                  Page 1|
|
  Date    JE#  Description                         Debit      Credit|
-------- ----- -------------------------------- ----------- ----------|
|
03/06/86    17 1300 Inventory                         25.00 |
                    1100 Cash                                    25.00-|
|
               Count adjustment|
               Shelf 4|
|
03/10/86    18 1200 Accounts Receivable|
                    C102 Cole Paints                  10.00 |
                    4100 Sales - Hardware                        10.00-|
|
                                                 ---------- ----------|
               Totals                                 35.00 |
                                                                 35.00 |
                                                 ========== ==========|
)";

// ---- the company ----

using Account = test_support::LedgerAccount;

// Every account, customer and vendor number used by sample_journal needs a record here, because
// the reports print the names from the ledger. Customer 999 is left out on purpose of this list:
// the terminal error test depends on its absence.
const std::vector<Account> accounts = {
    {common::ledger_section::gl_accounts, 1100, "Cash"},
    {common::ledger_section::gl_accounts, 1200, "Accounts Receivable"},
    {common::ledger_section::gl_accounts, 1300, "Inventory"},
    {common::ledger_section::gl_accounts, 2100, "Accounts Payable"},
    {common::ledger_section::gl_accounts, 2300, "Sales Tax Payable"},
    {common::ledger_section::gl_accounts, 4100, "Sales - Hardware"},
    {common::ledger_section::gl_accounts, 4200, "Sales - Paint"},
    {common::ledger_section::gl_accounts, 5100, "Freight In"},
    {common::ledger_section::customers, 101, "Brown Hardware Supply Corp."},
    {common::ledger_section::customers, 102, "Cole Paints"},
    {common::ledger_section::vendors, 7, "Acme Tool Works"},
    {common::ledger_section::vendors, 12, "Northern Lumber Co"},
};

// Dates are written as YYMMDD and amounts in cents; 860303 is a whole number small enough for a
// float to hold exactly. Each line gives account, sub-account and amount. What `text` means
// depends on the kind: the payor of a receipt, the due date of a purchase or the description of a
// general entry.
JournalEntryBuffer entry(JournalKind kind, float date, std::string reference, std::vector<JournalLine> lines,
                         std::string text = {}) {
  return JournalEntryBuffer{kind, date, std::move(reference), std::move(lines), std::move(text)};
}

// An entry of every kind, in the order the entry programs might write them.
std::vector<JournalEntryBuffer> sample_journal() {
  using K = JournalKind;
  // The kinds are mixed so that each report has to pick out its own entries. Tests take the credit
  // sale at index 0 and the cash sale at index 2 by position, so new entries belong at the end.
  // The first payor is longer than its column; the golden text shows it cut after "(", right
  // against the account number.
  return {
      entry(K::invoice_register, 860303, "1001", {{4100, 101, -10000}, {2300, 101, -600}}),
      entry(K::cash_receipts, 860303, "1001", {{1200, 101, -2000}}, "Brown Hardware Supply Corp. (Main St)"),
      entry(K::invoice_register, 860304, "1002", {{4200, 0, -5000}}),
      entry(K::cash_receipts, 860304, "1003", {{1200, 102, -1500}, {2100, 7, -300}}, "Cole Paints"),
      entry(K::merchandise_purchased, 860305, "V-3381", {{2100, 7, 12500}, {5100, 7, 750}}, "03/15/86"),
      entry(K::general_journal, 860306, "17", {{1300, 0, 2500}, {1100, 0, -2500}},
            std::string("Count adjustment") + separator + "Shelf 4" + separator),
      entry(K::merchandise_purchased, 860307, "A-17", {{2100, 12, 4000}}, "00/00/00"),
      entry(K::merchandise_purchased, 860308, "B-2", {{2100, 7, 3000}}, "03/15/86"),
      entry(K::merchandise_purchased, 860309, "C-9", {{2100, 12, 1000}}, "ASAP"),
      entry(K::general_journal, 860310, "18", {{1200, 102, 1000}, {4100, 0, -1000}}),
  };
}

// A voided receipt: account -1 and nothing else. The journal writer leaves
// out entries whose amounts are all 0, so it is put in record by record.
JournalEntryBuffer void_receipt() { return entry(JournalKind::cash_receipts, 860305, "1004", {{-1, 0, 0}}); }

using Printer = report_test::PrintSettings;

// A test changes `journal`, `with_void` and `printer` first and then calls start, which writes the
// company files from them and runs the program. GoogleTest builds a new fixture for each test, so
// the defaults below return every time.
class JournalReportTest : public report_test::ReportProgramTest {
 protected:
  // Starts C03JRP with `commands` (the current one first, then the queue)
  // on the company built from `journal` (and the voided receipt when
  // `with_void`); the keys are typed as the program polls for them.
  void start(const std::vector<int>& commands, std::string_view keys = {}) {
    // Some tests call start several times in a loop. The queue is collected by appending, so
    // entries left from the previous run would otherwise be counted again.
    current_after = {};
    queue_after.clear();
    // The first command becomes the current one and only the rest are queued, so `commands` must
    // hold at least one element. For {21, 23, 51} the current command is 21 and the queue is 23,
    // 51.
    setup.current = {1, uint8_t(commands.front()), 0};
    setup.queue.clear();
    for (size_t i = 1; i < commands.size(); ++i) setup.queue.push_back({1, uint8_t(commands[i]), 0});
    // The first function fills the disk for the run; the second copies the current command and the
    // queue out of the session block, so the tests can compare them later.
    run_report(
        "C03JRP", keys,
        [this](plat::Runtime& rt) {
          report_test::set_up_report_session(rt, printer);
          write_company(rt);
        },
        [this](const launcher::SessionBlock& s) {
          current_after = s.current_command();
          // Reading ends at the first empty slot, or at the last slot when the queue is full, so
          // the result holds the waiting commands in their order without padding.
          for (int i = 0; i < launcher::session_field::queue_slots && !s.queued(i).empty(); ++i)
            queue_after.push_back(s.queued(i).command_number);
        });
  }

  std::vector<JournalEntryBuffer> journal = sample_journal();
  // The voided receipt is a cash receipt and prints a "Void" line in report 21. Tests that need an
  // exact or empty journal have to switch it off.
  bool with_void = true;
  Printer printer;

  QueueEntry current_after;
  std::vector<int> queue_after;

 private:
  // One status record in memory is shared by the ledger, the journal entries and the voided
  // receipt, and goes to disk last. Writing it earlier would leave the file without the counts of
  // what was added afterwards.
  void write_company(plat::Runtime& rt) const {
    common::CompanyConfig config = common::new_company_config("T-1986");
    config.company_name = "ACME SUPPLY CO";
    // These two numbers have to match the ledger accounts 1200 and 2100. The golden texts show
    // customer sub-accounts such as C101 under the first and vendor sub-accounts such as V7 under
    // the second.
    config.numbers[common::config_number::receivable_account] = 1200;
    config.numbers[common::config_number::payable_account] = 2100;
    common::write_configuration_file(rt, prefix, config);

    common::StatusFile status = common::new_company_status(860301);
    test_support::write_ledger(rt, prefix, accounts, status);
    common::write_prompt_accounts_file(rt, prefix, common::PromptAccounts{});

    common::create_journal_file(rt, prefix);
    // A failed ASSERT_EQ returns from this function only, and needs it to return void. The calling
    // test is marked as failed but still goes on to run the program.
    ASSERT_EQ(common::open_journal_file(rt, prefix), 0);
    for (const JournalEntryBuffer& e : journal) common::write_journal_entry(rt, e, status);
    if (with_void) {
      namespace cell = common::status_cell;
      // The cell holds the number of the last record in use, so the first record of the voided
      // receipt goes to the number after it. This is why the receipt can be added only after the
      // loop above.
      int at = int(status.cell(cell::journal_records_used));
      for (const auto& bytes : common::encode_journal_entry(void_receipt()))
        rt.put(common::slot::sequential, ++at, bytes);
      // Nothing else counts records that are put in directly, so the three cells are brought up to
      // date by hand: the last record number, one more detail line and one more entry.
      status.cell(cell::journal_records_used) = float(at);
      status.cell(cell::journal_detail_count) += 1;
      status.cell(cell::journal_entry_count) += 1;
    }
    // The journal is closed before the status record that describes it is written.
    rt.close(common::slot::sequential);
    status.cell(common::status_cell::journal_state) = 1;
    common::write_status_file(rt, prefix, status);
  }
};

// ---- each journal ----

TEST_F(JournalReportTest, EachJournalPrintsItsEntriesInTheColumnsOfItsLayout) {
  // Commands 22 and 26 print the same four purchases; only the order and the title differ.
  const std::pair<int, std::string_view> cases[] = {
      {21, cash_receipts},   {22, merchandise_purchased}, {23, invoice_register},
      {24, general_journal}, {26, purchases_by_due_date},
  };
  // Each pass builds the company again and starts the program afresh. Command 51 waits behind the
  // journal to show that C03JRP leaves a command that is not its own in the queue.
  for (const auto& [command, golden] : cases) {
    SCOPED_TRACE(command);
    start({command, 51});
    EXPECT_EQ(printer_output(), one_report(golden));
    // Back to the queue runner with the command still current: the queue
    // runner drops it itself.
    EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03JRP", "C03QRN"}));
    EXPECT_EQ(current_after.command_number, command);
    EXPECT_EQ(queue_after, (std::vector<int>{51}));
  }
}

// Command 13 has no journal code, so it ends the run after 24 and stays at the head of the queue
// with 51 behind it.
TEST_F(JournalReportTest, QueuedJournalsRunInTheSameProgramRun) {
  start({21, 23, 26, 24, 13, 51});
  // One run of C03JRP prints the four journals; every report starts on a
  // new page of its own.
  EXPECT_EQ(programs_run("C03JRP"), 1);
  // The reports come out in the order of the queue, not of their command numbers: 26 prints before
  // 24.
  EXPECT_EQ(printer_output(), one_report(cash_receipts) + one_report(invoice_register) +
                                  one_report(purchases_by_due_date) + one_report(general_journal));
  // The queue moved up by the three journals run here; the last one is
  // current for the queue runner to drop.
  EXPECT_EQ(current_after, (QueueEntry{1, 24, 0}));
  EXPECT_EQ(queue_after, (std::vector<int>{13, 51}));
}

// The order by due date is worked out while the program runs. The second report must neither lose
// entries nor repeat them because of what the first one left behind.
TEST_F(JournalReportTest, ASecondDueDateJournalInTheRunPrintsTheSameOrder) {
  start({26, 26});
  EXPECT_EQ(printer_output(), one_report(purchases_by_due_date) + one_report(purchases_by_due_date));
  // The second 26 has moved up to be the current command, so nothing is left waiting.
  EXPECT_TRUE(queue_after.empty());
}

TEST_F(JournalReportTest, AnInvoiceRegisterOfOneKindOfSaleHasNoBreakdownOfItsTotal) {
  const std::string golden(invoice_register);
  // Cuts the golden text after the net line of the first invoice: heading and credit sale, without
  // the blank line that belongs to the next entry.
  const std::string credit_sale = golden.substr(0, golden.find("|\n|\n03/04") + 2);
  // Joins the heading to the second entry, from the blank line before it up to the rule above the
  // totals. The blanks in the search text matter, since the cut falls where the match begins and
  // must not leave part of the rule's indentation behind.
  const std::string cash_sale =
      heading_of(invoice_register) +
      golden.substr(golden.find("|\n|\n03/04") + 2,
                    golden.find("                                                             ---") -
                        golden.find("|\n|\n03/04") - 2);
  // The full register prints the credit and cash totals apart because it holds both kinds. Here
  // the file holds one entry, of customer 101 in the first case and of customer 0 in the second,
  // and only the plain total is expected.
  const struct {
    std::vector<JournalEntryBuffer> journal;
    std::string body;
    std::string total;
  } cases[] = {
      {{sample_journal()[0]}, credit_sale, "106.00 "},
      {{sample_journal()[2]}, cash_sale, " 50.00 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    journal = c.journal;
    with_void = false;
    start({23});
    // The amount has to end under the rule: 14 + 5 + 46 columns and six characters make 71, the
    // same as 61 blanks and ten dashes. That is why 50.00 carries a leading blank in its case.
    const std::string totals = std::string(61, ' ') + "---------- |\n" + std::string(14, ' ') + "Total" +
                               std::string(46, ' ') + c.total + "|\n" + std::string(61, ' ') +
                               "========== |\n";
    EXPECT_EQ(printer_output(), "\f" + printed(c.body + totals) + "\f");
  }
}

// ---- empty journals ----

TEST_F(JournalReportTest, AJournalWithoutEntriesOfItsKindPrintsZeroTotals) {
  // Only a general-journal entry: every other journal is empty.
  journal = {entry(JournalKind::general_journal, 860306, "17", {{1300, 0, 2500}, {1100, 0, -2500}})};
  // With the voided receipt in the file, the cash receipts journal would have an entry and print
  // its "Void" line.
  with_void = false;
  start({21, 22, 23});
  const std::string receipts_heading = printed(heading_of(cash_receipts));
  // Without entries there is neither a blank line nor a rule above the total, and zero prints as
  // ".00" with no digit before the point.
  const std::string empty_total = printed(R"(
         Total                                                      .00 |
                                                             ========== |
)");
  const std::string empty_totals_at_15 = printed(R"(
              Total                                                 .00 |
                                                             ========== |
)");
  const std::string purchases_heading = printed(heading_of(merchandise_purchased));
  const std::string invoices_heading = printed(heading_of(invoice_register));
  // Two form feeds stand between reports: one ends the last page of a report, the other starts the
  // first page of the next.
  EXPECT_EQ(printer_output(), "\f" + receipts_heading + empty_total + "\f" + "\f" + purchases_heading +
                                  empty_totals_at_15 + "\f" + "\f" + invoices_heading + empty_totals_at_15 +
                                  "\f");
}

TEST_F(JournalReportTest, AnEmptyJournalFileGivesZeroTotalsAndThePrinterIdLineAtTheFoot) {
  journal.clear();
  with_void = false;
  printer.id_line = "EPSON FX-80";
  start({24});
  const std::string heading = printed(heading_of(general_journal));
  const std::string totals = printed(R"(
               Totals                                   .00 |
                                                                   .00 |
                                                 ========== ==========|
)");
  // Heading 7 lines and 3 lines of totals: line 11 is next; blank lines up
  // to line 63, the ID line ending in column 70, then the form feed.
  std::string blanks;
  for (int i = 0; i < 52; ++i) blanks += "\r\n";
  EXPECT_EQ(printer_output(), "\f" + heading + totals + blanks + std::string(59, ' ') + "EPSON FX-80\r\n\f");
}

// ---- paging ----

TEST_F(JournalReportTest, AnEntryThatDoesNotFitGoesWholeToTheNextPage) {
  printer.lines_per_page = 20;
  printer.page_foot_lines = 2;  // a page holds 17 lines
  start({22});
  // Page 1: the heading (8 lines), then entries of 4, 3 and 3 lines: room is
  // checked for an entry's lines and the blank before them, so the due line
  // of 03/08 stays with it. The next entry (blank and one line) would pass
  // the limit.
  std::string golden(merchandise_purchased);
  const size_t third = golden.find("|\n|\n03/09") + 2;
  std::string page_2_heading = golden.substr(0, golden.find("|\n|\n03/05") + 2);
  // The replacement is as long as the text it replaces, so the rest of the line keeps its columns.
  page_2_heading.replace(page_2_heading.find("Page 1"), 6, "Page 2");
  const std::string expected =
      "\f" + printed(golden.substr(0, third)) + "\f" + printed(page_2_heading + golden.substr(third)) + "\f";
  EXPECT_EQ(printer_output(), expected);
}

// Guards the edge of the page check: 8 + 13 x 4 = 60 lines on page 1, with the fourteenth invoice
// and the totals on page 2.
TEST_F(JournalReportTest, ThirteenInvoicesOfTwoLinesFillTheFirstPageExactly) {
  // A page of 66 lines with 6 at the foot holds 60: the heading (8 lines)
  // and 13 entries of a blank, two lines and the net line.
  journal.assign(14, sample_journal()[0]);
  with_void = false;
  start({23});
  const std::string golden(invoice_register);
  const std::string heading = heading_of(invoice_register);
  const size_t at = golden.find("|\n|\n03/03") + 2;
  // The block starts with the blank line before the first entry and ends with its net line, four
  // lines in all, so it can be repeated without any joining text.
  const std::string block = golden.substr(at, golden.find("|\n|\n03/04") + 2 - at);
  std::string page_1 = heading, page_2 = heading;
  page_2.replace(page_2.find("Page 1"), 6, "Page 2");
  for (int n = 0; n < 13; ++n) page_1 += block;
  // The total covers both pages: 14 x 106.00 = 1,484.00. It is two characters longer than 106.00,
  // so 44 blanks take the place of 46 to end in column 71. All the invoices are credit sales, so
  // there is no breakdown.
  page_2 += block + std::string(61, ' ') + "---------- |\n" + std::string(14, ' ') + "Total" +
            std::string(44, ' ') + "1,484.00 |\n" + std::string(61, ' ') + "========== |\n";
  EXPECT_EQ(printer_output(), "\f" + printed(page_1) + "\f" + printed(page_2) + "\f");
}

// ---- screen ----

TEST_F(JournalReportTest, TheScreenDestinationScrollsTheReportInTheWorkArea) {
  // Destination 0 sends the report to the screen, and the printer must then receive nothing at
  // all, not even a form feed.
  printer.destination = 0;
  printer.lines_per_page = 30;
  // The report polls the keyboard before each of its 18 lines; STOP at
  // the first line after them shows the screen, GO goes on.
  start({21}, std::string(18, 'x') + "SG");
  EXPECT_EQ(printer_output(), "");
  // Has to be an ASSERT: without a shot, front() below would be called on an empty vector.
  ASSERT_EQ(shots.size(), 1u);
  const common_test::Shot& s = shots.front();
  EXPECT_EQ(s.row(0), "                               Inventory Control                         1.21");
  EXPECT_EQ(s.row(1), "                     I/C - Print Cash Receipts: (B) ACME01");
  // The 18 lines, with the report programs' screen margin of 4 blanks,
  // scrolled up to end on row 22.
  const std::string text = printed(cash_receipts);
  std::vector<std::string> lines;
  // Relies on every printed line ending in "\r\n": `end + 2` is the start of the next line, and
  // after the last line it equals the size of the text and ends the loop.
  for (size_t from = 0; from < text.size();) {
    const size_t end = text.find("\r\n", from);
    std::string l = text.substr(from, end - from);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    // Trailing blanks are dropped and an empty line gets no margin, to match screen rows that
    // carry no blanks at their end.
    lines.push_back(l.empty() ? l : "    " + l);
    from = end + 2;
  }
  ASSERT_EQ(lines.size(), 18u);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(s.row(5 + i), lines[size_t(i)]) << "row " << 5 + i;
  EXPECT_NE(s.row(23).find("==>STOPPED<=="), std::string::npos);
  EXPECT_NE(s.row(24).find("END"), std::string::npos);
  EXPECT_TRUE(at_queue_runner);
}

// ---- operator keys ----

TEST_F(JournalReportTest, EndStopsOneJournalAndTheNextQueuedJournalStillRuns) {
  // The key is taken at the first poll, before any line is printed, so not even the heading of the
  // cash receipts appears. The next journal prints in full.
  start({21, 23, 51}, "Q");
  const std::string notice = std::string(41, ' ') + " ** TERMINATED BY OPERATOR **\r\n";
  std::string blanks;
  for (int i = 0; i < 62; ++i) blanks += "\r\n";
  EXPECT_EQ(printer_output(), "\f" + blanks + notice + "\f" + one_report(invoice_register));
  // The stopped journal has left the queue as a finished one would: 23 moved up to be current and
  // 51 still waits.
  EXPECT_EQ(current_after, (QueueEntry{1, 23, 0}));
  EXPECT_EQ(queue_after, (std::vector<int>{51}));
}

TEST_F(JournalReportTest, FlushEndsTheQueueAfterTheJournal) {
  start({21, 23, 51}, "F");
  EXPECT_EQ(printer_output().find("I/C-Invoice Register"), std::string::npos);
  EXPECT_NE(printer_output().find(" ** TERMINATED BY OPERATOR **"), std::string::npos);
  EXPECT_EQ(programs_run("C03JRP"), 1);
  // Nothing moved up after the flush, so 21 is still current, and both the journal 23 and the
  // command 51 are gone from the queue.
  EXPECT_EQ(current_after, (QueueEntry{1, 21, 0}));
  EXPECT_TRUE(queue_after.empty());
}

// ---- failures ----

TEST_F(JournalReportTest, ACustomerMissingFromTheLedgerStopsWithATerminalError) {
  // Customer 999 has no record in the ledger, so the name for this entry cannot be found. The
  // heading still prints, since the lookup comes only with the entry.
  journal = {entry(JournalKind::invoice_register, 860303, "1001", {{4100, 999, -10000}})};
  with_void = false;
  // The eight heading lines poll the keyboard first; Enter then answers
  // the terminal-error message.
  start({23, 51}, std::string(8, 'x') + "<Enter>");
  EXPECT_TRUE(shown("Terminal error  63  at line"));
  EXPECT_TRUE(shown("of program  321"));
  EXPECT_TRUE(at_queue_runner);
  // Unlike the END key, a terminal error also drops the waiting commands: 51 was queued and must
  // not run.
  EXPECT_TRUE(queue_after.empty());
}

// ---- the pieces ----

TEST(JournalReportPieces, CommandsGiveTheirJournalCodes) {
  using reports::JournalCode;
  EXPECT_EQ(reports::journal_code_of(21), JournalCode::cash_receipts);
  EXPECT_EQ(reports::journal_code_of(22), JournalCode::merchandise_purchased);
  EXPECT_EQ(reports::journal_code_of(23), JournalCode::invoice_register);
  EXPECT_EQ(reports::journal_code_of(24), JournalCode::general_journal);
  EXPECT_EQ(reports::journal_code_of(26), JournalCode::purchases_by_due_date);
  // 25 lies between two valid commands, so a simple check of the range from 21 to 26 would wrongly
  // accept it.
  for (int other : {0, 13, 25, 27, 31}) EXPECT_FALSE(reports::journal_code_of(other).has_value());
}

// A key is the date as YYYYMMDD times 100000 plus the record number: 19860315 and record 12 give
// 1986031500012. Record numbers up to 32767 never reach the day digits, and the result needs 64
// bits. Text that is not in the form MM/DD/YY gives 0 whatever the record, which sorts before
// 00/00/00, whose key is the record number alone.
TEST(JournalReportPieces, DueDateKeysSortByDueDateThenByPlaceInTheFile) {
  const struct {
    std::string_view text;
    int last_record;
    int64_t key;
  } cases[] = {
      {"03/15/86", 12, 1986031500012},
      {"12/31/99", 32767, 1999123132767},
      {"12/17/26", 7, 2026121700007},
      {"00/00/00", 40, 40},
      {"", 40, 40},     // no due date counts as 00/00/00
      {"ASAP", 40, 0},  // no date at all
      {"3/15/86", 9, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(reports::due_date_key(c.text, c.last_record), c.key) << c.text;
  // A later due date sorts after an earlier one whatever the records.
  EXPECT_LT(reports::due_date_key("03/15/86", 30000), reports::due_date_key("03/16/86", 2));
  // The year has to lead the key. Ordered by month first, 12/31/85 would come after 01/01/86.
  EXPECT_LT(reports::due_date_key("12/31/85", 30000), reports::due_date_key("01/01/86", 2));
  // Year 99 counts as 1999 and year 00 as 2000, so the order holds across the change of century;
  // comparing the two digits alone would reverse it.
  EXPECT_LT(reports::due_date_key("12/31/99", 30000), reports::due_date_key("01/02/00", 2));
}

TEST(JournalReportPieces, DatesAreShownAsMonthDayYear) {
  EXPECT_EQ(reports::journal_date_text(860105), "01/05/86");
  EXPECT_EQ(reports::journal_date_text(991231), "12/31/99");
  // Zero is shown as a date of zeros, not as an empty text, so the column keeps its width.
  EXPECT_EQ(reports::journal_date_text(0), "00/00/00");
}

}  // namespace
