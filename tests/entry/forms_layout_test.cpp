// The document forms and price labels laid out line by line: the page
// heading, item lines, page breaks, totals, packing list and credit memo of
// the forms, and the coded fields of the price labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/document_forms.h"
#include "entry/price_labels.h"

namespace {

using entry::FormDocument;
using entry::FormItem;
using entry::FormLine;
using entry::FormType;
using entry::PrintedLine;

// A page end becomes the marker <FF> and any text it carries is dropped, so a stray page break
// shows up as a mismatch in the string comparisons below.
std::vector<std::string> texts(const std::vector<PrintedLine>& lines) {
  std::vector<std::string> out;
  for (const PrintedLine& l : lines) out.push_back(l.page_end ? "<FF>" : l.text);
  return out;
}

// The flag controls the heading only: with it the name, mailing address and telephone are printed
// at the top right, without it those columns stay empty. The shipping address appears in a
// purchase order's Ship To block either way.
entry::FormCompany company(bool name_on_forms) {
  entry::FormCompany c;
  c.name = "ACME HARDWARE";
  c.mailing = {"1 MAIN ST", "SPRINGFIELD", "IL 62701"};
  c.shipping = {"DOCK 4", "2 MILL RD", "SPRINGFIELD"};
  c.phone = "555-1234";
  c.tax_exempt_number = "TX-99";
  c.name_on_forms = name_on_forms;
  return c;
}

// Name and vendor reference are built from the item number, so an expected line can be worked out
// by hand: 101 gives WIDGET 101 and VR101. 999 plays the item that is not found.
std::optional<FormItem> lookup(int item) {
  if (item == 999) return std::nullopt;
  return FormItem{"WIDGET " + std::to_string(item), "EA", "VR" + std::to_string(item)};
}

// Amounts are whole cents. Each line orders 5 at 1205 with nothing shipped, and the form extends
// the ordered quantity: 5 x 12.05 = 60.25.
FormDocument purchase_order(int lines) {
  FormDocument d;
  d.type = FormType::purchase_order;
  d.account_number = 12;
  d.name = "BOLT SUPPLY";
  d.date = "03/15/86";
  d.po_number = "03158601";
  d.ship_to = {"9 FORGE LN", "GARY", "IN 46401"};
  d.delivery_date = "ASAP";
  for (int i = 0; i < lines; ++i) d.lines.push_back({101 + i, 5, 0, 1205, "REF" + std::to_string(i)});
  return d;
}

FormDocument invoice(int lines) {
  FormDocument d;
  d.type = FormType::invoice;
  d.account_number = 0;
  d.name = "Cash";
  d.date = "03/15/86";
  d.po_number = "PO-7";
  d.invoice_number = "1001";
  d.terms = "NET 30";
  d.info_1 = "INFO ONE";
  d.info_2 = "INFO TWO";
  d.sold_to_name = "JOE";
  d.sold_to = {"S1", "S2", "S3"};
  d.ship_to_name = "JOE";
  d.ship_to = {"H1", "H2", "H3"};
  d.sales_tax = 150;
  d.amount_tendered = -2000;
  for (int i = 0; i < lines; ++i) d.lines.push_back({201 + i, 3, 2, 250, ""});
  return d;
}

TEST(DocumentForms, PurchaseOrderPageMatchesTheFormLayout) {
  const auto lines = texts(entry::form_copy_lines(purchase_order(1), company(true), 1, 66, lookup));
  ASSERT_EQ(lines.size(), 66u);
  const std::vector<std::string> head{
      "",
      "Purchase Order                        ACME HARDWARE",
      "Page 1                                1 MAIN ST",
      "Copy 1                                SPRINGFIELD",
      "                                      IL 62701",
      "                                      Tel. No. 555-1234",
      "",
      "Purchase Order No. 03158601           Date: 03/15/86",
      "Req Delivery",
      "Date: ASAP",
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
      "  1   REF0               WIDGET 101   EA      5         12.05            60.25 ",
      "      < 101>",
      "",
  };
  // 24 heading lines plus three for the one item (entry, item number, blank) make 27.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 27), head);
  // Blank lines fill the gap so that the totals start at index 55 however few items there are; the
  // 11 totals lines then complete the 66-line page.
  for (size_t i = 27; i < 55; ++i) EXPECT_EQ(lines[i], "") << i;
  const std::vector<std::string> totals{
      "                                                  Total Order            60.25 ",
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
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 55, lines.end()), totals);
}

