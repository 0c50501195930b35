// C03POE typed through the real launcher on a small company: an order
// entered by hand and recorded byte for byte in ".PO", ".PBM" and ".POX",
// the items' quantities on order, the refused inputs and the ways out, the
// low-balance scan with its pending list and the hand-in to C03FRM, and a
// full data disk while an order is written.
#include "entry/purchase_order_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "purchase_order_entry_fixture.h"

namespace {

using po_test::Bytes;
using po_test::PurchaseOrderTest;
namespace cell = common::status_cell;

// The fixture's date 03/15/86 written as year, month, day in one number. It is below 2^24, so a
// float holds it exactly and the byte comparisons of the order heads can rely on it.
constexpr float march_15_86 = 860315;
// Three Enters take the month, day and year as offered, the fourth takes the order number. The
// program asks for them again after each order, so scripts with several orders repeat this string.
const std::string accept_date_and_number = "<Enter><Enter><Enter><Enter>";

Bytes bytes_of(const common::PoRecordBytes& r) { return Bytes(r.begin(), r.end()); }

// ---------------------------------------------------------------------------
// The scan's arithmetic and the pending list's order

TEST(PurchaseOrderRules, LowItemsAndSuggestedQuantities) {
  // An item is low when the reorder point is at least on hand - backorder + on order, so equality
  // counts as low. The suggestion is the larger of the shortfall and the reorder quantity. It is
  // computed for items that are not low too: 20 on hand against a point of 10 gives MAX(-10, 5) =
  // 5.
  struct Case {
    double on_hand, backorder, on_order, reorder_point, reorder_qty;
    bool low;
    double suggested;
  };
  const std::vector<Case> cases = {
      {6, 2, 0, 10, 24, true, 24},  // 10 >= 4; MAX(6, 24)
      {6, 2, 0, 10, 3, true, 6},    // MAX(6, 3)
      {20, 0, 0, 10, 5, false, 5},  // plenty on hand
      {0, 0, 10, 10, 4, true, 4},   // on order counts: 10 >= 10
      {0, 0, 11, 10, 4, false, 4},
  };
  for (const Case& c : cases) {
    common::Item it;
    it.a.layer_qty = {c.on_hand, 0, 0};
    it.b.qty_on_backorder = c.backorder;
    it.b.qty_on_order = c.on_order;
    it.a.reorder_point = c.reorder_point;
    it.a.reorder_qty = c.reorder_qty;
    EXPECT_EQ(entry::item_is_low(it), c.low) << c.on_hand << " " << c.on_order;
    EXPECT_EQ(entry::suggested_order_quantity(it), c.suggested) << c.on_hand << " " << c.on_order;
  }
}

// The first number is the sort key and the second the item. In the tests below vendor 10 has key
// 20 and vendor 30 has key 60. A new entry goes behind those with an equal key, so item 3 lands
// after item 1 although key 20 was added in between.
TEST(PurchaseOrderRules, PendingItemsKeepVendorOrderThenAcceptanceOrder) {
  std::vector<common::LowBalanceEntry> list;
  entry::add_pending_item(list, {60, 1});
  entry::add_pending_item(list, {20, 2});
  entry::add_pending_item(list, {60, 3});
  const std::vector<common::LowBalanceEntry> expected = {{20, 2}, {60, 1}, {60, 3}};
  EXPECT_EQ(list, expected);
}

// ---------------------------------------------------------------------------
// An order typed by hand

TEST_F(PurchaseOrderTest, AnOrderTypedByHandIsRecordedAndRaisesTheQuantitiesOnOrder) {
  // Option 1, vendor 10, then two lines: item 3 with 12 pieces at the offered cost, item 2 with 4
  // pieces at a typed cost. The first F1 closes the order and Y accepts it; the last F1 leaves the
  // program.
  start(accept_date_and_number + "1<Enter>10<Enter>" + "3<Enter>12<Enter><Enter>" +
        "2<Enter>4<Enter>1.50<Enter>" + "<F1>Y<Enter>" + "<F1>");
  run();

  // The head in the first free record, the lines behind it in entry order.
  EXPECT_EQ(po_record(1), bytes_of(common::encode_po_head({"03158601", march_15_86, 2})));
  // The last number chains the records: the head points to record 2, this line to record 3, and 0
  // ends the order. The cost is in cents, so the typed 1.50 becomes 150 in the next line.
  EXPECT_EQ(po_record(2), bytes_of(common::encode_po_line({3, 12, 50, 3})));
  EXPECT_EQ(po_record(3), bytes_of(common::encode_po_line({2, 4, 150, 0})));
  EXPECT_EQ(file(".PO").size(), 3u * common::po_record_length);

  const Bytes bitmap = file(".PBM");
  ASSERT_EQ(bitmap.size(), 4u * common::po_bitmap_record_length);
  // A set bit marks a free record and record 1 is the highest bit of the first byte. Three records
  // in use clear the top three bits: 0xFF becomes 0x1F.
  EXPECT_EQ(bitmap[0], 0x1F);  // records 1 to 3 in use
  EXPECT_TRUE(std::all_of(bitmap.begin() + 1, bitmap.end(), [](uint8_t b) { return b == 0xFF; }));

  common::OpenPoList list;
  list.entries.push_back({20, 1});
  // The stored length is one more than the number of open orders: a company without orders has 1,
  // so one order gives 2.
  EXPECT_EQ(status().cell(cell::open_po_list_length), 2);
  const Bytes image = file(".POX");
  const Bytes expected_entries = common::open_po_list_bytes(list);
  // The entries are compared with the tail of the file, so the image must be at least that long,
  // or the subtraction below would step in front of its beginning.
  ASSERT_GE(image.size(), expected_entries.size());
  EXPECT_EQ(Bytes(image.end() - std::ptrdiff_t(expected_entries.size()), image.end()), expected_entries);

  // Each item takes two records, so item n starts at record 2n - 1: item 3 at 5, item 2 at 3 and
  // item 1 at 1.
  EXPECT_EQ(item_at(5).b.qty_on_order, 12);  // item 3
  EXPECT_EQ(item_at(3).b.qty_on_order, 4);   // item 2
  EXPECT_EQ(item_at(1).b.qty_on_order, 0);

  // The screen destination asks no print question; F1 leaves with the queue intact.
  EXPECT_FALSE(shown("Print this purchase order?"));
  EXPECT_TRUE(shown("2 entries this purchase order"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_FALSE(reached_forms);
  // The session was begun with command 11 and with 21 and 22 queued behind it. Byte 62 still shows
  // 11 and byte 65 still shows 21, so leaving with F1 did not touch the queue.
  EXPECT_EQ(session_byte(62), 11);
  EXPECT_EQ(session_byte(65), 21);
  EXPECT_EQ(session_byte(51), 0);
}

// The order number is the date's six digits plus a two-digit sequence, so the second order of
// 03/15/86 ends in 02. Here the quantities are taken as suggested: item 3 has a shortfall of 1 but
// a reorder quantity of 5, so 5 is ordered.
TEST_F(PurchaseOrderTest, TheSecondOrderOfTheDayGetsTheNextNumber) {
  start(accept_date_and_number + "1<Enter>10<Enter>3<Enter><Enter><Enter><F1>Y<Enter>" +
        accept_date_and_number + "1<Enter>30<Enter>1<Enter><Enter><Enter><F1>Y<Enter><F1>");
  run();
  // Second head: record 3 (records 1 and 2 hold the first order).
  EXPECT_EQ(po_record(3), bytes_of(common::encode_po_head({"03158602", march_15_86, 4})));
  EXPECT_EQ(po_record(4), bytes_of(common::encode_po_line({1, 24, 125, 0})));  // MAX(10 - 4, 24)
  common::OpenPoList list;
  // Each entry pairs the vendor's key with the record of the order's head, not with the order
  // number: vendor 10's head is in record 1, vendor 30's in record 3.
  list.entries.push_back({20, 1});
  list.entries.push_back({60, 3});
  const Bytes image = file(".POX");
  const Bytes expected_entries = common::open_po_list_bytes(list);
  EXPECT_EQ(Bytes(image.end() - std::ptrdiff_t(expected_entries.size()), image.end()), expected_entries);
}

TEST_F(PurchaseOrderTest, ReviewRetypesAnEntryAndKeepsTheTotal) {
  start(accept_date_and_number + "1<Enter>10<Enter>" + "3<Enter>12<Enter><Enter>" +
        "2<Enter>4<Enter>1.50<Enter>" + "<F3>1<Enter>N<Enter>2.00<Enter><Enter>" + "<F1>Y<Enter>" + "<F1>");
  run();
  EXPECT_TRUE(shown("Entry Number--->1 OF 2 Review"));
  EXPECT_EQ(po_record(2), bytes_of(common::encode_po_line({3, 12, 200, 3})));
  EXPECT_EQ(po_record(3), bytes_of(common::encode_po_line({2, 4, 150, 0})));
  EXPECT_TRUE(shown("Total PO                       30.00"));
}

TEST_F(PurchaseOrderTest, RefusedInputsShowTheirMessagesAndFlushLeavesTheQueue) {
  // The space after a refused input answers its message, and the next keys retype the same field.
  // Day 31 is refused because the month was corrected to 04; vendor 20 and item 9 do not exist in
  // the company. F2 with Y drops the order, and the second F2, at the option menu, flushes the
  // queue.
  start("13<Enter> 04<Enter>31<Enter> 15<Enter>86<Enter><Enter>" + std::string("3<Enter> ") +
        "1<Enter>20<Enter> 10<Enter>" + "9<Enter> 3<Enter>40000<Enter> 5<Enter>1-<Enter> " +
        "1<Enter><F2>Y<Enter><F2>");
  run();
  for (const char* m :
       {"Invalid Month", "Inavlid Day", "Invalid Option", "Invalid Vendor Number", "Invalid Item Number",
        "Maximum Quantity Is 32,500", "Positive Number Please", "Return to option menu? (Y/N)"})
    EXPECT_TRUE(shown(m)) << m;
  // The dropped order wrote nothing.
  EXPECT_TRUE(file(".PO").empty());
  // A length of 1 means no open order, and both command bytes below are 0 because the flush
  // removed the current command as well as the queued ones.
  EXPECT_EQ(status().cell(cell::open_po_list_length), 1);
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(62), 0);
  EXPECT_EQ(session_byte(65), 0);
}

TEST_F(PurchaseOrderTest, QuantityOnOrderStopsAt65000) {
  // Index 2 is item 3. 64990 + 20 would be 65010, so the message appears and the stored quantity
  // stops at 65000. The space in the script answers that message. The company must be changed
  // before start, whose set-up program writes it to the drive.
  company.items[2].on_order = 64990;
  start(accept_date_and_number + "1<Enter>10<Enter>3<Enter>20<Enter><Enter><F1>Y<Enter> <F1>");
  run();
  EXPECT_TRUE(shown("Maximum Quantity Is 65,000"));
  EXPECT_EQ(item_at(5).b.qty_on_order, 65000);
}

// ---------------------------------------------------------------------------
// Low balance, pending list and printing

TEST_F(PurchaseOrderTest, TheLowBalanceScanOrdersByVendorAndHandsTheOrderToTheFormsProgram) {
  // A destination other than the screen brings up the print question, which the last Y answers.
  // The scan offers items 1, 3 and 4 only, since item 2 is not low.
  company.print_destination = 2;
  start(accept_date_and_number + "2<Enter>" + "Y<Enter><Enter>Y<Enter>" +  // item 1, vendor 30
        "Y<Enter><Enter>Y<Enter>" +                                        // item 3, vendor 10
        "Y<Enter><Enter>Y<Enter>" +                                        // item 4, vendor 30
        "<Enter><Enter><F1>Y<Enter>Y<Enter>");                             // vendor 10's order, printed
  run();
  ASSERT_TRUE(reached_forms);
  EXPECT_EQ(hand_in.vendor_number, 10);
  // The index of the last line counts from 0, so 0 stands for an order with one line. Its quantity
  // of 5 is MAX(1 - 0, 5).
  EXPECT_EQ(hand_in.last_line, 0);
  EXPECT_EQ(hand_in.order_date, march_15_86);
  EXPECT_EQ(hand_in.po_number, "03158601");
  EXPECT_EQ(hand_in.lines.item[0], 3);
  EXPECT_EQ(hand_in.lines.quantity[0], 5);
  EXPECT_EQ(hand_in.lines.amount[0], 50);
  EXPECT_EQ(hand_in.lines.vendor_ref[0], "REF3        ");
  // Vendor 30's two items wait for the next start; the option byte says so.
  const std::vector<common::LowBalanceEntry> rest = {{60, 1}, {60, 4}};
  EXPECT_EQ(pending, rest);
  EXPECT_EQ(session_byte(51), 2);
  EXPECT_EQ(session_byte(62), 11);
  EXPECT_EQ(po_record(2), bytes_of(common::encode_po_line({3, 5, 50, 0})));
}

TEST_F(PurchaseOrderTest, AfterPrintingTheNextVendorOfThePendingListFollows) {
  company.print_destination = 2;
  forms_return_to_order_entry = true;
  start(accept_date_and_number + "2<Enter>" + "Y<Enter><Enter>Y<Enter>" + "Y<Enter><Enter>Y<Enter>" +
        "Y<Enter><Enter>Y<Enter>" + "<Enter><Enter><F1>Y<Enter>Y<Enter>" +
        // Started again by the forms program: vendor 30's two items are filled in.
        accept_date_and_number + "<Enter><Enter><Enter><Enter><F1>Y<Enter>N<Enter>" +
        // The list is used up: the option menu, where F1 leaves.
        accept_date_and_number + "<F1>");
  run();
  EXPECT_EQ(po_record(3), bytes_of(common::encode_po_head({"03158602", march_15_86, 4})));
  EXPECT_EQ(po_record(4), bytes_of(common::encode_po_line({1, 24, 125, 5})));
  EXPECT_EQ(po_record(5), bytes_of(common::encode_po_line({4, 6, 75, 0})));  // MAX(3 - 1, 6)
  common::OpenPoList list;
  list.entries.push_back({20, 1});
  list.entries.push_back({60, 3});
  const Bytes image = file(".POX");
  const Bytes expected_entries = common::open_po_list_bytes(list);
  EXPECT_EQ(Bytes(image.end() - std::ptrdiff_t(expected_entries.size()), image.end()), expected_entries);
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(51), 0);
  EXPECT_EQ(session_byte(264), 0);
  EXPECT_EQ(session_byte(265), 0);
  EXPECT_EQ(session_byte(65), 21);
}

// Item 1 belongs to vendor 30 but is ordered from vendor 10. The space answers the pop-up, and the
// XREF typed next replaces the item's own REF1 in the hand-in, padded to the field's 12
// characters.
TEST_F(PurchaseOrderTest, AnotherVendorsItemTakesAVendorReferenceForThisOrder) {
  company.print_destination = 2;
  start(accept_date_and_number + "1<Enter>10<Enter>1<Enter> XREF<Enter><Enter><Enter><F1>Y<Enter>Y<Enter>");
  run();
  EXPECT_TRUE(shown("Not the Primary Vendor"));
  ASSERT_TRUE(reached_forms);
  EXPECT_EQ(hand_in.vendor_number, 10);
  EXPECT_EQ(hand_in.lines.item[0], 1);
  EXPECT_EQ(hand_in.lines.vendor_ref[0], "XREF        ");
}

// The same foreign item as above, but the script has no key for a pop-up and none for a print
// question. If either appeared, the later keys would go to the wrong prompts.
TEST_F(PurchaseOrderTest, WithTheScreenAsDestinationNoPopUpAndNoPrintQuestion) {
  start(accept_date_and_number + "1<Enter>10<Enter>1<Enter><Enter><Enter><F1>Y<Enter><F1>");
  run();
  EXPECT_FALSE(shown("Not the Primary Vendor"));
  EXPECT_FALSE(shown("Print this purchase order?"));
  EXPECT_FALSE(reached_forms);
  EXPECT_EQ(po_record(2), bytes_of(common::encode_po_line({1, 24, 125, 0})));
}

TEST_F(PurchaseOrderTest, NoLowItemsMeansNothingToProcess) {
  // Only item 2 is left: its reorder point of 5 is below the 50 on hand, so the scan finds
  // nothing. The space answers the message and F1 leaves with the queue kept.
  company.items = {{2, 10, {50, 0, 0}, 200, 5, 10, 0, 0}};
  start(accept_date_and_number + "2<Enter> <F1>");
  run();
  EXPECT_TRUE(shown("No Items To Process"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(65), 21);
}

// ---------------------------------------------------------------------------
// The room for an order and the working area

TEST_F(PurchaseOrderTest, AnOrderWithoutRoomForEveryLineLeavesTheFilesAsTheyWere) {
  // One free record left: the head would find it, the line would not.
  after_setup = [this] {
    plat::Runtime rt(hm->machine(), "TEST");
    // All bits clear means that every record is in use. The loop writes this to each bitmap record
    // before the last one is replaced by a version with a single free bit.
    common::PoBitmap none{};
    for (int r = 1; r <= common::po_bitmap_records; ++r)
      common::write_bitmap_record(rt, po_test::prefix, r, none);
    common::PoBitmap last{};
    last[common::po_bitmap_record_length - 1] = 0x01;  // record 4096
    common::write_bitmap_record(rt, po_test::prefix, 4, last);
  };
  // One line needs two records, head and line, so the order must be refused as a whole. The space
  // answers the message, and the program is back at the date, from where F1 leaves.
  start(accept_date_and_number + "1<Enter>10<Enter>3<Enter><Enter><Enter><F1>Y<Enter> " +
        accept_date_and_number + "<F1>");
  run();
  EXPECT_TRUE(shown("PO Limit Exceeded"));
  EXPECT_TRUE(file(".PO").empty());
  const Bytes bitmap = file(".PBM");
  ASSERT_EQ(bitmap.size(), 4u * common::po_bitmap_record_length);
  // The single free record is still free and no other bit was set: a head that had already claimed
  // it would show up here.
  EXPECT_EQ(bitmap.back(), 0x01);
  EXPECT_EQ(std::count(bitmap.begin(), bitmap.end(), 0), 4 * common::po_bitmap_record_length - 1);
  EXPECT_EQ(status().cell(cell::open_po_list_length), 1);
  EXPECT_EQ(item_at(5).b.qty_on_order, 0);
  ASSERT_TRUE(reached_queue_runner);
}

TEST_F(PurchaseOrderTest, TheWorkingAreaStartsAtColumn21) {
  start(accept_date_and_number + "1<Enter>10<Enter>3<Enter>");
  run();
  // The first shot with the option menu is searched for, because the number of shots before it
  // depends on how the earlier prompts are drawn.
  const auto options = std::find_if(shots.begin(), shots.end(), [](const common_test::Shot& s) {
    return s.row(5).find("Purchase Order Options:") != std::string::npos;
  });
  ASSERT_NE(options, shots.end());
  EXPECT_EQ(options->row(5).substr(21, 23), "Purchase Order Options:");
  EXPECT_EQ(options->row(7).substr(21, 24), " 1  Enter Purchase Order");
  EXPECT_EQ(options->row(11).substr(21, 29), "Enter option number or press ");
  // The keys run out while the entry form is waiting, so the last shot is the form with item 3
  // filled in.
  const common_test::Shot& form = shots.back();
  EXPECT_EQ(form.row(5).substr(0, 35), std::string(21, ' ') + "Vendor No:V-10");
  EXPECT_EQ(form.row(6).substr(21, 16), "Name: Ajax Parts");
  EXPECT_EQ(form.row(8).substr(21, 36), std::string(36, '-'));
  // Without a length the comparison runs to the end of the row, so anything drawn behind the item
  // number would fail it.
  EXPECT_EQ(form.row(10).substr(21), "Item Number----> 3");
  EXPECT_EQ(form.row(15).substr(21, 16), "Order Qty------>");
  EXPECT_EQ(form.row(18).substr(21, 17), "Total PO-------> ");
}

// Fifty lines fill an order: a 51st entry form opens, its item is refused
// with the line limit's message, and a "Y" typed ahead records nothing.
TEST_F(PurchaseOrderTest, TheFiftyFirstItemIsRefusedAndKeysTypedAheadAcceptNothing) {
  std::string lines;
  // The same item may fill all fifty lines; quantity and cost are taken as offered.
  for (int n = 0; n < 50; ++n) lines += "2<Enter><Enter><Enter>";
  start(accept_date_and_number + "1<Enter>10<Enter>" + lines + "3<Enter>Y<Enter><Enter>");
  run();
  EXPECT_TRUE(shown(" Error: 50 Items Per PO Maximum"));
  const common_test::Shot& last = shots.back();
  EXPECT_EQ(last.row(9).find("Entry Number--->51 OF 51"), size_t(21));
  EXPECT_TRUE(file(".PO").empty());
  EXPECT_EQ(item_at(3).b.qty_on_order, 0);
}

// ---------------------------------------------------------------------------
// A full disk

TEST_F(PurchaseOrderTest, AFullDiskWhileTheOrderIsWrittenEndsTheQueue) {
  // Set only after the set-up program has run, so the company's own files are complete and the
  // first thing to meet the full drive is the order.
  after_setup = [this] { hm->dos().drive('B')->faults.full_after = 0; };
  start(accept_date_and_number + "1<Enter>10<Enter>3<Enter><Enter><Enter><F1>Y<Enter> ");
  run();
  EXPECT_TRUE(shown(" Error: Disk Capacity Exceeded"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(62), 11);
  // Command 11 stays in byte 62 but the commands behind it are gone, unlike after F1, which keeps
  // 21 in byte 65.
  EXPECT_EQ(session_byte(65), 0);
  EXPECT_TRUE(file(".PO").empty());
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// A fault at every write of an order

class OrderFaultTest : public po_test::PurchaseOrderTest {
 protected:
  // The bitmap, the list, the status file and the items as they are; the
  // orders as the list reaches them (records of no order hold whatever
  // they held).
  std::map<std::string, Bytes> snapshot() {
    // The bitmap is compared byte for byte, so an order that failed must also have given back the
    // records it claimed.
    std::map<std::string, Bytes> out;
    for (const char* ext : {".PBM", ".POX", ".S", ".INV"}) out[ext] = file(ext);
    plat::Runtime rt(hm->machine(), "TEST");
    const common::OpenPoList list = common::load_open_order_list(rt, po_test::prefix, status());
    common::open_order_file(rt, po_test::prefix);
    Bytes& orders = out["orders"];
    // Entry 0 is not an order, so the walk begins at 1.
    for (int p = 1; p < list.count(); ++p) {
      const common::PurchaseOrder o = common::read_purchase_order(rt, list.entries[size_t(p)].head_record);
      const auto head = common::encode_po_head(o.head);
      orders.insert(orders.end(), head.begin(), head.end());
      for (const common::OrderLineAt& l : o.lines) {
        const auto line = common::encode_po_line(l.line);
        orders.insert(orders.end(), line.begin(), line.end());
      }
    }
    rt.close(common::slot::order);
    return out;
  }
  int run_order(int nth, int code) {
    after_setup = [this, nth, code] {
      plat::DriveFaults& f = hm->dos().drive('B')->faults;
      // Counting starts afresh after set-up, so write 1 is the program's first write to drive B.
      // With nth 0 no write fails and the return value is the number of writes an undisturbed
      // order makes.
      f.writes_seen = 0;
      f.fail_nth_write = nth;
      f.fail_nth_write_code = code;
    };
    start(accept_date_and_number +
          "1<Enter>10<Enter>3<Enter><Enter><Enter>2<Enter>4<Enter>1.50<Enter><F1>Y<Enter>" + " <Enter><F1>");
    run();
    plat::DriveFaults& f = hm->dos().drive('B')->faults;
    f.fail_nth_write = 0;
    return f.writes_seen;
  }
};

TEST_F(OrderFaultTest, AFailedWriteLeavesEitherNoOrderOrAllOfIt) {
  // The baseline comes from a session left at once. Each later run lays out the company again, so
  // its files can be compared with this one.
  start("<F1>");
  run();
  const auto before = snapshot();
  const int writes = run_order(0, 0);
  const auto after = snapshot();
  // Guards the loop below: if the undisturbed order changed nothing, both outcomes would be equal
  // and each comparison would pass without proving anything.
  ASSERT_NE(before, after);
  ASSERT_GT(writes, 3);
  const std::array<int, 3> codes = {plat::err::disk_full, plat::err::permission_denied,
                                    plat::err::disk_not_ready};
  for (int n = 1; n <= writes; ++n) {
    // The three errors take turns: write 1 gets permission denied, write 2 disk not ready, write 3
    // disk full, then round again.
    const int code = codes[size_t(n) % codes.size()];
    SCOPED_TRACE("write " + std::to_string(n) + " fails with " + std::to_string(code));
    run_order(n, code);
    const auto now = snapshot();
    EXPECT_TRUE(now == before || now == after);
    ASSERT_TRUE(reached_queue_runner);
  }
}

}  // namespace
