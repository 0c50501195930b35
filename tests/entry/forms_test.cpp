// C03FRM on the headless machine with the real launcher: a purchase order
// (61), price labels (62) and a daily invoice (63) printed to the printer
// and compared with the golden text of their layouts; a purchase order
// handed in by a stand-in C03POE printed and taken back there; the way back
// to the queue runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms_fixture.h"

namespace {

using forms_test::FormsTest;

std::vector<std::string> with_blank_lines_to(std::vector<std::string> lines, size_t n) {
  while (lines.size() < n) lines.emplace_back();
  return lines;
}
// The engine puts one blank of left margin in front of every line.
std::vector<std::string> with_margin(std::vector<std::string> lines) {
  for (std::string& l : lines) l = " " + l;
  return lines;
}
// Line by line, so that a difference names its line.
void expect_lines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
    EXPECT_EQ(actual[i], expected[i]) << "line " << i;
}
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> po_heading = {
    "",
    "Purchase Order                        ACME HARDWARE",
    "Page 1                                1 MAIN ST",
    "Copy 1                                SPRINGFIELD",
    "                                      IL 62701",
    "                                      Tel. No. 555-1234",
    "",
    "Purchase Order No. 03158601           Date: 03/15/86",
    "Req Delivery",
    "Date: NONE",
    "",
    "",
    "",
    "Vendor:V 12                                Ship To:",
    "     BOLT SUPPLY                                ACME HARDWARE",
    "     9 FORGE LN                                 DOCK 4",
    "     GARY                                       2 MILL RD",
    "     IN 46401                                   SPRINGFIELD",
    "",
    "",
    "",
    "Entry Vend Ref No   Description      Unit  Order        Price         Extended",
    "     <Item Number>                   Qty    Qty                        Price",
    "",
};

std::vector<std::string> po_totals(const std::string& total) {
  return {
      "                                                  Total Order            " + total,
      "",
      "Tax Exempt No. TX-99",
      "",
      "Authorized Signature_______________________________Title_______________",
      "",
      "",
      "",
      "",
      "",
      "",
  };
}

TEST_F(FormsTest, PrintPurchaseOrdersPrintsTheOpenOrderAndReturnsToTheQueueRunner) {
  // Enter: from the first vendor; Y: print it; the three address lines, the
  // delivery date (Enter: NONE) and the copies kept; All OK; no alignment;
  // the message after the last order.
  start(61, "<Enter>Y<Enter><Enter><Enter><Enter><Enter><Enter>Y<Enter>N<Enter>", false,
        {{"No More Open Purchase Orders", "<Enter>"}});
  const std::vector<std::string> items = {
      "  1   VR1                    Widget   EA      5         12.05            60.25 ", "      < 1>", "",
      "  2   VR3                     Gizmo   EA      2          1.00             2.00 ", "      < 3>", "",
  };
  const auto expected = joined(with_blank_lines_to(joined(po_heading, items), 55), po_totals("62.25 "));
  expect_lines(printed_lines(), with_margin(expected));
  EXPECT_TRUE(shown("No More Open Purchase Orders"));
  EXPECT_TRUE(at_queue_runner);
  EXPECT_EQ(current_after, 61);
  EXPECT_EQ(queue_after, 21);
}

TEST_F(FormsTest, NoOpenPurchaseOrders) {
  orders.clear();
  start(61, "<Enter>");
  EXPECT_TRUE(shown("No Open Purchase Orders"));
  EXPECT_TRUE(printed_lines().empty());
  EXPECT_TRUE(at_queue_runner);
}

TEST_F(FormsTest, APurchaseOrderHandedInByPurchaseOrderEntryPrintsAndGoesBackThere) {
  handed_in.last_line = 0;
  handed_in.vendor_number = forms_test::vendor;
  handed_in.order_date = 860315;
  handed_in.po_number = "03158601";
  handed_in.lines.item[0] = 2;
  handed_in.lines.quantity[0] = 4;
  handed_in.lines.amount[0] = 250;
  handed_in.lines.vendor_ref[0] = "HANDREF";
  // Address lines, date, copies, All OK, no alignment.
  start(11, "<Enter><Enter><Enter><Enter><Enter>Y<Enter>N<Enter>", true);
  const std::vector<std::string> items = {
      "  1   HANDREF                Gadget   EA      4          2.50            10.00 ",
      "      < 2>",
      "",
  };
  const auto expected = joined(with_blank_lines_to(joined(po_heading, items), 55), po_totals("10.00 "));
  expect_lines(printed_lines(), with_margin(expected));
  EXPECT_EQ(poe_runs, 2);
  EXPECT_EQ(current_at_poe, 11);
  EXPECT_FALSE(at_queue_runner);
}