TEST(DocumentForms, WithoutTheNameOptionTheShipToBlockStillShowsTheCompany) {
  FormDocument d = purchase_order(1);
  // The reference now comes from the item lookup, VR101, instead of the REF0 typed on the order
  // line.
  d.item_vendor_ref = true;
  const auto lines = texts(entry::form_copy_lines(d, company(false), 2, 66, lookup));
  EXPECT_EQ(lines[1], "Purchase Order");
  EXPECT_EQ(lines[2], "Page 1");
  EXPECT_EQ(lines[3], "Copy 2");
  // The unused company lines are still printed as blanks, which keeps every later line at the same
  // index as on a form with the name.
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[14], "     BOLT SUPPLY                                ACME HARDWARE");
  EXPECT_EQ(lines[24].substr(0, 12), "  1   VR101 ");
}

TEST(DocumentForms, InvoicePageMatchesTheFormLayout) {
  FormDocument d = invoice(2);
  d.lines.push_back({999, 1, 1, 100, ""});  // no longer in the index: left off
  const auto lines = texts(entry::form_copy_lines(d, company(false), 1, 66, lookup));
  ASSERT_EQ(lines.size(), 66u);
  const std::vector<std::string> head{
      "",
      "Invoice",
      "Page 1",
      "Copy 1",
      "",
      "",
      "",
      "Purchase Order No. PO-7               Date: 03/15/86",
      "                                      Invoice No. 1001",
      "                                      Terms : NET 30",
      "                                      INFO ONE",
      "                                      INFO TWO",
      "",
      "Sold To:                                   Ship To:",
      "     JOE                                        JOE",
      "     S1                                         H1",
      "     S2                                         H2",
      "     S3                                         H3",
      "",
      "",
      "",
      " Item     Description            Qty       Qty          Price         Extended",
      "Number                         Ordered   Shipped                       Price",
      "",
      "  201      WIDGET 201             3         2            2.50             5.00 ",
      "",
      "  202      WIDGET 202             3         2            2.50             5.00 ",
      "",
  };
  // Two items at two lines each bring the count to 24 + 4 = 28. Item 999 takes up no lines and
  // adds nothing to the total.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 28), head);
  const std::vector<std::string> totals{
      "",
      "                                                     Sales Tax            1.50 ",
      "                                       ----------------------------------------",
      "                                                 Total Invoice           11.50 ",
      "                                               Amount Tendered           20.00-",
      "                                       ----------------------------------------",
      "                           Thank You                   Net Due            8.50-",
      "",
      "",
      "",
      "",
  };
  // The first totals line is blank because there is no discount. Then 5.00 + 5.00 + 1.50 tax =
  // 11.50, and 11.50 - 20.00 tendered leaves 8.50-, with the minus sign printed after the amount.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 55, lines.end()), totals);
}

TEST(DocumentForms, DiscountLineAndCreditMemoAndPackingList) {
  FormDocument d = invoice(1);
  // A discount is stored negative and added in: 5.00 - 1.00 + 1.50 = 5.50. It fills the line that
  // is otherwise blank at index 55, so nothing below it moves.
  d.discount = -100;
  auto lines = texts(entry::form_copy_lines(d, company(false), 1, 66, lookup));
  EXPECT_EQ(lines[55], "                                                      Discount            1.00-");
  EXPECT_EQ(lines[58], "                                                 Total Invoice            5.50 ");

  d.lines[0].quantity = -3;
  d.lines[0].shipped = -2;
  d.copies = 3;
  // The packing list is a separate document. The invoice it is made from keeps its own type,
  // copies and amounts, as the last title check relies on.
  const FormDocument packing = entry::packing_list_of(d);
  EXPECT_EQ(packing.copies, 1);
  lines = texts(entry::form_copy_lines(packing, company(false), 1, 66, lookup));
  // A negative ordered quantity titles the form Credit Memo, and this wins over Packing List.
  EXPECT_EQ(lines[1], "Credit Memo");
  // Quantities survive on a packing list while the prices are zeroed; the discount line and net
  // due below are cleared as well.
  EXPECT_EQ(lines[24], "  201      WIDGET 201            -3        -2             .00              .00 ");
  EXPECT_EQ(lines[55], "");
  EXPECT_EQ(lines[61], "                           Thank You                   Net Due             .00 ");

  // Shipped is still -2 here, so the titles that follow show that the ordered quantity decides on
  // a credit memo.
  d.lines[0].quantity = 3;
  EXPECT_EQ(entry::form_title(entry::packing_list_of(d)), "Packing List");
  EXPECT_EQ(entry::form_title(d), "Invoice");
}

