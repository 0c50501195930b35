/*
 * Lays out one copy of a business form as a list of printed lines. A fresh FormWriter prints the
 * heading, an entry for each document line whose item the lookup finds, blank lines down to the
 * totals, and the totals. Text is gathered in line_; emit moves it to the output, empties line_
 * and counts the line, so line_count_ gives the page position only while printed lines go through
 * emit. Amounts stay in cents until they are formatted.
 */
#include "entry/document_forms.h"

#include <cmath>
#include <string_view>

#include "common/amount.h"
#include "common/report_line.h"

namespace entry {

namespace {

// Both totals blocks must print exactly this many lines: invoice_totals prints 7 and then 4
// blanks, po_totals 5 and then 6 blanks.
constexpr int total_block_lines = 11;
// Tested before an item is printed. Either heading takes 24 lines, so a purchase order at 3 lines
// an item stands at 51 after nine items and the tenth starts a page; an invoice at 2 lines an item
// stands at 52 after fourteen.
constexpr int page_full_after = 50;
const std::string dash_line(40, '-');

std::string amount(double cents) { return common::format_amount(cents, form_amount_limit, 15); }

// Keeps references to the document and the company, so both must outlive the writer. The output is
// moved out at the end, so one writer serves one copy.
class FormWriter {
 public:
  FormWriter(const FormDocument& doc, const FormCompany& company, int lines_per_page)
      : doc_(doc), company_(company), lines_per_page_(lines_per_page) {}

  std::vector<PrintedLine> copy(int copy_number, const FormItemLookup& lookup) {
    copy_ = copy_number;
    page_number_ = 0;
    heading();
    double total = 0;
    for (size_t i = 0; i < doc_.lines.size(); ++i) {
      const FormLine& line = doc_.lines[i];
      std::optional<FormItem> item = lookup(line.item_number);
      // A skipped line adds nothing to the total and starts no page, but it leaves a gap in a
      // purchase order's entry numbers: with the second of three missing, 1 and 3 are printed.
      if (!item) continue;
      if (line_count_ > page_full_after) {
        finish_page();
        heading();
      }
      total +=
          doc_.type == FormType::purchase_order ? po_item(int(i), line, *item) : invoice_item(line, *item);
    }
    while (line_count_ < lines_per_page_ - total_block_lines) blank();
    if (doc_.type == FormType::purchase_order) {
      po_totals(total);
    } else {
      invoice_totals(total);
    }
    return std::move(out_);
  }

 private:
  // Emptying line_ matters to the callers: blank prints it as it stands, and several rows place
  // their first text without an assign.
  void emit() {
    out_.push_back({false, line_.text()});
    line_.clear();
    ++line_count_;
  }
  void text(std::string_view t) {
    line_.assign(t);
    emit();
  }
  void blank() { emit(); }
  void finish_page() {
    out_.push_back({true, {}});
    line_count_ = 0;
  }
  // With the option, a company text from column 39 after `t`.
  void with_company(std::string_view t, const std::string& company_text) {
    line_.assign(t);
    // Without the option the row is still printed, so the heading keeps its length and the page
    // count holds.
    if (company_.name_on_forms) line_.place_at_column(39, company_text);
    emit();
  }

  void heading() {
    line_count_ = 0;
    ++page_number_;
    blank();
    with_company(form_title(doc_), company_.name.substr(0, 35));
    with_company("Page" + number_text(page_number_), company_.mailing[0]);
    with_company("Copy" + number_text(copy_), company_.mailing[1]);
    with_company("", company_.mailing[2]);
    with_company("", company_.name_on_forms ? "Tel. No. " + company_.phone : "");
    blank();
    line_.assign("Purchase Order No. " + doc_.po_number);
    line_.place_at_column(39, "Date:");
    line_.place_at_column(45, doc_.date);
    emit();
    if (doc_.type == FormType::purchase_order) {
      po_heading();
    } else {
      invoice_heading();
    }
  }

  void po_heading() {
    text("Req Delivery");
    text("Date: " + doc_.delivery_date);
    for (int i = 0; i < 3; ++i) blank();
    line_.assign("Vendor:V-");
    line_.place_at_column(9, number_text(doc_.account_number));
    line_.place_at_column(44, "Ship To:");
    emit();
    const std::string margin(5, ' ');
    line_.assign(doc_.name);
    line_.place_at_column(44, company_.name.substr(0, 35));
    // The margin goes in front once both texts are placed, so it shifts them together: the name
    // set at column 44 lands at column 49.
    line_.assign(margin + line_.text());
    emit();
    for (int i = 0; i < 3; ++i) {
      line_.assign(doc_.ship_to[size_t(i)]);
      line_.place_at_column(44, company_.shipping[size_t(i)]);
      line_.assign(margin + line_.text());
      emit();
    }
    for (int i = 0; i < 3; ++i) blank();
    text("Entry Vend Ref No   Description      Unit  Order        Price         Extended");
    line_.assign("     <Item Number>");
    line_.place_at_column(38, "Qty");
    line_.place_at_column(45, "Qty");
    line_.place_at_column(72, "Price");
    emit();
    blank();
  }

