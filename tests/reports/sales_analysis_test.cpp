// C03ANL: each analysis of command 34 printed to the printer and compared
// with the golden text of its layout; 34.99; a queued 34 run by the same
// program; an empty item file; the operator's END and FLUSH; the way back
// to the queue runner with the index marked as not loaded; and the margin,
// ranking and date pieces.
#include "reports/sales_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "reports/sales_analysis_fixture.h"

namespace {

using namespace sales_analysis_test;
using launcher::QueueEntry;

// 1        10        20        30        40        50        60        70
// ---------+---------+---------+---------+---------+---------+---------+--
// Year-to-date margins: 50 93 (7 of 100 cents cost), 10 40, 60 20, 20 10,
// 30 0 (negative units), 40 below -32767.
constexpr std::string_view by_item = R"(
                             ACME SUPPLY CO|
                   I/C-Sales Analysis By Item Number|
                             MARCH 5, 1986|
                                                           Page 1|
|
                         PTD                PTD          PTD        PTD|
                         YTD                YTD          YTD        YTD|
Item #  Description     Turns              Cost         Sales     Margin|
------------------------------------------------------------------------|
|
50      WIDE TAPE         1               7.00          10.00         30|
                          2                .07           1.00         93|
|
10      WIDGET LARGE      3             150.00         200.00         25|
                          12            600.00       1,000.00         40|
|
60      ZINC PLATE        0                .00            .00         0|
                          1               8.00          10.00         20|
|
20      BOLT 1/4          2             151.00         200.00         24|
                          5              90.00         100.00         10|
|
30      WIDGET SMALL      0                .00            .00         0|
                         -1               5.00          10.00         0|
|
40      WASHER            1             300.00           1.00        -29900|
                          4           1,000.00           1.00        -32767|
|
)";

// Categories along the category chain: A (20, 30) 13, AB (10, 50) 40,
// B (40) -32767, C (60) 20.
constexpr std::string_view by_category = R"(
                             ACME SUPPLY CO|
                     I/C-Sales Analysis By Category|
                             MARCH 5, 1986|
                                                           Page 1|
|
                         PTD                PTD          PTD        PTD|
                         YTD                YTD          YTD        YTD|
Category Code           Turns              Cost         Sales     Margin|
------------------------------------------------------------------------|
|
AB                        4             157.00         210.00         25|
                          14            600.07       1,001.00         40|
|
C                         0                .00            .00         0|
                          1               8.00          10.00         20|
|
A                         2             151.00         200.00         24|
                          4              95.00         110.00         13|
|
B                         1             300.00           1.00        -29900|
                          4           1,000.00           1.00        -32767|
|
)";

// Department 1: items 10, 30, 60; department 2: items 20, 40; item 50 is
// in department 3, above the company's two.
constexpr std::string_view by_department = R"(
                             ACME SUPPLY CO|
                    I/C-Sales Analysis By Department|
                             MARCH 5, 1986|
                                                           Page 1|
|
                         PTD                PTD          PTD        PTD|
                         YTD                YTD          YTD        YTD|
Department              Turns              Cost         Sales     Margin|
------------------------------------------------------------------------|
|
 1                        3             150.00         200.00         25|
                          12            613.00       1,020.00         39|
|
 2                        3             451.00         201.00        -125|
                          9           1,090.00         101.00        -980|
|
)";

// The printer output wraps a report in form feeds, one before it and one after. Two analyses in a
// row therefore meet in "\f\f", which is why the golden texts can simply be joined with + when
// several are expected.
std::string one_report(std::string_view golden) { return "\f" + printed(golden) + "\f"; }

// The programs run when C03ANL is entered once and hands over to C03QRN. An analysis that C03ANL
// starts from the queue adds a second C03ANL, so this list also shows that no queued analysis was
// run.
const std::vector<std::string> straight_back = {"C00INIT", "C03SET", "C03ANL", "C03QRN"};

// ---- each analysis ----

