// C03RCV typed through the real launcher on a small company: receipts
// against the open purchase order (lines finished, cancelled and left open,
// the order released), free receipts and returns costed from the layers,
// the markup, the branch distribution, the distribution of the invoice over
// the prompt accounts, the due date, the journal entry byte for byte, the
// refused inputs, a full disk, and the price-label round trip to C03FRM.
#include "entry/merchandise_received.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "merchandise_received_fixture.h"

namespace {

using rcv_test::Bytes;
using rcv_test::MerchandiseReceivedTest;
namespace cell = common::status_cell;

constexpr float march_15_86 = 860315;
const std::string accept_date = "<Enter><Enter><Enter>";
// Enter at received, cancelled, cost, list price and markup of an order line.
const std::string take_order_line = "<Enter><Enter><Enter><Enter><Enter>";
// End of entry, the two prompt amounts, "All OK?", the due date and its "All OK?".
const std::string finish_receipt = "<F1><Enter><Enter><Enter><Enter><Enter>Y<Enter>";

Bytes bytes_of(const common::PoRecordBytes& r) { return Bytes(r.begin(), r.end()); }

common::JournalEntryBuffer purchase(std::string reference, std::vector<common::JournalLine> lines,
                                    std::string due = "00/00/00") {
  return common::JournalEntryBuffer{common::JournalKind::merchandise_purchased, march_15_86,
                                    std::move(reference), std::move(lines), std::move(due)};
}

// ---------------------------------------------------------------------------
// The arithmetic apart from the screens

TEST(MerchandiseReceivedRules, DueDates) {
  struct Case {
    const char* typed;
    const char* shown;  // "" when refused
  };
  const std::vector<Case> cases = {
      {"", "NONE"},     {"NONE", "NONE"},         {"ASAP", "ASAP"},       {"022988", "02/29/88"},
      {"022987", ""},   {"02/29/88", "02/29/88"}, {"04/31/88", ""},       {"043088", "04/30/88"},
      {"13/01/88", ""}, {"00/10/88", ""},         {"12/00/88", ""},       {"12-01-88", ""},
      {"1201888", ""},  {"1a0188", ""},           {"122526", "12/25/26"}, {"022924", "02/29/24"},
      {"022926", ""},   {"022900", "02/29/00"},   {"later", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::optional<std::string> got = entry::checked_due_date(c.typed);
    EXPECT_EQ(got.value_or(""), c.shown);
  }
  EXPECT_EQ(entry::stored_due_date("NONE"), "00/00/00");
  EXPECT_EQ(entry::stored_due_date("ASAP"), "ASAP");
  EXPECT_EQ(entry::stored_due_date("02/29/88"), "02/29/88");
}

TEST(MerchandiseReceivedRules, MarkupBothWays) {
  EXPECT_EQ(entry::marked_up_price(400, 25), 500);
  EXPECT_EQ(entry::markup_percent(500, 400), 25);
  EXPECT_EQ(entry::markup_percent(600, 400), 50);
  EXPECT_EQ(entry::markup_percent(100, 300), -66.67);
  EXPECT_EQ(entry::markup_percent(500, 0), 0);
  EXPECT_EQ(entry::marked_up_price(333, 10), 366);  // 366.3 to whole cents
}

TEST(MerchandiseReceivedRules, OrderLinesSettleAndTheChainKeepsTheRest) {
  struct Case {
    double remaining, received, cancelled;
    bool finished;
    int16_t left;
    double drop;
  };
  const std::vector<Case> cases = {
      {10, 10, 0, true, 0, 10}, {6, 4, 2, true, 0, 6},  {10, 3, 0, false, 7, 3},
      {10, 0, 0, false, 10, 0}, {5, 12, 0, true, 0, 5}, {10, -2, 0, false, 12, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remaining);
    const entry::OrderLineSettlement s = entry::settle_order_line(c.remaining, c.received, c.cancelled);
    EXPECT_EQ(s.finished, c.finished);
    if (!c.finished) {
      EXPECT_EQ(s.new_remaining, c.left);
    }
    EXPECT_EQ(s.on_order_drop, c.drop);
  }
  // Line 2 of three finished: line 1 points at line 3.
  const entry::OrderRelink r = entry::relink_order({4, 7, 9}, {false, true, false});
  EXPECT_EQ(r.first_line, 4);
  const std::vector<std::pair<int, int16_t>> next = {{4, 9}, {9, 0}};
  EXPECT_EQ(r.next_of, next);
  EXPECT_EQ(entry::relink_order({4, 7}, {true, true}).first_line, 0);
  EXPECT_EQ(entry::relink_order({4, 7}, {true, false}).first_line, 7);
}

TEST(MerchandiseReceivedRules, ReturnsAreValuedAtWhatTheLayersGiveUp) {
  common::CostLayers layers;
  layers.qty = {20, 5, 1};
  layers.cost = {250, 200, 130};
  EXPECT_EQ(entry::returned_value(layers, 2, common::CostingMethod::lifo), 500);
  EXPECT_EQ(entry::returned_value(layers, 22, common::CostingMethod::lifo), 5400);  // 20 x 250 + 2 x 200
  EXPECT_EQ(entry::returned_value(layers, 3, common::CostingMethod::fifo), 130 + 400);
  // Average: floor(6130 / 26) = 235 a unit.
  EXPECT_EQ(entry::returned_value(layers, 3, common::CostingMethod::average), 705);
}

// ---------------------------------------------------------------------------
// Receipts against the open purchase order

TEST_F(MerchandiseReceivedTest, AReceiptThatFinishesEveryLineReleasesTheOrder) {
  start(accept_date + "2<Enter><Enter>Y<Enter>INV-77<Enter>" + take_order_line +
        "4<Enter>2<Enter><Enter><Enter><Enter>" + finish_receipt + "<F1>");
  run();

  // Both lines and the head are free again, the order has left the list and
  // joined the completed orders.
  const Bytes bitmap = file(".PBM");
  ASSERT_EQ(bitmap.size(), 4u * common::po_bitmap_record_length);
  EXPECT_TRUE(std::all_of(bitmap.begin(), bitmap.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(status().cell(cell::open_po_list_length), 1);
  EXPECT_EQ(open_list().count(), 1);
  EXPECT_EQ(completed_orders(), std::vector<std::string>{"03108601"});

  // 10 x 4.00 + 4 x 2.50 on the inventory account, for vendor 10.
  EXPECT_EQ(journal(), journal_bytes({purchase("INV-77", {{rcv_test::inventory, 10, 5000}})}));
  EXPECT_EQ(status().cell(cell::journal_state), 1);
  EXPECT_EQ(status().cell(cell::journal_entry_count), 1);

  const common::Item one = item_at(1);
  EXPECT_EQ(one.a.layer_qty, (std::array<double, 3>{13, 0, 0}));  // at layer 1's cost: joins it
  EXPECT_EQ(one.b.qty_on_order, 0);
  const common::Item two = item_at(3);
  EXPECT_EQ(two.a.layer_qty, (std::array<double, 3>{24, 5, 0}));
  EXPECT_EQ(two.b.qty_on_order, 0);  // the whole line of 6 left the quantity on order
  EXPECT_TRUE(shown("2 Entries This Invoice"));
  EXPECT_TRUE(shown("Purchase Order # 03108601"));
  EXPECT_TRUE(shown("Order Date 03/10/86"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(62), 12);
  EXPECT_EQ(session_byte(65), 21);
}

TEST_F(MerchandiseReceivedTest, APartReceiptLeavesTheRestOnTheLine) {
  start(accept_date + "2<Enter><Enter>Y<Enter>A1<Enter>" + "3<Enter><Enter><Enter><Enter><Enter>" +
        "0<Enter><Enter><Enter><Enter><Enter>" + finish_receipt + "<F1>");
  run();
  EXPECT_EQ(po_record(1), bytes_of(common::encode_po_head({"03108601", 860310, 2})));
  EXPECT_EQ(po_record(2), bytes_of(common::encode_po_line({1, 7, 400, 3})));
  EXPECT_EQ(po_record(3), bytes_of(common::encode_po_line({2, 6, 250, 0})));
  EXPECT_EQ(status().cell(cell::open_po_list_length), 2);
  EXPECT_TRUE(completed_orders().empty());
  EXPECT_EQ(item_at(1).b.qty_on_order, 7);
  EXPECT_EQ(item_at(3).b.qty_on_order, 6);
  EXPECT_EQ(journal(), journal_bytes({purchase("A1", {{rcv_test::inventory, 10, 1200}})}));
}

TEST_F(MerchandiseReceivedTest, AFinishedFirstLineLeavesTheSecondAtTheHead) {
  start(accept_date + "2<Enter><Enter>Y<Enter>A2<Enter>" + take_order_line +
        "1<Enter><Enter><Enter><Enter><Enter>" + finish_receipt + "<F1>");
  run();
  EXPECT_EQ(po_record(1), bytes_of(common::encode_po_head({"03108601", 860310, 3})));
  EXPECT_EQ(po_record(3), bytes_of(common::encode_po_line({2, 5, 250, 0})));
  EXPECT_EQ(file(".PBM")[0], 0x5F);  // record 2 free again, 1 and 3 in use
  EXPECT_EQ(item_at(1).b.qty_on_order, 0);
  EXPECT_EQ(item_at(3).b.qty_on_order, 5);
}

TEST_F(MerchandiseReceivedTest, QuantityOnOrderNeverGoesBelowZero) {
  company.items[0].on_order = 4;  // less than the line of 10
  start(accept_date + "2<Enter><Enter>Y<Enter>A3<Enter>" + take_order_line +
        "0<Enter><Enter><Enter><Enter><Enter>" + finish_receipt + "<F1>");
  run();
  EXPECT_EQ(item_at(1).b.qty_on_order, 0);
}

TEST_F(MerchandiseReceivedTest, OpenOrderSearchByVendor) {
  start(accept_date + "2<Enter>" + "30<Enter> " + "10<Enter>N<Enter> " + "2<Enter><Enter><F1>" + "<F1>");
  run();
  EXPECT_TRUE(shown("Vendor Not Found"));
  EXPECT_TRUE(shown("No More Open Purchase Orders"));
  EXPECT_TRUE(shown("Process this purchase order? (Y/N)"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(status().cell(cell::open_po_list_length), 2);
  EXPECT_TRUE(file(".J").empty());
}

TEST_F(MerchandiseReceivedTest, NoOpenOrders) {
  company.order.clear();
  start(accept_date + "2<Enter> <F1>");
  run();
  EXPECT_TRUE(shown("No Open Purchase Orders"));
  ASSERT_TRUE(reached_queue_runner);
}

// ---------------------------------------------------------------------------
// Free receipts, returns, markup

TEST_F(MerchandiseReceivedTest, AReturnOfMoreThanIsOnHandIsRefused) {
  start(accept_date + "1<Enter>10<Enter>R1<Enter>1<Enter>-5<Enter> ");
  run();
  EXPECT_TRUE(shown("Returning More Than On Hand"));
  EXPECT_TRUE(file(".J").empty());
}

TEST_F(MerchandiseReceivedTest, AReturnIsCostedFromTheLayersAndBookedAtMinusThatValue) {
  company.option_bits = 64;  // FIFO: the oldest units go back first
  company.items[1].qty = {20, 5, 1};
  company.items[1].cost = {250, 200, 130};
  // Item 2: 3 returned (1 at 1.30 and 2 at 2.00), then item 3 received.
  start(accept_date + "1<Enter>10<Enter>RET<Enter>" + "2<Enter>-3<Enter><Enter><Enter>" +
        "3<Enter>2<Enter>1.00<Enter><Enter><Enter>" + finish_receipt + "<F1>");
  run();
  EXPECT_EQ(journal(), journal_bytes({purchase("RET", {{rcv_test::inventory, 10, -530 + 200}})}));
  EXPECT_EQ(item_at(3).a.layer_qty, (std::array<double, 3>{0, 20, 3}));
  EXPECT_EQ(item_at(3).b.layer_cost, (std::array<double, 3>{250, 250, 200}));
  EXPECT_TRUE(shown("-3"));
  EXPECT_TRUE(shown("5.30-"));
}

TEST_F(MerchandiseReceivedTest, AReturnOfAnItemAlreadyInTheInvoiceIsRefused) {
  start(accept_date + "1<Enter>10<Enter>R2<Enter>" + "1<Enter>1<Enter><Enter><Enter><Enter>" +
        "1<Enter>-1<Enter> ");
  run();
  EXPECT_TRUE(shown("Item Number Already In Invoice"));
}

// Fifty entries fill a receipt: a 51st entry form opens and its item is
// refused with the line limit's message. The keys typed ahead (an item
// number, then what would take the distribution, the due date and the
// question) accept nothing; F1 then ends the entry with the fifty.
TEST_F(MerchandiseReceivedTest, TheFiftyFirstItemIsRefusedAndKeysTypedAheadAcceptNothing) {
  std::string lines;
  for (int n = 0; n < 50; ++n) lines += "1<Enter>1<Enter><Enter><Enter><Enter>";
  start(accept_date + "1<Enter>10<Enter>L50<Enter>" + lines +
        "2<Enter><Enter><Enter><Enter><Enter><Enter>Y<Enter>");
  run();
  EXPECT_TRUE(shown(" Error: 50 Items Per Invoice Maximum"));
  const common_test::Shot& last = shots.back();
  EXPECT_EQ(last.row(9).find("Entry Number--->51 OF 51"), size_t(22));
  EXPECT_TRUE(file(".J").empty());
  EXPECT_EQ(item_at(1).a.layer_qty, (std::array<double, 3>{3, 0, 0}));

  start(accept_date + "1<Enter>10<Enter>L50<Enter>" + lines + "2<Enter> <F1>");
  run();
  EXPECT_TRUE(shown("50 Entries This Invoice"));
}

TEST_F(MerchandiseReceivedTest, AMarkupSetsTheListPrice) {
  start(accept_date + "1<Enter>10<Enter>M1<Enter>" +
        "3<Enter>1<Enter>4.00<Enter><Enter>25.00<Enter><Enter><Enter>" + finish_receipt + "<F1>");
  run();
  EXPECT_EQ(item_at(5).a.list_price, 500);
  EXPECT_EQ(item_at(5).a.layer_qty, (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(item_at(5).b.layer_cost[0], 400);
  EXPECT_TRUE(shown("25.00%"));
  // A free receipt leaves the quantity on order alone.
  EXPECT_EQ(item_at(1).b.qty_on_order, 10);
}

TEST_F(MerchandiseReceivedTest, AReviewedEntryIsReopenedAtTheMarkup) {
  start(accept_date + "1<Enter>10<Enter>RV<Enter>" + "3<Enter>2<Enter>1.00<Enter><Enter><Enter>" +
        "1<Enter>1<Enter><Enter><Enter><Enter>" +                // two entries
        "<F3>9<Enter> 1<Enter>N<Enter><BS>7.00<Enter><Enter>" +  // entry 1: list price 7.00
        "<Enter>" +                                              // entry 2 stays
        finish_receipt + "<F1>");
  run();
  EXPECT_TRUE(shown("Invalid Entry Number"));
  EXPECT_TRUE(shown("Entry Number--->1 OF 2 REVIEW"));
  EXPECT_EQ(item_at(5).a.list_price, 700);
  EXPECT_EQ(item_at(1).a.list_price, 600);
  EXPECT_EQ(journal(), journal_bytes({purchase("RV", {{rcv_test::inventory, 10, 600}})}));
}

TEST_F(MerchandiseReceivedTest, FlushAtAnOrderLineAsksAndGoesOnOrDropsTheReceipt) {
  start(accept_date + "2<Enter><Enter>Y<Enter>F1<Enter>" + "<F2>N<Enter>" + take_order_line + "<F2>Y<Enter>" +
        "<F1>");
  run();
  EXPECT_TRUE(shown("Return to option menu? (Y/N)"));
  EXPECT_TRUE(shown("Entry Number--->2 OF 2"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_TRUE(file(".J").empty());
  EXPECT_EQ(status().cell(cell::open_po_list_length), 2);
  EXPECT_EQ(item_at(1).b.qty_on_order, 10);
}

TEST_F(MerchandiseReceivedTest, RefusedInputsShowTheirMessages) {
  start("13<Enter> " + accept_date + "3<Enter> " + "1<Enter>" + "99<Enter> 10<Enter>X<Enter>" + "9<Enter> " +
        "1<Enter>1<Enter>1-<Enter> " + "99999999<Enter><Enter>99999<Enter> <Enter>" +
        "<F2>N<Enter><F2>Y<Enter><F2>");
  run();
  for (const char* m : {"Invalid Month", "Invalid Option", "Invalid Vendor Number", "Invalid Item Number",
                        "Positive Number, Please", "Invalid Amount", "Return to option menu? (Y/N)"})
    EXPECT_TRUE(shown(m)) << m;
  EXPECT_TRUE(file(".J").empty());
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(62), 0);
  EXPECT_EQ(session_byte(65), 0);
}

// ---------------------------------------------------------------------------
// Distribution over the prompt accounts and the due date

TEST_F(MerchandiseReceivedTest, PromptAccountsGiveTheirRowsAndTheirLinesFollowTheInventory) {
  start(accept_date + "1<Enter>10<Enter>FR-1<Enter>" + "3<Enter>2<Enter>1.00<Enter><Enter><Enter>" +
        "<F1><Enter>" + "12.50<Enter><Enter><Enter>" + "022987<Enter> 022988<Enter>Y<Enter><F1>");
  run();
  const auto distribution = std::find_if(shots.begin(), shots.end(), [](const common_test::Shot& s) {
    return std::any_of(s.rows.begin(), s.rows.end(),
                       [](const std::string& r) { return r.find("1300 Inventory") != std::string::npos; });
  });
  ASSERT_NE(distribution, shots.end());
  EXPECT_EQ(distribution->row(8).substr(22, 18), "1300 Inventory    ");
  EXPECT_EQ(distribution->row(9).substr(22, 18), "5100 Freight In Ch");
  EXPECT_EQ(distribution->row(10).substr(22, 18), "5200 Import Duty  ");
  EXPECT_EQ(distribution->row(11).substr(22, 13), "Total Invoice");
  EXPECT_TRUE(shown("Invalid Date"));
  EXPECT_TRUE(shown("Enter due date (MM/DD/YY) 02/29/88"));
  EXPECT_EQ(journal(),
            journal_bytes({purchase("FR-1", {{rcv_test::inventory, 10, 200}, {rcv_test::freight, 10, 1250}},
                                    "02/29/88")}));
}

TEST_F(MerchandiseReceivedTest, AnAccountMissingFromTheLedgerReturnsToTheOptions) {
  company.prompts = {0, rcv_test::freight, 0, 5300};
  start(accept_date + "1<Enter>10<Enter>X<Enter>" + "3<Enter>2<Enter>1.00<Enter><Enter><Enter>" +
        "<F1><Enter> " + "<F1>");
  run();
  EXPECT_TRUE(shown("Account 5300 Not Found"));
  EXPECT_TRUE(shown("Merchandise Purchased Options:"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_TRUE(file(".J").empty());
  EXPECT_EQ(item_at(5).a.layer_qty[0], 0);
}

TEST_F(MerchandiseReceivedTest, AFullDiskAtTheJournalLeavesNoTraceOfTheReceipt) {
  const std::vector<uint8_t> before_items;
  after_setup = [this] { hm->dos().drive('B')->faults.full_after = 0; };
  start(accept_date + "1<Enter>10<Enter>X<Enter>" + "3<Enter>2<Enter>1.00<Enter><Enter><Enter>" +
        finish_receipt + " ");
  run();
  EXPECT_TRUE(shown("Disk Capacity Exceeded"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(item_at(5).a.layer_qty[0], 0);
  EXPECT_EQ(status().cell(cell::journal_records_used), 0);
  EXPECT_EQ(status().cell(cell::journal_state), 0);
}

// ---------------------------------------------------------------------------
// Branch locations

TEST_F(MerchandiseReceivedTest, BranchDistributionWithItsMessages) {
  company.branches = 2;
  company.items[0].branch = {1, 0};
  start(accept_date + "1<Enter>10<Enter>B1<Enter>" + "1<Enter>5<Enter><Enter><Enter><Enter>" +
        "40000<Enter> " + "-2<Enter> " + "6<Enter> " + "3<Enter>" + "<BS>" + "2<Enter>2<Enter>" +
        finish_receipt + "<F1>");
  run();
  for (const char* m :
       {"Maximum Quantity is 32,500", "Error Distributing Quantity", "Exceeds Total Quantity"})
    EXPECT_TRUE(shown(m)) << m;
  EXPECT_TRUE(shown("Location No  1-->"));
  EXPECT_TRUE(shown("Location No  2-->"));
  const common::Item one = item_at(1);
  EXPECT_EQ(one.b.branch_qty[0], 3);
  EXPECT_EQ(one.b.branch_qty[1], 2);
  EXPECT_EQ(one.a.layer_qty[0], 8);  // 1 left at the main location
}

// ---------------------------------------------------------------------------
// Price labels

TEST_F(MerchandiseReceivedTest, PriceLabelsGoToTheFormsProgramAndBackToANewReceipt) {
  company.print_destination = 2;
  forms_return = true;
  start(accept_date + "1<Enter>10<Enter>L1<Enter>" + "3<Enter>4<Enter>1.00<Enter><Enter><Enter>" +
        "1<Enter>2<Enter><Enter><Enter><Enter>" + finish_receipt + "X<Enter>Y<Enter>" + "<F1>");
  run();
  EXPECT_EQ(forms_runs, 1);
  EXPECT_EQ(hand_in.last_line, 1);
  EXPECT_EQ(hand_in.lines.item[0], 3);
  EXPECT_EQ(hand_in.lines.quantity[0], 4);
  EXPECT_EQ(hand_in.lines.amount[0], 100);
  EXPECT_EQ(hand_in.lines.item[1], 1);
  EXPECT_EQ(hand_in.lines.quantity[1], 2);
  EXPECT_EQ(hand_in.lines.amount[1], 400);
  EXPECT_EQ(session_byte(62), 12);
  // Started again by the forms program: a new receipt, left with F1.
  EXPECT_EQ(std::count(road.begin(), road.end(), "C03RCV"), 2);
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(status().cell(cell::journal_entry_count), 1);
}

TEST_F(MerchandiseReceivedTest, TheFormsProgramPrintsTheReceivedLinesAndANewReceiptFollows) {
  company.print_destination = 2;
  real_forms = true;
  start(accept_date + "1<Enter>10<Enter>L2<Enter>" + "3<Enter>2<Enter>12.05<Enter><Enter><Enter>" +
        finish_receipt + "Y<Enter>" + "1<Enter>N<Enter>");
  run();
  EXPECT_EQ(std::count(road.begin(), road.end(), "C03FRM"), 1);
  EXPECT_EQ(std::count(road.begin(), road.end(), "C03RCV"), 2);
  // Item 3 received twice plus one extra label: three labels, each with the
  // item's number and description and the list price.
  const std::string printed = hm->machine().printer().output();
  size_t labels = 0;
  for (size_t at = printed.find("Part 3"); at != std::string::npos; at = printed.find("Part 3", at + 1))
    ++labels;
  EXPECT_EQ(labels, 3u) << printed;
  EXPECT_NE(printed.find("1.50"), std::string::npos) << printed;
  // The new receipt after the labels starts at the date.
  EXPECT_NE(shots.back().rows[2].find("Month:03"), std::string::npos);
  EXPECT_EQ(status().cell(cell::journal_entry_count), 1);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// A fault at every write of the posting

using Snapshot = std::map<std::string, Bytes>;

class ReceiptFaultTest : public MerchandiseReceivedTest {
 protected:
  // The company files the receipt touches; the journal as far as the status
  // file counts it, the cost accumulator file up to its end mark.
  Snapshot snapshot() {
    Snapshot out;
    for (const char* ext : {".INV", ".PO", ".PBM", ".POX", ".S"}) out[ext] = file(ext);
    out[".J"] = journal();
    plat::Runtime rt(hm->machine(), "TEST");
    common::open_cost_file(rt, rcv_test::prefix);
    out[".M"] = common::cost_accumulator_bytes(common::read_cost_accumulator(rt));
    rt.close(common::slot::address);
    return out;
  }
  // Runs the open-PO receipt with the Nth write of drive B failing with
  // `code` (0: no fault); the writes the run made.
  int run_receipt(int nth, int code) {
    after_setup = [this, nth, code] {
      plat::DriveFaults& f = hm->dos().drive('B')->faults;
      f.writes_seen = 0;
      f.fail_nth_write = nth;
      f.fail_nth_write_code = code;
    };
    // The last <Enter> answers a terminal error's "Press RETURN", so that a
    // failed run too ends at the queue runner.
    start(accept_date + "2<Enter><Enter>Y<Enter>INV-77<Enter>" + take_order_line +
          "4<Enter>2<Enter><Enter><Enter><Enter>" + finish_receipt + "<F1>  <F1><Enter>");
    run();
    plat::DriveFaults& f = hm->dos().drive('B')->faults;
    f.fail_nth_write = 0;
    return f.writes_seen;
  }
};

TEST_F(ReceiptFaultTest, AFailedWriteLeavesEitherNoReceiptOrAllOfIt) {
  start("<F1>");
  run();
  const Snapshot before = snapshot();
  const int writes = run_receipt(0, 0);
  const Snapshot after = snapshot();
  ASSERT_NE(before, after);
  ASSERT_GT(writes, 5);
  // Each write fails once, the error numbers taking turns.
  const std::array<int, 3> codes = {plat::err::disk_full, plat::err::permission_denied,
                                    plat::err::disk_not_ready};
  for (int n = 1; n <= writes; ++n) {
    const int code = codes[size_t(n) % codes.size()];
    {
      SCOPED_TRACE("write " + std::to_string(n) + " fails with " + std::to_string(code));
      run_receipt(n, code);
      const Snapshot now = snapshot();
      EXPECT_TRUE(now == before || now == after) << [&] {
        std::string d;
        for (const auto& [ext, bytes] : now)
          d += ext + (bytes == before.at(ext) ? std::string(" =before") : "") +
               (bytes == after.at(ext) ? std::string(" =after") : "") + "; ";
        return d;
      }();
      ASSERT_TRUE(reached_queue_runner);
    }
  }
}

}  // namespace
