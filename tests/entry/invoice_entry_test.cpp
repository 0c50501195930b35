// C03SLE typed through the real launcher on a small company: an invoice
// accepted and posted (journal records byte for byte, the items' layers and
// sales, the cost of sales per department, the backorders, the daily
// invoice copy and the hand-in to the forms program), a cash sale, the
// refused inputs, the ways out of the program, the daily-invoice caution
// and a full data disk during the posting.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "invoice_entry_fixture.h"

namespace {

using invoice_test::Bytes;
using invoice_test::cost_accumulators;
using invoice_test::InvoiceEntryTest;
using invoice_test::make_item;
namespace cell = common::status_cell;
namespace it = invoice_test;

constexpr float march_15_86 = 860315;

common::JournalEntryBuffer entry_of(common::JournalKind kind, std::string reference,
                                    std::vector<std::pair<int, double>> lines, int subsidiary,
                                    std::string text) {
  common::JournalEntryBuffer e;
  e.kind = kind;
  e.date = march_15_86;
  e.reference = std::move(reference);
  for (const auto& [account, amount] : lines)
    e.lines.push_back(common::JournalLine{int16_t(account), int16_t(subsidiary), amount, 0, 0});
  e.text = std::move(text);
  return e;
}

// Item `t` of the company after a sale that left the layer quantities
// `layers`: `units` sold, at a cost of sales of `cost` and for `sales`
// cents (added to the 123.45 of the year).
common::Item after_sale(const it::TestItem& t, std::array<double, 3> layers, int units, double cost,
                        double sales) {
  common::Item item = make_item(t);
  item.a.layer_qty = layers;
  item.a.units_sold_ptd = int16_t(units);
  item.a.units_sold_ytd = float(units);
  item.b.cost_of_sales_ptd = cost;
  item.b.cost_of_sales_ytd = cost;
  item.b.sales_ptd = sales;
  item.b.sales_ytd += sales;
  return item;
}

// Customer 5, order reference PO77: 3 widgets at 10.00 less 10 % and 12
// gadgets at the list price of 2.50 with 10 on hand; 20.00 tendered; the
// shortfall of 2 gadgets backordered; the invoice saved and printed.
const std::string customer_invoice =
    "1<Enter>5<Enter>PO77<Enter>"
    "1<Enter>3<Enter>10.00<Enter>10.<Enter><Enter>"
    "2<Enter>12<Enter><Enter><Enter><Enter>"
    "<F1><Enter>"
    "<Enter>20.00<Enter>Y<Enter>"
    "Y<Enter>Y<Enter>Y<Enter>";

TEST_F(InvoiceEntryTest, AnAcceptedInvoiceIsPostedSavedAndHandedToTheFormsProgram) {
  start(customer_invoice);
  run();

  // Sales 2700 and 2500, tax 135 + 125; the 20.00 tendered as a receipt.
  EXPECT_EQ(file(".J"), journal_bytes({
                            entry_of(common::JournalKind::invoice_register, "42",
                                     {{it::sales_1, -2700}, {it::sales_2, -2500}, {it::sales_tax, -260}},
                                     it::customer, ""),
                            entry_of(common::JournalKind::cash_receipts, "42", {{it::receivable, -2000}},
                                     it::customer, "Baker Hardware             "),
                        }));
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_invoice_number), 42);
  EXPECT_EQ(s.cell(cell::journal_state), 1);
  EXPECT_EQ(s.cell(cell::journal_entry_count), 2);
  EXPECT_EQ(s.cell(cell::daily_invoice_count), 1);
  EXPECT_EQ(s.cell(cell::backorder_count), 1);

  // The items as the sale on their layers leaves them (LIFO: the 3
  // widgets from the 6 at 1.00 of layer 1; the 10 gadgets all of layer 1
  // at 1.00, which empties it, so the empty layers behind it shift up with
  // their costs), with the units sold, the cost of sales, the sales at the
  // net unit price (9.00 and 2.50) and the 2 gadgets owed.
  const common::Item widget = after_sale(company.items[0], {3, 4, 0}, 3, 300, 2700);
  common::Item gadget = after_sale(company.items[1], {0, 0, 0}, 10, 1000, 2500);
  gadget.b.layer_cost = {0, 0, 0};
  gadget.b.qty_on_backorder = 2;
  EXPECT_EQ(item_at(1), widget);
  EXPECT_EQ(item_at(3), gadget);
  EXPECT_EQ(item_at(1).a.layer_qty, (std::array<double, 3>{3, 4, 0}));
  EXPECT_EQ(item_at(3).a.layer_qty, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(item_at(1).a.units_sold_ptd, 3);

  // The cost of sales by department: 3.00 for the widgets (department 1),
  // 10.00 for the gadgets (department 2).
  const common::DepartmentCosts accumulated = cost_accumulators(*hm);
  EXPECT_EQ(accumulated[0], 300);
  EXPECT_EQ(accumulated[1], 1000);
  EXPECT_EQ(accumulated, (common::DepartmentCosts{300, 1000}));

  // The backorder of the 2 gadgets not delivered.
  {
    plat::Runtime rt(hm->machine(), "TEST");
    const common::BackorderList list = common::load_backorder_list(rt, it::prefix, 1);
    EXPECT_EQ(list.entry(1), (common::BackorderEntry{10, 4, 2}));
  }

  // The daily invoice copy: number, the session's date, customer, order
  // reference, the two lines (item, ordered, sold, list price), the tax,
  // the amount tendered and the discount, one value a line.
  const std::string saved =
      "42\r\n03/15/86\r\n 5\r\nPO77    \r\n 2\r\n"
      " 1\r\n 3\r\n 3\r\n 1000\r\n"
      " 2\r\n 12\r\n 10\r\n 250\r\n"
      " 260\r\n-2000\r\n-300\r\n";
  EXPECT_EQ(file(".VO"), Bytes(saved.begin(), saved.end()));

  // The hand-in block and the chain to the forms program, command 13 current.
  ASSERT_FALSE(road.empty());
  EXPECT_EQ(road.back(), "C03FRM");
  EXPECT_EQ(command_at_forms, 13);
  // The header: its length 44 (42 + the two characters of "42"), the last
  // line 1, customer 5, the date 860315 (4-byte MBF), "PO77", the tax 2.60,
  // the amount tendered -20.00 and the discount -3.00 (8-byte MBF), "42".
  const Bytes header = {44,  0,   1,    0,    5, 0, 0xB0, 0x09, 0x52, 0x94, 'P',  'O',  '7', '7', ' ',
                        ' ', ' ', ' ',  0,    0, 0, 0,    0,    0,    0x02, 0x89, 0,    0,   0,   0,
                        0,   0,   0xFA, 0x8B, 0, 0, 0,    0,    0,    0,    0x96, 0x89, '4', '2'};
  EXPECT_EQ(hand_in_header, header);
  ASSERT_GE(hand_in_header.size(), 44u);
  EXPECT_EQ(hand_in_header[0], 44);  // 42 + the two characters of "42"
  EXPECT_EQ(hand_in_header[42], '4');
  EXPECT_EQ(hand_in_header[43], '2');
  EXPECT_EQ(hand_in.customer_number, it::customer);
  EXPECT_EQ(hand_in.invoice_date, march_15_86);
  EXPECT_EQ(hand_in.sales_tax, 260);
  EXPECT_EQ(hand_in.amount_tendered, -2000);
  EXPECT_EQ(hand_in.discount, -300);
  EXPECT_EQ(hand_in.invoice_number, "42");
  EXPECT_EQ(hand_in.lines.item[0], 1);
  EXPECT_EQ(hand_in.lines.item[1], 2);
  EXPECT_EQ(hand_in.lines.quantity[1], 12);
  EXPECT_EQ(hand_in.lines.shipped[1], 10);
  EXPECT_EQ(hand_in.lines.amount[0], 1000);
  EXPECT_EQ(hand_in.lines.amount[1], 250);
}

