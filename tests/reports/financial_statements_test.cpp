// C03FST on the headless machine with the real launcher: a small company
// with G/L accounts of every class, customers and vendors; the trial
// balance, an income statement and the schedules printed to the printer and
// compared with the golden text of their layouts; queued commands run in
// the same program or a new run of it; the index mark and the way back to
// the queue runner.
#include "reports/financial_statements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/company_config.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "platform/runtime_machine.h"
#include "support/report_fixture.h"

namespace {

using launcher::QueueEntry;

// Company prefix under which write_company puts the configuration, ledger and status files. The
// test without a ledger spells the full name B:I-ACME01.L out again, so a change here has to be
// made there too.
constexpr std::string_view prefix = "B:I-ACME01";
// Size of block 4 before the program starts. It has to stay below what the ledger index of the
// sample accounts takes, or the runs no longer begin with a block of the wrong size.
constexpr int32_t item_index_block_size = 84;

using report_test::one_report;
using report_test::printed;

// 1        10        20        30        40        50        60        70
// ---------+---------+---------+---------+---------+---------+---------+--
constexpr std::string_view trial_balance = R"(
                             ACME SUPPLY CO|
                             Trial Balance|
                             March 31, 1986|
                                                           Page 1|
     ------------------------------------------------------------|
|
|
     Current Assets|
         1100 Cash                                       5,250.00 |
         1300 Inventory                                  1,200.00 |
|
     Current Liabilities|
         2100 Accounts Payable                             800.00-|
|
     Capital|
         3100 Capital Stock                              4,000.00-|
|
     Income|
         4000 Sales                                      1,500.00-|
         4001 Sales - Branch                               500.00-|
|
     Cost of Sales|
         5000 Cost of Goods Sold                           900.00 |
|
     Expenses|
         6000 Rent                                         150.00 |
|
     Other Expenses|
         9999 Income Transfer                                 .00 |
                                                       ----------|
     Total                                                 700.00 |
                                                       ==========|
)";

// In these golden texts a bar marks the end of each line, so that trailing blanks stay visible.
// The percentages are shares of the Sales in the same column: 300.00 of 700.00 is 42.86 and prints
// as 42.9, while 900.00 of 2,000.00 is 45.0. Net Income is 700 - 300 - 50 = 350.00 for the month
// and 2,000 - 900 - 150 = 950.00 for the year.
constexpr std::string_view consolidated_statement = R"(
                             ACME SUPPLY CO|
                            Income Statement|
                         Consolidated Statement|
                     Period Ending:  March 31, 1986|
|
                                    Current    %     Year-To-Date     %|
|
Income                        |
  Sales                              700.00 100.0        2,000.00   100.0|
                                 -----------           -----------|
 Total Income                        700.00 100.0        2,000.00   100.0|
|
Cost of Sales                 |
  Cost of Goods Sold                 300.00  42.9          900.00    45.0|
                                 -----------           -----------|
 Total Cost of Sales                 300.00  42.9          900.00    45.0|
                                 -----------           -----------|
Gross Profit                         400.00  57.1        1,100.00    55.0|
|
|
Expenses                      |
  Rent                                50.00   7.1          150.00     7.5|
                                 -----------           -----------|
 Total Expenses                       50.00   7.1          150.00     7.5|
                                 -----------           -----------|
Operating Income                     350.00  50.0          950.00    47.5|
|
                                 -----------           -----------|
Net Income                           350.00  50.0          950.00    47.5|
                                 ===========           ===========|
)";

// The names run against the numbers: alphabetic order gives 103, 102, 101, so a listing left in
// number order fails here. The lower-case "smith" comes last whether or not case is folded, so
// this text does not settle how case is compared.
constexpr std::string_view customers_alphabetic = R"(
                             ACME SUPPLY CO|
                              Listing  of|
                  I/C - Customers In Alphabetic Order|
                          Date Printed: 04/02/86                Page 1|
  Customer|
 No.   Name|
----------------------------------------------------------------------|
 103   Adams Supply|
 102   Brown Co|
 101   smith hardware|
)";