// A page holds 9 purchase order items or 14 invoice items; the next item
// starts a new page with its own heading and page number.
TEST(DocumentForms, PageBreaks) {
  struct Case {
    FormDocument doc;
    size_t first_page_items;
    size_t lines_per_item;
  };
  for (const Case& c : {Case{purchase_order(10), 9, 3}, Case{invoice(15), 14, 2}}) {
    const auto lines = entry::form_copy_lines(c.doc, company(false), 1, 66, lookup);
    // Index of the page end: 24 + 9 x 3 = 51 for the purchase order, 24 + 14 x 2 = 52 for the
    // invoice.
    const size_t first_page = 24 + c.first_page_items * c.lines_per_item;
    // Guards the indexing below, which reaches three entries past the page end.
    ASSERT_GT(lines.size(), first_page + 3);
    EXPECT_TRUE(lines[first_page].page_end);
    EXPECT_EQ(lines[first_page + 3].text, "Page 2");
    size_t page_ends = 0;
    for (const auto& l : lines) page_ends += l.page_end ? 1 : 0;
    // The break stands between pages only; no page end follows the last page.
    EXPECT_EQ(page_ends, 1u);
    // The last page is filled to the totals and the totals block.
    EXPECT_EQ(lines.size() - first_page - 1, 66u);
  }
}

TEST(DocumentForms, AlignmentPatternAndDates) {
  const auto lines = entry::form_alignment_lines();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[1], std::string(37, ' ') + "****---ZEB SYSTEMS,INC.---****");
  EXPECT_EQ(lines[5], lines[1]);
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(entry::mmddyy_of(860315), "03/15/86");
  EXPECT_EQ(entry::mmddyy_of(870101), "01/01/87");
}

TEST(PriceLabels, CodeWordDigits) {
  const std::string code = "ABCDEFGHIJ";
  // The word's letters stand for 1 to 9 and then 0, so A is 1 and J is 0: 1205 becomes A, B, J, E.
  EXPECT_EQ(entry::coded_cost(1205, code), "ABJE");
  EXPECT_EQ(entry::coded_cost(0, code), "J");
  // The slashes are dropped and the leading zero is coded.
  EXPECT_EQ(entry::coded_label_date("03/15/86", code), "JCAEHF");
  // A character that is not a digit is coded like 0, here x as J.
  EXPECT_EQ(entry::price_code("1x9", code), "AJI");
}

TEST(PriceLabels, AverageLayerCost) {
  // With no quantity in any layer the average is 0 rather than a division by zero.
  EXPECT_EQ(entry::average_layer_cost({0, 0, 0}, {100, 200, 300}), 0);
  // The 999 belongs to an empty layer and carries no weight.
  EXPECT_EQ(entry::average_layer_cost({1, 0, 2}, {100, 999, 201}), 167);  // 502/3 = 167.33
  EXPECT_EQ(entry::average_layer_cost({1, 1, 0}, {100, 101, 0}), 101);    // 100.5 goes up
}

// The label shows the selling price openly as 19.99 but the cost only in code, 1205 as ABJE.
TEST(PriceLabels, OneLabel) {
  const entry::LabelItem item{101, "WIDGET", 1999, 1205};
  const std::vector<std::string> expected{
      "", " 101               WIDGET", "          JCAEHF", "ABJE               19.99 ", "", "",
  };
  EXPECT_EQ(entry::label_lines(item, "03/15/86", "ABCDEFGHIJ"), expected);
  const auto align = entry::label_alignment_lines();
  // The alignment pattern is as tall as a label, six lines, so printing it keeps the label stock
  // in step.
  ASSERT_EQ(align.size(), 6u);
  EXPECT_EQ(align[3], "**---ZEB SYSTEMS,INC.---**");
}

}  // namespace