TEST_F(FormsTest, PrintDailyInvoicesPrintsAnInvoiceAndOffersEachOnce) {
  common::DailyInvoiceRecord r;
  r.invoice_number = "1001";
  r.date = "03/15/86";
  r.customer_number = forms_test::customer;
  r.customer_po = "PO-7    ";
  r.lines = {{1, 3, 2, 1999}};
  r.sales_tax = 200;
  r.amount_tendered = -1000;
  r.discount = 0;
  invoices = {r, r};
  // First invoice: N. Second: Y, every header field kept, copies, All OK,
  // no alignment, no packing list; then the message after the last one.
  std::string keys = "N<Enter>Y<Enter>";
  for (int i = 0; i < 11; ++i) keys += "<Enter>";
  keys += "Y<Enter>N<Enter>";
  start(63, keys, false, {{"Print a packing list?", "N<Enter>"}, {"No More Daily Invoices", "<Enter>"}});
  const std::vector<std::string> heading = {
      "",
      "Invoice                               ACME HARDWARE",
      "Page 1                                1 MAIN ST",
      "Copy 1                                SPRINGFIELD",
      "                                      IL 62701",
      "                                      Tel. No. 555-1234",
      "",
      "Purchase Order No. PO-7               Date: 03/15/86",
      "                                      Invoice No. 1001",
      "                                      Terms : ",
      std::string(38, ' '),
      std::string(38, ' '),
      "",
      "Sold To:                                   Ship To:",
      "     JOE'S GARAGE                               JOE'S GARAGE",
      "     4 ELM ST                                   4 ELM ST",
      "     PEORIA                                     PEORIA",
      "     IL 61602                                   IL 61602",
      "",
      "",
      "",
      " Item     Description            Qty       Qty          Price         Extended",
      "Number                         Ordered   Shipped                       Price",
      "",
      "    1      Widget                 3         2           19.99            39.98 ",
      "",
  };
  const std::vector<std::string> totals = {
      "",
      "                                                     Sales Tax            2.00 ",
      "                                       ----------------------------------------",
      "                                                 Total Invoice           41.98 ",
      "                                               Amount Tendered           10.00-",
      "                                       ----------------------------------------",
      "                           Thank You                   Net Due           31.98 ",
      "",
      "",
      "",
      "",
  };
  expect_lines(printed_lines(), with_margin(joined(with_blank_lines_to(heading, 55), totals)));
  EXPECT_TRUE(shown("No More Daily Invoices"));
  EXPECT_TRUE(at_queue_runner);
}

TEST_F(FormsTest, PriceLabelsForAllItems) {
  // Option 1, one label per item, no alignment; F1 at the options ends.
  start(62, "1<Enter><Enter>N<Enter>", false, {{"Enter option number", "<F1>"}});
  const std::vector<std::string> expected = {
      "", " 1                 Widget", "          JCAEHF", "IF                 19.99 ", "", "",
      "", " 2                 Gadget", "          JCAEHF", "J                   2.50 ", "", "",
      "", " 3                  Gizmo", "          JCAEHF", "ABJE               30.00 ", "", "",
  };
  expect_lines(printed_lines(), with_margin(expected));
  EXPECT_TRUE(at_queue_runner);
  EXPECT_EQ(current_after, 62);
}

void hand_in_order(common::PurchaseOrderHandIn& po) {
  po.last_line = 0;
  po.vendor_number = forms_test::vendor;
  po.order_date = 860315;
  po.po_number = "03158601";
  po.lines.item[0] = 2;
  po.lines.quantity[0] = 4;
  po.lines.amount[0] = 250;
  po.lines.vendor_ref[0] = "HANDREF";
}

// F2 in the dialogue of a handed-in order still goes back to C03POE, and
// the queue is left as it was.
TEST_F(FormsTest, FunctionKeyTwoOnAHandedInOrderGoesBackToPurchaseOrderEntry) {
  hand_in_order(handed_in);
  start(11, "<F2>", true);
  EXPECT_TRUE(printed_lines().empty());
  EXPECT_EQ(poe_runs, 2);
  EXPECT_EQ(current_at_poe, 11);
  EXPECT_FALSE(at_queue_runner);
}

// Copies outside 1 to 10 are refused; two copies print two pages, each
// with its copy number and page 1.
TEST_F(FormsTest, NumberOfCopies) {
  hand_in_order(handed_in);
  start(11, "<Enter><Enter><Enter><Enter>0<Enter><Enter>11<Enter><Enter>2<Enter>Y<Enter>N<Enter>", true);
  EXPECT_TRUE(shown("1 To 10 Copies, Please"));
  const auto lines = printed_lines();
  ASSERT_EQ(lines.size(), 132u);
  EXPECT_EQ(lines[3], " Copy 1                                SPRINGFIELD");
  EXPECT_EQ(lines[66 + 2], " Page 1                                1 MAIN ST");
  EXPECT_EQ(lines[66 + 3], " Copy 2                                SPRINGFIELD");
  EXPECT_EQ(poe_runs, 2);
}

// A received line of quantity 3 with 2 extra labels prints five labels,
// coded with the unit cost handed in; then back to C03RCV.
TEST_F(FormsTest, PriceLabelsForReceivedLines) {
  received_in.last_line = 0;
  received_in.lines.item[0] = 3;
  received_in.lines.quantity[0] = 3;
  received_in.lines.amount[0] = 1205;
  start(12, "2<Enter>N<Enter>", true);
  const std::vector<std::string> label = {
      "", " 3                  Gizmo", "          JCAEHF", "ABJE               30.00 ", "", "",
  };
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) expected = joined(expected, label);
  expect_lines(printed_lines(), with_margin(expected));
  EXPECT_EQ(poe_runs, 2);
  EXPECT_EQ(current_at_poe, 12);
}

}  // namespace
