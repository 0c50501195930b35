// C03FRM's documents: choosing the next purchase order or daily invoice,
// the header dialogue and the printing of the copies.
#include <cmath>

#include "common/amount.h"
#include "common/cost_files.h"
#include "common/hand_in_block.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/forms.h"

namespace entry {

namespace {
constexpr int value_column = 36;
const std::string rule_line(40, '-');
}  // namespace

// Queue commands choose a document on each pass and go on to the next after printing. A handed-in
// document is loaded once, before the loop, and the program returns after it has been printed.
void FormsProgram::run_documents() {
  editor_->set_function_keys(common::key_kind::end_flush);
  if (command_ == 11 || command_ == 13) document_from_hand_in();
  for (;;) {
    Flow flow = Flow::go_on;
    if (command_ == 51) flow = choose_purchase_order();
    if (command_ == 53) flow = choose_daily_invoice();
    if (flow == Flow::end_program) return;
    if (flow == Flow::next_document) continue;
    // For a handed-in document, any result but go_on or end_program comes back here with the same
    // doc_, so the dialogue starts over. For the queue it moves on to the next choice.
    flow = header_dialogue();
    if (flow == Flow::end_program) return;
    if (flow == Flow::go_on) {
      flow = print_document();
      if (flow == Flow::end_program) return;
    }
    if ((command_ == 11 || command_ == 13) && flow == Flow::go_on) return;
  }
}

void FormsProgram::document_from_hand_in() {
  const auto block = common::find_hand_in_block(rt(), ctx());
  // end_program doesn't return, so the block can be dereferenced below.
  if (!block) end_program();
  doc_ = FormDocument{};
  std::vector<FormLine> lines;
  int last_line = 0;
  common::HandInLines in;
  if (command_ == 11) {
    const common::PurchaseOrderHandIn po = common::read_purchase_order_hand_in(*block);
    doc_.type = FormType::purchase_order;
    doc_.account_number = po.vendor_number;
    doc_.date = mmddyy_of(po.order_date);
    doc_.po_number = po.po_number;
    last_line = po.last_line;
    in = po.lines;
  } else {
    const common::InvoiceHandIn inv = common::read_invoice_hand_in(*block);
    doc_.type = FormType::invoice;
    doc_.account_number = inv.customer_number;
    doc_.date = mmddyy_of(inv.invoice_date);
    doc_.po_number = inv.customer_po;
    doc_.invoice_number = inv.invoice_number;
    doc_.sales_tax = inv.sales_tax;
    doc_.amount_tendered = inv.amount_tendered;
    doc_.discount = inv.discount;
    last_line = inv.last_line;
    in = inv.lines;
  }
  // last_line is an index, not a count: 2 means three lines. The second test keeps a too large
  // value inside the hand-in arrays.
  for (int i = 0; i <= last_line && i < common::hand_in_line_count; ++i) {
    const size_t k = size_t(i);
    doc_.lines.push_back({in.item[k], in.quantity[k], in.shipped[k], in.amount[k], in.vendor_ref[k]});
  }
}

// The starting point is asked for only on the first call; list_position_ then carries the search
// from one call to the next, so each order is offered at most once.
FormsProgram::Flow FormsProgram::choose_purchase_order() {
  common::Screen& s = screen();
  if (first_document_) {
    first_document_ = false;
    s.locate_clear_to_bottom(3, 0);
    // Orders start at entry 1, so a count of 1 means an empty list.
    if (open_list_.count() <= 1) {
      s.show_error_message("No Open Purchase Orders");
      return Flow::end_program;
    }
    s.print_at(4, 22, "Enter the vendor number where the");
    s.print_at(5, 22, "open  purchase  order  search  is");
    s.print_at(6, 22, "to begin.");
    s.print_at(8, 22, "             Otherwise");
    s.print_at(10, 22, "Press ");
    s.print_inverse(ctx().enter_key_name);
    s.print(" to  begin at");
    s.print_at(11, 22, "the first vendor.");
    for (;;) {
      const int exit = editor_->input_digits_field({14, 40, common::FieldType::digits, 4, ""});
      if (exit >= 4) {
        last_key_f2_ = exit == 5;
        return Flow::end_program;
      }
      // Without a vendor number the position stays 0, and the increment below makes entry 1 the
      // first one shown.
      if (exit == 2 || exit == 3) break;
      const int vendor = int(editor_->field_value());
      int found = 0;
      for (int i = 1; i < open_list_.count(); ++i) {
        // The list's keys are twice the vendor number: vendor 120 is looked up as 240, and the key
        // is halved again for display.
        if (open_list_.entries[size_t(i)].vendor_key == vendor * 2) {
          found = i;
          break;
        }
      }
      if (found == 0) {
        s.show_error_message("Vendor Not Found");
        continue;
      }
      // One before the match, because the loop below steps forward before it reads. With a match
      // at 7 the position becomes 6 and entry 7 is shown. The vendor sets only the start; later
      // vendors' orders follow.
      list_position_ = found - 1;
      break;
    }
  }
  for (;;) {
    ++list_position_;
    if (list_position_ >= open_list_.count()) {
      s.show_error_message(" No More Open Purchase Orders ");
      return Flow::end_program;
    }
    const common::OpenPoEntry entry = open_list_.entries[size_t(list_position_)];
    // Only the header is read for the question; the lines are read after a Y, so orders passed
    // over cost no line reads.
    const common::PurchaseOrderHead head = common::read_order_header(rt(), entry.head_record);
    doc_ = FormDocument{};
    doc_.type = FormType::purchase_order;
    doc_.item_vendor_ref = true;
    doc_.account_number = entry.vendor_key / 2;
    doc_.date = mmddyy_of(head.order_date);
    doc_.po_number = head.po_number;
    // Stays 0 when the vendor isn't found, which read_address turns into blank lines.
    int address = 0;
    doc_.name = ledger_name(common::ledger_section::vendors, doc_.account_number, &address);
    read_address(address, doc_.ship_to);
    show_header_screen();
    const int answer = ask_yes_no(20, "Print this purchase order? (Y/N)");
    if (answer == 'N' || answer == 3) continue;
    // What is left are the function-key exits; ask_yes_no has already noted F2 for end_program.
    if (answer != 'Y') return Flow::end_program;
    const common::PurchaseOrder order = common::read_purchase_order(rt(), entry.head_record);
    for (const common::OrderLineAt& l : order.lines)
      doc_.lines.push_back({l.line.item_number, double(l.line.line_qty), 0, l.line.unit_cost, {}});
    return Flow::go_on;
  }
}

// Invoices are read one after another with no position given, so one answered with N is not
// offered again in this run.
FormsProgram::Flow FormsProgram::choose_daily_invoice() {
  common::Screen& s = screen();
  // first_document_ only picks the message: none at all, or no more after some were shown.
  if (first_document_ && invoices_left_ == 0) {
    s.show_error_message("No Daily Invoices");
    return Flow::end_program;
  }
  first_document_ = false;
  for (;;) {
    if (invoices_left_ <= 0) {
      s.show_error_message(" No More Daily Invoices ");
      return Flow::end_program;
    }
    const common::DailyInvoiceRecord r = common::read_daily_invoice(rt());
    // Counted down with every read, printed or not, since the count is what ends the reading.
    --invoices_left_;
    doc_ = FormDocument{};
    doc_.type = FormType::invoice;
    doc_.invoice_number = r.invoice_number;
    doc_.date = r.date;
    doc_.account_number = int(r.customer_number);
    doc_.po_number = r.customer_po;
    for (const common::DailyInvoiceLine& l : r.lines)
      doc_.lines.push_back({int(l.item_number), l.quantity_ordered, l.quantity_sold, l.unit_list_price, {}});
    doc_.sales_tax = r.sales_tax;
    doc_.amount_tendered = r.amount_tendered;
    doc_.discount = r.discount;
    int address = 0;
    // Customer 0 is a cash sale without a ledger account; address stays 0 and the address lines
    // come out blank.
    doc_.name = doc_.account_number == 0
                    ? "Cash"
                    : ledger_name(common::ledger_section::customers, doc_.account_number, &address);
    read_address(address, doc_.ship_to);
    // Both parties start with the customer's own name and address.
    doc_.sold_to = doc_.ship_to;
    doc_.ship_to_name = doc_.sold_to_name = doc_.name;
    show_header_screen();
    // Row 23 lies below the invoice layout, whose last label is on row 22. The purchase order asks
    // on row 20, below its last label on row 18.
    const int answer = ask_yes_no(23, "Print this invoice? (Y/N)");
    if (answer == 'N' || answer == 3) continue;
    if (answer != 'Y') return Flow::end_program;
    return Flow::go_on;
  }
}

// Draws the labels and the values known when a document is chosen. On a purchase order that
// includes the address; on an invoice the name and address rows get their labels only.
void FormsProgram::show_header_screen() {
  common::Screen& s = screen();
  s.locate_clear_to_bottom(3, 0);
  const int c = 22;
  if (doc_.type == FormType::purchase_order) {
    s.print_at(5, c, "Vendor No:V-" + common::plain_number_text(doc_.account_number));
    s.print_at(6, c, "Name:" + doc_.name);
    s.print_at(8, c, "Purchase Order # " + doc_.po_number);
    s.print_at(9, c, "Order Date " + doc_.date);
    s.print_at(10, c, rule_line);
    for (int r = 12; r <= 14; ++r) {
      s.print_at(r, c, "Address------>");
      s.print_at(r, value_column, doc_.ship_to[size_t(r - 12)]);
    }
    s.print_at(16, c, "Required Delivery Date-->");
    s.print_at(18, c, "Number Of Copies (1-10)->");
    return;
  }
  s.print_at(3, c, "Customer No:C-" + common::plain_number_text(doc_.account_number));
  s.print_at(4, c, "Name: " + doc_.name);
  s.print_at(5, c, "Customer Purchase Order # Ref ------> " + doc_.po_number);
  s.print_at(6, c, "Customer Invoice Number ------------> " + doc_.invoice_number);
  s.print_at(7, c, rule_line);
  s.print_at(9, c, "Shipping");
  s.print_at(10, c, "Name--------->");
  for (int r = 11; r <= 13; ++r) s.print_at(r, c, "Address------>");
  s.print_at(14, c, "Sold To");
  s.print_at(15, c, "Name--------->");
  for (int r = 16; r <= 18; ++r) s.print_at(r, c, "Address------>");
  s.print_at(19, c, "Terms-------->");
  s.print_at(20, c, "Info Line 1-->");
  s.print_at(21, c, "Info Line 2-->");
  s.print_at(22, c, "Number Of Copies (1-10)->");
}

}  // namespace entry
