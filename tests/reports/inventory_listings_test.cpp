// C03STK: every listing of command 25 printed to the printer and compared
// with the golden text of its column layout; 25.99; the questions of the
// search, item-entry and count-sheet listings; an empty item file; the
// operator's END; and the way back to the queue runner with the index
// marked as not loaded.
#include "reports/inventory_listings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reports/inventory_listings_fixture.h"

namespace {

using namespace inventory_listings_test;

// 1        10        20        30        40        50        60        70
// ---------+---------+---------+---------+---------+---------+---------+--
constexpr std::string_view standard_listing = R"(
                             ACME SUPPLY CO|
                             I/C - Listing                      Page 1|
Date Printed: 04/02/86       By Item Number|
|
                                 Turn Reorder  On         Cost           Price|
Item #  Description  Cat    Unit PTD  Point    Order      Last           Each|
Dept    Vend Ref No      Backord YTD  Qty      Hand       Total          Total|
------------------------------------------------------------------------------|
10   WIDGET LARGE    AB     EA    3     5     10          1.50           2.50 |
1    7:V-10                  0   12    20      4          6.00          10.00 |
|
20   BOLT 1/4        A       C    0    10      0          9.00          12.00 |
2    12:N-20                 5    0   100    150      1,400.00       1,800.00 |
|
30   WIDGET SMALL    A      EA    1     2      0           .75            .99 |
1    7:V-30                  0    1    10      0           .00            .00 |
|
40   WASHER          B      BX    2     3      0          4.00           5.00 |
1    3:A-1                   2    7     6      5         18.50          25.00 |
|
50   WIDE TAPE       AB     RL    0     5      0          2.00           3.00 |
2    12:N-50                 0    0     5      5         10.00          15.00 |
|
60   ZINC PLATE      C      EA    0     0      0           .00            .00 |
2    3:A-60                  0    0     0      0           .00            .00 |
|
Total Inventory Summary                      164      1,434.50       1,850.00 |
Total Percent Markup                                                    28.96 |
)";

// The quantity is the sum of the layers, 100 + 50 = 150 for item 20. There are no totals, so an
// empty company gives only the first six lines of this text.
constexpr std::string_view price_list = R"(
                             ACME SUPPLY CO|
                             I/C - Listing                      Page 1|
Date Printed: 04/02/86         Price List|
|
Item #  Description              Unit    On Hand                  Price|
------------------------------------------------------------------------------|
10     WIDGET LARGE               EA           4                   2.50 |
|
20     BOLT 1/4                    C         150                  12.00 |
|
30     WIDGET SMALL               EA           0                    .99 |
|
40     WASHER                     BX           5                   5.00 |
|
50     WIDE TAPE                  RL           5                   3.00 |
|
60     ZINC PLATE                 EA           0                    .00 |
|
)";

// Items 30 and 60 have nothing on hand; zero layers still print.
constexpr std::string_view cost_layers = R"(
                             ACME SUPPLY CO|
                             I/C - Listing                      Page 1|
Date Printed: 04/02/86         Cost Layers|
|
Item #  Description      Layer   On Hand     Cost Each    Extended Cost|
------------------------------------------------------------------------------|
10     WIDGET LARGE          1         4          1.50             6.00 |
                             2         0           .00              .00 |
                             3         0           .00              .00 |
                                 -------                 ---------------|
                                       4                           6.00 |
                                 -------                 ---------------|
20     BOLT 1/4              1       100          9.00           900.00 |
                             2        50         10.00           500.00 |
                             3         0           .00              .00 |
                                 -------                 ---------------|
                                     150                       1,400.00 |
                                 -------                 ---------------|
40     WASHER                1         3          4.00            12.00 |
                             2         1          3.50             3.50 |
                             3         1          3.00             3.00 |
                                 -------                 ---------------|
                                       5                          18.50 |
                                 -------                 ---------------|
50     WIDE TAPE             1         5          2.00            10.00 |
                             2         0           .00              .00 |
                             3         0           .00              .00 |
                                 -------                 ---------------|
                                       5                          10.00 |
                                 -------                 ---------------|