// 7 stands before 12 although sample_accounts lists 12 first. Sorting the numbers as text, or
// sorting by name, would also put 12 first, so this order comes only from a numeric comparison.
constexpr std::string_view vendors_numeric = R"(
                             ACME SUPPLY CO|
                              Listing  of|
                     I/C - Vendors In Numeric Order|
                          Date Printed: 04/02/86                Page 1|
  Vendor|
 No.   Name|
----------------------------------------------------------------------|
 7     Zeta Tools|
 12    Acme Lumber|
)";

// Each group caption has a blank line before and after it, and the first one follows the dashes
// directly. The page break test cuts the heading off at that first blank line. The captions and
// account 9999 are not in sample_accounts; they are in the ledger even when a test clears its
// accounts.
constexpr std::string_view general_ledger_schedule = R"(
                             ACME SUPPLY CO|
                              Listing  of|
                         I/C - General  Ledger|
                          Date Printed: 04/02/86                Page 1|
G/L Acct|
 Number       Acct Name|
----------------------------------------------------------------------|
|
           Current Assets|
|
   1100      Cash|
   1300      Inventory|
|
           Current Liabilities|
|
   2100      Accounts Payable|
|
           Capital|
|
   3100      Capital Stock|
|
           Income|
|
   4000      Sales|
   4001      Sales - Branch|
|
           Cost of Sales|
|
   5000      Cost of Goods Sold|
|
           Expenses|
|
   6000      Rent|
|
           Other Expenses|
|
   9999      Income Transfer|
)";

// ---- the company ----

using Account = test_support::LedgerAccount;

// Each entry holds a section, a number, a name, the balance forward and the current amount, both
// in cents and with credits negative. Cash is 500000 + 25000 and prints as 5,250.00. The amounts
// deliberately do not cancel: together they come to 70000, the 700.00 in the total line of the
// trial balance, so a total that was never added up cannot pass.
std::vector<Account> sample_accounts() {
  using S = int;
  // Short names keep the table below readable. Several tests that replace the accounts write 0 in
  // this place and expect the entries on the G/L reports.
  constexpr S gl = common::ledger_section::gl_accounts, cu = common::ledger_section::customers,
              ve = common::ledger_section::vendors;
  // 4000 and 4001 are one account in two departments, which the consolidated statement merges and
  // the department statements keep apart. Customers and vendors carry no amounts, since their
  // schedules print only number and name.
  return {
      {gl, 1100, "Cash", 500000, 25000},
      {gl, 1300, "Inventory", 120000, 0},
      {gl, 2100, "Accounts Payable", -80000, 0},
      {gl, 3100, "Capital Stock", -400000, 0},
      {gl, 4000, "Sales", -100000, -50000},
      {gl, 4001, "Sales - Branch", -30000, -20000},
      {gl, 5000, "Cost of Goods Sold", 60000, 30000},
      {gl, 6000, "Rent", 10000, 5000},
      {cu, 101, "smith hardware"},
      {cu, 102, "Brown Co"},
      {cu, 103, "Adams Supply"},
      {ve, 12, "Acme Lumber"},
      {ve, 7, "Zeta Tools"},
  };
}

// A test changes the input members first, then calls start(), then reads the printer output and
// the members ending in _after. GoogleTest builds a new fixture for each test, so changed accounts
// or page sizes do not reach the next one, but they do stay in force for a second start() within
// the same test.
class FinancialStatementTest : public report_test::ReportProgramTest {
 protected:
  // Starts C03FST with `commands` (the current one first, then the queue);
  // the keys are typed as the program polls for them.
  void start(const std::vector<QueueEntry>& commands, std::string_view keys = {}) {
    // One test may call start() several times. queue_after is filled by push_back, so without this
    // clearing a second run would also show the commands left by the first.
    current_after = {};
    queue_after.clear();
    // front() needs at least one command; an empty list is not allowed here.
    setup.current = commands.front();
    // Everything after the first command becomes the queue. With a single command both iterators
    // are equal and the queue is empty, which also removes the queue of an earlier start().
    setup.queue.assign(commands.begin() + 1, commands.end());
    // The first callback builds the session and the company on the machine; the second copies the
    // session values into the fixture, where the test can compare them after the run.
    run_report(
        "C03FST", keys,
        [this](plat::Runtime& rt) {
          set_up_session(rt);
          write_company(rt);
        },
        [this](const launcher::SessionBlock& s) {
          current_after = s.current_command();
          index_loaded_after = s.index_loaded();
          // The first empty slot ends the queue, and the slot limit is tested before a slot is
          // read. Only command numbers are kept, so a queued 32 with option 11 appears in
          // queue_after simply as 32.
          for (int i = 0; i < launcher::session_field::queue_slots && !s.queued(i).empty(); ++i)
            queue_after.push_back(s.queued(i).command_number);
        });
  }

