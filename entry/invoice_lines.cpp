// C03SLE: the customer, the invoice header and the invoice lines.
//
// Each line takes an item, the quantity ordered, the list price, the
// discount and the sales tax; the quantity sold is the quantity ordered up
// to what the store (or the current branch location) has, and the derived
// prices are worked out again whenever a field changes.
#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/item_index.h"
#include "common/ledger_index.h"
#include "common/parse_number.h"
#include "entry/invoice_entry.h"
#include "platform/numbers.h"

namespace entry {
namespace {

// A field answered: accepted, or Enter on the shown value.
bool taken(int exit) {
  // Back, the function keys and a lone blank all fail this test, so a caller that gives one of
  // those exits a meaning must look at it before calling this.
  return exit == common::field_exit::accepted || exit == common::field_exit::empty_enter;
}

constexpr int label_column = 20;
// The two header labels are 25 characters long and start at column 20, so their values start at
// 45. A change to a label's length has to be matched here.
constexpr int header_value_column = 45;
constexpr int field_column = 37;
constexpr int amount_field_column = 36;
constexpr int value_column = 36;
constexpr int invoice_row = 3;
constexpr int reference_row = 4;
constexpr int customer_row = 5;
constexpr int name_row = 6;
// "Customer No:C-" fills columns 20 to 33, and printed_number puts its sign position at 34. The
// typed number and the printed one therefore both start at 35.
constexpr int customer_field_column = 35;
constexpr int separator_row = 7;
constexpr int separator_width = 37;
constexpr int reference_width = 8;

constexpr int number_row = 9;
constexpr int item_row = 10;
constexpr int description_row = 11;
constexpr int on_hand_row = 12;
constexpr int ordered_row = 13;
constexpr int sold_row = 14;
constexpr int price_row = 15;
constexpr int discount_row = 16;
constexpr int sale_price_row = 17;
constexpr int extended_row = 18;
constexpr int tax_row = 19;
constexpr int total_row = 20;
constexpr int question_row = 22;
constexpr int summary_column = 22;

// Empty text does not count as a number. take_customer relies on this test before std::stod and
// std::stoi, which throw on text without digits.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts longer text as well as filling shorter text, so the result has exactly the given width.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// A number with its sign position, as the system prints it.
std::string printed_number(double value) {
  // A positive value gets a blank where a negative one has its minus, so 12 becomes " 12 " and the
  // digits line up either way.
  return (value < 0 ? "" : " ") + common::plain_number_text(value) + " ";
}

}  // namespace

// Priced as a line of one unit, so the rounding happens per unit. line_extended_price rounds once
// for the whole quantity, and sold times this price need not equal it.
double net_unit_price(const InvoiceLine& line) {
  return common::discounted_cents(1, line.list_price, line.discount);
}

// Charges the quantity sold, not the quantity ordered, so units that could not be delivered add
// nothing to the invoice.
double line_extended_price(const InvoiceLine& line) {
  return common::discounted_cents(line.sold, line.list_price, line.discount);
}

// The line's net and its tax are whole cents each, so their sum is too:
// the running total is the sum of the same amounts the totals screen books
// per department and to the sales tax.
double line_total(const InvoiceLine& line) { return line_extended_price(line) + line.tax; }

// Depends on the quantity sold, the list price and the discount, and leaves the line as it is. The
// stored tax is out of date once one of these changes, until derive_line calls this again.
double computed_line_tax(const InvoiceLine& line, const common::PercentRate& tax_rate) {
  return common::tax_cents(line.sold, line.list_price, line.discount, tax_rate);
}

// ---------------------------------------------------------------------------
// Customer and header

InvoiceEntry::Flow InvoiceEntry::take_customer() {
  common::Screen& s = screen();
  s.locate_clear_line(customer_row, 0);
  s.print_at(customer_row, label_column, "Customer No:C-");
  for (;;) {
    const int exit = editor().input_text_field(
        common::Field{customer_row, customer_field_column, common::FieldType::text, 4, ""});
    if (exit == common::field_exit::back) {
      s.locate_clear_line(customer_row, 0);
      return Flow::back;
    }
    // There is no customer to fall back on, so Enter on the empty field and the function keys just
    // ask again.
    if (exit != common::field_exit::accepted) continue;
    const std::string text = editor().field_text();
    // Customer 0 is the mark of a cash sale throughout: take_totals then skips the tendered
    // amount, and post_invoice writes no separate receipt.
    if (text == "CASH") {
      customer_ = 0;
      customer_name_ = "CASH";
      break;
    }
    // Position 0 means not found. Text with anything but digits is given the same 0 without a
    // lookup, so "12A" and an unknown number end in one error message.
    const int position = all_digits(text)
                             ? common::find_account(ledger_index_, status_.section_start,
                                                    common::ledger_section::customers, std::stod(text))
                             : 0;
    if (position == 0) {
      s.show_error_message("Invalid Customer Number");
      continue;
    }
    // Set only after the lookup succeeded, so a refused entry leaves the earlier customer number
    // and name together as they were.
    customer_ = std::stoi(text);
    customer_name_ = common::read_ledger_record(rt(), ledger_index_, position).name;
    break;
  }
  // This also wipes the customer rows, so show_customer has to come after it.
  screen().clear_rows(3, 22);
  show_customer();
  return Flow::go_on;
}

void InvoiceEntry::show_customer() {
  common::Screen& s = screen();
  s.locate_clear_line(customer_row, 0);
  s.print_at(customer_row, label_column,
             "Customer No:C-" + (customer_ == 0 ? std::string("CASH") : printed_number(customer_) + "   "));
  s.locate_clear_line(name_row, 0);
  s.print_at(name_row, label_column, "Name:" + customer_name_);
}

InvoiceEntry::Flow InvoiceEntry::take_header() {
  common::Screen& s = screen();
  s.locate_clear_line(invoice_row, 0);
  s.print_at(invoice_row, label_column, "Customer Invoice #------>" + invoice_text_);
  s.locate_clear_line(reference_row, 0);
  s.print_at(reference_row, label_column, "Customer PO # Ref------->" + order_reference_);
  // Under method 2 the invoice number is asked first. Under the others the cursor starts at the
  // order reference, and the number is reached only by going back from there; once that has
  // happened, ask_number stays set.
  bool ask_number = numbering_method_ == 2;
  for (;;) {
    if (ask_number && take_invoice_number() == Flow::back) return Flow::back;
    if (take_order_reference() == Flow::go_on) break;
    ask_number = true;
  }
  s.print_at(separator_row, label_column, std::string(separator_width, '-'));
  return Flow::go_on;
}

InvoiceEntry::Flow InvoiceEntry::take_invoice_number() {
  // Method 1 takes up to five digits; the other methods take up to eight characters of text, so a
  // number such as "A-17" is possible there.
  const bool automatic = numbering_method_ == 1;
  for (;;) {
    const common::Field field{invoice_row, header_value_column,
                              automatic ? common::FieldType::digits : common::FieldType::text,
                              automatic ? 5 : 8, ""};
    const int exit = automatic ? editor().input_digits_field(field) : editor().input_text_field(field);
    if (exit == common::field_exit::back) return Flow::back;
    // Enter keeps the number already shown, both as text and as value.
    if (exit == common::field_exit::empty_enter) break;
    if (exit != common::field_exit::accepted && exit != common::field_exit::lone_blank) continue;
    // The text goes on the journal entries and the copies, while the value goes into the
    // last-invoice cell of the status file. Both are set together so that they describe the same
    // number.
    invoice_text_ = editor().field_text();
    invoice_value_ = common::parse_number(invoice_text_);
    break;
  }
  screen().locate_clear_line(invoice_row, header_value_column);
  screen().print(invoice_text_);
  return Flow::go_on;
}

InvoiceEntry::Flow InvoiceEntry::take_order_reference() {
  for (;;) {
    const int exit = editor().input_text_field(
        common::Field{reference_row, header_value_column, common::FieldType::text, reference_width, ""});
    if (exit == common::field_exit::back) return Flow::back;
    if (exit == common::field_exit::empty_enter) break;
    if (exit != common::field_exit::accepted && exit != common::field_exit::lone_blank) continue;
    // The reference is held at a fixed eight characters: "A12" is stored with five blanks after
    // it. Enter on the empty field leaves the earlier reference in place.
    order_reference_ = padded(editor().field_text(), reference_width);
    break;
  }
  screen().locate_clear_line(reference_row, header_value_column);
  screen().print(order_reference_);
  return Flow::go_on;
}

// ---------------------------------------------------------------------------
// Lines

// What a line can sell: the stock on hand (the cost layers), and with branch
// locations no more than the current branch holds either. A branch figure
// above the layers would sell units that have no cost to take out.
double InvoiceEntry::available_quantity(const common::Item& item) const {
  // A negative stock figure counts as nothing to sell.
  const double on_hand = std::max(0.0, item.a.quantity_on_hand());
  // branch_ counts from 1, the array from 0. With 10 on hand, a branch holding 4 gives 4, one
  // holding 12 gives 10, and one at -2 gives 0.
  if (branch_count_ > 0) return std::max(0.0, std::min(item.b.branch_qty[size_t(branch_ - 1)], on_hand));
  return on_hand;
}

// Leaves out the line that editing_ points at, so show_line can add the version on the screen
// instead. With totals 10, 20 and 30 and the second being edited to 25, this gives 40 and the
// screen shows 65. With editing_ at -1 each line counts, which the summary and compute_totals
// depend on.
double InvoiceEntry::running_total() const {
  double total = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (int(i) != editing_) total += line_total(lines_[i]);
  return total;
}

// Collected lines are confirmed first, then new lines are taken until the user ends them, then the
// summary is asked. at_summary jumps straight to the summary, but only on the first pass, because
// it is cleared before the question.
InvoiceEntry::Flow InvoiceEntry::take_lines(bool at_summary) {
  for (;;) {
    if (!at_summary && to_confirm_ < collected_lines_) {
      // N to the flush question takes the same line up again.
      if (confirm_collected_line() == LineEnd::flush && confirm_flush()) return Flow::restart;
      continue;
    }
    if (!at_summary) {
      InvoiceLine line;
      bool have_item = false;
      LineEnd end = take_line(line, have_item);
      // The review ends in one of three ways: back to a new line if there is room for one, on to
      // the flush question, or to the summary. A full invoice goes to the summary as well.
      if (end == LineEnd::review) {
        const ReviewEnd review = review_lines();
        if (review == ReviewEnd::new_line && !lines_full(int(lines_.size()))) continue;
        end = review == ReviewEnd::flush ? LineEnd::flush : LineEnd::end_lines;
      }
      if (end == LineEnd::stored) {
        lines_.push_back(line);
        continue;
      }
      // F2 before a line is stored calls end_program. Otherwise the user must confirm, and N goes
      // back to line entry, or to the summary when no further line fits.
      if (end == LineEnd::flush) {
        if (lines_.empty()) end_program(true);
        if (confirm_flush()) return Flow::restart;
        if (!lines_full(int(lines_.size()))) continue;
      }
      // Ending with nothing entered starts over, so an invoice without lines does not reach the
      // summary or the totals.
      if (lines_.empty()) return Flow::restart;
    }
    at_summary = false;
    // When the user asks for more lines, the loop runs again with at_summary cleared and takes a
    // new line.
    if (lines_summary() == Flow::go_on) return Flow::go_on;
  }
}

// Returns false without touching the screen, item or available when the item number is not found,
// so a caller must not use either of them then. take_line falls back to asking for the item in
// that case.
bool InvoiceEntry::show_item_facts(int number, common::Item& item, double& available) {
  common::Screen& s = screen();
  const int position = find_item(number);
  if (position == 0) return false;
  item = common::read_item(rt(), item_block_, position);
  available = available_quantity(item);
  s.locate_clear_line(item_row, field_column);
  s.print(common::plain_number_text(number));
  s.print_at(description_row, label_column + 17, item.a.description);
  s.print_at(on_hand_row, value_column, common::plain_number_text(available));
  return true;
}

InvoiceEntry::ReviewEnd InvoiceEntry::review_lines() {
  common::Screen& s = screen();
  const int count = int(lines_.size());
  int current = 0;
  for (;;) {
    draw_line_frame(current + 1);
    const int exit = editor().input_digits_field(common::Field{
        number_row, field_column, common::FieldType::digits, 2, common::plain_number_text(current + 1)});
    if (exit == exit_f1) return ReviewEnd::summary;
    if (exit == exit_f2) return ReviewEnd::flush;
    if (exit == common::field_exit::back) return ReviewEnd::new_line;
    if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
    const int n = int(editor().field_value());
    if (n < 1 || n > count) {
      s.show_error_message("Invalid Entry No");
      continue;
    }
    int index = n - 1;
    for (;;) {
      // Remembered so that going back to the entry number field suggests the line last looked at.
      current = index;
      draw_line_frame(index + 1);
      s.colour_inverse();
      s.print_at(number_row, 47, " Review ");
      s.colour_restore();
      common::Item item;
      double available = 0;
      show_item_facts(lines_[size_t(index)].item_number, item, available);
      // The stored line must be left out of running_total while show_line adds it, or the total
      // would count it twice. It is put back to -1 at once, because any other total needs all
      // lines.
      editing_ = index;
      show_line(lines_[size_t(index)]);
      editing_ = -1;
      s.locate_clear_line(question_row, 0);
      s.print_at(question_row, label_column, "All OK? (Y/N)");
      const int answer = editor().input_yes_no_field(
          common::Field{question_row, label_column + 14, common::FieldType::yes_no, 1, "Y"});
      s.locate_clear_line(question_row, 0);
      if (answer == exit_f1) return ReviewEnd::summary;
      if (answer == exit_f2) return ReviewEnd::flush;
      if (answer == common::field_exit::back) break;
      // index has not moved, so the same line is drawn and asked again.
      if (!taken(answer)) continue;
      if (editor().field_text() == "N") {
        // The change is made on a copy, which replaces the stored line only when take_line ends
        // with stored. Leaving early or pressing F2 keeps the line as it was.
        InvoiceLine line = lines_[size_t(index)];
        bool have_item = true;
        // Stays set for the whole edit, since each field change shows the total again, and is
        // cleared before any of the returns below.
        editing_ = index;
        const LineEnd end = take_line(line, have_item, index);
        editing_ = -1;
        if (end == LineEnd::flush) return ReviewEnd::flush;
        if (end == LineEnd::stored) lines_[size_t(index)] = line;
      } else if (editor().field_text() != "Y") {
        continue;
      }
      // Reached after Y, after a stored change and after an edit that was left early; each moves
      // on to the next line.
      if (++index >= count) return ReviewEnd::new_line;
    }
  }
}

bool InvoiceEntry::confirm_flush() {
  const bool flush = ask_yes_no(question_row, label_column, "Return to option menu? (Y/N)");
  screen().locate_clear_line(question_row, 0);
  return flush;
}

// Turns the answer into a direction: go_on leads to the totals, and back means more lines. The
// total shown is right only while editing_ is -1.
InvoiceEntry::Flow InvoiceEntry::lines_summary() {
  static constexpr LineSummary summary = {.cleared = {number_row, question_row},
                                          .count_row = number_row,
                                          .column = summary_column,
                                          .count_words = {" Entry This Invoice", " Entries This Invoice"},
                                          .total_label = "Total Invoice       ",
                                          .default_answer = "Y"};
  for (;;) {
    switch (line_summary(summary, int(lines_.size()), common::amount_text(running_total()))) {
      case SummaryAnswer::accept:
        return Flow::go_on;
      case SummaryAnswer::more_lines:
        return Flow::back;
      case SummaryAnswer::flush_key:
        break;  // F2 is no answer here: the question again
    }
  }
}

// Clears the whole line area, values included, so it must run before the item facts and the line
// are shown. The second figure counts stored lines only: with three stored, a new line is headed 4
// OF 3.
void InvoiceEntry::draw_line_frame(int number) {
  common::Screen& s = screen();
  screen().clear_rows(number_row, question_row);
  s.print_at(number_row, label_column,
             "Entry Number--->" + common::plain_number_text(number) + " OF " +
                 common::plain_number_text(double(lines_.size())));
  s.print_at(item_row, label_column, "Item Number---->");
  s.print_at(description_row, label_column, "Description----> ");
  s.print_at(on_hand_row, label_column, "Qty On Hand---->");
  s.print_at(ordered_row, label_column, "Qty Ordered---->");
  s.print_at(sold_row, label_column, "Qty Sold------->");
  s.print_at(price_row, label_column, "List Price----->");
  s.print_at(discount_row, label_column, "Discount %----->");
  s.print_at(sale_price_row, label_column, "Sale Price----->");
  s.print_at(extended_row, label_column, "Extended Price->");
  s.print_at(tax_row, label_column, "Sales Tax------>");
  s.print_at(total_row, label_column, "Total Invoice-->");
  s.print_at(total_row, value_column, common::amount_text(running_total()));
  editor().draw_key_legend();
}

// The line passed in must not be part of running_total already: either it is new and not yet in
// lines_, or editing_ holds its index. Otherwise the total at the bottom counts it twice.
void InvoiceEntry::show_line(const InvoiceLine& line) {
  common::Screen& s = screen();
  const auto value_at = [&](int row, int column, const std::string& text) {
    // Clears from the column to the end of the row first, so a shorter value leaves no digits of a
    // longer one behind.
    s.locate_clear_line(row, column);
    s.print(text);
  };
  value_at(ordered_row, field_column, common::plain_number_text(line.ordered));
  value_at(sold_row, value_column, common::plain_number_text(line.sold));
  value_at(price_row, amount_field_column, amount_field_text(line.list_price));
  // The discount is kept as a fraction and shown as a percentage: 0.125 appears as 12.5.
  value_at(discount_row, amount_field_column, amount_field_text(line.discount * 100) + "%");
  value_at(sale_price_row, value_column, common::amount_text(net_unit_price(line)));
  value_at(extended_row, value_column, common::amount_text(line_extended_price(line)));
  value_at(tax_row, amount_field_column, amount_field_text(line.tax));
  value_at(total_row, value_column, common::amount_text(running_total() + line_total(line)));
}

InvoiceEntry::LineEnd InvoiceEntry::confirm_collected_line() {
  const int index = to_confirm_;
  InvoiceLine line = lines_[size_t(index)];
  bool have_item = true;
  editing_ = index;
  // Starts at the quantity, because the item of a collected line is already known. If that item is
  // not found, take_line starts at the item number after all.
  const LineEnd end = take_line(line, have_item, index, LineStep::ordered);
  editing_ = -1;
  if (end == LineEnd::stored) lines_[size_t(index)] = line;
  // Moves on even when the line was left without being stored, which keeps it as collected. Only
  // F2 stays on the line, so that N to the flush question brings the same one up again.
  if (end != LineEnd::flush) ++to_confirm_;
  return end;
}

// Runs the line as a chain of steps: each field's method returns the step to do next, the one
// before it when the user goes back. A step that finishes the line goes through line_end, which
// records how it ended. The line is not added to lines_ here; the callers do that, and only for
// stored.
InvoiceEntry::LineEnd InvoiceEntry::take_line(InvoiceLine& line, bool& have_item, int editing,
                                              LineStep first) {
  LineDraft d{line, have_item, editing};
  LineStep step = LineStep::item;
  if (editing >= 0) {
    draw_line_frame(editing + 1);
    // The stored line holds only the item number, so the available quantity and the tax status are
    // read afresh before the first derive_line.
    if (show_item_facts(line.item_number, d.item, d.available)) {
      d.taxable = d.item.a.taxable();
      show_line(line);
      step = first;
    }
  } else {
    draw_line_frame(int(lines_.size()) + 1);
  }
  for (;;) {
    switch (step) {
      case LineStep::item:
        step = take_line_item(d);
        break;
      case LineStep::ordered:
        step = take_line_ordered(d);
        break;
      case LineStep::price:
        step = take_line_price(d);
        break;
      case LineStep::discount:
        step = take_line_discount(d);
        break;
      case LineStep::tax:
        step = take_line_tax(d);
        break;
      case LineStep::done:
        return d.end;
    }
  }
}

// The sold quantity, the computed tax of a taxable item and the line shown
// again after a field of the line changed.
void InvoiceEntry::derive_line(LineDraft& d) {
  InvoiceLine& line = d.line;
  // A positive order is capped at what is available: 12 ordered with 8 available sells 8. Zero and
  // negative orders pass through unchanged, so -3 ordered is -3 sold.
  line.sold = line.ordered > 0 ? std::max(0.0, std::min(line.ordered, d.available)) : line.ordered;
  // For a taxable item this replaces a tax amount typed by hand, so passing through an earlier
  // field again brings the computed tax back. The tax of other items is left alone.
  if (d.taxable) line.tax = computed_line_tax(line, tax_rate_);
  show_line(line);
}

int InvoiceEntry::line_number_field(int row, int column, int length, const std::string& shown) {
  return editor().input_number_field(common::Field{row, column, common::FieldType::number, length, shown});
}

InvoiceEntry::LineStep InvoiceEntry::line_end(LineDraft& d, LineEnd end) {
  d.end = end;
  return LineStep::done;
}

InvoiceEntry::LineStep InvoiceEntry::take_line_item(LineDraft& d) {
  common::Screen& s = screen();
  // The review key works only in this field. The normal keys are restored right after the input,
  // before any return, and the legend is drawn both times to match.
  editor().set_function_keys(common::key_kind::end_flush_review);
  editor().draw_key_legend();
  const int exit =
      editor().input_digits_field(common::Field{item_row, field_column, common::FieldType::digits, 4, ""});
  editor().set_function_keys(common::key_kind::end_flush);
  editor().draw_key_legend();
  // F3 opens the review only from a new line and with at least one line stored; in other cases it
  // ends the lines like F1.
  if (exit == exit_f3 && d.editing < 0 && !lines_.empty()) return line_end(d, LineEnd::review);
  if (exit == exit_f1 || exit == exit_f3 || exit == common::field_exit::back)
    return line_end(d, LineEnd::end_lines);
  if (exit == exit_f2) return line_end(d, LineEnd::flush);
  if (exit != common::field_exit::accepted) return LineStep::item;
  const int number = int(editor().field_value());
  // Editing replaces a line and adds none, so the limit matters only for a new one.
  if (d.editing < 0 && refuse_past_limit(int(lines_.size()))) return LineStep::item;
  const int position = find_item(number);
  if (position == 0) {
    s.show_error_message("Invalid Item Number");
    return LineStep::item;
  }
  // An item may stand on one line only. Each line is capped against the full available quantity
  // without looking at the others, so with 8 available two lines could sell 16. The line being
  // edited is skipped, or its own number would be refused.
  bool elsewhere = false;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (int(i) != d.editing && lines_[i].item_number == number) elsewhere = true;
  if (elsewhere) {
    s.show_error_message("Item Number Already In Invoice");
    return LineStep::item;
  }
  d.item = common::read_item(rt(), item_block_, position);
  d.taxable = d.item.a.taxable();
  d.available = available_quantity(d.item);
  // Giving the same item again keeps the quantity, price and discount entered so far. A different
  // item starts from an empty line with its own list price.
  if (!d.have_item || d.line.item_number != number) {
    d.line = InvoiceLine{};
    d.line.item_number = number;
    d.line.list_price = d.item.a.list_price;
  }
  d.have_item = true;
  s.locate_clear_line(item_row, field_column);
  s.print(common::plain_number_text(number));
  s.print_at(description_row, label_column + 17, d.item.a.description);
  s.print_at(on_hand_row, value_column, common::plain_number_text(d.available));
  // Needs d.available and d.taxable of the new item, so both are set above.
  derive_line(d);
  return LineStep::ordered;
}

InvoiceEntry::LineStep InvoiceEntry::take_line_ordered(LineDraft& d) {
  InvoiceLine& line = d.line;
  const int exit = line_number_field(ordered_row, field_column, 5, common::plain_number_text(line.ordered));
  if (exit == common::field_exit::back) return LineStep::item;
  // F2 flushes an invoice made from the backorders at any quantity.
  if (exit == exit_f2 && collected_lines_ > 0) return line_end(d, LineEnd::flush);
  if (!taken(exit)) return LineStep::ordered;
  // Enter keeps the quantity shown; only typed text goes through typed_quantity.
  const double ordered = exit == common::field_exit::empty_enter
                             ? line.ordered
                             : typed_quantity(editor().field_text(), editor().field_value());
  if (ordered > invoice_quantity_limit) {
    screen().show_error_message("Maximum Quantity Is 65,000");
    return LineStep::ordered;
  }
  line.ordered = ordered;
  derive_line(d);
  return LineStep::price;
}

InvoiceEntry::LineStep InvoiceEntry::take_line_price(LineDraft& d) {
  InvoiceLine& line = d.line;
  const int exit = line_number_field(price_row, amount_field_column, 8, amount_field_text(line.list_price));
  if (exit == common::field_exit::back) return LineStep::ordered;
  if (!taken(exit)) return LineStep::price;
  const double price = exit == common::field_exit::empty_enter ? line.list_price : editor().field_value();
  // Zero is accepted, so an item can be given away.
  if (price < 0) {
    screen().show_error_message("Positive Number, Please");
    return LineStep::price;
  }
  line.list_price = price;
  derive_line(d);
  return LineStep::discount;
}

InvoiceEntry::LineStep InvoiceEntry::take_line_discount(LineDraft& d) {
  InvoiceLine& line = d.line;
  const int exit =
      line_number_field(discount_row, amount_field_column, 4, amount_field_text(line.discount * 100));
  if (exit == common::field_exit::back) return LineStep::price;
  if (!taken(exit)) return LineStep::discount;
  // Despite its name this holds the percentage as shown, and the limit is compared with it in that
  // form. It is divided only when stored: 12.5 becomes 0.125.
  const double hundredths =
      exit == common::field_exit::empty_enter ? line.discount * 100 : editor().field_value();
  if (hundredths < 0 || hundredths > invoice_discount_limit) {
    screen().show_error_message("Invalid Discount Quantity");
    return LineStep::discount;
  }
  line.discount = hundredths / 100;
  derive_line(d);
  return LineStep::tax;
}

// The sales tax field: the computed tax, none, or after a warning any other
// amount the user confirms.
InvoiceEntry::LineStep InvoiceEntry::take_line_tax(LineDraft& d) {
  common::Screen& s = screen();
  InvoiceLine& line = d.line;
  // This step is reached through the discount step, whose derive_line has just worked out the tax
  // of a taxable item. For other items it is the amount already on the line.
  const double computed = line.tax;
  const int exit = line_number_field(tax_row, amount_field_column, 7, amount_field_text(computed));
  if (exit == common::field_exit::back) return LineStep::discount;
  if (!taken(exit)) return LineStep::tax;
  if (exit == common::field_exit::empty_enter) return line_end(d, LineEnd::stored);
  const double tax = editor().field_value();
  // Zero makes the sale untaxed without a further question, as does typing the computed amount.
  if (tax == computed || tax == 0) {
    line.tax = tax;
    return line_end(d, LineEnd::stored);
  }
  if (tax > invoice_tax_limit) {
    s.show_error_message("Invalid Sales Tax Amount");
    return LineStep::tax;
  }
  // A warning, not a refusal: Y stores the typed amount. N asks the field again with line.tax
  // unchanged, so the computed amount is still the one offered.
  s.show_error_message("CAUTION: Sales Tax Not" + printed_number(tax_rate_.percent()) + "%");
  const bool ok = ask_yes_no(question_row, label_column, "Tax amount OK? (Y/N) ");
  s.locate_clear_line(question_row, 0);
  if (ok) {
    line.tax = tax;
    return line_end(d, LineEnd::stored);
  }
  return LineStep::tax;
}

}  // namespace entry
