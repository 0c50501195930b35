// C03JNL typed through the real launcher on a small company: general
// journal entries, inventory adjustments and the initial inventory written
// to the journal byte for byte (compared with the journal writer's own
// encoding of the values the entry must carry), the items' layers and
// branch quantities, the refused inputs, the ways out of the program and a
// full data disk while an entry is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal_entry_fixture.h"

namespace {

using entry_test::Bytes;
using entry_test::JournalEntryTest;
using entry_test::make_item;
using entry_test::TestItem;
namespace cell = common::status_cell;

constexpr float march_15_86 = 860315;
const std::string sep(1, char(20));

// The row of a screen from column `c` on, trailing blanks removed.
std::string from_column(const std::string& row, size_t c) {
  std::string s = row.size() > c ? row.substr(c) : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// General journal

TEST_F(JournalEntryTest, GeneralJournalEntriesAreWrittenUnderTheNextNumbers) {
  start(14,
        "5010<Enter>100.00<Enter>1010<Enter>100.00-<Enter><Enter>"
        "Monthly rent<Enter><Enter>Y<Enter>"
        "1200<Enter>25.5<Enter>5010<Enter>-25.5<Enter><Enter>"
        "<Enter>Y<Enter>"
        "<F1>");
  run();

  EXPECT_EQ(file(".J"), journal_bytes({
                            gj(march_15_86, "42", {{5010, 10000}, {1010, -10000}}, "Monthly rent" + sep),
                            gj(march_15_86, "43", {{1200, 2550}, {5010, -2550}}, ""),
                        }));
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_journal_entry_number), 43);
  EXPECT_EQ(s.cell(cell::journal_state), 1);
  EXPECT_EQ(s.cell(cell::journal_records_used), 7);
  EXPECT_EQ(s.cell(cell::journal_detail_count), 4);
  EXPECT_EQ(s.cell(cell::journal_entry_count), 2);

  // F1 on an empty entry returns to the queue runner with the queue intact.
  EXPECT_EQ(road.back(), "C03QRN");
  EXPECT_EQ(session_byte(62), 14);
  EXPECT_EQ(session_byte(65), 21);

  const common_test::Shot& first = shots.front();
  EXPECT_EQ(first.row(0).find("I/C - Enter General Journal: (B) ACME01"), 24u);
  EXPECT_EQ(from_column(first.row(0), 72), " 1.14");
  EXPECT_EQ(from_column(first.row(2), 10), "Month:03         Day:15         Year:86         JE#:42");
  EXPECT_EQ(first.row(5).substr(10, 20), "Enter account number");
  EXPECT_NE(first.row(24).find(" F1: END "), std::string::npos);
  EXPECT_NE(first.row(24).find(" F2: FLUSH"), std::string::npos);

  const common_test::Shot& explaining = shot_with("Enter explanation below:");
  EXPECT_EQ(from_column(explaining.row(4), 10), "5010      Purchases                            100.00");
  EXPECT_EQ(from_column(explaining.row(5), 10), "1010      Cash                                 100.00-");
  EXPECT_EQ(explaining.row(6).substr(10, 24), "Enter explanation below:");
  EXPECT_EQ(from_column(explaining.row(22), 43), "Total            .00");
  // The second entry's header proposes the next number.
  EXPECT_TRUE(shown("JE#:43"));
}

TEST_F(JournalEntryTest, CommandsFourteenAndFifteenAreSwappedInside) {
  struct Case {
    int command;
    const char* title;
    size_t column;
    const char* first_field_label;
  };
  for (const Case& c : {Case{14, "I/C - Enter General Journal: (B) ACME01", 24, "Enter account number"},
                        Case{15, "I/C - Enter Inventory Adjustments: (B) ACME01", 16, "Item Number-------->"},
                        Case{16, "I/C - Enter Initial Inventory: (B) ACME01", 19, "Item Number-------->"}}) {
    SCOPED_TRACE(c.command);
    start(c.command, "<F1>");
    run();
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots.front().row(0).find(c.title), c.column);
    EXPECT_TRUE(shown(c.first_field_label));
    EXPECT_EQ(road.back(), "C03QRN");
  }
}