Total Inventory Summary              164                       1,434.50 |
                                 =======                 ===============|
)";

// Five branches: four on the first line, the fifth and the central
// location on the second.
constexpr std::string_view by_branch_items = R"(
10   WIDGET LARGE    AB     EA    3     5     10          1.50           2.50 |
1    7:V-10                  0   12    20      4          6.00          10.00 |
On Hand at Branch Location ==>  1: 1        2: 0        3: 0        4: 0|
                           ==>  5: 0        C: 3|
|
20   BOLT 1/4        A       C    0    10      0          9.00          12.00 |
2    12:N-20                 5    0   100    150      1,400.00       1,800.00 |
On Hand at Branch Location ==>  1: 20       2: 30       3: 0        4: 0|
                           ==>  5: 0        C: 100|
|
)";

// The sheet for item 10 alone in a company with two branches: 4 on hand less 1 at branch 1 leaves
// 3 at the central location. The sheets of the branches are made from this text by replacing exact
// pieces of it, so its spacing matters to that test too.
constexpr std::string_view count_sheets = R"(
                             ACME SUPPLY CO|
                             I/C - Listing                      Page 1|
Date Printed: 04/02/86    Inventory Count Sheet|
|
                            Central Location|
Item #  Description      Vendor #           On Hand  Phy Count|
------------------------------------------------------------------------------|
 10     WIDGET LARGE     7:V-10              3|
------------------------------------------------------------------------|
)";

// ---- golden pieces ----

std::string lines_of(std::string_view golden, size_t first, size_t count) {
  // Cuts whole lines out of a golden text, counted from 0. The bar and line end stay on, so pieces
  // can be joined and handed to printed() together.
  std::string out;
  // A raw string that opens on its own line begins with a line break, which is not a line of the
  // report.
  size_t at = golden.front() == '\n' ? 1 : 0;
  for (size_t n = 0; n < first + count; ++n) {
    // first + count must not exceed the lines of the text. Past the last one find() gives npos,
    // and npos + 2 wraps to 1, so the walk would go on from the beginning with no error.
    const size_t end = golden.find("|\n", at) + 2;
    if (n >= first) out += golden.substr(at, end - at);
    at = end;
  }
  return out;
}
// The standard heading with another sub-title.
std::string standard_heading(std::string_view sub_title_line) {
  return lines_of(standard_listing, 0, 2) + std::string(sub_title_line) + "|\n" +
         lines_of(standard_listing, 3, 5);
}
// The three lines of an item in the standard listing.
std::string item_block(int number) {
  // First line of each item in standard_listing. The steps are 3 because a blank line belongs to
  // each item. at() throws for a number not in the table, so a mistyped item cannot pass as an
  // empty block.
  const std::map<int, size_t> at = {{10, 8}, {20, 11}, {30, 14}, {40, 17}, {50, 20}, {60, 23}};
  return lines_of(standard_listing, at.at(number), 3);
}
// Builds the two total lines for a selection of items. The figures must include their sign
// position, a blank before the quantity and one after the amounts, because they are aligned by
// their last character.
std::string totals(std::string_view quantity, std::string_view cost, std::string_view price,
                   std::string_view markup) {
  common::ReportLine one;
  one.place_at_column(1, "Total Inventory Summary");
  one.place_right_aligned(48, quantity);
  one.place_right_aligned(63, cost);
  one.place_right_aligned(78, price);
  common::ReportLine two;
  two.place_at_column(1, "Total Percent Markup");
  two.place_right_aligned(78, markup);
  return one.text() + "|\n" + two.text() + "|\n";
}
// Puts an expected listing together from the standard one, so a test needs to state only the
// sub-title, the item numbers in order and the totals.
std::string listing(std::string_view sub_title_line, const std::vector<int>& numbers,
                    const std::string& total) {
  std::string out = standard_heading(sub_title_line);
  for (int n : numbers) out += item_block(n);
  return out + total;
}
// Totals of all six items: 4 + 150 + 0 + 5 + 5 + 0 = 164 on hand at a cost of 1,434.50 and a price
// of 1,850.00. The difference of 415.50 is 28.96 percent of the cost.
std::string all_totals() { return lines_of(standard_listing, 26, 2); }
// A form feed before the first page and one after the last. Reports of several pages are written
// out in their tests, with a single form feed between two pages.
std::string one_report(std::string_view golden) { return "\f" + printed(golden) + "\f"; }