TEST_F(InvoiceEntryTest, ACashSaleOnTheScreenWritesOnlyTheSalesEntryAndAsksNoPrint) {
  company.print_destination = 0;
  start(
      "1<Enter>CASH<Enter><Enter>"
      "1<Enter>2<Enter><Enter><Enter><Enter>"
      "2<Enter>1<Enter><Enter><Enter><Enter>"
      "<F1><Enter><Enter>Y<Enter>N<Enter>"
      "<F1>");
  run();

  EXPECT_EQ(
      file(".J"),
      journal_bytes({entry_of(common::JournalKind::invoice_register, "42",
                              {{it::sales_1, -500}, {it::sales_2, -250}, {it::sales_tax, -38}}, 0, "")}));
  EXPECT_FALSE(shown("Print this invoice?"));
  EXPECT_FALSE(shown("Backorder low balance items?"));
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_invoice_number), 42);
  EXPECT_EQ(s.cell(cell::daily_invoice_count), 0);
  // The next invoice proposes 43; F1 at the menu keeps the queue.
  EXPECT_TRUE(shown("Invoice Register Options:"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(62), 13);
  EXPECT_EQ(session_byte(65), 21);
}

TEST_F(InvoiceEntryTest, TypedQuantitiesAreCutAndDiscountsWithoutAPointAreHundredths) {
  company.print_destination = 0;
  // 5.7 gadgets are 5; a discount typed as 10 is 0.10 %.
  start(
      "1<Enter>CASH<Enter><Enter>2<Enter>5.7<Enter><Enter>10<Enter><Enter>"
      "<F1><Enter><Enter>Y<Enter>N<Enter><F1>");
  run();
  EXPECT_EQ(file(".J"), journal_bytes({entry_of(common::JournalKind::invoice_register, "42",
                                                {{it::sales_2, -1249}, {it::sales_tax, -62}}, 0, "")}));
  EXPECT_EQ(item_at(3).a.layer_qty, (std::array<double, 3>{5, 0, 0}));
  EXPECT_EQ(item_at(3).a.units_sold_ptd, 5);
}

