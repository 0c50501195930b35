// C03RCV: the line entry (one entry form per line, the order's own lines
// filled in), returns costed from the layers, the markup, the branch
// distribution, the review and the end of entry.
#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/field_keys.h"
#include "entry/merchandise_received.h"
#include "platform/numbers.h"

namespace entry {
namespace {

constexpr int work_column = 22;
// Labels are 16 visible characters wide, so text starting at column 22 ends at column 37 and the
// values begin at 39 with one blank between. A longer label would run into its value.
constexpr int value_column = 39;
// With the cancelled row in use the last label stands on row 21, so the questions get the row
// below the form without overwriting any of it.
constexpr int question_row = 22;

// The labels of the entry form, in their order from row 10.
enum Label {
  // The enumerator's value is both the index into labels and the offset that row_of turns into a
  // screen row, so a field can only be moved by changing the enum and the text array together.
  item_label,
  vendor_ref_label,
  description_label,
  on_hand_label,
  on_order_label,
  received_label,
  cancelled_label,  // open-PO receipts only
  cost_label,
  extended_label,
  list_label,
  markup_label,
  total_label,
  label_count
};
constexpr std::array<std::string_view, label_count> labels = {
    "Item Number---->", "Vendor Ref No--> ", "Description----> ", "Qty On Hand---->",
    "Qty On Order--->", "Qty Received--->",  "Qty Cancelled-->",  "Unit Cost------>",
    "Extended Cost-->", "List Price----->",  "Percent Markup->",  "Total Invoice-->"};

std::string number_text(double v) { return common::plain_number_text(v); }

// A markup as typed: two decimals.
std::string markup_text(double percent) {
  // The percentage is rounded to whole hundredths before it is formatted: 33.333 becomes 3333 and
  // is shown as 33.33. The blanks that pad the amount are then stripped from both ends, because
  // the result is also measured and used as a field's starting text.
  std::string t = common::amount_text(plat::nearest(percent * 100));
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace

// Without the cancelled row every label after it moves up by one, so the form has no gap. The cost
// label, value 7, lands on row 17 for option 2 and on row 16 otherwise, while the received label
// stays on row 15 in both cases. Code that prints on the form has to go through this method and
// not count rows itself.
int MerchandiseReceived::row_of(int label) const {
  return 10 + label - (option_ != 2 && label > cancelled_label ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The entry form

void MerchandiseReceived::draw_line_form(int n, int count, bool reviewing) {
  common::Screen& s = screen();
  // The clearing reaches past the form down to the question row, so a question or old value left
  // from the previous entry goes with it. Values must therefore be printed after this call.
  screen().clear_rows(7, 23);
  s.print_at(7, work_column, std::string(36, '-'));
  s.print_at(9, work_column, "Entry Number--->" + std::to_string(n + 1) + " OF " + std::to_string(count));
  if (reviewing) {
    s.colour_inverse();
    s.print(" REVIEW ");
    s.colour_normal();
  }
  for (int k = 0; k < label_count; ++k) {
    // Outside option 2 row_of gives the cancelled label row 16, the same row as the cost label, so
    // printing it would put two labels on one line.
    if (k == cancelled_label && option_ != 2) continue;
    s.print_at(row_of(k), work_column, labels[size_t(k)]);
  }
}

// The quantity on order is passed in because its source differs: an order line shows what the
// order says, other entries the item's own figure or zero. Nothing is cleared here, so the caller
// needs a freshly drawn form when another item stood there before.
void MerchandiseReceived::show_line(const ReceiptLine& line, const common::Item& item, double on_order) {
  common::Screen& s = screen();
  s.print_at(row_of(item_label), value_column, std::to_string(line.item));
  s.print_at(row_of(vendor_ref_label), value_column, item.a.vendor_ref);
  s.print_at(row_of(description_label), value_column, item.a.description);
  s.print_at(row_of(on_hand_label), value_column, number_text(item.a.quantity_on_hand()));
  s.print_at(row_of(on_order_label), value_column, number_text(on_order));
}

// ---------------------------------------------------------------------------
// Entering the lines

MerchandiseReceived::Flow MerchandiseReceived::take_lines() {
  // After the fiftieth entry the form of a 51st still opens: its item is
  // refused with the line limit's message, and F1 ends the entry.
  for (;;) {
    // A new entry always takes the index just past the stored ones. It is read again on each pass,
    // since take_line may have appended a line.
    const int n = int(lines_.size());
    LineEnd end = take_line(n, false);
    // The review's own result replaces the key that started it, so F1 or F2 pressed during the
    // review is handled below like one pressed in the entry form, and a finished review simply
    // opens the next new entry.
    if (end == LineEnd::review_key) end = review_lines();
    switch (end) {
      case LineEnd::stored:
        break;
      case LineEnd::end_key:
        // Ending with no line stored leaves nothing to distribute or post, so the receipt starts
        // over.
        if (lines_.empty()) return Flow::restart;
        return Flow::go_on;
      case LineEnd::back_first:
        return Flow::restart;
      case LineEnd::flush_key:
        if (flush_question() == Flow::restart) return Flow::restart;
        // The answer was No. With the list full there is no room for another entry, so control
        // moves on to the end of entry; otherwise the form for the next line opens again.
        if (int(lines_.size()) >= receipt_line_capacity) return Flow::go_on;
        break;
      case LineEnd::review_key:
        break;
    }
  }
}

// Only an explicit Y abandons the receipt. N and backspace both return go_on, and any other key, a
// bare Enter included, asks again. The function keys are left at end and flush, so callers that
// offer other keys must set them afterwards.
MerchandiseReceived::Flow MerchandiseReceived::flush_question() {
  common::Screen& s = screen();
  editor().set_function_keys(common::key_kind::end_flush);
  for (;;) {
    s.locate_clear_line(question_row, 0);
    s.print_at(question_row, work_column, "Return to option menu? (Y/N)");
    const int exit = editor().input_yes_no_field(
        common::Field{question_row, work_column + 29, common::FieldType::yes_no, 1, ""});
    if (exit == fx::accepted && editor().field_text() == "Y") return Flow::restart;
    if (exit == fx::back || (exit == fx::accepted && editor().field_text() == "N")) break;
  }
  s.locate_clear_line(question_row, 0);
  return Flow::go_on;
}

// Runs one entry as a chain of steps: each field's method works on the draft and returns the step
// that follows, which may be an earlier one after a backspace. The stored lines are not touched
// until the store step, with one exception: an order line whose item is gone is appended by
// take_order_line_item itself. In a review no step returns an end of its own, so a review leaves
// only through store.
MerchandiseReceived::LineEnd MerchandiseReceived::take_line(int n, bool reviewing) {
  LineDraft d;
  d.n = n;
  d.reviewing = reviewing;
  d.count = reviewing ? int(lines_.size()) : n + 1;
  if (reviewing) d.line = lines_[size_t(n)];
  // The sum covers every line but this one, so that adding the draft's extended cost gives the
  // current total even in a review. With lines of 100, 250 and 300, reviewing the second gives 400
  // here; changing it to 200 shows 600.
  for (int k = 0; k < int(lines_.size()); ++k)
    if (k != n) d.earlier_total += lines_[size_t(k)].extended;

  // F3 is offered only when a new entry is open and at least one line is stored, since otherwise
  // there is nothing to review or a review is already running.
  editor().set_function_keys(n >= 1 && !reviewing ? common::key_kind::end_flush_review
                                                  : common::key_kind::end_flush);
  editor().draw_key_legend();
  draw_line_form(n, d.count, reviewing);
  LineStep step = LineStep::item;
  if (reviewing) {
    // The item is read again by its stored position. A line with position 0 has no item record,
    // and review_lines keeps such lines from coming here.
    load_line_item(d, d.line.position);
    d.on_order = is_order_line(n) ? order_.order.lines[size_t(n)].line.line_qty
                 : option_ == 2   ? 0
                                  : d.item.b.qty_on_order;
    show_line(d.line, d.item, d.on_order);
    show_quantities(d.line);
    show_figures(d);
    // A review opens at the last step of the line and reaches the earlier fields by backspace, so
    // a line whose figures are right needs only its distribution or markup confirmed.
    step = branch_count_ > 0 ? LineStep::distribution : LineStep::markup;
  } else {
    show_line_total(d);
  }

  for (;;) {
    switch (step) {
      case LineStep::item:
        step = is_order_line(n) ? take_order_line_item(d) : take_line_item(d);
        break;
      case LineStep::received:
        step = take_received(d);
        break;
      case LineStep::cancelled:
        step = take_cancelled(d);
        break;
      case LineStep::cost:
        step = take_unit_cost(d);
        break;
      case LineStep::list:
        step = take_list_price(d);
        break;
      case LineStep::markup:
        step = take_markup(d);
        break;
      case LineStep::distribution:
        step = take_line_distribution(d);
        break;
      case LineStep::store:
        // A reviewed line goes back into its own place and a new one to the end. The place matters
        // on an open-order receipt, where entry k belongs to order line k.
        if (reviewing)
          lines_[size_t(n)] = d.line;
        else
          lines_.push_back(d.line);
        return LineEnd::stored;
      case LineStep::done:
        return d.end;
    }
  }
}

void MerchandiseReceived::show_line_total(const LineDraft& d) {
  print_amount(row_of(total_label), value_column, d.earlier_total + d.line.extended);
}

// Called after each change of quantity, cost or price, because the extended cost, markup and total
// all depend on them. It also puts back the value of a field that was cleared for typing and then
// left by backspace.
void MerchandiseReceived::show_figures(const LineDraft& d) {
  common::Screen& s = screen();
  const ReceiptLine& line = d.line;
  print_amount(row_of(cost_label), value_column, line.unit_cost);
  print_amount(row_of(extended_label), value_column, line.extended);
  print_amount(row_of(list_label), value_column, line.list_price);
  // The markup's length varies, so the old text has to go first: 9.50% printed over 12.50% would
  // leave a second percent sign behind.
  s.locate_clear_line(row_of(markup_label), value_column);
  s.print_at(row_of(markup_label), value_column,
             markup_text(markup_percent(line.list_price, line.unit_cost)) + "%");
  show_line_total(d);
}

// The received (and on an open-order receipt the cancelled) quantity of a line.
void MerchandiseReceived::show_quantities(const ReceiptLine& line) {
  common::Screen& s = screen();
  s.print_at(row_of(received_label), value_column, number_text(line.received));
  if (option_ == 2) s.print_at(row_of(cancelled_label), value_column, number_text(line.cancelled));
}

// A field's row is cleared from the value column, so that the shown value
// does not stand beside the one being typed.
void MerchandiseReceived::clear_field(int label) { screen().locate_clear_line(row_of(label), value_column); }

// Keeps the draft's item and the line's position in step. The position is what the review and the
// posting use to find the record later, and 0 there means that the item was not found.
void MerchandiseReceived::load_line_item(LineDraft& d, int position) {
  d.item = common::read_item(rt(), item_block_, position);
  d.line.position = position;
}

// Lets a step method end the entry in one return statement: the reason is kept in the draft, and
// take_line hands it to its caller when it meets the done step.
MerchandiseReceived::LineStep MerchandiseReceived::line_end(LineDraft& d, LineEnd end) {
  d.end = end;
  return LineStep::done;
}

// The item of an order line comes from the order, with its quantity and cost.
MerchandiseReceived::LineStep MerchandiseReceived::take_order_line_item(LineDraft& d) {
  const common::PurchaseOrderLine& ol = order_.order.lines[size_t(d.n)].line;
  d.line.item = ol.item_number;
  const int position = find_item(ol.item_number);
  if (position == 0) {
    // The item has left the item file since the order was written:
    // nothing of it can be received.
    screen().show_error_message("Invalid Item Number");
    // Only the item number is kept. The empty line is still stored, because entries and order
    // lines are matched by index: if the second of three order lines were left out, the third
    // would be settled against the second's entry.
    d.line = ReceiptLine{ol.item_number};
    lines_.push_back(d.line);
    // The line is already in the list, so the end is reported as stored directly and not through
    // the store step, which would append it a second time.
    return line_end(d, LineEnd::stored);
  }
  load_line_item(d, position);
  d.on_order = ol.line_qty;
  // The quantity still on the order is offered as the received quantity, so Enter accepts a full
  // delivery.
  d.received_default = ol.line_qty;
  d.line.unit_cost = ol.unit_cost;
  return item_taken(d);
}

MerchandiseReceived::LineStep MerchandiseReceived::take_line_item(LineDraft& d) {
  common::Screen& s = screen();
  const int exit = editor().input_digits_field(
      common::Field{row_of(item_label), value_column, common::FieldType::digits, 4, ""});
  if (exit == fx::back) {
    // Backspace on the first entry leaves the line entry altogether. On a later entry it has no
    // earlier field to go to, and the item is simply asked again.
    if (d.n == 0) return line_end(d, LineEnd::back_first);
    return LineStep::item;
  }
  if (exit == exit_f1) return line_end(d, LineEnd::end_key);
  if (exit == exit_f2) return line_end(d, LineEnd::flush_key);
  if (exit == exit_f3) return line_end(d, LineEnd::review_key);
  if (exit != fx::accepted) return LineStep::item;
  const int number = int(editor().field_value());
  // The limit is tested only after a number has been accepted, so the function keys keep working
  // on a full list and the entry can still be ended.
  if (refuse_past_limit(d.n)) return LineStep::item;
  const int position = find_item(number);
  if (position == 0) {
    s.show_error_message("Invalid Item Number");
    return LineStep::item;
  }
  // The draft may hold figures from an item that was typed and then left by backspace, so the line
  // starts afresh before the new item is loaded.
  d.line = ReceiptLine{};
  d.line.item = number;
  load_line_item(d, position);
  d.on_order = option_ == 2 ? 0 : d.item.b.qty_on_order;
  d.received_default = 0;
  // Only option 1 proposes a cost, taken from the item's first layer. The other options start from
  // zero, and the cost field then shows that.
  d.line.unit_cost = option_ == 1 ? d.item.b.layer_cost[0] : 0;
  return item_taken(d);
}

// Both ways of finding an item meet here. The list price starts from the item file, so a line that
// is never repriced leaves the file's price unchanged at posting.
MerchandiseReceived::LineStep MerchandiseReceived::item_taken(LineDraft& d) {
  d.line.list_price = d.item.a.list_price;
  show_line(d.line, d.item, d.on_order);
  return LineStep::received;
}

MerchandiseReceived::LineStep MerchandiseReceived::take_received(LineDraft& d) {
  common::Screen& s = screen();
  ReceiptLine& line = d.line;
  editor().set_function_keys(common::key_kind::end_flush);
  // A review shows the line's own quantity, a new order line the quantity on order, and any other
  // new line an empty field. The same text decides below what a bare Enter means.
  const std::string shown = d.reviewing               ? number_text(line.received)
                            : d.received_default != 0 ? number_text(d.received_default)
                                                      : std::string();
  clear_field(received_label);
  const int exit = editor().input_number_field(
      common::Field{row_of(received_label), value_column, common::FieldType::number, 5, shown});
  if (exit == fx::back) {
    if (d.reviewing) return LineStep::received;
    // The item of an order line is fixed by the order, so there is no item field to go back to:
    // the first line leaves the entry and later ones stay on this field.
    if (is_order_line(d.n)) {
      if (d.n == 0) return line_end(d, LineEnd::back_first);
      return LineStep::received;
    }
    // Going back to the item redraws the form, which wipes the previous item's description and
    // quantities. The review key dropped for this field is offered again from the second entry on.
    draw_line_form(d.n, d.count, false);
    show_line_total(d);
    editor().set_function_keys(d.n >= 1 ? common::key_kind::end_flush_review : common::key_kind::end_flush);
    editor().draw_key_legend();
    return LineStep::item;
  }
  // Order lines skip the item field, where F2 is otherwise taken, so on an open-order receipt the
  // key is accepted here. A review ignores it, as its line must end in store.
  if (exit == exit_f2 && option_ == 2 && !d.reviewing) return line_end(d, LineEnd::flush_key);
  if (exit != fx::accepted && exit != fx::empty_enter) return LineStep::received;
  // A decimal point typed is cut off: whole units only.
  double q = editor().field_value();
  // A number with a decimal point arrives in hundredths: 12.5 comes as 1250 and is cut to 12, and
  // -12.5 to -12, toward zero.
  if (editor().result().decimal_state > 0) q = std::trunc(q / 100);
  if (exit == fx::empty_enter) q = shown.empty() ? 0 : common::parse_number(shown);
  if (q < 0) {
    // A return is checked and costed against the item as it stands in the file, which knows
    // nothing of the earlier entries of this receipt. An item already entered is therefore refused
    // for a return.
    bool earlier = false;
    for (int k = 0; k < d.n; ++k) earlier = earlier || lines_[size_t(k)].item == line.item;
    if (earlier) {
      s.show_error_message("Item Number Already In Invoice");
      return LineStep::received;
    }
    // With 10 on hand, -12 would leave -2 and is refused, while -10 is allowed and leaves none.
    if (d.item.a.quantity_on_hand() + q < 0) {
      s.show_error_message("Returning More Than On Hand");
      return LineStep::received;
    }
    // The units go back at what they cost: the value the layers give
    // up for them, worked out on a copy of the item.
    const double value = returned_value(common::layers_of(d.item), -q, costing_);
    // The quantity is negative, so -q is the number of units. Three units worth 1000 in the layers
    // get a unit cost of 333.33 and an extended cost of exactly -1000; the extended cost comes
    // from the value itself, so the division's fraction does not creep into the total.
    line.unit_cost = value / -q;
    line.extended = -value;
  } else {
    // The fraction is dropped, not rounded: 3 units at 12.5 give 37. take_unit_cost repeats the
    // same calculation when the cost changes, and the two must agree.
    line.extended = std::floor(q * line.unit_cost);
  }
  line.received = q;
  s.locate_clear_line(row_of(received_label), value_column);
  s.print_at(row_of(received_label), value_column, number_text(q));
  show_figures(d);
  // A return skips the cost field, since the layers have already fixed its cost. On an open-order
  // receipt the cancelled quantity comes first, and take_cancelled makes the same choice
  // afterwards.
  return option_ == 2 ? LineStep::cancelled : q < 0 ? LineStep::list : LineStep::cost;
}

MerchandiseReceived::LineStep MerchandiseReceived::take_cancelled(LineDraft& d) {
  common::Screen& s = screen();
  ReceiptLine& line = d.line;
  clear_field(cancelled_label);
  const int exit = editor().input_digits_field(common::Field{
      row_of(cancelled_label), value_column, common::FieldType::digits, 5, number_text(line.cancelled)});
  if (exit == fx::back) {
    // The field was cleared for typing, so the unchanged quantity is printed again before going
    // back.
    s.print_at(row_of(cancelled_label), value_column, number_text(line.cancelled));
    return LineStep::received;
  }
  if (exit != fx::accepted && exit != fx::empty_enter) return LineStep::cancelled;
  line.cancelled = editor().field_value();
  s.locate_clear_line(row_of(cancelled_label), value_column);
  s.print_at(row_of(cancelled_label), value_column, number_text(line.cancelled));
  return line.received < 0 ? LineStep::list : LineStep::cost;
}

MerchandiseReceived::LineStep MerchandiseReceived::take_unit_cost(LineDraft& d) {
  common::Screen& s = screen();
  ReceiptLine& line = d.line;
  clear_field(cost_label);
  const int exit = editor().input_number_field(common::Field{
      row_of(cost_label), value_column, common::FieldType::number, 9, common::amount_text(line.unit_cost)});
  if (exit == fx::back) {
    show_figures(d);
    return option_ == 2 ? LineStep::cancelled : LineStep::received;
  }
  if (exit != fx::accepted && exit != fx::empty_enter) return LineStep::cost;
  // Enter takes the stored cost and not the text on the screen, so a cost with a fraction finer
  // than the display keeps its full value.
  const double cost = exit == fx::empty_enter ? line.unit_cost : editor().field_value();
  if (cost < 0) {
    s.show_error_message("Positive Number, Please");
    return LineStep::cost;
  }
  if (cost > receipt_amount_limit) {
    s.show_error_message("Invalid Amount");
    return LineStep::cost;
  }
  line.unit_cost = cost;
  // Only quantities of zero or more reach this step, so the extended cost of a return, taken from
  // its layers, is never recalculated here.
  line.extended = std::floor(line.received * cost);
  show_figures(d);
  return LineStep::list;
}

MerchandiseReceived::LineStep MerchandiseReceived::take_list_price(LineDraft& d) {
  common::Screen& s = screen();
  ReceiptLine& line = d.line;
  clear_field(list_label);
  const int exit = editor().input_number_field(common::Field{
      row_of(list_label), value_column, common::FieldType::number, 9, common::amount_text(line.list_price)});
  if (exit == fx::back) {
    show_figures(d);
    // Backspace retraces the order of the fields: cost for a receipt, and for a return, which had
    // no cost field, the cancelled or the received quantity.
    return line.received >= 0 ? LineStep::cost : option_ == 2 ? LineStep::cancelled : LineStep::received;
  }
  if (exit != fx::accepted && exit != fx::empty_enter) return LineStep::list;
  const double price = exit == fx::empty_enter ? line.list_price : editor().field_value();
  if (price < 0) {
    s.show_error_message("Positive Number, Please");
    return LineStep::list;
  }
  if (price > receipt_amount_limit) {
    s.show_error_message("Invalid Amount");
    return LineStep::list;
  }
  line.list_price = std::floor(price);
  show_figures(d);
  return LineStep::markup;
}

// The markup sets the list price from the unit cost; Enter keeps the price.
MerchandiseReceived::LineStep MerchandiseReceived::take_markup(LineDraft& d) {
  ReceiptLine& line = d.line;
  const std::string shown = markup_text(markup_percent(line.list_price, line.unit_cost));
  clear_field(markup_label);
  // The field holds five characters. A markup such as 125.00 needs six, so the field opens empty,
  // and Enter still keeps the price because the shown text is not read back.
  const int exit =
      editor().input_number_field(common::Field{row_of(markup_label), value_column, common::FieldType::number,
                                                5, shown.size() <= 5 ? shown : std::string()});
  if (exit == fx::back) {
    show_figures(d);
    return LineStep::list;
  }
  if (exit == fx::empty_enter) {
    show_figures(d);
    return branch_count_ > 0 ? LineStep::distribution : LineStep::store;
  }
  if (exit != fx::accepted) return LineStep::markup;
  // Typed like an amount: hundredths of a percent.
  const double price = marked_up_price(line.unit_cost, editor().field_value() / 100);
  // The check comes before the line is changed, so a refused markup leaves the old list price
  // standing.
  if (price < 0 || price > receipt_amount_limit) {
    screen().show_error_message("Invalid Amount");
    return LineStep::markup;
  }
  line.list_price = price;
  show_figures(d);
  // A typed markup goes back to the list price field, where the calculated price can be confirmed
  // or overtyped. Only a bare Enter at the markup moves the line forward.
  return LineStep::list;
}

// Backspace out of the distribution shows the line again at its markup.
MerchandiseReceived::LineStep MerchandiseReceived::take_line_distribution(LineDraft& d) {
  if (take_distribution(d.line, d.item, d.n)) return LineStep::store;
  // The distribution has written over the form's rows, so everything is drawn again, the form
  // first because drawing it clears the values.
  draw_line_form(d.n, d.count, d.reviewing);
  show_line(d.line, d.item, d.on_order);
  show_quantities(d.line);
  show_figures(d);
  return LineStep::markup;
}

// ---------------------------------------------------------------------------
// Branch distribution

double MerchandiseReceived::branch_quantity_before(int item, int location, int n) const {
  // Adds up the item's units at one location over all other entries. In a review that includes
  // entries after this one, so the limits hold for the receipt as a whole.
  double sum = 0;
  for (int k = 0; k < int(lines_.size()); ++k)
    if (k != n && lines_[size_t(k)].item == item) sum += lines_[size_t(k)].distribution[size_t(location)];
  return sum;
}

// Splits the received quantity over the branches; what is not placed stays with the main location.
// The work is done on a copy, so a backspace from the first branch returns false with the line's
// earlier distribution unchanged.
bool MerchandiseReceived::take_distribution(ReceiptLine& line, const common::Item& item, int n) {
  common::Screen& s = screen();
  const int locations = branch_count_;
  // What the item holds before this entry: the file's figures and the
  // earlier entries of the same item in this receipt.
  std::array<double, common::item_branch_count> branch_before{};
  double on_hand_before = item.a.quantity_on_hand();
  for (int k = 0; k < int(lines_.size()); ++k)
    if (k != n && lines_[size_t(k)].item == line.item) on_hand_before += lines_[size_t(k)].received;
  double branches_total = 0;
  for (int j = 0; j < locations; ++j) {
    branch_before[size_t(j)] = item.b.branch_qty[size_t(j)] + branch_quantity_before(line.item, j, n);
    branches_total += branch_before[size_t(j)];
  }
  // The main location has no figure of its own: it holds what the branches do not. With 100 on
  // hand and branches of 30 and 20 it has 50.
  const double main_before = on_hand_before - branches_total;

  // Location 10 gets the shorter arrow to make up for its second digit. Both forms are 17
  // characters long, so the quantities line up in one column.
  const auto location_text = [](int k) {
    return "Location No  " + std::to_string(k) + (k == 10 ? "->" : "-->");
  };
  std::array<double, common::item_branch_count> shown = line.distribution;
  for (;;) {
    screen().clear_rows(9, 22);
    s.print_at(9, work_column, "Item Number----->" + std::to_string(line.item));
    s.print_at(10, work_column, "Description-----> " + item.a.description);
    s.print_at(11, work_column, "Qty Received---->" + number_text(line.received));
    for (int k = 1; k <= locations; ++k)
      s.print_at(11 + k, work_column, location_text(k) + number_text(shown[size_t(k - 1)]));
    // Units still to be placed, negative for a return. Once it reaches zero no further branch is
    // asked, and a line with nothing received passes straight through with an all-zero
    // distribution.
    double rest = line.received;
    int k = 0;
    while (k < locations && rest != 0) {
      const int row = 12 + k;
      const int column = work_column + int(location_text(k + 1).size());
      const int exit = editor().input_number_field(
          common::Field{row, column, common::FieldType::number, 5, number_text(shown[size_t(k)])});
      if (exit == fx::back) {
        if (k == 0) return false;
        --k;
        // Going back a branch returns its units to the rest. Of 10 received with 4 placed at the
        // first branch, 6 remain; backspace makes it 10 again before that branch is asked anew.
        rest += shown[size_t(k)];
        continue;
      }
      if (exit != fx::accepted && exit != fx::empty_enter) continue;
      double d = exit == fx::empty_enter ? shown[size_t(k)] : editor().field_value();
      if (exit == fx::accepted && editor().result().decimal_state > 0) d = std::trunc(d / 100);
      const double before = branch_before[size_t(k)];
      // The checks run in this order and the first that fails gives the message: the branch limit,
      // taking more than the branch holds, and overshooting the rest or going against its sign.
      // For a return of 5, both 2 and -6 fail the last one.
      std::string_view refusal;
      if (d < -receipt_branch_limit || d > receipt_branch_limit || before + d > receipt_branch_limit)
        refusal = "Maximum Quantity is 32,500";
      else if (d < 0 && -d > before)
        refusal = "Error Distributing Quantity";
      else if ((d > 0 && rest < 0) || (d < 0 && rest > 0) || std::fabs(d) > std::fabs(rest))
        refusal = "Exceeds Total Quantity";
      if (!refusal.empty()) {
        s.show_error_message(refusal);
        continue;
      }
      shown[size_t(k)] = d;
      s.locate_clear_line(row, column);
      s.print_at(row, column, number_text(d));
      rest -= d;
      ++k;
    }
    // The locations not reached hold nothing of this entry.
    for (int j = k; j < common::item_branch_count; ++j) shown[size_t(j)] = 0;
    // The rest belongs to the main location.
    if (rest < 0 && -rest > main_before) {
      // Returning 10 with 3 taken from the branches leaves 7 for the main location; if it held
      // only 5, the whole split is refused and starts again from zeros, since any of the branches
      // could make up the difference.
      s.show_error_message("Error Distributing Quantity");
      shown = {};
      continue;
    }
    line.distribution = shown;
    return true;
  }
}

// ---------------------------------------------------------------------------
// Review and the end of entry

MerchandiseReceived::LineEnd MerchandiseReceived::review_lines() {
  common::Screen& s = screen();
  // The count can be taken once, because correcting a line in the review replaces it in place and
  // adds none.
  const int count = int(lines_.size());
  for (;;) {
    editor().set_function_keys(common::key_kind::end_flush);
    s.locate_clear_line(question_row, 0);
    s.print_at(question_row, work_column, "Entry Number: ");
    const int exit = editor().input_digits_field(
        common::Field{question_row, work_column + 14, common::FieldType::digits, 2, ""});
    if (exit == exit_f1) return LineEnd::end_key;
    if (exit == exit_f2) return LineEnd::flush_key;
    // Reported like a stored line, which makes take_lines open the form of the next new entry.
    if (exit == fx::back) return LineEnd::stored;
    if (exit != fx::accepted) continue;
    int k = int(editor().field_value());
    if (k < 1 || k > count) {
      s.show_error_message("Invalid Entry Number");
      continue;
    }
    bool to_number = false;
    // The number typed is only the starting point: each line confirmed leads to the next until the
    // last one. Backspace at any of them returns to the number question.
    for (; k <= count && !to_number; ++k) {
      const ReceiptLine& line = lines_[size_t(k - 1)];
      // An order line whose item has left the file has position 0 and no record to read, so it is
      // shown with empty item details.
      const common::Item item =
          line.position == 0 ? common::Item{} : common::read_item(rt(), item_block_, line.position);
      const double on_order = is_order_line(k - 1) ? order_.order.lines[size_t(k - 1)].line.line_qty
                              : option_ == 2       ? 0
                                                   : item.b.qty_on_order;
      draw_line_form(k - 1, count, true);
      show_line(line, item, on_order);
      s.print_at(row_of(received_label), value_column, number_text(line.received));
      if (option_ == 2) s.print_at(row_of(cancelled_label), value_column, number_text(line.cancelled));
      print_amount(row_of(cost_label), value_column, line.unit_cost);
      print_amount(row_of(extended_label), value_column, line.extended);
      print_amount(row_of(list_label), value_column, line.list_price);
      s.print_at(row_of(markup_label), value_column,
                 markup_text(markup_percent(line.list_price, line.unit_cost)) + "%");
      print_amount(row_of(total_label), value_column, total() - line.extended);
      for (;;) {
        s.locate_clear_line(question_row, 0);
        s.print_at(question_row, work_column, "All OK? (Y/N)");
        const int ok = editor().input_yes_no_field(
            common::Field{question_row, work_column + 14, common::FieldType::yes_no, 1, "Y"});
        if (ok == exit_f1) return LineEnd::end_key;
        if (ok == exit_f2) return LineEnd::flush_key;
        if (ok == fx::back) {
          to_number = true;
          break;
        }
        if (ok != fx::accepted && ok != fx::empty_enter) continue;
        // Such a line without an item cannot be corrected, and N then passes on like Y. The result
        // of take_line is not needed, since a review ends only with the line stored.
        if (editor().field_text() == "N" && line.position != 0) take_line(k - 1, true);
        break;
      }
    }
    if (to_number) continue;
    s.locate_clear_line(question_row, 0);
    return LineEnd::stored;
  }
}

// Backspace out of the flush question or N shows the summary again, with keys and legend set anew.
// Asking for more lines goes back to the caller with the stored lines intact.
MerchandiseReceived::Flow MerchandiseReceived::end_of_entry() {
  static constexpr LineSummary summary = {.cleared = {7, 23},
                                          .count_row = 8,
                                          .column = work_column,
                                          .count_words = {" Entry This Invoice ", " Entries This Invoice "},
                                          .total_label = "Total Invoice       ",
                                          .default_answer = "Y",
                                          .end_key_asks_more = true};
  for (;;) {
    editor().set_function_keys(common::key_kind::end_flush);
    editor().draw_key_legend();
    switch (line_summary(summary, int(lines_.size()), formatted_amount(total()))) {
      case SummaryAnswer::accept:
        return Flow::go_on;
      case SummaryAnswer::more_lines:
        return Flow::back;
      case SummaryAnswer::flush_key:
        if (flush_question() == Flow::restart) return Flow::restart;
        break;
    }
  }
}

}  // namespace entry