// ---- each option ----

TEST_F(InventoryListingTest, EachListingPrintsItsItemsInItsOrderAndColumns) {
  const std::string date = "Date Printed: 04/02/86";
  // Options that need questions, branches or more than one page have tests of their own. Low
  // balance takes item 10 with 4 below 5 and item 30 with 0 below 2; item 60 has 0 for both and
  // stays out. The backorder totals come from items 20 and 40: 150 + 5 = 155 on hand, and 406.50
  // over a cost of 1,418.50 is 28.66 percent.
  const struct {
    int option;
    std::string golden;
  } cases[] = {
      {1, std::string(standard_listing)},
      {3, listing(date + "       By Description", {20, 40, 50, 10, 30, 60}, all_totals())},
      // Vendor number and reference: 3:A-1, 3:A-60, 7:V-10, 7:V-30, 12:...
      {4, listing(date + "      By Primary Vendor", {40, 60, 10, 30, 20, 50}, all_totals())},
      // Equal categories in the order the items were added.
      {5, listing(date + "         By Category", {20, 30, 10, 50, 40, 60}, all_totals())},
      {6, std::string(price_list)},
      // On hand below the reorder point; item 50 (on hand = reorder point)
      // is not listed.
      {7, listing(date + "      Low Balance Items", {10, 30}, totals(" 4", "6.00 ", "10.00 ", "66.67 "))},
      {8, listing(date + "      Backordered Items", {20, 40},
                  totals(" 155", "1,418.50 ", "1,825.00 ", "28.66 "))},
      {12, std::string(cost_layers)},
  };
  // Each option starts a fresh run on the same items; the trace names the option when a comparison
  // fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    start(c.option);
    EXPECT_EQ(printer_output(), one_report(c.golden));
    // The listing goes back to the queue runner after one run, with command 51 still waiting, as
    // the last check of this loop shows.
    EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03STK", "C03QRN"}));
    EXPECT_EQ(index_loaded_after, 0);
    EXPECT_FALSE(queue_ended);
  }
}

TEST_F(InventoryListingTest, ByDepartmentPrintsEachDepartmentOnItsPageWithItsTotals) {
  start(2);
  const std::string date = "Date Printed: 04/02/86";
  // Department 2 has 150 + 5 + 0 = 155 on hand, and its markup is 405.00 on 1,410.00, or 28.72
  // percent. The totals start from zero for each department and are not carried over from
  // department 1.
  std::string page_2 = listing(date + "     Department Number 2", {20, 50, 60},
                               totals(" 155", "1,410.00 ", "1,815.00 ", "28.72 "));
  // The page number runs on through the departments and does not begin again at 1.
  page_2.replace(page_2.find("Page 1"), 6, "Page 2");
  EXPECT_EQ(printer_output(), "\f" +
                                  printed(listing(date + "     Department Number 1", {10, 30, 40},
                                                  totals(" 9", "24.50 ", "35.00 ", "42.86 "))) +
                                  "\f" + printed(page_2) + "\f");
}

TEST_F(InventoryListingTest, ByBranchLocationPrintsTheBranchQuantitiesUnderEachItem) {
  // The sample items hold stock at the first two branches at most; the other three must still
  // print with 0.
  branch_count = 5;
  start(14);
  const std::string out = printer_output();
  // substr(1) drops the line break that opens the raw string. The heading already ends its last
  // line, so keeping it would put an empty line without a bar between the two.
  const std::string first_two = standard_heading("Date Printed: 04/02/86     By Branch Location") +
                                std::string(by_branch_items.substr(1));
  // The extra 1 is the form feed before the page. Only the first two items are compared line by
  // line; of the rest, the totals are looked for.
  EXPECT_EQ(out.substr(0, 1 + printed(first_two).size()), "\f" + printed(first_two));
  EXPECT_NE(out.find(printed(all_totals())), std::string::npos);
}