TEST_F(InvoiceEntryTest, ACustomersBackordersInStockBecomeANewInvoice) {
  company.print_destination = 0;
  with_runtime = [](plat::Runtime& rt) {
    common::BackorderList list;
    list.insert({10, 2, 4});  // customer 5: 4 widgets (in stock)
    list.insert({10, 6, 1});  // customer 5: 1 gizmo (none in stock)
    list.insert({18, 4, 3});  // customer 9: 3 gadgets
    common::write_backorder_list(rt, it::prefix, list);
    common::StatusFile s = common::read_status_file(rt, it::prefix);
    s.cell(cell::backorder_count) = 3;
    common::write_status_file(rt, it::prefix, s);
    common::open_item_file(rt, it::prefix);
    common::Item widget = make_item({1, "Widget", 1, {6, 4, 0}, {100, 90, 0}, {}});
    widget.b.qty_on_backorder = 6;
    common::write_item_at(rt, 1, widget, 0);
    rt.close(common::slot::item);
  };
  // The 4 widgets collected are confirmed at their quantity, price,
  // discount and tax.
  start(
      "2<Enter><Enter>Y<Enter>"
      "<Enter><Enter><Enter><Enter><Enter><F1><Enter>"
      "<Enter><Enter>Y<Enter>N<Enter><F1>");
  run();

  EXPECT_TRUE(shown("Process this customer? (Y/N)"));
  EXPECT_EQ(file(".J"),
            journal_bytes({entry_of(common::JournalKind::invoice_register, "42",
                                    {{it::sales_1, -1000}, {it::sales_tax, -50}}, it::customer, "")}));
  EXPECT_EQ(status().cell(cell::backorder_count), 2);
  {
    plat::Runtime rt(hm->machine(), "TEST");
    const common::BackorderList list = common::load_backorder_list(rt, it::prefix, 2);
    EXPECT_EQ(list.entry(1), (common::BackorderEntry{10, 6, 1}));
    EXPECT_EQ(list.entry(2), (common::BackorderEntry{18, 4, 3}));
  }
  EXPECT_EQ(item_at(1).b.qty_on_backorder, 2);
  EXPECT_EQ(item_at(1).a.layer_qty, (std::array<double, 3>{2, 4, 0}));
}