// Typed dates take every two-digit year of the window (77-99 and 00-76) and
// are stored with two digits.
TEST_F(JournalEntryTest, TypedDatesTakeEveryYearOfTheWindow) {
  struct Case {
    const char* keys;
    float stored;
  };
  for (const Case& c :
       {Case{"12<Enter>17<Enter>26<Enter>", 261217}, Case{"01<Enter>02<Enter>00<Enter>", 102},
        Case{"02<Enter>29<Enter>00<Enter>", 229}, Case{"12<Enter>31<Enter>77<Enter>", 771231},
        Case{"12<Enter>31<Enter>99<Enter>", 991231}, Case{"06<Enter>30<Enter>76<Enter>", 760630}}) {
    SCOPED_TRACE(c.keys);
    company.today = "00/00/00";
    start(14,
          std::string(c.keys) + "5010<Enter>1.00<Enter>1010<Enter>1.00-<Enter><Enter><Enter>Y<Enter><F1>");
    run();
    EXPECT_FALSE(shown(" Error: Invalid Year"));
    EXPECT_FALSE(shown(" Error: Invalid Date"));
    EXPECT_EQ(file(".J"), journal_bytes({gj(c.stored, "42", {{5010, 100}, {1010, -100}}, "")}));
  }
}

TEST_F(JournalEntryTest, BackspaceTakesThePreviousLineUpAgainAndTheTotalFollows) {
  struct Case {
    const char* keys;
    std::vector<std::pair<int, double>> lines;
  };
  for (const Case& c : {
           // Back from the second account to the first amount, changed there.
           Case{"5010<Enter>100.00<Enter><BS>60.00<Enter>1010<Enter>60.00-<Enter><Enter>",
                {{5010, 6000}, {1010, -6000}}},
           // Back once more: the amount leaves the total and the account is asked again.
           Case{"5010<Enter>100.00<Enter><BS><BS>1010<Enter>50<Enter>5010<Enter>50-<Enter><Enter>",
                {{1010, 50}, {5010, -50}}},
           // Enter keeps an amount taken up again.
           Case{"5010<Enter>7.00<Enter><BS><Enter>1010<Enter>7.00-<Enter><Enter>",
                {{5010, 700}, {1010, -700}}},
       }) {
    SCOPED_TRACE(c.keys);
    start(14, std::string(c.keys) + "<Enter>Y<Enter><F1>");
    run();
    EXPECT_EQ(file(".J"), journal_bytes({gj(march_15_86, "42", c.lines, "")}));
  }
}

TEST_F(JournalEntryTest, TheThirteenthAccountIsRefusedAndTheEntryCanStillBeFinished) {
  std::string keys;
  std::vector<std::pair<int, double>> lines;
  for (int i = 1; i <= 6; ++i) {
    keys += "5010<Enter>" + std::to_string(i) + "<Enter>1010<Enter>" + std::to_string(i) + "-<Enter>";
    lines.push_back({5010, i});
    lines.push_back({1010, -i});
  }
  start(14, keys + "1200<Enter> <Enter>Two<Enter><Enter>Y<Enter><F1>");
  run();
  EXPECT_TRUE(shown(" Error: Too Many Entries"));
  EXPECT_EQ(file(".J"), journal_bytes({gj(march_15_86, "42", lines, "Two" + sep)}));
}

// ---------------------------------------------------------------------------
// Refused inputs