  // Replaced as a whole by tests that need other figures. Group captions and account 9999 are in
  // the ledger in addition to these.
  std::vector<Account> accounts = sample_accounts();
  // With 2 the reports add the current amounts to the balances forward. With 1 the trial balance
  // shows the balances forward alone and carries "Unposted" in its title.
  int journal_state = 2;
  // Year, month and day as one number: 860331 is March 31, 1986. Six digits stay below 2 to the
  // 24th, so a float holds such a date exactly.
  float posting_date = 860331;
  // While this is empty no line is printed at the foot, and the closing form feed follows the last
  // report line directly.
  std::string printer_id_line;
  int lines_per_page = 66;
  int page_foot_lines = 6;
  // When false, write_company still writes the ledger and then deletes it, so the configuration
  // and status are those of a company that has had one.
  bool with_ledger_file = true;

  QueueEntry current_after;
  // Command numbers still waiting when the run has ended, in queue order and without their
  // options.
  std::vector<int> queue_after;
  // Starts at -1, which is neither mark the tests deal with, so a run that never reached the
  // closing callback cannot pass for one that reset the mark to 0.
  int index_loaded_after = -1;

 private:
  // The mark is set to 1 before the run. That is what gives the later check for 0 its meaning: the
  // value must have been changed during the run and was not simply 0 from the start.
  void set_up_session(plat::Runtime& rt) const {
    const launcher::SessionBlock s = report_test::set_up_report_session(
        rt,
        {.lines_per_page = lines_per_page, .page_foot_lines = page_foot_lines, .id_line = printer_id_line});
    // The queue runner has loaded the item index.
    s.set_index_loaded(1);
  }

  // The order matters: the status is created first, handed to write_ledger, and written to disk
  // only afterwards, so the file holds the journal state set here together with anything
  // write_ledger enters in it.
  void write_company(plat::Runtime& rt) const {
    common::CompanyConfig config = common::new_company_config("T-1986");
    config.company_name = "ACME SUPPLY CO";
    common::write_configuration_file(rt, prefix, config);

    common::StatusFile status = common::new_company_status(posting_date);
    // Status cells are floats, hence the conversion of the whole number.
    status.cell(common::status_cell::journal_state) = float(journal_state);
    test_support::write_ledger(rt, prefix, accounts, status);
    // The ledger is removed only after write_ledger has finished, so the rest of the company stays
    // as it would be with the file in place.
    if (!with_ledger_file) rt.kill(std::string(prefix) + ".L");
    common::write_status_file(rt, prefix, status);

    // The item index where the queue runner leaves it: a block 4 smaller
    // than this ledger index.
    launcher::SharedMemory shared(*launcher::LauncherArea::find(plat::machine_of(rt).memory()));
    // Stands in for the index the item programs would have left in block 4. The program under test
    // needs the same block number for its ledger index and so meets a block that already exists
    // with another size.
    shared.allocate_block(4, item_index_block_size);
  }
};

// Builds an entry whose first value is 1 throughout these tests. Command and option are narrowed
// to 8 bits, so a number above 255 would wrap: 256 would become 0.
QueueEntry cmd(int command, int option = 0) { return {1, uint8_t(command), uint8_t(option)}; }

// ---- the reports ----