// The lines collected from a customer's backorders are taken one by one at
// their quantity, which shows the quantity owed: the first confirmed as it
// stands, F2 there asks to flush and N keeps the line, the second changed
// from 3 to 2; a new empty line follows them.
TEST_F(InvoiceEntryTest, BackorderLinesAreConfirmedOrChangedOneByOne) {
  company.print_destination = 0;
  // Customer 5 owed 4 widgets and 3 gadgets, which the items count.
  with_runtime = invoice_test::with_backorders({{10, 2, 4}, {10, 4, 3}}, {{1, 4}, {3, 3}});
  start(
      "2<Enter><Enter>Y<Enter><Enter>"
      "<Enter><Enter><Enter><Enter>"
      "<F2>N<Enter>2<Enter><Enter><Enter><Enter>"
      "<F1><Enter><Enter><Enter>Y<Enter>N<Enter><F1>");
  run();

  // Each collected line at its quantity field, the quantity owed shown.
  const auto at_quantity = [&](std::string_view entry, std::string_view item, std::string_view ordered) {
    return std::any_of(shots.begin(), shots.end(), [&](const common_test::Shot& shot) {
      return shot.row(9).find(entry) == 20 && shot.row(10).find(item) == 20 &&
             shot.row(13).find(ordered) == 20;
    });
  };
  EXPECT_TRUE(at_quantity("Entry Number--->1 OF 2", "Item Number----> 1", "Qty Ordered----> 4"));
  EXPECT_TRUE(at_quantity("Entry Number--->2 OF 2", "Item Number----> 2", "Qty Ordered----> 3"));
  EXPECT_TRUE(shown("Return to option menu? (Y/N)"));
  EXPECT_TRUE(shown("Entry Number--->3 OF 2"));
  EXPECT_TRUE(shown("2 Entries This Invoice"));

  // 4 widgets and 2 gadgets at 2.50, tax 5 %.
  EXPECT_EQ(file(".J"),
            journal_bytes({entry_of(common::JournalKind::invoice_register, "42",
                                    {{it::sales_1, -1000}, {it::sales_2, -500}, {it::sales_tax, -75}},
                                    it::customer, "")}));
  EXPECT_EQ(status().cell(cell::backorder_count), 0);
  EXPECT_EQ(item_at(1).b.qty_on_backorder, 0);
  EXPECT_EQ(item_at(3).b.qty_on_backorder, 0);
  EXPECT_EQ(item_at(1).a.layer_qty, (std::array<double, 3>{2, 4, 0}));
  EXPECT_EQ(item_at(3).a.layer_qty, (std::array<double, 3>{8, 0, 0}));
}

TEST_F(InvoiceEntryTest, BackordersWithoutStockAreLeftAndNoneOnFileIsSaid) {
  company.print_destination = 0;
  start("2<Enter>");
  run();
  EXPECT_TRUE(shown("No Backorders On File"));

  // The 2 gadgets backordered by the first invoice cannot be delivered yet.
  start(customer_invoice.substr(0, customer_invoice.size() - std::string("Y<Enter>").size()) +
        "2<Enter><Enter>Y<Enter> <F1>");
  run();
  EXPECT_TRUE(shown("Insufficient Inventory"));
  EXPECT_TRUE(shown("No More Backorders On File"));
  EXPECT_EQ(status().cell(cell::backorder_count), 1);
  ASSERT_TRUE(reached_queue_runner);
}

TEST_F(InvoiceEntryTest, AReviewedLineIsChangedInPlace) {
  company.print_destination = 0;
  // Two lines, then F3: line 1 is taken back from its tax field to its
  // quantity (2 becomes 4), line 2 is confirmed, and the invoice accepted.
  start(
      "1<Enter>CASH<Enter><Enter>"
      "1<Enter>2<Enter><Enter><Enter><Enter>"
      "2<Enter>2<Enter><Enter><Enter><Enter>"
      "<F3><Enter>N<Enter><BS><BS><BS>4<Enter><Enter><Enter><Enter>"
      "Y<Enter>"
      "<F1><Enter><Enter>Y<Enter>N<Enter><F1>");
  run();
  EXPECT_TRUE(shown("Review"));
  EXPECT_TRUE(shown("2 Entries This Invoice"));
  EXPECT_EQ(
      file(".J"),
      journal_bytes({entry_of(common::JournalKind::invoice_register, "42",
                              {{it::sales_1, -1000}, {it::sales_2, -500}, {it::sales_tax, -75}}, 0, "")}));
  EXPECT_EQ(item_at(1).a.units_sold_ptd, 4);
}

TEST_F(InvoiceEntryTest, TheFunctionKeysEndTheProgramAndF2ClearsTheQueue) {
  struct Case {
    const char* keys;
    bool flush;
  };
  for (const Case& c : {Case{"<F1>", false}, Case{"<F2>", true}, Case{"1<Enter>CASH<Enter><Enter><F2>", true},
                        Case{"1<Enter>CASH<Enter><Enter><F1><F1>", false}}) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    run();
    ASSERT_TRUE(reached_queue_runner);
    if (c.flush) {
      for (int n = 61; n <= 76; ++n) EXPECT_EQ(session_byte(n), 0) << n;
    } else {
      EXPECT_EQ(session_byte(62), 13);
      EXPECT_EQ(session_byte(65), 21);
    }
    EXPECT_TRUE(file(".J").empty());
  }
}