TEST_F(JournalEntryTest, RefusedInputsShowTheirMessages) {
  struct Case {
    int command;
    const char* today;
    int branch_count;
    const char* keys;
    const char* message;
  };
  const char* today = "03/15/86";
  const char* none = "00/00/00";
  for (const Case& c : {
           Case{14, today, 0, "<Enter>", "Invalid Account No."},
           Case{14, today, 0, "999<Enter>", "Invalid Account Number"},
           Case{14, today, 0, "1234<Enter>", "Invalid Account Number"},
           Case{14, today, 0, "5010<Enter>0<Enter>", "Invalid Amount"},
           Case{14, today, 0, "5010<Enter><Enter>", "Invalid Amount"},
           Case{14, today, 0, "5010<Enter>50.00<Enter><Enter>", "Balance Must Be Zero"},
           Case{14, today, 0, "5010<Enter>1<Enter><F1>",
                "Invalid Account Number"},  // F1 after a line: account 0
           Case{14, today, 0, "5010<Enter>1<Enter>1010<Enter>1-<Enter><Enter>A<Enter>B<Enter>C<Enter>",
                "Two Explanation Lines Allowed"},
           Case{14, none, 0, "13<Enter>", "Invalid Month"},
           Case{14, none, 0, "12<Enter>32<Enter>", "Invalid Day"},
           Case{14, none, 0, "02<Enter>29<Enter>26<Enter>", "Invalid Date"},  // 2026: no leap year
           Case{14, none, 0, "02<Enter>29<Enter>85<Enter>", "Invalid Date"},
           Case{14, none, 0, "04<Enter>31<Enter>86<Enter>", "Invalid Date"},
           Case{14, "04/31/86", 0, "", "Invalid Date"},
           Case{14, today, 0, "<BS>0<Enter>", "Invalid Journal Entry No"},
           Case{15, today, 0, "99<Enter>", "Invalid Item Number"},
           Case{15, today, 0, "2<Enter>12<Enter>5-<Enter>", "Positive Number, Please"},
           Case{16, today, 0, "3<Enter>5<Enter>1.00-<Enter>", "Positive Number, Please"},
           Case{15, today, 3, "1<Enter>70000<Enter>", "Maximum Quantity Is 65,000"},
       }) {
    SCOPED_TRACE(c.keys);
    company.today = c.today;
    company.branch_count = c.branch_count;
    start(c.command, c.keys);
    run();
    EXPECT_TRUE(shown(" Error: " + std::string(c.message)));
    EXPECT_TRUE(file(".J").empty());
  }
}

TEST_F(JournalEntryTest, ATypedDateIsCheckedWholeAndKeptForTheNextEntry) {
  company.today = "00/00/00";
  start(14,
        "02<Enter>29<Enter>85<Enter> "  // no February 29 in 85: asked again
        "2<Enter>29<Enter>84<Enter>"
        "5010<Enter>1<Enter>1010<Enter>1-<Enter><Enter><Enter>Y<Enter>"
        "<F1>");
  run();
  EXPECT_TRUE(shown(" Error: Invalid Date"));
  EXPECT_EQ(file(".J"), journal_bytes({gj(840229, "42", {{5010, 1}, {1010, -1}}, "")}));
  // The next entry's header shows the same date and does not ask it.
  EXPECT_TRUE(shown("Month:02         Day:29         Year:84         JE#:43"));
  EXPECT_EQ(road.back(), "C03QRN");
}

TEST_F(JournalEntryTest, TheNumberAfter99999IsOneAndALongExplanationTakesFiveTextRecords) {
  const std::string a(36, 'A'), b(36, 'B');
  company.last_journal_entry = 99998;
  start(14,
        "5010<Enter>1<Enter>1010<Enter>1-<Enter><Enter>" + a + "<Enter>" + b + "<Enter><Enter>Y<Enter><F1>");
  run();
  const std::string text = a + sep + b + sep;
  ASSERT_EQ(text.size(), 74u);
  EXPECT_EQ(file(".J"), journal_bytes({gj(march_15_86, "99999", {{5010, 1}, {1010, -1}}, text)}));
  EXPECT_EQ(file(".J").size(), 17u * (1 + 2 + 5));
  EXPECT_EQ(status().cell(cell::last_journal_entry_number), 99999);
  // The next entry proposes number 1.
  EXPECT_EQ(from_column(shots.back().row(2), 58), "JE#:1");

  company.last_journal_entry = 99999;
  start(14, "<F1>");
  run();
  EXPECT_EQ(from_column(shots.front().row(2), 58), "JE#:1");
}

// ---------------------------------------------------------------------------
// Adjustments and the initial inventory