  void invoice_heading() {
    line_.place_at_column(39, "Invoice No. " + doc_.invoice_number);
    emit();
    line_.place_at_column(39, "Terms : " + doc_.terms);
    emit();
    line_.place_at_column(39, doc_.info_1);
    emit();
    line_.place_at_column(39, doc_.info_2);
    emit();
    blank();
    line_.assign("Sold To:");
    line_.place_at_column(44, "Ship To:");
    emit();
    const std::string margin(5, ' ');
    line_.assign(doc_.sold_to_name);
    line_.place_at_column(44, doc_.ship_to_name);
    line_.assign(margin + line_.text());
    emit();
    for (size_t i = 0; i < 3; ++i) {
      line_.assign(doc_.sold_to[i]);
      line_.place_at_column(44, doc_.ship_to[i]);
      line_.assign(margin + line_.text());
      emit();
    }
    for (int i = 0; i < 3; ++i) blank();
    text(" Item     Description            Qty       Qty          Price         Extended");
    line_.assign("Number                         Ordered   Shipped");
    line_.place_at_column(72, "Price");
    emit();
    blank();
  }

  double po_item(int index, const FormLine& line, const FormItem& item) {
    const double extension = line.quantity * line.unit_amount;
    line_.place_right_aligned(3, number_text(index + 1));
    line_.place_at_column(7, doc_.item_vendor_ref ? item.vendor_ref : line.vendor_ref);
    line_.place_right_aligned(35, item.description);
    line_.place_right_aligned(40, item.stocking_unit);
    line_.place_right_aligned(47, number_text(line.quantity));
    line_.place_right_aligned(62, amount(line.unit_amount));
    line_.place_right_aligned(79, amount(extension));
    emit();
    line_.place_at_column(7, "<" + number_text(line.item_number) + ">");
    emit();
    blank();
    return extension;
  }

  double invoice_item(const FormLine& line, const FormItem& item) {
    // Charges what was shipped, not what was ordered: 10 ordered and 6 shipped at 250 cents give
    // 1500.
    const double extension = line.shipped * line.unit_amount;
    line_.place_right_aligned(5, number_text(line.item_number));
    line_.place_at_column(12, item.description);
    line_.place_right_aligned(35, number_text(line.quantity));
    line_.place_right_aligned(45, number_text(line.shipped));
    line_.place_right_aligned(62, amount(line.unit_amount));
    line_.place_right_aligned(79, amount(extension));
    emit();
    blank();
    return extension;
  }

  void amount_line(std::string_view label, double cents) {
    line_.place_right_aligned(62, label);
    line_.place_right_aligned(79, amount(cents));
    emit();
  }

  // Discount and amount tendered are added, so a deduction must arrive negative: items of 10000,
  // tax of 500 and a discount of -1000 total 9500, and -9500 tendered leaves 0 due.
  void invoice_totals(double item_total) {
    const double total = item_total + doc_.sales_tax + doc_.discount;
    if (doc_.discount != 0) {
      amount_line("Discount", doc_.discount);
    } else {
      blank();
    }
    amount_line("Sales Tax", doc_.sales_tax);
    line_.place_right_aligned(79, dash_line);
    emit();
    amount_line("Total Invoice", total);
    amount_line("Amount Tendered", doc_.amount_tendered);
    line_.place_right_aligned(79, dash_line);
    emit();
    amount_line("Thank You                   Net Due", total + doc_.amount_tendered);
    for (int i = 0; i < 4; ++i) blank();
  }

  void po_totals(double total) {
    line_.place_at_column(51, "Total Order");
    line_.place_right_aligned(79, amount(total));
    emit();
    blank();
    line_.assign("Tax Exempt No. ");
    line_.place_at_column(16, company_.tax_exempt_number);
    emit();
    blank();
    text("Authorized Signature_______________________________Title_______________");
    for (int i = 0; i < 6; ++i) blank();
  }

  const FormDocument& doc_;
  const FormCompany& company_;
  int lines_per_page_ = 0;
  int copy_ = 1;
  int page_number_ = 0;
  int line_count_ = 0;
  common::ReportLine line_;
  std::vector<PrintedLine> out_;
};

}  // namespace

// 3 gives " 3" and -3 gives "-3". The headings rely on the leading blank: "Page" and " 1" join to
// "Page 1".
std::string number_text(double value) {
  const std::string digits = common::plain_number_text(std::fabs(value));
  return (value < 0 ? "-" : " ") + digits;
}

// The order of the tests decides: a negative quantity on the first line gives "Credit Memo" even
// for a packing list, and later lines are not looked at.
std::string form_title(const FormDocument& doc) {
  if (doc.type == FormType::purchase_order) return "Purchase Order";
  if (!doc.lines.empty() && doc.lines.front().quantity < 0) return "Credit Memo";
  return doc.packing_list ? "Packing List" : "Invoice";
}

std::vector<PrintedLine> form_copy_lines(const FormDocument& doc, const FormCompany& company, int copy,
                                         int lines_per_page, const FormItemLookup& lookup) {
  FormWriter writer(doc, company, lines_per_page);
  return writer.copy(copy, lookup);
}

std::vector<std::string> form_alignment_lines() {
  std::vector<std::string> lines;
  lines.emplace_back();
  common::ReportLine line;
  line.place_at_column(38, "****---ZEB SYSTEMS,INC.---****");
  for (int i = 0; i < 5; ++i) lines.push_back(line.text());
  for (int i = 0; i < 7; ++i) lines.emplace_back();
  return lines;
}

// Works on its own copy, so the caller's document keeps its amounts. Quantities stay, and with
// unit amounts of 0 the extensions and totals print as 0.
FormDocument packing_list_of(FormDocument doc) {
  for (FormLine& line : doc.lines) line.unit_amount = 0;
  doc.sales_tax = 0;
  doc.amount_tendered = 0;
  doc.discount = 0;
  doc.copies = 1;
  doc.packing_list = true;
  return doc;
}

}  // namespace entry