TEST_F(InvoiceEntryTest, RefusedInputsShowTheirMessages) {
  struct Case {
    const char* keys;
    const char* message;
  };
  for (const Case& c : {
           Case{"3<Enter>", "Invalid Option"},
           Case{"1<Enter>77<Enter>", "Invalid Customer Number"},
           Case{"1<Enter>5X<Enter>", "Invalid Customer Number"},
           Case{"1<Enter>CASH<Enter><Enter>9<Enter>", "Invalid Item Number"},
           Case{"1<Enter>CASH<Enter><Enter>1<Enter>1<Enter><Enter><Enter><Enter>1<Enter>",
                "Item Number Already In Invoice"},
           Case{"1<Enter>CASH<Enter><Enter>1<Enter>70000<Enter>", "Maximum Quantity Is 65,000"},
           Case{"1<Enter>CASH<Enter><Enter>1<Enter>1<Enter><Enter><Enter><Enter><F3>5<Enter>",
                "Invalid Entry No"},
           Case{"1<Enter>CASH<Enter><Enter>1<Enter>1<Enter>1.00-<Enter>", "Positive Number, Please"},
           Case{"1<Enter>CASH<Enter><Enter>1<Enter>1<Enter><Enter>100.<Enter>", "Invalid Discount Quantity"},
           Case{"1<Enter>CASH<Enter><Enter>1<Enter>1<Enter><Enter><Enter>100000.<Enter>",
                "Invalid Sales Tax Amount"},
           Case{"1<Enter>CASH<Enter><Enter>1<Enter>1<Enter><Enter><Enter>.50<Enter>",
                "CAUTION: Sales Tax Not 5 %"},
       }) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    run();
    EXPECT_TRUE(shown(c.message));
  }
}

// Fifty lines fill an invoice: the item of a 51st line is refused with the
// line limit's message, and what was typed ahead of it (an item number and
// the keys that would end and accept the invoice) accepts nothing.
TEST_F(InvoiceEntryTest, TheFiftyFirstItemIsRefusedAndKeysTypedAheadAcceptNothing) {
  company.print_destination = 0;
  company.items.clear();
  std::string lines;
  for (int n = 1; n <= 51; ++n) {
    company.items.push_back({n, "Part " + std::to_string(n), 1, {1, 0, 0}, {100, 0, 0}, {}});
    if (n <= 50) lines += std::to_string(n) + "<Enter><Enter><Enter><Enter><Enter>";
  }
  start("1<Enter>CASH<Enter><Enter>" + lines + "51<Enter><Enter><Enter><Enter>Y<Enter>");
  run();
  EXPECT_TRUE(shown(" Error: 50 Items Per Invoice Maximum"));
  const common_test::Shot& last = shots.back();
  EXPECT_EQ(last.row(9).find("Entry Number--->51 OF 50"), size_t(20));
  EXPECT_TRUE(file(".J").empty());
  EXPECT_EQ(status().cell(cell::last_invoice_number), 41);
}

TEST_F(InvoiceEntryTest, DailyInvoicesOfAnotherDateAreErasedAfterGo) {
  company.today = "12/02/85";
  with_runtime = [](plat::Runtime& rt) {
    common::DailyInvoiceRecord old;
    old.invoice_number = "7";
    old.date = "12/01/85";
    common::append_daily_invoice(rt, it::prefix, old, 0);
    common::StatusFile s = common::read_status_file(rt, it::prefix);
    s.cell(cell::daily_invoice_count) = 1;
    common::write_status_file(rt, it::prefix, s);
  };
  start("NO<Enter>GO<Enter><F1>");
  run();
  EXPECT_TRUE(shown("CAUTION"));
  EXPECT_TRUE(shown("invoices  dated  12/01/85."));
  EXPECT_TRUE(shown("Invoice Register Options:"));
  EXPECT_EQ(status().cell(cell::daily_invoice_count), 0);
  EXPECT_FALSE(hm->dos().exists(std::string(it::prefix) + ".VO"));
  ASSERT_TRUE(reached_queue_runner);
}

TEST_F(InvoiceEntryTest, AFullDiskWhileTheJournalIsWrittenLeavesTheCompanyAsItWas) {
  after_setup = [this] { hm->dos().drive('B')->faults.full_after = 0; };
  start("1<Enter>CASH<Enter><Enter>1<Enter>3<Enter><Enter><Enter><Enter><F1><Enter><Enter>Y<Enter> ");
  run();

  EXPECT_TRUE(shown("Disk Capacity Exceeded"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_EQ(session_byte(65), 0);  // the queue ends after the failed command
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_invoice_number), 41);
  EXPECT_EQ(s.cell(cell::journal_entry_count), 0);
  EXPECT_EQ(s.cell(cell::journal_records_used), 0);
  // Nothing of the invoice is kept: the items are as they were.
  EXPECT_EQ(item_at(1), make_item(company.items[0]));
}

}  // namespace