TEST_F(JournalEntryTest, AnAdjustmentBooksShrinkAndOverageAndChangesTheLayers) {
  start(15,
        "1<Enter>7<Enter>Y<Enter>"            // book 10 counted 7: 3 short at 100 (LIFO)
        "2<Enter>12<Enter>95<Enter>Y<Enter>"  // book 10 counted 12: 2 over at 95
        "<F1>Count<Enter><Enter>Y<Enter>"
        "<F1>");
  run();

  EXPECT_EQ(file(".J"),
            journal_bytes({gj(
                march_15_86, "42",
                {{entry_test::inventory, -110}, {entry_test::shrink_1, 300}, {entry_test::overage_2, -190}},
                "Count" + sep)}));
  common::Item one = make_item(company.items[0]);
  one.a.layer_qty = {3, 4, 0};
  EXPECT_EQ(item_at(1), one);
  common::Item two = make_item(company.items[1]);
  two.a.layer_qty = {2, 10, 0};
  two.b.layer_cost = {95, 100, 0};
  EXPECT_EQ(item_at(3), two);
  EXPECT_EQ(item_at(5), make_item(company.items[2]));
  EXPECT_EQ(status().cell(cell::last_journal_entry_number), 42);

  // The first line's screen: the valuation is shown, not asked.
  const common_test::Shot& asked = shot_with("All OK? (Y/N)");
  EXPECT_EQ(from_column(asked.row(9), 18), "Adjustment No------> 1");
  EXPECT_EQ(from_column(asked.row(11), 18), "Description--------> Widget");
  EXPECT_EQ(from_column(asked.row(12), 18), "On Hand (Book)-----> 10");
  EXPECT_EQ(from_column(asked.row(13), 18), "On Hand (Actual)---> 7");
  EXPECT_EQ(from_column(asked.row(14), 18), "Cost--------------->       1.00");
  EXPECT_EQ(from_column(asked.row(15), 18), "Total Adjustment--->       3.00-");
  // The summary of the accounts touched.
  const common_test::Shot& summary = shot_with("Enter explanation below:");
  EXPECT_EQ(from_column(summary.row(4), 10), " 1200 Inventory                                  1.10-");
  EXPECT_EQ(from_column(summary.row(5), 10), " 8600 Shrink Dept 1                              3.00");
  EXPECT_EQ(from_column(summary.row(6), 10), " 8101 Overage Dept 2                             1.90-");
  EXPECT_EQ(summary.row(7).substr(10, 24), "Enter explanation below:");
}

TEST_F(JournalEntryTest, AnInitialInventoryBecomesACostLayer) {
  start(16, "3<Enter>50<Enter>1.20<Enter>Y<Enter><F1><Enter>Y<Enter><F1>");
  run();
  EXPECT_EQ(file(".J"),
            journal_bytes({gj(march_15_86, "42",
                              {{entry_test::inventory, 6000}, {entry_test::overage_1, -6000}}, "")}));
  common::Item three = make_item(company.items[2]);
  three.a.layer_qty = {50, 0, 0};
  three.b.layer_cost = {120, 0, 0};
  EXPECT_EQ(item_at(5), three);
  EXPECT_TRUE(shown("Cost Layer Qty-----> 0"));
  EXPECT_TRUE(shown("Total Adjustment--->      60.00"));
}

TEST_F(JournalEntryTest, AnAdjustmentThatChangesNoQuantityWritesNoEntryAndKeepsTheNumber) {
  start(15, "1<Enter><Enter>Y<Enter><F1><F1>");
  run();
  EXPECT_TRUE(file(".J").empty());
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_journal_entry_number), 41);
  EXPECT_EQ(s.cell(cell::journal_state), 0);
  EXPECT_EQ(s.cell(cell::journal_records_used), 0);
  EXPECT_EQ(item_at(1), make_item(company.items[0]));
  EXPECT_FALSE(shown("Enter explanation below:"));
  EXPECT_EQ(road.back(), "C03QRN");
}

TEST_F(JournalEntryTest, TheBranchScreenWorksOutTheCentralLocation) {
  company.branch_count = 3;
  company.items.push_back(TestItem{4, "Bolt", 1, {12, 0, 0}, {100, 0, 0}, {2, 3, 4}});
  start(15,
        "4<Enter>"
        "10<Enter><Enter><Enter>"  // location 1 becomes 10: the locations pass the book
        "<Enter>"                  // the central quantity stays 0: 17 counted
        "<Enter>Y<Enter>"          // 5 over at layer 1's cost
        "<F1><Enter>Y<Enter><F1>");
  run();

  // Locations holding 2, 3 and 4 of a book of 12: the central location
  // holds 3; after location 1 became 10 it holds 0.
  size_t at = 0;
  while (at < shots.size() && shots[at].row(12).find("Location Number 1-->") == std::string::npos) ++at;
  ASSERT_LT(at + 3, shots.size());
  const common_test::Shot& before = shots[at];
  EXPECT_EQ(from_column(before.row(11), 18), "Total On Hand------> 12");
  EXPECT_EQ(from_column(before.row(12), 18), "Location Number 1--> 2");
  EXPECT_EQ(from_column(before.row(14), 18), "Location Number 3--> 4");
  EXPECT_EQ(from_column(before.row(15), 18), "Central Location---> 3");
  const common_test::Shot& after = shots[at + 3];  // "1", "0", Enter
  EXPECT_EQ(from_column(after.row(12), 18), "Location Number 1--> 10");
  EXPECT_EQ(from_column(after.row(15), 18), "Central Location---> 0");

  EXPECT_EQ(file(".J"),
            journal_bytes(
                {gj(march_15_86, "42", {{entry_test::inventory, 500}, {entry_test::overage_1, -500}}, "")}));
  common::Item bolt = make_item(company.items[3]);
  bolt.a.layer_qty = {17, 0, 0};
  bolt.b.branch_qty = {10, 3, 4};
  EXPECT_EQ(item_at(7), bolt);
}

