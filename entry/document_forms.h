// The printed business forms of C03FRM: the purchase order, the invoice,
// the credit memo and the packing list. A document is laid out copy by copy
// into printed lines (columns from 1; the report engine puts the session's
// left margin in front of each). Page ends inside a copy are marked, so the
// program can finish the page its own way (form feed or blank lines).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/date_text.h"

namespace entry {

enum class FormType { invoice = 1, purchase_order = 2 };

struct FormLine {
  int item_number = 0;
  double quantity = 0;     // ordered
  double shipped = 0;      // invoices
  double unit_amount = 0;  // cents: unit cost or unit price
  std::string vendor_ref;  // purchase orders handed in by C03POE
};

struct FormDocument {
  FormType type = FormType::purchase_order;
  int account_number = 0;  // vendor or customer, 0 = cash customer
  std::string name;
  std::string date;       // MM/DD/YY as printed
  std::string po_number;  // order number, or the customer's order reference
  std::string invoice_number;
  std::vector<FormLine> lines;
  double sales_tax = 0;
  double amount_tendered = 0;
  double discount = 0;
  // Header texts of the dialogue.
  std::string ship_to_name;
  std::array<std::string, 3> ship_to{};
  std::string sold_to_name;
  std::array<std::string, 3> sold_to{};
  std::string terms;
  std::string info_1;
  std::string info_2;
  std::string delivery_date = "MM/DD/YY";
  int copies = 1;
  bool packing_list = false;
  // The vendor reference comes from the item file (command 61) rather
  // than from the document's lines (a purchase order handed in).
  bool item_vendor_ref = false;
};

// The company's texts on the forms.
struct FormCompany {
  std::string name;
  std::array<std::string, 3> mailing{};
  std::array<std::string, 3> shipping{};
  std::string phone;
  std::string tax_exempt_number;
  bool name_on_forms = false;
};

struct FormItem {
  std::string description;
  std::string stocking_unit;
  std::string vendor_ref;
};
// The item of a line; none when the item is no longer in the index (the
// line is then left off the form).
using FormItemLookup = std::function<std::optional<FormItem>(int item_number)>;

// One printed line, or the end of a page (the next line starts a page).
struct PrintedLine {
  bool page_end = false;
  std::string text;
  bool operator==(const PrintedLine&) const = default;
};

// The amount limit of the forms program.
inline constexpr double form_amount_limit = 9999999999.0;

// A number as the printed number text: leading blank or "-".
std::string number_text(double value);
// "Invoice", "Credit Memo", "Packing List" or "Purchase Order".
std::string form_title(const FormDocument& doc);
// YYMMDD -> MM/DD/YY.
using common::mmddyy_of;

// The lines of copy `copy` (from 1) of the document on a form of
// `lines_per_page` printable lines.
std::vector<PrintedLine> form_copy_lines(const FormDocument& doc, const FormCompany& company, int copy,
                                         int lines_per_page, const FormItemLookup& lookup);
// The alignment pattern of the forms: 13 lines.
std::vector<std::string> form_alignment_lines();
// The document made a packing list: prices, amounts 0, one copy.
FormDocument packing_list_of(FormDocument doc);

}  // namespace entry