TEST_F(InventoryListingTest, Command99PrintsOption1UnderItsTitleAndScreenId) {
  // STOP at the first line shows the screen; GO goes on.
  start(99, "SG");
  // The output is that of option 1 to the last character, although the command said 99.
  EXPECT_EQ(printer_output(), one_report(standard_listing));
  ASSERT_FALSE(shots.empty());
  // The screen carries the number of the option that really runs, 1.25.1, and not 99.
  EXPECT_EQ(shots.front().row(0).find("1.25.1"), 72u);
  EXPECT_NE(shots.front().row(1).find("I/C - Print By Item Number: (B) ACME01"), std::string::npos);
  EXPECT_EQ(index_loaded_after, 0);
}

// ---- search listings ----

TEST_F(InventoryListingTest, SearchListingsFollowTheChainWhileTheKeysBeginWithTheText) {
  const std::string date = "Date Printed: 04/02/86";
  // The search needs matching keys side by side, which the sort chain provides: WIDE TAPE, WIDGET
  // LARGE and WIDGET SMALL follow each other, and WASHER before them does not match. Their totals
  // are 5 + 4 + 0 = 9 on hand, cost 16.00 and price 25.00, so the markup is 9 / 16 or 56.25
  // percent. With no match a notice takes the place of items and totals.
  const struct {
    int option;
    std::string keys;
    std::string golden;
  } cases[] = {
      {9, "WID<Enter>",
       listing(date + "       By Description ", {50, 10, 30}, totals(" 9", "16.00 ", "25.00 ", "56.25 "))},
      // "A" stands for the category "A ": category AB is not listed.
      {11, "A<Enter>",
       listing(date + "         By Category", {20, 30}, totals(" 150", "1,400.00 ", "1,800.00 ", "28.57 "))},
      {11, "AB<Enter>",
       listing(date + "         By Category", {10, 50}, totals(" 9", "16.00 ", "25.00 ", "56.25 "))},
      {9, "XYZ<Enter>",
       standard_heading(date + "       By Description ") +
           "                         *** No Items Found ***|\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.option, c.keys);
    EXPECT_EQ(printer_output(), one_report(c.golden));
    EXPECT_EQ(index_loaded_after, 0);
  }
  // The last case was option 9, hence the question for a description.
  EXPECT_TRUE(shown("               Enter search description or press  F1"));
}

TEST_F(InventoryListingTest, F1AtTheSearchQuestionEndsTheRunWithoutAListing) {
  // F1 comes before any text is given, so the run ends without even a heading.
  start(11, "<F1>");
  EXPECT_TRUE(shown("               Enter search category or press  F1"));
  EXPECT_EQ(printer_output(), "");
  EXPECT_TRUE(at_queue_runner);
  EXPECT_EQ(index_loaded_after, 0);
}

// ---- items entered ----

TEST_F(InventoryListingTest, ItemsEnteredAreListedInTheOrderEntered) {
  // 99 is not an item: the error waits for a key.
  start(10, "50<Enter>99<Enter>x10<Enter><Enter>");
  // The refused 99 leaves no trace in the listing: the x only answers the error, and the 10 after
  // it is taken as the next item. The empty entry at the end starts the printing.
  EXPECT_TRUE(shown("Error: Invalid Item Number"));
  const std::string heading = standard_heading("Date Printed: 04/02/86           By Item");
  // 50 stands before 10 as typed. The totals are 5 + 4 on hand, 10.00 + 6.00 in cost and 15.00 +
  // 10.00 in price.
  EXPECT_EQ(printer_output(), one_report(heading + item_block(50) + item_block(10) +
                                         totals(" 9", "16.00 ", "25.00 ", "56.25 ")));
}

TEST_F(InventoryListingTest, TheFortyFirstItemIsRefusedAndTheGridShowsFiveToARow) {
  std::string keys;
  // The same number may be entered again and again; each entry takes a place of its own in the
  // list of 40.
  for (int i = 0; i < 40; ++i) keys += "10<Enter>";
  // The x answers the error message. F1 at this question ends the entry and prints what has been
  // entered, while F1 at a search question prints nothing.
  start(10, keys + "20<Enter>x<F1>");
  EXPECT_TRUE(shown("Error: Too Many Items"));
  // The sixth number: row 7, column 0 x 6 + 40 - 16, right-aligned in 6.
  const common_test::Shot& s = shots.back();
  // Rows and columns of a shot count from 0. Five numbers of 6 columns each fill 30 columns from
  // column 24, and forty numbers take eight rows, 6 to 13.
  EXPECT_EQ(s.row(6).substr(24, 30), "    10    10    10    10    10");
  EXPECT_EQ(s.row(7).substr(24, 6), "    10");
  EXPECT_EQ(s.row(13).substr(24, 30), "    10    10    10    10    10");
  // Forty times item 10, never item 20.
  const std::string out = printer_output();
  EXPECT_EQ(out.find("BOLT"), std::string::npos);
  // Repeated items are added up each time: 40 x 4 = 160 on hand, 40 x 6.00 = 240.00 and 40 x 10.00
  // = 400.00.
  EXPECT_NE(out.find(printed(totals(" 160", "240.00 ", "400.00 ", "66.67 "))), std::string::npos);
}

TEST_F(InventoryListingTest, NoItemEnteredGivesNoListing) {
  // An empty first answer ends the entry with no items, and then no page is opened at all.
  start(10, "<Enter>");
  EXPECT_EQ(printer_output(), "");
  EXPECT_TRUE(at_queue_runner);
  EXPECT_EQ(index_loaded_after, 0);
}

// ---- count sheet ----

TEST_F(InventoryListingTest, CountSheetForAllLocationsPrintsOneSheetPerLocation) {
  branch_count = 2;
  items = {sample_items()[1]};  // item 10: branch 1 holds 1, branch 2 none
  // "all" is typed in small letters although the question shows it with a capital. Y asks for the
  // quantities on hand.
  start(13, "all<Enter>Y<Enter>");
  std::string branch_1 = std::string(count_sheets);
  // Each replacement looks for the text the previous sheet has, so branch 2 must be derived after
  // branch 1 is finished, and its searches name the values of branch 1.
  branch_1.replace(branch_1.find("Page 1"), 6, "Page 2");
  // Both pieces are 20 characters long, which centres the shorter name. The four blanks it leaves
  // at the end of the line are removed by trim below.
  branch_1.replace(branch_1.find("    Central Location"), 20, "        Branch 1    ");
  branch_1.replace(branch_1.find("   3|"), 5, "   1|");
  std::string branch_2 = branch_1;
  branch_2.replace(branch_2.find("Page 2"), 6, "Page 3");
  branch_2.replace(branch_2.find("Branch 1"), 8, "Branch 2");
  branch_2.replace(branch_2.find("   1|"), 5, "   0|");
  // Removes one blank before a bar at a time and searches again until none is left, so a run of
  // several blanks disappears too.
  const auto trim = [](std::string g) {
    // Lines end where their text ends.
    for (size_t at = g.find(" |\n"); at != std::string::npos; at = g.find(" |\n")) g.erase(at, 1);
    return g;
  };
  // The first sheet is the central location, then the branches in number order. A single form feed
  // stands between two sheets.
  EXPECT_EQ(printer_output(), "\f" + printed(count_sheets) + "\f" + printed(trim(branch_1)) + "\f" +
                                  printed(trim(branch_2)) + "\f");
}

TEST_F(InventoryListingTest, CountSheetQuestions) {
  branch_count = 2;
  items = {sample_items()[1]};
  // 5 is no branch; backspace on the quantity question goes back to the
  // branch question; central location without quantities.
  start(13, "5<Enter>x1<Enter><BS>0<Enter>N<Enter>");
  // The refused 5 and the first answer of 1 are both abandoned on the way; the last answer, 0,
  // decides, so no sheet for branch 1 may appear.
  EXPECT_TRUE(shown("Enter branch number or `All'"));
  EXPECT_TRUE(shown("0 for central location"));
  EXPECT_TRUE(shown("Error: Illegal Branch Location"));
  EXPECT_TRUE(shown("List with quantity on hand? (Y/N)"));
  const std::string out = printer_output();
  EXPECT_NE(out.find("Central Location"), std::string::npos);
  // Without quantities the On Hand column is missing from the heading as well, while the place for
  // the physical count stays where it was.
  EXPECT_NE(out.find("Item #  Description      Vendor #           Phy Count\r\n"), std::string::npos);
  EXPECT_NE(out.find(" 10     WIDGET LARGE     7:V-10        \r\n"), std::string::npos);
  EXPECT_EQ(out.find("Branch 1"), std::string::npos);
}

TEST_F(InventoryListingTest, CountSheetWithoutBranchesAsksOnlyForQuantities) {
  // branch_count is 0 here, so the question for quantities comes first, and F1 at it ends the run
  // with nothing printed.
  start(13, "<F1>");
  EXPECT_FALSE(shown("Enter branch number"));
  EXPECT_TRUE(shown("List with quantity on hand? (Y/N)"));
  EXPECT_EQ(printer_output(), "");
  EXPECT_EQ(index_loaded_after, 0);
}

// ---- empty file, operator keys, the printer ID line ----

TEST_F(InventoryListingTest, AnEmptyItemFilePrintsTheHeadingAndZeroTotals) {
  items.clear();
  // The markup of a zero cost prints as .00, so it must not be worked out by dividing by the cost.
  const std::string zero = totals(" 0", ".00 ", ".00 ", ".00 ");
  // One listing of each kind: by the index, along a sort chain, and the price list, which has no
  // totals and therefore ends after its six heading lines.
  const struct {
    int option;
    std::string golden;
  } cases[] = {
      {1, standard_heading("Date Printed: 04/02/86       By Item Number") + zero},
      {3, standard_heading("Date Printed: 04/02/86       By Description") + zero},
      {6, lines_of(price_list, 0, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    start(c.option);
    EXPECT_EQ(printer_output(), one_report(c.golden));
  }
}

TEST_F(InventoryListingTest, EndStopsAnIndexWalkWhichStillPrintsItsTotals) {
  // Eight heading lines and item 10's three poll the keyboard; END at the
  // first line of item 20.
  start(1, std::string(11, 'x') + "Q");
  std::string blanks;
  for (int i = 0; i < 49; ++i) blanks += "\r\n";
  const std::string notice = std::string(41, ' ') + " ** TERMINATED BY OPERATOR **\r\n";
  // The totals cover only what was printed before the stop: 4 on hand, 6.00 and 10.00 for item 10.
  EXPECT_EQ(printer_output(), "\f" + printed(lines_of(standard_listing, 0, 11)) +
                                  printed(totals(" 4", "6.00 ", "10.00 ", "66.67 ")) + blanks + notice +
                                  "\f");
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(InventoryListingTest, FlushStopsAChainWalkWithoutTotalsAndEndsTheQueue) {
  // The eleven x keys again cover the heading and the first item, so F arrives at the second item
  // of the chain.
  start(3, std::string(11, 'x') + "F");
  const std::string out = printer_output();
  EXPECT_EQ(out.find("Total Inventory Summary"), std::string::npos);
  EXPECT_NE(out.find(" ** TERMINATED BY OPERATOR **"), std::string::npos);
  // Unlike END, which ends only the listing, FLUSH also drops the waiting command 51.
  EXPECT_TRUE(queue_ended);
  EXPECT_EQ(index_loaded_after, 0);
}

TEST_F(InventoryListingTest, ThePrinterIdLineIsAtTheFootAndKeptInTheSession) {
  items.clear();
  printer_id_line = "EPSON FX-80";
  start(6);
  std::string blanks;
  for (int i = 0; i < 56; ++i) blanks += "\r\n";
  EXPECT_EQ(printer_output(),
            "\f" + printed(lines_of(price_list, 0, 6)) + blanks + std::string(59, ' ') + "EPSON FX-80\r\n\f");
  // The line must still be in the session after the run, where the next program finds it.
  EXPECT_EQ(printer_id_after, "EPSON FX-80");
}

TEST_F(InventoryListingTest, AnIndexWalkStartsANewPageWhenFewerThanThreeLinesAreLeft) {
  lines_per_page = 20;
  page_foot_lines = 2;  // a page holds 17 lines
  start(1);
  // Page 1: the heading and three items fill it; page 2 the other three;
  // the walk then finds no room left and the totals come on page 3.
  const std::string heading = lines_of(standard_listing, 0, 8);
  // Copies the heading for a later page. heading itself keeps "Page 1", so each call finds the
  // text it replaces.
  const auto page = [&](int n) {
    std::string h = heading;
    h.replace(h.find("Page 1"), 6, "Page " + std::to_string(n));
    return h;
  };
  // 8 heading lines and three items of 3 lines fill the 17 lines of a page. The totals then stand
  // alone on page 3 under a full heading.
  EXPECT_EQ(printer_output(), "\f" + printed(heading + item_block(10) + item_block(20) + item_block(30)) +
                                  "\f" + printed(page(2) + item_block(40) + item_block(50) + item_block(60)) +
                                  "\f" + printed(page(3) + all_totals()) + "\f");
}

TEST_F(InventoryListingTest, ACostLayerBlockIsCheckedForRoomOnceAndNeverSplitOverAPage) {
  lines_per_page = 20;
  page_foot_lines = 2;
  start(12);
  // Six heading lines, then six lines an item. After item 10 and item 20
  // (line 18) fewer than three lines are left: item 40 opens page 2 whole,
  // and item 50, checked at line 12, prints its six lines on page 2 too.
  const std::string heading = lines_of(cost_layers, 0, 6);
  std::string page2 = heading;
  page2.replace(page2.find("Page 1"), 6, "Page 2");
  EXPECT_EQ(printer_output(), "\f" + printed(heading + lines_of(cost_layers, 6, 12)) + "\f" +
                                  printed(page2 + lines_of(cost_layers, 18, 12)) + "\f" +
                                  printed(std::string(page2).replace(page2.find("Page 2"), 6, "Page 3") +
                                          lines_of(cost_layers, 30, 2)) +
                                  "\f");
}

// ---- the pieces ----

TEST(InventoryListingPieces, MarkupIsInHundredthsOfAPercentAndZeroWithoutCost) {
  // Price first, then cost: (125 - 100) / 100 is 25 percent, or 2500 hundredths. A price below
  // cost gives a negative result, and a cost of zero gives 0 in place of a division. The last case
  // holds the totals of the standard listing, which print as 28.96.
  EXPECT_EQ(reports::markup_hundredths(125, 100), 2500);
  EXPECT_EQ(reports::markup_hundredths(100, 0), 0);
  EXPECT_EQ(reports::markup_hundredths(0, 0), 0);
  EXPECT_EQ(reports::markup_hundredths(50, 100), -5000);
  EXPECT_EQ(reports::markup_hundredths(185000, 143450), 2896);
}

TEST(InventoryListingPieces, FourBranchesPutTheCentralQuantityOnALineOfItsOwn) {
  reports::ListedItem it;
  it.number = "10";
  // 20 on hand less 1 + 2 + 3 + 10 at the branches leaves 4 for the central location. A line has
  // four places, so the fourth branch fills it and the central quantity moves to the next.
  it.item.a.layer_qty = {20, 0, 0};
  it.item.b.branch_qty = {1, 2, 3, 10};
  EXPECT_EQ(
      reports::branch_quantity_lines(it, 4),
      (std::vector<std::string>{"On Hand at Branch Location ==>  1: 1        2: 2        3: 3        4: 10",
                                "                           ==>  C: 4"}));
  // With three branches the fourth quantity is ignored: 20 - 6 = 14, and the central location
  // takes the free place on the first line.
  EXPECT_EQ(reports::branch_quantity_lines(it, 3),
            (std::vector<std::string>{
                "On Hand at Branch Location ==>  1: 1        2: 2        3: 3        C: 14"}));
  EXPECT_TRUE(reports::branch_quantity_lines(it, 0).empty());
  it.item.b.branch_qty = {0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  // Ten branches take lines of 4, 4 and 2, with the central quantity after the tenth: 20 - 5 = 15.
  // The two-digit number uses up a blank, so the columns hold.
  const std::vector<std::string> ten = reports::branch_quantity_lines(it, 10);
  ASSERT_EQ(ten.size(), 3u);
  EXPECT_EQ(ten[2], "                           ==>  9: 0       10: 5        C: 15");
}

TEST(InventoryListingPieces, SearchStartsOneBookmarkRowBeforeTheFirstKeyNotBelowTheText) {
  common::SortBookmarks marks;
  // Fills only the description key of a bookmark row; the other sort orders stay empty because the
  // search looks at the one order it is given.
  const auto row = [](std::string key) {
    common::BookmarkRow r;
    r[size_t(common::SortOrder::description)] = {1, std::move(key)};
    return r;
  };
  marks.rows = {row("ANVIL"), row("HAMMER"), row("SAW"), row("WRENCH")};
  const auto d = common::SortOrder::description;
  // Bookmarks name only some of the keys, so matching items may lie between two of them. HAMMER is
  // the first key not below "HAM", but others beginning with it could stand after ANVIL, so the
  // walk starts at row 0. For "A" there is no earlier row and the result stays 0.
  EXPECT_EQ(reports::search_start_row(marks, d, "A", 3), 0);
  // When no key reaches the text, as with ZIP, the start is the last row looked at. A limit beyond
  // the table, 9 here, is cut back to its last row, and an empty table gives -1.
  EXPECT_EQ(reports::search_start_row(marks, d, "HAM", 3), 0);
  EXPECT_EQ(reports::search_start_row(marks, d, "NAIL", 3), 1);
  EXPECT_EQ(reports::search_start_row(marks, d, "ZIP", 3), 3);
  // Rows past the last row looked at are not looked at.
  EXPECT_EQ(reports::search_start_row(marks, d, "ZIP", 1), 1);
  EXPECT_EQ(reports::search_start_row(marks, d, "ZIP", 9), 3);
  EXPECT_EQ(reports::search_start_row(common::SortBookmarks{}, d, "A", 0), -1);
  // One row per 32 items.
  EXPECT_EQ(reports::search_last_row(1, 1), -1);
  EXPECT_EQ(reports::search_last_row(33, 1), 0);
  EXPECT_EQ(reports::search_last_row(34, 1), 0);
  EXPECT_EQ(reports::search_last_row(35, 1), 1);
}

TEST(InventoryListingPieces, NumericTextHasASignPositionAndNoTrailingBlank) {
  // The first character is the place of the sign, a blank unless the number is negative. The
  // totals in these tests pass their quantities in the same form, such as " 164".
  EXPECT_EQ(reports::numeric_text(5), " 5");
  EXPECT_EQ(reports::numeric_text(-5), "-5");
  EXPECT_EQ(reports::numeric_text(0), " 0");
  EXPECT_EQ(reports::numeric_text(1.5), " 1.5");
}

TEST(InventoryListingPieces, The99thOptionIsTheFirstAndOtherNumbersAreNone) {
  // 99 is mapped to the first listing and is the only number beyond the table these checks accept;
  // 0 and 15 lie just outside it on either side.
  ASSERT_TRUE(reports::listing_option(99).has_value());
  EXPECT_EQ(reports::listing_option(99)->number, 1);
  // The blank at the end belongs to the title. It is also in the sub-title the search test expects
  // for option 9, while option 3 prints the same words without it.
  EXPECT_EQ(reports::listing_option(9)->screen_title, "Print By Description ");
  EXPECT_FALSE(reports::listing_option(0).has_value());
  EXPECT_FALSE(reports::listing_option(15).has_value());
}

}  // namespace