TEST_F(JournalEntryTest, TheCostingMethodOfTheCompanyValuesAShortage) {
  struct Case {
    const char* option_bits;
    double shrink;
    std::array<double, 3> qty;
    std::array<double, 3> cost;
  };
  // Book 10 (6 at 100 over 4 at 90) counted 7.
  for (const Case& c : {
           Case{" 2", 300, {3, 4, 0}, {100, 90, 0}},     // LIFO: from the newest layer
           Case{" 64", 270, {0, 6, 1}, {100, 100, 90}},  // FIFO: from the oldest layer
           Case{" 128", 288, {7, 0, 0}, {96, 90, 0}},    // average: 960 / 10 = 96 a unit
           Case{" 0", 270, {0, 6, 1}, {100, 100, 90}},   // no costing bit: FIFO
       }) {
    SCOPED_TRACE(c.option_bits);
    company.option_bits = c.option_bits;
    start(15, "1<Enter>7<Enter>Y<Enter><F1><Enter>Y<Enter><F1>");
    run();
    EXPECT_EQ(
        file(".J"),
        journal_bytes({gj(march_15_86, "42",
                          {{entry_test::inventory, -c.shrink}, {entry_test::shrink_1, c.shrink}}, "")}));
    common::Item one = make_item(company.items[0]);
    one.a.layer_qty = c.qty;
    one.b.layer_cost = c.cost;
    EXPECT_EQ(item_at(1), one);
  }
}

TEST_F(JournalEntryTest, AnswersAndBackspacesOfTheItemLinesAndTheExplanationGoBackAStep) {
  start(15,
        "1<Enter>7<Enter>N<Enter>8<Enter>Y<Enter>"         // N: the quantity again, counted 8
        "2<Enter>12<Enter>95<Enter><BS>90<Enter>Y<Enter>"  // backspace at the answer: the cost again
        "<F1><BS>"                                         // from the first explanation line: a new item line
        "<F1>A<Enter><BS>B<Enter><Enter>"                  // from the second line: the second line again
        "N<Enter>C<Enter>D<Enter><Enter>Y<Enter>"          // N: the explanation from its first line
        "<F1>");
  run();
  EXPECT_EQ(file(".J"),
            journal_bytes({gj(
                march_15_86, "42",
                {{entry_test::inventory, -20}, {entry_test::shrink_1, 200}, {entry_test::overage_2, -180}},
                "C" + sep + "D" + sep)}));
  common::Item one = make_item(company.items[0]);
  one.a.layer_qty = {4, 4, 0};
  EXPECT_EQ(item_at(1), one);
  common::Item two = make_item(company.items[1]);
  two.a.layer_qty = {2, 10, 0};
  two.b.layer_cost = {90, 100, 0};
  EXPECT_EQ(item_at(3), two);
}

TEST_F(JournalEntryTest, ABackspaceInTheGeneralJournalExplanationTakesAnotherLine) {
  start(14,
        "5010<Enter>3<Enter>1010<Enter>3-<Enter><Enter>"
        "Oops<Enter><BS>"  // back to the account field of a new line
        "1200<Enter>5<Enter>5010<Enter>5-<Enter><Enter>"
        "Fine<Enter><Enter>Y<Enter><F1>");
  run();
  EXPECT_EQ(
      file(".J"),
      journal_bytes({gj(march_15_86, "42", {{5010, 3}, {1010, -3}, {1200, 5}, {5010, -5}}, "Fine" + sep)}));
}