TEST_F(FinancialStatementTest, TheTrialBalanceListsEveryAccountUnderItsGroupWithTheTotal) {
  // 51 only waits behind the report. Its presence in queue_after shows that the program left a
  // command it does not run itself in the queue.
  start({cmd(33), cmd(51)});
  EXPECT_EQ(printer_output(), one_report(trial_balance));
  // Names of the programs in the order they ran. One C03FST followed by C03QRN means the report
  // took a single run and then went back to the queue runner.
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03FST", "C03QRN"}));
  // The queue runner drops the command; the ledger index in block 4 is not
  // the item index.
  EXPECT_EQ(current_after, cmd(33));
  EXPECT_EQ(queue_after, (std::vector<int>{51}));
  // 0 makes the mark agree with block 4; with the old 1 a later item program would take the ledger
  // index for its own.
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(FinancialStatementTest, TheConsolidatedStatementMergesTheDepartmentsOfAnAccount) {
  // 4000 and 4001 become one line under the name of 4000. The current figure is 500.00 + 200.00 =
  // 700.00, and the year to date is 1,500.00 + 500.00 = 2,000.00.
  start({cmd(32, 11)});
  EXPECT_EQ(printer_output(), one_report(consolidated_statement));
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(FinancialStatementTest, SchedulesListCustomersAlphabeticallyAndVendorsByNumber) {
  // The option selects the schedule: 3 for customers, 4 for vendors and 1 for the general ledger.
  // Each start() is compared separately with its own golden text.
  start({cmd(73, 3)});
  EXPECT_EQ(printer_output(), one_report(customers_alphabetic));
  start({cmd(73, 4)});
  EXPECT_EQ(printer_output(), one_report(vendors_numeric));
  start({cmd(73, 1)});
  EXPECT_EQ(printer_output(), one_report(general_ledger_schedule));
}

TEST_F(FinancialStatementTest, HeadingsPastTheFifthPrintAsSectionsOfTheirOwnWithOneNetIncome) {
  constexpr int gl = common::ledger_section::gl_accounts;
  // The records numbered in halves, 8599.5 and 8799.5, are headings and have no amounts. Each
  // opens a section that takes the accounts up to the next heading, so Airfare at 8600 falls under
  // Travel Expenses and Loan Interest at 8800 under Interest Expense.
  accounts = {
      {gl, 4000, "Sales", -50000, -80000}, {gl, 8500, "Bank Charges", 0, 700},
      {gl, 8599.5, "Travel Expenses"},     {gl, 8600, "Airfare", 0, 4200},
      {gl, 8799.5, "Interest Expense"},    {gl, 8800, "Loan Interest", 0, 2500},
  };
  start({cmd(32, 11)});
  // There are no cost accounts, hence no Gross Profit line. Net Income is taken once, after the
  // last section: 800 - 7 - 42 - 25 = 726.00. As a share of 800.00 that is 90.75 percent and
  // prints as 90.8; Airfare at 5.25 percent prints as 5.3, so a half is rounded up.
  EXPECT_EQ(printer_output(), one_report(R"(
                             ACME SUPPLY CO|
                            Income Statement|
                         Consolidated Statement|
                     Period Ending:  March 31, 1986|
|
                                    Current    %     Year-To-Date     %|
|
Income                        |
  Sales                              800.00 100.0        1,300.00   100.0|
                                 -----------           -----------|
 Total Income                        800.00 100.0        1,300.00   100.0|
|
|
|
Other Expenses                |
  Bank Charges                         7.00    .9            7.00      .5|
                                 -----------           -----------|
 Total Other Expenses                  7.00    .9            7.00      .5|
|
Travel Expenses               |
  Airfare                             42.00   5.3           42.00     3.2|
                                 -----------           -----------|
 Total Travel Expenses                42.00   5.3           42.00     3.2|
|
Interest Expense              |
  Loan Interest                       25.00   3.1           25.00     1.9|
                                 -----------           -----------|
 Total Interest Expense               25.00   3.1           25.00     1.9|
                                 -----------           -----------|
Net Income                           726.00  90.8        1,226.00    94.3|
                                 ===========           ===========|
)"));
}

// ---- queued commands ----

TEST_F(FinancialStatementTest, AQueuedStatementRunsInANewRunOfTheProgramWithoutTheQueueRunner) {
  start({cmd(33), cmd(32, 11), cmd(51)});
  // C03FST appears twice in a row with no C03QRN between, so the program started itself again for
  // the queued statement. The queue runner comes in only for command 51.
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03FST", "C03FST", "C03QRN"}));
  EXPECT_EQ(printer_output(), one_report(trial_balance) + one_report(consolidated_statement));
  // The current command is now the second one: it was taken out of the queue before the new run,
  // which is why only 51 remains below.
  EXPECT_EQ(current_after, cmd(32, 11));
  EXPECT_EQ(queue_after, (std::vector<int>{51}));
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(FinancialStatementTest, QueuedSchedulesRunInTheSameRun) {
  start({cmd(73, 4), cmd(73, 3), cmd(33), cmd(51)});
  // Unlike a queued statement, a queued schedule needs no restart, so two schedules count as one
  // run.
  EXPECT_EQ(programs_run("C03FST"), 1);
  EXPECT_EQ(printer_output(), one_report(vendors_numeric) + one_report(customers_alphabetic));
  // A 33 after the schedules goes back through the queue runner.
  EXPECT_EQ(current_after, cmd(73, 3));
  // 33 is still queued and no trial balance was printed. After a schedule the program takes only
  // further schedules from the queue itself.
  EXPECT_EQ(queue_after, (std::vector<int>{33, 51}));
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(FinancialStatementTest, OptionNinetyNineOfTheSchedulesPrintsAllFive) {
  start({cmd(73, 99)});
  const std::string out = printer_output();
  // The general ledger schedule must come first, so it is compared from the start of the output.
  // The other two are only searched for, which leaves their place open.
  EXPECT_EQ(out.substr(0, one_report(general_ledger_schedule).size()), one_report(general_ledger_schedule));
  EXPECT_NE(out.find(one_report(customers_alphabetic)), std::string::npos);
  EXPECT_NE(out.find(one_report(vendors_numeric)), std::string::npos);
  // Each one-page schedule has a form feed before and after it: 5 x 2 = 10. The three compared
  // texts account for six of them, the remaining two schedules for four.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 10);
}

// ---- statements by department ----

TEST_F(FinancialStatementTest, AllDepartmentsPrintEachDepartmentThenTheConsolidatedStatement) {
  start({cmd(32, 99)});
  const std::string out = printer_output();
  // The three captions cut the output into statements. The checks below use these positions for
  // substr, so the ASSERTs must stop the test when a caption is not found.
  const size_t d0 = out.find("Department # 0"), d1 = out.find("Department # 1"),
               all = out.find("Consolidated Statement");
  ASSERT_NE(d0, std::string::npos);
  ASSERT_NE(d1, std::string::npos);
  ASSERT_NE(all, std::string::npos);
  EXPECT_LT(d0, d1);
  EXPECT_LT(d1, all);
  const std::string consolidated = printed(consolidated_statement);
  // The caption is indented by 25 blanks, so going back 25 lands on the start of its line. From
  // there the output must match the golden text to the end, which shows that the consolidated
  // statement is last and that the department runs have not changed its sums.
  EXPECT_EQ(out.substr(all - 25), consolidated.substr(consolidated.find("Consolidated") - 25) + "\f");
  // Department 1 has only its sales: no Gross Profit, no Operating Income,
  // and each line is 100 percent of the sales.
  const std::string one = out.substr(d1, all - d1);
  EXPECT_EQ(one.find("Gross Profit"), std::string::npos);
  EXPECT_EQ(one.find("Operating Income"), std::string::npos);
  // Only account 4001 counts here: 200.00 current, and 300.00 + 200.00 = 500.00 for the year.
  EXPECT_NE(one.find("  Sales - Branch                     200.00 100.0          500.00   100.0\r\n"),
            std::string::npos);
  EXPECT_NE(one.find("Net Income                           200.00 100.0          500.00   100.0\r\n"),
            std::string::npos);
  // Department 0 is not merged: its sales alone.
  EXPECT_NE(out.substr(d0, d1 - d0)
                .find("  Sales                              500.00 100.0        1,500.00   100.0\r\n"),
            std::string::npos);
  // Three statements: a form feed before the first and after each.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 4);
}

TEST_F(FinancialStatementTest, WithOneDepartmentOnlyTheConsolidatedStatementIsPrintedWithoutItsLine) {
  // The fourth digit is 3 in both numbers, so there is a single department and a consolidated
  // statement would only repeat it.
  accounts = {{0, 4003, "Sales", -100000, -50000}, {0, 5003, "Cost of Goods Sold", 60000, 30000}};
  start({cmd(32, 99)});
  const std::string out = printer_output();
  EXPECT_EQ(out.find("Department #"), std::string::npos);
  EXPECT_EQ(out.find("Consolidated Statement"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 2);
  // 500.00 - 300.00 = 200.00, or 40.0 percent, and 1,500.00 - 900.00 = 600.00, again 40.0. The two
  // form feeds counted above belong to one statement.
  EXPECT_NE(out.find("Gross Profit                         200.00  40.0          600.00    40.0\r\n"),
            std::string::npos);
}

TEST_F(FinancialStatementTest, CostOfSalesAboveSalesGivesALossInParentheses) {
  // Sales are 100.00 and cost 300.00, so the month loses 200.00, which is 200.0 percent of sales.
  // The parentheses carry the sign of the amount; the percentage is printed without one. For the
  // year it is 200.00 against 600.00.
  accounts = {{0, 4000, "Sales", -10000, -10000}, {0, 5000, "Cost of Goods Sold", 30000, 30000}};
  start({cmd(32, 10)});
  const std::string out = printer_output();
  EXPECT_NE(out.find("Gross Profit                        (200.00)200.0         (400.00)  200.0\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("Net Income (Loss)                   (200.00)200.0         (400.00)  200.0\r\n"),
            std::string::npos);
}

TEST_F(FinancialStatementTest, BeforePostingOnlyTheBalancesForwardCountAndTheTitleSaysUnposted) {
  // Cash drops from 5,250.00 to its balance forward of 5,000.00. The first amounts of
  // sample_accounts add up to 80000 cents, the 800.00 in the total line, where the posted ledger
  // gives 700.00.
  journal_state = 1;
  start({cmd(33)});
  const std::string out = printer_output();
  EXPECT_NE(out.find("\r\n                         Trial Balance-Unposted\r\n"), std::string::npos);
  EXPECT_NE(out.find("         1100 Cash                                       5,000.00 \r\n"),
            std::string::npos);
  EXPECT_NE(out.find("     Total                                                 800.00 \r\n"),
            std::string::npos);
}

TEST_F(FinancialStatementTest, APostingDateOfZeroReadsAsTheFirstOfJanuary1977) {
  // Zero has no month or day to print. The program falls back to a fixed date and does not stop or
  // leave the line empty.
  posting_date = 0;
  start({cmd(33)});
  EXPECT_NE(printer_output().find("\r\n                            January 1, 1977\r\n"), std::string::npos);
}

TEST_F(FinancialStatementTest, AGroupRunningOverAPageBreakGetsItsCaptionAgainMarkedContinued) {
  accounts = {{0, 1100, "Cash", 100, 0},     {0, 1200, "Receivables", 100, 0}, {0, 1300, "Inventory", 100, 0},
              {0, 1400, "Prepaid", 100, 0},  {0, 1410, "Deposits", 100, 0},    {0, 1420, "Advances", 100, 0},
              {0, 1430, "Supplies", 100, 0}, {0, 1440, "Other", 100, 0}};
  lines_per_page = 20;
  page_foot_lines = 2;  // 18 lines a page
  start({cmd(73, 1)});
  std::string golden(general_ledger_schedule);
  // The cut falls between the dashes and the first blank line. Adding 2 keeps the bar and line end
  // of the dashes, so the piece still consists of whole lines.
  const std::string heading = golden.substr(0, golden.find("|\n|\n") + 2);
  std::string page_2 = heading;
  // Same length as the text it replaces, so the column of the page number does not move.
  page_2.replace(page_2.find("Page 1"), 6, "Page 2");
  // Page 1 holds 7 heading lines, the caption with its two blank lines and seven accounts. The
  // eighth account moves to page 2, where the caption is repeated with the continuation mark. Only
  // the start of the output is compared, because the group of account 9999 still follows.
  const std::string expected = "\f" + printed(heading) + printed(R"(
|
           Current Assets|
|
   1100      Cash|
   1200      Receivables|
   1300      Inventory|
   1400      Prepaid|
   1410      Deposits|
   1420      Advances|
   1430      Supplies|
)") + "\f" + printed(page_2) + printed(R"(
|
           Current Assets (CONT.)|
|
   1440      Other|
)");
  EXPECT_EQ(printer_output().substr(0, expected.size()), expected);
}

// ---- foot, operator keys, empty sections ----

TEST_F(FinancialStatementTest, ThePrinterIdLineStandsAtTheFootOfTheLastPage) {
  printer_id_line = "EPSON FX-80";
  start({cmd(73, 4)});
  // Heading 7 lines and 2 vendors: blank lines up to line 63, the ID line
  // ending in column 70, then the form feed.
  std::string blanks;
  for (int i = 0; i < 53; ++i) blanks += "\r\n";
  EXPECT_EQ(printer_output(),
            "\f" + printed(vendors_numeric) + blanks + std::string(59, ' ') + "EPSON FX-80\r\n\f");
}

TEST_F(FinancialStatementTest, FlushEndsTheReportWithTheNoticeAndTheQueueAfterIt) {
  // F ends more than the report: neither the queued statement nor command 51 survives, so the
  // queue is empty when the queue runner is reached.
  start({cmd(33), cmd(32, 11), cmd(51)}, "F");
  EXPECT_NE(printer_output().find(std::string(41, ' ') + " ** TERMINATED BY OPERATOR **\r\n"),
            std::string::npos);
  EXPECT_EQ(printer_output().find("Income Statement"), std::string::npos);
  EXPECT_EQ(programs_run("C03FST"), 1);
  EXPECT_TRUE(at_queue_runner);
  EXPECT_TRUE(queue_after.empty());
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(FinancialStatementTest, EndStopsOneScheduleAndTheNextStillFollows) {
  // The body polls the keyboard once, then before each heading line.
  start({cmd(73, 4), cmd(73, 3), cmd(51)}, "xxQ");
  // The first x is used up by the poll of the body and the second by the first heading line, so Q
  // arrives before the second heading line. That is why no vendor is printed at all, while the
  // customers that follow are complete.
  const std::string out = printer_output();
  EXPECT_EQ(out.find("Zeta Tools"), std::string::npos);
  EXPECT_NE(out.find(" ** TERMINATED BY OPERATOR **"), std::string::npos);
  EXPECT_NE(out.find(one_report(customers_alphabetic)), std::string::npos);
  EXPECT_EQ(queue_after, (std::vector<int>{51}));
}

TEST_F(FinancialStatementTest, ASectionWithoutEntriesPrintsNothing) {
  // With G/L accounts alone, both queued schedules find their sections empty. Not even a heading
  // or form feed is printed, yet both commands are taken off the queue.
  accounts = {{0, 1100, "Cash", 100, 0}};
  start({cmd(73, 4), cmd(73, 3), cmd(51)});
  EXPECT_EQ(printer_output(), "");
  EXPECT_EQ(queue_after, (std::vector<int>{51}));
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(FinancialStatementTest, ALedgerOfClassRecordsAloneGivesAZeroTotal) {
  // What remains are the records write_ledger supplies itself. The report is still printed in full
  // with heading and total, unlike a schedule without entries.
  accounts.clear();
  start({cmd(33)});
  const std::string out = printer_output();
  EXPECT_NE(out.find("\r\n     Total                                                    .00 \r\n"),
            std::string::npos);
  EXPECT_NE(out.find("Page 1"), std::string::npos);
  // 9999 is the only account: the Income Transfer under its group.
  EXPECT_NE(out.find("         9999 Income Transfer"), std::string::npos);
}

// ---- failures ----

TEST_F(FinancialStatementTest, AMissingLedgerFileStopsWithATerminalErrorAndIsNotMade) {
  // The Enter key answers the error screen, which waits for the operator.
  with_ledger_file = false;
  start({cmd(33), cmd(51)}, "<Enter>");
  bool shown = false;
  // Both numbers have to stand in the same screen row, so a 332 elsewhere on the screen does not
  // count.
  for (const common_test::Shot& shot : shots)
    for (const std::string& row : shot.rows)
      shown = shown ||
              (row.find("Terminal error  53") != std::string::npos && row.find("332") != std::string::npos);
  EXPECT_TRUE(shown);
  EXPECT_EQ(printer_output(), "");
  EXPECT_TRUE(at_queue_runner);
  EXPECT_TRUE(queue_after.empty());
  // Opening a file for random access can create it. An empty directory search shows that the
  // failed run left no new ledger behind.
  EXPECT_TRUE(hm->dos().find("B:I-ACME01.L").empty());
}

// ---- the pieces ----

TEST(FinancialStatementPieces, PeriodDateText) {
  // The leading zeros of month and day are dropped from the text: 0305 becomes March 5.
  EXPECT_EQ(reports::period_date_text(860305), "March 5, 1986");
  EXPECT_EQ(reports::period_date_text(861231), "December 31, 1986");
  EXPECT_EQ(reports::period_date_text(0), "January 1, 1977");
  // A day of 0 reads as the first of the month. The year 77 is the first one taken as 19xx.
  EXPECT_EQ(reports::period_date_text(770100), "January 1, 1977");
  // Years through the window: 00-76 are 2000-2076.
  EXPECT_EQ(reports::period_date_text(761231), "December 31, 2076");
  EXPECT_EQ(reports::period_date_text(261217), "December 17, 2026");
  // 102 stands for 000102: year 00, month 01, day 02. Only a date that is zero as a whole gives
  // 1977.
  EXPECT_EQ(reports::period_date_text(102), "January 2, 2000");
}

TEST(FinancialStatementPieces, NegativeAmountsInParenthesesKeepTheirWidth) {
  // Amounts are in cents and each result is 15 characters wide. A positive amount ends in a blank
  // where a negative one has its closing parenthesis, so the decimal points stay in line.
  EXPECT_EQ(reports::statement_amount_text(-123456), "     (1,234.56)");
  EXPECT_EQ(reports::statement_amount_text(123456), "      1,234.56 ");
  EXPECT_EQ(reports::statement_amount_text(0), std::string(11, ' ') + ".00 ");
  EXPECT_EQ(reports::statement_amount_text(-7), std::string(10, ' ') + "(.07)");
}

TEST(FinancialStatementPieces, PercentInTenthsWithoutSign) {
  // The second argument is the base. The sign is dropped, and a result below one percent has no
  // leading zero. A base of zero and a percentage too large for the column both give asterisks.
  // 99999 of 100000 is rounded up to 100.0.
  EXPECT_EQ(reports::percent_text(123, 1000), "12.3");
  EXPECT_EQ(reports::percent_text(-5, 1000), ".5");
  EXPECT_EQ(reports::percent_text(0, 1000), ".0");
  EXPECT_EQ(reports::percent_text(5, 0), "***");
  EXPECT_EQ(reports::percent_text(100000, 100), "***");
  EXPECT_EQ(reports::percent_text(99999, 100000), "100.0");
}

TEST(FinancialStatementPieces, DepartmentDigitAndKeyLength) {
  // 12345 gives 4 and not its last digit, which fits the fourth digit counted from the left. In a
  // four-digit number such as 4001 that digit is also the last.
  EXPECT_EQ(reports::department_digit(4011), 1);
  EXPECT_EQ(reports::department_digit(4000), 0);
  EXPECT_EQ(reports::department_digit(12345), 4);
  EXPECT_EQ(reports::schedule_key_length(100, 1000000), 13);
  // The second argument leaves 9 for each of the 1000 units above the base of 1000, and the key
  // gets 7. However large that share is, the length stops at 13, and a first argument of 0 must
  // not lead to a division by zero.
  EXPECT_EQ(reports::schedule_key_length(1000, 1000 + 1000 * 9), 7);
  EXPECT_EQ(reports::schedule_key_length(0, 1000 + 15), 13);
}

TEST(FinancialStatementPieces, HeapSortOrdersTheKeys) {
  // The second value is the place before sorting and must travel with its key: ACME was fifth, so
  // 5 comes first. The keys are all different because a heap sort does not keep the order of equal
  // keys.
  std::vector<reports::ScheduleRow> rows = {
      {"SMITH", 1}, {"ADAMS", 2}, {"BROWN", 3}, {"ZETA", 4}, {"ACME", 5}};
  reports::heap_sort_rows(rows);
  std::vector<int> order;
  for (const auto& r : rows) order.push_back(r.position);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 3, 1, 4}));
}

}  // namespace
