// C03SLE: processing customer backorders (option 2). The backorder list is
// walked customer by customer; the backorders of a customer whose items are
// now in stock leave the list, and the items' on-backorder quantities, and
// become the lines of a new invoice for that customer.
#include <algorithm>

#include "common/amount.h"
#include "common/ledger_index.h"
#include "entry/invoice_entry.h"

namespace entry {
namespace {

constexpr int label_column = 20;
constexpr int start_field_row = 13;
// The text in row 13 fills columns 20 to 38, so the field follows after one blank.
constexpr int start_field_column = 40;
constexpr int question_row = 19;

}  // namespace

InvoiceEntry::Flow InvoiceEntry::process_backorders() {
  if (backorders_.count() == 0) {
    screen().show_error_message("No Backorders On File");
    return Flow::back;
  }
  int position = 0;
  if (backorder_start(position) == Start::back) return Flow::back;
  for (;;) {
    // Positions count from 1 and are raised before use, so backorder_start hands over the position
    // before the wanted entry; 0 leads to entry 1.
    ++position;
    if (position > backorders_.count()) {
      const std::string text = " No More Backorders On File ";
      screen().locate_clear_line(ctx().message_row, 0);
      // Centres the text: its 28 characters start at column 26 on an 80-column screen. The max
      // keeps the column from going negative on a screen narrower than the text.
      screen().print_at(ctx().message_row, std::max(0, (ctx().screen_width - int(text.size())) / 2), text);
      return Flow::back;
    }
    const Flow answer = show_backorder(position);
    if (answer == Flow::restart) return Flow::restart;
    // "N" moves on by one entry, so a customer with several backorders can be offered again.
    if (answer == Flow::back) continue;
    // On false no line was added and nothing left invoice_backorders_, so its positions still
    // agree with those of backorders_ in the next round.
    if (!collect_backorders(position)) {
      screen().show_error_message("Insufficient Inventory");
      continue;
    }
    // The collected lines come first, each to be confirmed at its quantity.
    collected_lines_ = int(lines_.size());
    to_confirm_ = 0;
    screen().clear_rows(3, 22);
    show_customer();
    return Flow::go_on;
  }
}

InvoiceEntry::Start InvoiceEntry::backorder_start(int& position) {
  common::Screen& s = screen();
  editor().draw_key_legend();
  screen().clear_rows(4, 15);
  s.print_at(7, label_column, "Enter the customer number  where");
  s.print_at(8, label_column, "the backorder search is to begin");
  s.print_at(10, label_column, "          Otherwise");
  s.print_at(12, label_column, "press ");
  s.print_highlighted(ctx().enter_key_name);
  s.print(" to begin with");
  s.print_at(13, label_column, "the first customer.");
  for (;;) {
    const int exit = editor().input_digits_field(
        common::Field{start_field_row, start_field_column, common::FieldType::digits, 4, ""});
    if (exit == common::field_exit::back || exit == exit_f1 || exit == exit_f2) return Start::back;
    if (exit == common::field_exit::empty_enter) {
      position = 0;
      return Start::found;
    }
    if (exit != common::field_exit::accepted) continue;
    const int number = int(editor().field_value());
    // A zero is asked for again without a message.
    if (number < 1) continue;
    for (int i = 1; i <= backorders_.count(); ++i) {
      // Keys in the list are twice the number: customer 1234 is found as 2468. The first match
      // ends the search, so the walk starts at the customer's earliest entry.
      if (backorders_.entry(i).customer_key == 2 * number) {
        position = i - 1;
        return Start::found;
      }
    }
    s.show_error_message("Customer Not Found");
  }
}

InvoiceEntry::Flow InvoiceEntry::show_backorder(int position) {
  common::Screen& s = screen();
  const common::BackorderEntry& e = backorders_.entry(position);
  customer_ = e.customer_key / 2;
  customer_name_ = ledger_name(common::ledger_section::customers, customer_);
  const int item_number = e.item_key / 2;
  const int item_position_found = find_item(item_number);
  common::Item item;
  // When the item is not found, `item` keeps its default values and the screen shows those. The
  // customer can still be chosen; collect_backorders then passes this entry over.
  if (item_position_found != 0) item = common::read_item(rt(), item_block_, item_position_found);

  s.locate_clear_line(5, 0);
  s.print_at(5, label_column, "Customer No:C-" + common::plain_number_text(customer_));
  s.locate_clear_line(6, 0);
  s.print_at(6, label_column, "Name:" + customer_name_);
  screen().clear_rows(9, 19);
  s.print_at(9, label_column, "Backorder Information:");
  s.print_at(11, label_column, "Item Number--------->" + common::plain_number_text(item_number));
  s.print_at(12, label_column, "Vendor Ref No-------> " + item.a.vendor_ref);
  s.print_at(13, label_column, "Description---------> " + item.a.description);
  s.print_at(14, label_column, "Qty On Backorder---->" + common::plain_number_text(e.backorder_quantity));
  s.print_at(15, label_column, "List Price Each----->" + common::amount_text(item.a.list_price));
  s.print_at(question_row, label_column, "Process this customer? (Y/N) ");
  for (;;) {
    // The question is 29 characters long, blank included, so the field stands right behind it.
    const int exit = editor().input_yes_no_field(
        common::Field{question_row, label_column + 29, common::FieldType::yes_no, 1, ""});
    if (exit == exit_f1) return Flow::restart;
    if (exit == exit_f2) end_program(true);
    if (exit != common::field_exit::accepted) continue;
    if (editor().field_text() == "Y") return Flow::go_on;
    if (editor().field_text() == "N") return Flow::back;
  }
}

// Searches from `position` to the end of the list, so earlier entries of the customer are not
// looked at. It stops when no further entry is found or the invoice is full. Entries whose item is
// gone or out of stock stay in the list.
bool InvoiceEntry::collect_backorders(int position) {
  common::BackorderList& list = invoice_backorders_;
  const int16_t customer_key = list.entry(position).customer_key;
  int at = position;
  while (!lines_full(int(lines_.size()))) {
    int found = 0;
    for (int i = at; i <= list.count(); ++i) {
      if (list.entry(i).customer_key == customer_key) {
        found = i;
        break;
      }
    }
    if (found == 0) break;
    const common::BackorderEntry e = list.entry(found);
    const int item_pos = find_item(e.item_key / 2);
    if (item_pos == 0) {
      at = found + 1;
      continue;
    }
    const common::Item item = common::read_item(rt(), item_block_, item_pos);
    const double available = available_quantity(item);
    if (available <= 0) {
      // The entry stays in the list, so the search has to step past it or it would find the same
      // one again.
      at = found + 1;
      continue;
    }
    InvoiceLine line;
    line.item_number = e.item_key / 2;
    line.ordered = e.backorder_quantity;
    line.list_price = item.a.list_price;
    // With 10 on backorder and 4 available, `sold` is 4 while `ordered` stays 10. The difference
    // of 6 is the line's shortfall, which record_backorders deals with.
    line.sold = std::max(0.0, std::min(line.ordered, available));
    if (item.a.taxable()) line.tax = computed_line_tax(line, tax_rate_);
    lines_.push_back(line);
    // The item's quantity on backorder falls with the posting.
    collected_.push_back(e);
    list.remove(found);
    // The entry after the removed one now stands at `found`; going on at found + 1 would miss it.
    at = found;
  }
  return !lines_.empty();
}

}  // namespace entry