TEST_F(JournalEntryTest, AfterTheTwentiethItemLineTheSummaryFollows) {
  std::string keys;
  for (int i = 1; i < 20; ++i) keys += "1<Enter><Enter>Y<Enter>";  // counted as booked: nothing to book
  start(15, keys + "1<Enter>9<Enter>Y<Enter><Enter>Y<Enter><F1>");
  run();
  EXPECT_TRUE(shown("Adjustment No------> 20"));
  EXPECT_FALSE(shown("Adjustment No------> 21"));
  EXPECT_EQ(file(".J"),
            journal_bytes(
                {gj(march_15_86, "42", {{entry_test::inventory, -100}, {entry_test::shrink_1, 100}}, "")}));
}

// ---------------------------------------------------------------------------
// Leaving the program

TEST_F(JournalEntryTest, F1ReturnsToTheQueueAndF2ClearsIt) {
  struct Case {
    int command;
    const char* today;
    const char* keys;
    bool flush;
  };
  for (const Case& c : {
           Case{14, "03/15/86", "<F1>", false},
           Case{14, "03/15/86", "<F2>", true},
           Case{15, "03/15/86", "<F2>", true},
           Case{16, "03/15/86", "<F1>", false},
           Case{14, "00/00/00", "<F1>", false},
           Case{14, "00/00/00", "12<Enter><F2>", true},
           Case{14, "03/15/86", "<BS><F2>", true},
       }) {
    SCOPED_TRACE(std::to_string(c.command) + c.keys);
    company.today = c.today;
    start(c.command, c.keys);
    run();
    EXPECT_EQ(road.back(), "C03QRN");
    ASSERT_TRUE(reached_queue_runner);
    if (c.flush) {
      for (int n = 61; n <= 76; ++n) EXPECT_EQ(session_byte(n), 0) << n;
      EXPECT_EQ(session_byte(77), 25);  // beyond the cleared bytes
    } else {
      EXPECT_EQ(session_byte(62), c.command);
      EXPECT_EQ(session_byte(65), 21);
    }
  }
}

TEST_F(JournalEntryTest, AFullDiskWhileAnEntryIsWrittenLeavesTheJournalConsistent) {
  const std::string first_entry = "5010<Enter>1<Enter>1010<Enter>1-<Enter><Enter>A<Enter><Enter>Y<Enter>";
  // Room for the first entry (4 records) and the status file written after
  // it, and for one record more: the second entry stops after its head.
  after_setup = [this] {
    const auto s_size = int64_t(file(".S").size());
    hm->dos().drive('B')->faults.full_after = 4 * 17 + s_size + 17;
  };
  start(14, first_entry + "5010<Enter>2<Enter>1010<Enter>2-<Enter><Enter><Enter>Y<Enter> ");
  run();

  EXPECT_TRUE(shown(" Error: Disk Capacity Exceeded"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(62), 14);
  EXPECT_EQ(session_byte(65), 0);  // the queue ends after the failed command

  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_journal_entry_number), 42);
  EXPECT_EQ(s.cell(cell::journal_records_used), 4);
  EXPECT_EQ(s.cell(cell::journal_detail_count), 2);
  EXPECT_EQ(s.cell(cell::journal_entry_count), 1);
  const Bytes first = journal_bytes({gj(march_15_86, "42", {{5010, 1}, {1010, -1}}, "A" + sep)});
  const Bytes j = file(".J");
  ASSERT_GE(j.size(), first.size());
  EXPECT_EQ(Bytes(j.begin(), j.begin() + std::ptrdiff_t(first.size())), first);
  EXPECT_EQ(j.size(), first.size());  // nothing of the lost entry: it was one write group
}

// The adjustment lines and the entry are one document: a full disk at the
// entry leaves the items as they were too.
TEST_F(JournalEntryTest, AFullDiskAfterAdjustmentLinesLeavesTheItemsAndTheJournalAsTheyWere) {
  after_setup = [this] { hm->dos().drive('B')->faults.full_after = 0; };
  start(15, "1<Enter>7<Enter>Y<Enter><F1><Enter>Y<Enter> ");
  run();
  EXPECT_TRUE(shown(" Error: Disk Capacity Exceeded"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(65), 0);
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_journal_entry_number), 41);
  EXPECT_EQ(s.cell(cell::journal_records_used), 0);
  EXPECT_EQ(s.cell(cell::journal_state), 0);
  EXPECT_TRUE(file(".J").empty());
  EXPECT_EQ(item_at(1), make_item(company.items[0]));
}

}  // namespace