TEST_F(SalesAnalysisTest, EachAnalysisPrintsItsRowsHighestYearToDateMarginFirst) {
  // The option is both the key to the golden text and the third field of the queue entry that
  // start() builds: {1, 34, option}.
  const struct {
    int option;
    std::string_view golden;
  } cases[] = {{1, by_item}, {2, by_category}, {3, by_department}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    start(c.option);
    // The whole output is compared, not a part of it, so a stray line or an extra form feed fails
    // as well as a wrong row.
    EXPECT_EQ(printer_output(), one_report(c.golden));
    EXPECT_EQ(road, straight_back);
    // The fixture starts this value at -1, so in the first pass a 0 can only have come from the
    // session block read after the run.
    EXPECT_EQ(index_loaded_after, 0);
    EXPECT_EQ(current_after, (QueueEntry{1, 34, uint8_t(c.option)}));
    // The queued 51 is still in front: a single analysis leaves shifting the queue to the queue
    // runner.
    EXPECT_EQ(next_after, (QueueEntry{1, 51, 0}));
  }
}

TEST_F(SalesAnalysisTest, Command99PrintsTheThreeAnalysesInTurnUnderTheirScreenIds) {
  // STOP at the first key poll shows the screen; GO goes on.
  start({1, 34, 99}, {{1, 51, 0}}, "SG");
  // The order is fixed: items, categories, departments. Each has its own heading and starts again
  // at page 1, as the golden texts do.
  EXPECT_EQ(printer_output(), one_report(by_item) + one_report(by_category) + one_report(by_department));
  ASSERT_FALSE(shots.empty());
  // The run was queued as 34.99, yet the screen carries the id of the analysis in hand, 1.34.1 for
  // the first. Its six characters fill columns 72 to 77.
  EXPECT_EQ(shots.front().row(0).find("1.34.1"), 72u);
  EXPECT_NE(shots.front().row(1).find("I/C - Sales Analysis: (B) ACME01"), std::string::npos);
  EXPECT_NE(shots.front().row(19).find(" Status  1  : 6"), std::string::npos);
  // C03ANL stands in the list once, so the three analyses come from a single start of the program.
  EXPECT_EQ(road, straight_back);
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(SalesAnalysisTest, AQueuedAnalysisIsRunByTheSameProgramWhichShiftsTheQueueItself) {
  // The two entries differ only in the option. That is what lets C03ANL take the second one
  // itself; the 51 behind it belongs to another command and stays.
  start({1, 34, 1}, {{1, 34, 3}, {1, 51, 0}});
  EXPECT_EQ(printer_output(), one_report(by_item) + one_report(by_department));
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03ANL", "C03ANL", "C03QRN"}));
  // With the queue shifted by C03ANL, 34.3 has moved from first in the queue to current command,
  // and 51 has moved up behind it. Compare the empty file below, where nothing moves.
  EXPECT_EQ(current_after, (QueueEntry{1, 34, 3}));
  EXPECT_EQ(next_after, (QueueEntry{1, 51, 0}));
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(SalesAnalysisTest, UnpostedEntriesMarkTheAnalysisLine) {
  // This has to be set before start(), which writes the company's status file from it. The
  // fixture's usual 2 gives the plain title.
  journal_state = 1;
  start(2);
  std::string golden(by_category);
  // The 40 characters replaced are ten spaces and the 30 of the title. "-Unposted" makes the title
  // nine longer, so five spaces fewer in front keep it centred in the 72 columns.
  golden.replace(golden.find("          I/C-Sales Analysis By Category"), 40,
                 "     I/C-Sales Analysis By Category-Unposted");
  EXPECT_EQ(printer_output(), one_report(golden));
}

TEST_F(SalesAnalysisTest, ThePrinterIdLineIsAtTheFootOfEachAnalysisAndKeptInTheSession) {
  printer_id_line = "EPSON FX-80";
  start(3);
  const std::string out = printer_output();
  // one_report() does not fit here: its closing form feed would follow the last row directly,
  // while with an id line the blank lines and the foot come between. The body is therefore
  // compared first and the rest after it.
  const std::string body = "\f" + printed(by_department);
  EXPECT_EQ(out.substr(0, body.size()), body);
  // 16 lines printed; blank lines up to line 63 of the page, then the foot.
  std::string blanks;
  for (int i = 0; i < 46; ++i) blanks += "\r\n";
  // The 59 spaces and the 11 characters of the id end the foot in column 70.
  EXPECT_EQ(out.substr(body.size()), blanks + std::string(59, ' ') + "EPSON FX-80\r\n\f");
  EXPECT_EQ(printer_id_after, "EPSON FX-80");
}

// ---- no items, operator keys ----

TEST_F(SalesAnalysisTest, AnEmptyItemFilePrintsNothingAndGoesBackToTheQueueRunner) {
  // The items are written to the company inside start(), so emptying the list here is enough for
  // all the runs below.
  items.clear();
  for (int option : {1, 2, 3, 99}) {
    SCOPED_TRACE(option);
    start(option);
    EXPECT_EQ(printer_output(), "");
    EXPECT_EQ(road, straight_back);
    EXPECT_EQ(index_loaded_after, 0);
  }
  // Without items a queued 34 is left to the queue runner.
  start({1, 34, 1}, {{1, 34, 2}, {1, 51, 0}});
  // The same kind of queue made C03ANL run twice when there were items. Here it appears once, 34.1
  // is still the current command and 34.2 is still first in the queue.
  EXPECT_EQ(road, straight_back);
  EXPECT_EQ(current_after, (QueueEntry{1, 34, 1}));
  EXPECT_EQ(next_after, (QueueEntry{1, 34, 2}));
}

TEST_F(SalesAnalysisTest, EndWhileCollectingDropsThatAnalysisAndOption99GoesOn) {
  // The one key is used up while the item analysis collects its rows, so the category and
  // department analyses run undisturbed and print in full.
  start({1, 34, 99}, {{1, 51, 0}}, "Q");
  EXPECT_EQ(printer_output(), one_report(by_category) + one_report(by_department));
  // END drops an analysis but not the queue: 51 is still waiting. FLUSH, tested next, empties it.
  EXPECT_EQ(next_after, (QueueEntry{1, 51, 0}));
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(SalesAnalysisTest, FlushEndsTheRunAndTheQueue) {
  start({1, 34, 1}, {{1, 34, 2}, {1, 51, 0}}, "F");
  EXPECT_EQ(printer_output(), "");
  EXPECT_EQ(road, straight_back);
  // Both entries are gone, the queued 34.2 and the 51 that is no analysis at all.
  EXPECT_TRUE(next_after.empty());
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(SalesAnalysisTest, FlushWhilePrintingLeavesTheTerminatedNoticeAtTheFoot) {
  // Six key polls while collecting, then the ten heading lines and the
  // first row's three lines; FLUSH at the first line of the second row.
  start({1, 34, 1}, {{1, 34, 2}, {1, 51, 0}}, std::string(19, 'x') + "F");
  const std::string out = printer_output();
  // The golden text is cut where the row of item 10 begins, which leaves the ten heading lines and
  // the three lines of item 50, its blank line included.
  const std::string body =
      "\f" + printed(std::string(by_item).substr(0, std::string(by_item).find("10      WIDGET")));
  EXPECT_EQ(out.substr(0, body.size()), body);
  // The notice is followed by the closing form feed, so a report broken off still ends its page.
  EXPECT_NE(out.find(std::string(41, ' ') + " ** TERMINATED BY OPERATOR **\r\n\f"), std::string::npos);
  EXPECT_EQ(out.find("WIDGET LARGE"), std::string::npos);
  EXPECT_EQ(road, straight_back);
  EXPECT_TRUE(next_after.empty());
}

// ---- the pieces ----

TEST(SalesAnalysisPieces, MarginIsCutDownAndHeldInSixteenBits) {
  using reports::analysis::sales_margin;
  // Cost and sales are in cents and the margin is a whole percentage of sales: 15000 against 20000
  // leaves 25. Cutting goes downward for negative margins too, and the result is held between
  // -32767 and 32767: 100000 against 100 would be -99900.
  const struct {
    double cost, sales;
    float units;
    int margin;
  } cases[] = {
      {15000, 20000, 1, 25},     {15100, 20000, 1, 24},  // 24.5 is cut, not rounded
      {700, 100000, 1, 99},                              // 99.3
      {7, 100, 1, 93},                                   // exactly 93, whatever binary fractions do
      {29, 100, 1, 71},          {500, 0, 1, 0},         // no sales
      {500, 1000, -1, 0},                                // negative units
      {500, 1000, 0, 50},                                // no units, but sales
      {30000, 100, 1, -29900},   {100000, 100, 1, -32767},
      {150, 100, 1, -50},        {15001, 10000, 1, -51},  // -50.01 goes down to -51
      {-1000000, 100, 1, 32767}, {0.5, 1, 1, 50},
  };
  for (const auto& c : cases) {
    // The trace names cost and sales only. The two cases of 500 and 1000 differ in their units and
    // are told apart by the margin expected, 0 or 50.
    SCOPED_TRACE(std::to_string(c.cost) + " / " + std::to_string(c.sales));
    EXPECT_EQ(sales_margin(c.cost, c.sales, c.units), c.margin);
  }
}

TEST(SalesAnalysisPieces, HeapsortRanksByMarginAscending) {
  std::vector<reports::analysis::RankingRow> rows;
  const int margins[] = {10, 40, 25, -32767, 93, 0, 7, 40, -5, 12, 3};
  // The reference is the row's starting place, counted from 1, so it can be followed through the
  // sort.
  for (int i = 0; i < int(std::size(margins)); ++i) rows.push_back({margins[i], i + 1});
  reports::analysis::heapsort_by_margin(rows);
  std::vector<int> got;
  std::vector<int> references;
  for (const auto& r : rows) {
    got.push_back(r.margin);
    references.push_back(r.reference);
  }
  // Margin 40 occurs twice and a heapsort keeps no order among equals, so margins and references
  // are checked separately here.
  std::vector<int> want(std::begin(margins), std::end(margins));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  // Sorted, the references must again be 1 to 11, which shows that no row was lost or doubled
  // while rows were swapped.
  std::sort(references.begin(), references.end());
  EXPECT_EQ(references, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // With three different margins the outcome is unique, so this checks that each reference travels
  // with its own margin: 10, 25, 40 gives references 1, 3, 2.
  std::vector<reports::analysis::RankingRow> three = {{10, 1}, {40, 2}, {25, 3}};
  reports::analysis::heapsort_by_margin(three);
  EXPECT_EQ(three[2].reference, 2);
  EXPECT_EQ(three[1].reference, 3);
  EXPECT_EQ(three[0].reference, 1);
}

TEST(SalesAnalysisPieces, PeriodDateTextHasTheMonthInCapitals) {
  using reports::analysis::period_date_text;
  // The number is read as year, month and day, two digits each: 860305 is 86, 03, 05.
  EXPECT_EQ(period_date_text(860305), "MARCH 5, 1986");
  EXPECT_EQ(period_date_text(861231), "DECEMBER 31, 1986");
  // Zero stands for no date and gives the first day of 1977, not of 2000. The next case has a day
  // of 00, which is shown as 1.
  EXPECT_EQ(period_date_text(0), "JANUARY 1, 1977");
  EXPECT_EQ(period_date_text(770100), "JANUARY 1, 1977");
  EXPECT_EQ(period_date_text(850915), "SEPTEMBER 15, 1985");
  // Low years belong to the next century: 26 becomes 2026, while 77 and 86 stay in the 1900s. The
  // number 102 is 000102, so year 00 with a real month and day is 2000.
  EXPECT_EQ(period_date_text(261217), "DECEMBER 17, 2026");
  EXPECT_EQ(period_date_text(102), "JANUARY 2, 2000");
}

TEST(SalesAnalysisPieces, TitlesAndOptions) {
  using reports::analysis::AnalysisKind;
  // The second argument is the journal state, as in the fixture: 2 gives the plain title, 1 adds
  // "-Unposted".
  EXPECT_EQ(reports::analysis::analysis_title(AnalysisKind::by_item, 2), "I/C-Sales Analysis By Item Number");
  EXPECT_EQ(reports::analysis::analysis_title(AnalysisKind::by_department, 1),
            "I/C-Sales Analysis By Department-Unposted");
  // Option 99 maps to the analysis it begins with; the other two follow in the same run. Options
  // outside 1 to 3 and 99, such as 0 and 4, give no kind.
  EXPECT_EQ(reports::analysis::analysis_kind(99), AnalysisKind::by_item);
  EXPECT_EQ(reports::analysis::analysis_kind(3), AnalysisKind::by_department);
  EXPECT_FALSE(reports::analysis::analysis_kind(4).has_value());
  EXPECT_FALSE(reports::analysis::analysis_kind(0).has_value());
}

}  // namespace
