// C03JNL: the item lines of inventory adjustments and the initial
// inventory, the branch screen and the summary of the accounts touched.
//
// An adjustment takes the quantity counted (or the quantity of each branch
// location) and books the difference at cost; an initial inventory takes a
// quantity to add and its unit cost. An accepted line changes the item's
// cost layers and branch quantities at once and adds its amounts to the
// entry's fixed lines.
#include <algorithm>

#include "common/amount.h"
#include "common/ledger_index.h"
#include "entry/journal_entry.h"
#include "platform/numbers.h"

namespace entry {
namespace {

constexpr int label_column = 18;
// The labels are 20 characters wide and start in column 18, so they end in column 37; whole
// numbers start in column 39, one blank further on.
constexpr int value_column = 39;
constexpr int separator_row = 7;
constexpr int separator_width = 36;
constexpr int first_cleared_row = 7;
constexpr int last_cleared_row = 22;
constexpr int number_row = 9;
constexpr int item_row = 10;
constexpr int description_row = 11;
constexpr int book_row = 12;
constexpr int quantity_row = 13;
constexpr int cost_row = 14;
constexpr int total_row = 15;
constexpr int confirm_row = 16;
constexpr int prompt_row = 17;
constexpr int item_length = 4;
constexpr int quantity_length = 6;
constexpr int cost_column = 38;
constexpr int cost_length = 8;
// The question text printed at column 18 is 14 characters long with its trailing blank, so the
// answer field starts at 18 + 14 = 32. A change to the text has to move this column too.
constexpr int confirm_column = 32;
constexpr int branch_length = 5;
constexpr int item_amount_width = 12;

// The branch screen.
constexpr int branch_first_cleared_row = 9;
constexpr int branch_item_row = 9;
constexpr int branch_description_row = 10;
// Location j stands on row 11 + j and the central quantity on the row after the last location:
// with three locations, rows 12 to 14 and then row 15.
constexpr int branch_total_row = 11;

// The summary.
constexpr int summary_first_row = 4;
constexpr int summary_cleared_first = 7;
constexpr int summary_cleared_last = 16;
constexpr int summary_number_column = 10;
constexpr int summary_name_column = 16;
constexpr int summary_amount_column = 49;
// Rows 4 to 19 take the summary: below it the explanation heading, the
// explanation and its question keep rows above the total on row 22.
constexpr int summary_last_row = 19;

}  // namespace

// Runs the lines as a state machine: each step does its dialogue on the shared `line` and names
// the step to run next. Because `line` outlives the steps, going back finds the quantities and
// cost already typed. It is emptied after an accepted line, and again when item_step takes a new
// number.
JournalEntry::LinesEnd JournalEntry::take_item_lines() {
  ItemLine line;
  LineStep step = LineStep::item;
  for (;;) {
    switch (step) {
      case LineStep::item:
        step = item_step(line);
        break;
      case LineStep::quantity:
        step = quantity_step(line);
        break;
      case LineStep::branches:
        step = branch_step(line);
        break;
      case LineStep::cost:
        step = cost_step(line);
        break;
      case LineStep::confirm:
        step = confirm_step(line);
        break;
      case LineStep::done:
        // confirm_step has already counted the accepted line, so the test sees the new count and a
        // full entry ends here without asking for another item.
        if (lines_full(item_count_)) return LinesEnd::finished;
        line = ItemLine{};
        step = LineStep::item;
        break;
      case LineStep::to_header:
        return LinesEnd::back_to_header;
      case LineStep::to_summary:
        return LinesEnd::finished;
    }
  }
}

// ---------------------------------------------------------------------------
// The steps of a line

JournalEntry::LineStep JournalEntry::item_step(ItemLine& line) {
  common::Screen& s = screen();
  draw_item_frame();
  int position = 0;
  int number = 0;
  for (;;) {
    const int exit = editor().input_digits_field(
        common::Field{item_row, value_column, common::FieldType::digits, item_length, ""});
    if (is_end_key(exit) || is_flush_key(exit)) {
      // Without an accepted line there is nothing to summarise and the program ends. After the
      // first one the item file has already changed, so both keys lead to the summary instead.
      if (item_count_ == 0) end_program(is_flush_key(exit));
      s.locate_clear_line(prompt_row, 0);
      return LineStep::to_summary;
    }
    if (exit == common::field_exit::back) {
      // The header can be reached only before the first accepted line; later the key is ignored
      // and the field is asked again.
      if (item_count_ == 0) return LineStep::to_header;
      continue;
    }
    if (exit != common::field_exit::accepted) continue;
    number = int(editor().field_value());
    // The index position, not the item number, is what read_item and write_item work with.
    // Position 0 means the number was not found, and the operator is asked again.
    position = common::find_item_in_index(rt(), item_block_, int(status_.cell(cell::item_index_end)), number);
    if (position == 0) {
      s.show_error_message("Invalid Item Number");
      continue;
    }
    break;
  }
  s.locate_clear_line(prompt_row, 0);

  // Start from an empty line, so that no quantity, cost or branch flag of an item picked earlier,
  // then left with the back key, carries over to this one.
  line = ItemLine{};
  line.position = position;
  line.number = number;
  line.item = common::read_item(rt(), item_block_, position);
  line.book = line.item.a.quantity_on_hand();
  line.unit_cost = line.item.b.layer_cost[0];
  // An adjustment offers the book quantity, so keeping the default gives a difference of 0. An
  // initial inventory asks for units to add and starts from 0.
  line.quantity = command_ == JournalCommand::inventory_adjustments ? line.book : 0;
  // A working copy: the branch screen edits these quantities, and the item record takes them over
  // only in apply_item_line.
  line.locations = line.item.b.branch_qty;
  line.branch_field = 1;
  work_out_central(line);
  draw_item_facts(line);
  // Adjustments with branches are counted location by location, and their total comes out of that
  // screen. An initial inventory asks for one quantity first.
  if (command_ == JournalCommand::inventory_adjustments && branch_count_ > 0) return LineStep::branches;
  return LineStep::quantity;
}

JournalEntry::LineStep JournalEntry::quantity_step(ItemLine& line) {
  common::Screen& s = screen();
  const bool adjusting = command_ == JournalCommand::inventory_adjustments;
  screen().clear_rows(quantity_row, confirm_row);
  s.print_at(quantity_row, label_column, adjusting ? "On Hand (Actual)--->" : "Cost Layer Qty----->");
  for (;;) {
    const int exit =
        editor().input_digits_field(common::Field{quantity_row, value_column, common::FieldType::digits,
                                                  quantity_length, common::plain_number_text(line.quantity)});
    if (exit == common::field_exit::back) return LineStep::item;
    if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
    const double quantity = editor().field_value();
    if (quantity < 0) {
      s.show_error_message("Positive Number, Please");
      continue;
    }
    line.quantity = quantity;
    break;
  }
  // Digits typed over the default leave its tail behind: the value again.
  s.locate_clear_line(quantity_row, value_column);
  s.print(common::plain_number_text(line.quantity));
  // Tells apply_item_line to leave the branch quantities alone, and quantity_source to come back
  // to this step. It has to be reset here because the branch screen may have set it earlier.
  line.from_branches = false;
  if (adjusting) {
    line.actual = line.quantity;
  } else {
    // The quantity is added to the book: 10 on hand and 5 typed give an actual 15. In an
    // adjustment the typed quantity is itself the actual one.
    line.actual = line.book + line.quantity;
    // With branches, a quantity of 0 in an initial inventory opens the branch screen instead,
    // starting at location 1; the actual quantity is then the sum entered there.
    if (branch_count_ > 0 && line.quantity == 0) {
      line.branch_field = 1;
      return LineStep::branches;
    }
  }
  return valuation(line);
}

JournalEntry::LineStep JournalEntry::branch_step(ItemLine& line) {
  common::Screen& s = screen();
  screen().clear_rows(branch_first_cleared_row, last_cleared_row);
  s.print_at(branch_item_row, label_column, "Item Number-------->");
  s.print_at(branch_item_row, value_column, common::plain_number_text(line.number));
  s.print_at(branch_description_row, label_column, "Description-------->");
  s.print_at(branch_description_row, value_column, line.item.a.description);
  s.print_at(branch_total_row, label_column, "Total On Hand------>");
  s.print_at(branch_total_row, value_column, common::plain_number_text(line.book));
  for (int j = 1; j <= branch_count_; ++j) show_location(line, j);
  show_central(line);

  // Fields 1 to branch_count_ are the locations and branch_count_ + 1 is the central quantity. A
  // first visit starts at 1, a way back from the cost or the confirmation at the central quantity.
  int j = std::clamp(line.branch_field, 1, branch_count_ + 1);
  for (;;) {
    if (j <= branch_count_) {
      // A reference into the line: an accepted value is stored at once and is still there when the
      // operator moves back and forth between the fields.
      double& quantity = line.locations[size_t(j - 1)];
      const int exit = editor().input_digits_field(common::Field{branch_total_row + j, value_column,
                                                                 common::FieldType::digits, branch_length,
                                                                 common::plain_number_text(quantity)});
      if (exit == common::field_exit::back) {
        if (j == 1) return LineStep::item;
        --j;
        continue;
      }
      if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
      const double value = editor().field_value();
      if (value < 0) {
        s.show_error_message("Positive Number, Please");
        continue;
      }
      if (value > branch_quantity_limit) {
        s.show_error_message("Maximum Quantity Is 65,000");
        continue;
      }
      quantity = value;
      show_location(line, j);
      // The central quantity is worked out again after each accepted location, so the screen shows
      // what remains of the book. This also replaces a central quantity typed before the operator
      // went back to a location.
      work_out_central(line);
      show_central(line);
      ++j;
      continue;
    }
    const int exit = editor().input_digits_field(
        common::Field{branch_total_row + 1 + branch_count_, value_column, common::FieldType::digits,
                      branch_length, common::plain_number_text(line.central)});
    if (exit == common::field_exit::back) {
      // The last location exists, since item_step and quantity_step come here only when
      // branch_count_ is above 0.
      j = branch_count_;
      continue;
    }
    if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
    const double value = editor().field_value();
    if (value < 0) {
      s.show_error_message("Positive Number, Please");
      continue;
    }
    line.central = value;
    show_central(line);
    break;
  }

  double at_locations = 0;
  for (int k = 0; k < branch_count_; ++k) at_locations += line.locations[size_t(k)];
  // The actual quantity is the sum of all fields and need not match the book: with 100 on the
  // book, locations of 30 and 20 and a central 45 give 95, a shortage of 5.
  line.actual = line.central + at_locations;
  line.changed = line.actual != line.book;
  line.from_branches = true;
  line.branch_field = branch_count_ + 1;  // a way back comes to the central quantity

  // The branch screen used the rows of the item facts for its own lines, so they are cleared and
  // the facts drawn again before the valuation prints its cost and total below them.
  screen().clear_rows(branch_first_cleared_row, last_cleared_row);
  draw_item_facts(line);
  s.print_at(quantity_row, label_column, "On Hand (Actual)--->");
  s.print_at(quantity_row, value_column, common::plain_number_text(line.actual));
  return valuation(line);
}

// Chooses how the difference is valued. It is book minus actual, so a shortage is positive and an
// overage negative: book 10 and actual 7 give 3 and go on to the confirmation, actual 12 gives -2
// and asks for a cost. No difference takes the shortage path with 0 units.
JournalEntry::LineStep JournalEntry::valuation(ItemLine& line) {
  line.difference = line.book - line.actual;
  if (line.difference < 0) return LineStep::cost;
  // A shortage is valued from the layers: shown, not asked.
  const common::ShrinkValue value =
      common::value_shrink(common::layers_of(line.item), line.difference, costing_);
  // For the screen only: apply_item_line passes the quantities and the unit cost to adjust_layers,
  // not this total.
  line.total_shown = value.total;
  common::Screen& s = screen();
  screen().clear_rows(cost_row, confirm_row);
  s.print_at(cost_row, label_column, "Cost--------------->");
  print_amount(cost_row, cost_column, value.unit_cost, item_amount_width);
  s.print_at(total_row, label_column, "Total Adjustment--->");
  print_amount(total_row, cost_column, line.total_shown, item_amount_width);
  return LineStep::confirm;
}

// Asks the unit cost of an overage; valuation and confirm_step come here only with a negative
// difference. A cost of 0 is accepted, a negative one refused. The back key returns to the step
// the quantity came from.
JournalEntry::LineStep JournalEntry::cost_step(ItemLine& line) {
  common::Screen& s = screen();
  screen().clear_rows(cost_row, confirm_row);
  s.print_at(cost_row, label_column, "Cost--------------->");
  for (;;) {
    const int exit = editor().input_number_field(common::Field{
        cost_row, cost_column, common::FieldType::number, cost_length, amount_field_text(line.unit_cost)});
    if (exit == common::field_exit::back) {
      line.total_shown = 0;
      screen().clear_rows(cost_row, confirm_row);
      return quantity_source(line);
    }
    double cost = 0;
    if (exit == common::field_exit::accepted) {
      cost = editor().field_value();
    } else if (exit == common::field_exit::empty_enter) {
      cost = line.unit_cost;  // Enter keeps the cost shown
    } else {
      continue;
    }
    if (cost < 0) {
      s.show_error_message("Positive Number, Please");
      continue;
    }
    // Kept on the line, so an operator who returns from the confirmation is offered this cost
    // rather than the first layer's.
    line.unit_cost = cost;
    break;
  }
  line.total_shown = common::overage_total_shown(line.difference, line.unit_cost);
  // The typed text may be longer or laid out differently than the formatted amount, so the field
  // is cleared before the amount is printed over it.
  s.locate_clear_line(cost_row, cost_column);
  print_amount(cost_row, cost_column, line.unit_cost, item_amount_width);
  s.print_at(total_row, label_column, "Total Adjustment--->");
  print_amount(total_row, cost_column, line.total_shown, item_amount_width);
  return LineStep::confirm;
}

JournalEntry::LineStep JournalEntry::confirm_step(ItemLine& line) {
  common::Screen& s = screen();
  s.locate_clear_line(confirm_row, 0);
  s.print_at(confirm_row, label_column, "All OK? (Y/N) ");
  for (;;) {
    const int exit = editor().input_yes_no_field(
        common::Field{confirm_row, confirm_column, common::FieldType::yes_no, 1, ""});
    const bool answered = exit == common::field_exit::accepted;
    // "N" and the back key do the same. An overage returns to its cost; otherwise no cost was
    // asked, so the operator returns to the quantity or the branch screen. Other keys ask the
    // question again.
    if (exit == common::field_exit::back || (answered && editor().field_text() == "N")) {
      s.locate_clear_line(confirm_row, 0);
      if (line.difference < 0) return LineStep::cost;
      line.total_shown = 0;
      screen().clear_rows(cost_row, confirm_row);
      return quantity_source(line);
    }
    if (answered && editor().field_text() == "Y") break;
  }
  // Without a difference and without branches nothing would change, so the item is not written.
  // With branches it is written even at a difference of 0, since units may have moved: 5 fewer at
  // location 1 and 5 more at location 2 leave the total as it was.
  if (line.difference != 0 || branch_count_ > 0) {
    // On a refusal the line is not counted and the item record is as it was, so the operator can
    // correct the quantity of the same line.
    if (!apply_item_line(line)) {
      s.show_error_message("Quantity Too Large");
      screen().clear_rows(cost_row, confirm_row);
      return quantity_source(line);
    }
  }
  // Counts a line without a difference too. The count gives the next adjustment number, feeds the
  // capacity test and closes the way back to the header.
  ++item_count_;
  return LineStep::done;
}

// Works on a copy of the item, so that a refusal by adjust_layers leaves both `line.item` and the
// item file untouched. The copy is written and taken over only when the layers could be changed.
bool JournalEntry::apply_item_line(ItemLine& line) {
  common::Item updated = line.item;
  if (line.from_branches)
    for (int k = 0; k < branch_count_; ++k) updated.b.branch_qty[size_t(k)] = line.locations[size_t(k)];
  const int department = common::booking_department(updated.a.department(), department_count_);
  // The same call changes the layers in `updated` and receives item_amounts_, the totals that
  // show_summary prints. It must therefore run once for an accepted line.
  const common::LayerOutcome outcome = common::adjust_layers(updated, line.book, line.actual, line.unit_cost,
                                                             department, costing_, item_amounts_);
  if (outcome != common::LayerOutcome::done) return false;
  common::write_item(rt(), item_block_, line.position, updated, branch_count_);
  line.item = updated;
  return true;
}

// The step where the actual quantity was entered, which is where a correction has to start.
JournalEntry::LineStep JournalEntry::quantity_source(const ItemLine& line) const {
  return line.from_branches ? LineStep::branches : LineStep::quantity;
}

// ---------------------------------------------------------------------------
// Screen pieces

void JournalEntry::draw_item_frame() {
  common::Screen& s = screen();
  // The cleared rows include the separator on row 7, which is why it is drawn again; the header
  // rows above stay.
  screen().clear_rows(first_cleared_row, last_cleared_row);
  s.print_at(separator_row, label_column, std::string(separator_width, '-'));
  s.print_at(item_row, label_column, "Item Number-------->");
  editor().draw_key_legend();
  s.print_at(prompt_row, label_column, "Enter item number or press ");
  s.print_highlighted(ctx().fkey_prefix + "1 ");
}

void JournalEntry::draw_item_facts(const ItemLine& line) {
  common::Screen& s = screen();
  // Only rows 9 to 12 are cleared, so a quantity, cost or total further down is not touched.
  screen().clear_rows(number_row, book_row);
  s.print_at(number_row, label_column, "Adjustment No------>");
  s.print_at(number_row, value_column, common::plain_number_text(item_count_ + 1));
  s.print_at(item_row, label_column, "Item Number-------->");
  s.print_at(item_row, value_column, common::plain_number_text(line.number));
  s.print_at(description_row, label_column, "Description-------->");
  s.print_at(description_row, value_column, line.item.a.description);
  s.print_at(book_row, label_column, "On Hand (Book)----->");
  s.print_at(book_row, value_column, common::plain_number_text(line.book));
}

void JournalEntry::show_location(const ItemLine& line, int j) {
  common::Screen& s = screen();
  const int row = branch_total_row + j;
  s.locate_clear_line(row, 0);
  // Keeps the label at 20 characters for one and two digits: 15 for the words, then 2 of number
  // text and a 3-character arrow, or 3 and 2.
  s.print_at(
      row, label_column,
      "Location Number" + plat::number_text_double(j).substr(0, j < 10 ? 2 : 3) + (j < 10 ? "-->" : "->"));
  s.print_at(row, value_column, common::plain_number_text(line.locations[size_t(j - 1)]));
}

void JournalEntry::show_central(const ItemLine& line) {
  common::Screen& s = screen();
  const int row = branch_total_row + 1 + branch_count_;
  s.locate_clear_line(row, 0);
  s.print_at(row, label_column, "Central Location--->");
  s.print_at(row, value_column, common::plain_number_text(line.central));
}

// What the book holds beyond the locations, never below 0: a book of 100 with 30 and 20 at
// locations gives 50, with 80 and 40 it gives 0. It uses the book quantity, not the actual one.
void JournalEntry::work_out_central(ItemLine& line) const {
  double at_locations = 0;
  for (int k = 0; k < branch_count_; ++k) at_locations += line.locations[size_t(k)];
  line.central = std::max(0.0, line.book - at_locations);
}

// ---------------------------------------------------------------------------
// The summary

std::optional<int> JournalEntry::show_summary() {
  common::Screen& s = screen();
  screen().clear_rows(summary_cleared_first, summary_cleared_last);
  int row = summary_first_row;
  for (size_t k = 0; k < item_amounts_.size(); ++k) {
    // Accounts whose amounts cancel out are left out as well: 500 and -500 on two lines show no
    // row.
    if (item_amounts_[k] == 0) continue;
    // Every line is posted; the screen shows as many as its rows hold.
    if (row > summary_last_row) continue;
    const int account = item_accounts_[k];
    // Each row is cleared as it is used, because the block cleared above starts at row 7 while the
    // summary starts at row 4.
    s.locate_clear_line(row, 0);
    s.print_at(row, summary_number_column, plat::number_text_double(account));
    s.print_at(row, summary_name_column, account_name(account));
    print_amount(row, summary_amount_column, item_amounts_[k]);
    ++row;
  }
  // Nothing to show gives no row at all; otherwise the caller gets the first free row, 7 after
  // three accounts and at most 20.
  if (row == summary_first_row) return std::nullopt;
  return row;
}

}  // namespace entry
