// C03FRM's price labels: the received lines handed in by C03RCV (command
// 12), and all items or a list of selected items from the queue (62).
#include <algorithm>

#include "common/hand_in_block.h"
#include "common/item_file.h"
#include "common/status_file.h"
#include "entry/forms.h"
#include "platform/year_window.h"

namespace entry {

namespace {
// At four to a row, 50 items fill rows 5 to 17, which keeps the list clear of the prompt on row
// 19.
constexpr int max_selected = 50;
}  // namespace

// Received labels are printed once and the program ends, whatever the result. The queue command
// returns to the option menu until label_options gives something other than go_on.
void FormsProgram::run_price_labels() {
  editor_->set_function_keys(common::key_kind::end_flush);
  editor_->draw_key_legend(common::key_kind::end_flush);
  if (command_ == 12) {
    labels_from_receiving();
    return;
  }
  while (label_options() == Flow::go_on) {
  }
}

FormsProgram::Flow FormsProgram::labels_from_receiving() {
  const auto block = common::find_hand_in_block(rt(), ctx());
  if (!block) return Flow::end_program;
  const common::ReceivedLinesHandIn in = common::read_received_lines_hand_in(*block);
  common::Screen& s = screen();
  for (;;) {
    s.locate_clear_to_bottom(3, 0);
    s.print_at(14, 22, "Number of extra labels per item");
    const int exit = editor_->input_digits_field({14, 54, common::FieldType::digits, 4, "0"});
    if (exit >= 4) {
      last_key_f2_ = exit == 5;
      return Flow::end_program;
    }
    if (exit == 3) continue;
    // Enter alone means no extra labels. The extra is added to each line's received quantity: 12
    // received with 2 extra prints 14.
    const int extra = exit == 2 ? 0 : int(editor_->field_value());
    std::vector<std::pair<int, int>> items;
    received_cost_.clear();
    for (int i = 0; i <= in.last_line && i < common::hand_in_line_count; ++i) {
      const size_t k = size_t(i);
      items.emplace_back(in.lines.item[k], int(in.lines.quantity[k]) + extra);
      // Pushed in step with items, since print_labels finds the cost of items[i] at
      // received_cost_[i].
      received_cost_.push_back(in.lines.amount[k]);
    }
    const Flow f = print_labels(items, true);
    // Back can come from the alignment test; the question is then asked again and both lists are
    // rebuilt.
    if (f == Flow::back) continue;
    return Flow::end_program;
  }
}

// Accepts "03/15/24" or "031524" and stores either as "03/15/24". On false the old date stands.
bool FormsProgram::enter_label_date() {
  for (;;) {
    const int exit = editor_->input_text_field({6, 48, common::FieldType::text, 8, label_date_});
    if (exit >= 4 || exit == 3) return false;
    // Enter takes the date as shown. The placeholder "MM/DD/YY" has its slashes in the right
    // places but fails the digit test, so it can't be confirmed this way.
    const std::string t = exit == 2 ? label_date_ : editor_->field_text();
    std::string digits;
    if (t.size() == 8 && t[2] == '/' && t[5] == '/')
      digits = t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2);
    if (t.size() == 6) digits = t;
    bool ok = digits.size() == 6 &&
              std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The parts are converted only after all six characters proved to be digits, as std::stoi
    // throws on text without a leading number.
    if (ok) {
      const int mm = std::stoi(digits.substr(0, 2));
      const int dd = std::stoi(digits.substr(2, 2));
      const int yy = std::stoi(digits.substr(4, 2));
      ok = plat::valid_date(yy, mm, dd);
    }
    if (!ok) {
      screen().show_error_message("Invalid Date");
      continue;
    }
    label_date_ = digits.substr(0, 2) + "/" + digits.substr(2, 2) + "/" + digits.substr(4, 2);
    screen().print_at(6, 48, label_date_);
    return true;
  }
}

// One pass through the menu: go_on tells run_price_labels to draw it afresh, end_program leaves
// it.
FormsProgram::Flow FormsProgram::label_options() {
  common::Screen& s = screen();
  s.locate_clear_to_bottom(3, 0);
  s.print_at(4, 22, "Price Label Options");
  s.print_at(6, 22, "0  Label Date (MM/DD/YY): " + label_date_);
  s.print_at(8, 22, "1  All Item Numbers");
  s.print_at(10, 22, "2  Selected Item Numbers");
  // Set-up has put the placeholder on the labels in this case, so the date is asked for before the
  // options. The operator may still leave it unset.
  const bool no_session_date = session().today_date().substr(0, 2) == "00";
  if (no_session_date) enter_label_date();
  for (;;) {
    s.locate_clear_line(12, 0);
    s.print_at(12, 22, "Enter option number or press ");
    s.print_inverse(ctx().fkey_prefix + "1 ");
    // 29 is the length of the prompt, and 3 covers the "1 " after the prefix and a blank. A
    // one-character prefix gives column 55.
    const int col = 22 + 29 + int(ctx().fkey_prefix.size()) + 3;
    const int exit = editor_->input_digits_field({12, col, common::FieldType::digits, 1, ""});
    if (exit == 4) return Flow::end_program;
    if (exit == 5) {
      // Zeroes the current command, so that end_program finds no program to go back to.
      set_session_byte(62, 0);
      last_key_f2_ = true;
      return Flow::end_program;
    }
    if (exit != 1) continue;
    const int option = int(editor_->field_value());
    if (option == 0) {
      enter_label_date();
      continue;
    }
    // Back and go_on both return to the menu; only end_program leaves it.
    if (option == 1) return labels_for_all_items() == Flow::end_program ? Flow::end_program : Flow::go_on;
    if (option == 2)
      return labels_for_selected_items() == Flow::end_program ? Flow::end_program : Flow::go_on;
    s.show_error_message("Invalid Option");
  }
}

FormsProgram::Flow FormsProgram::labels_for_all_items() {
  common::Screen& s = screen();
  for (;;) {
    s.locate_clear_line(14, 0);
    s.print_at(14, 22, "Number of labels per item");
    const int exit = editor_->input_digits_field({14, 48, common::FieldType::digits, 4, "1"});
    if (exit >= 3) return Flow::back;
    const int n = exit == 2 ? 1 : int(editor_->field_value());
    if (n < 1) {
      s.show_error_message("Invalid Quantity");
      continue;
    }
    std::vector<std::pair<int, int>> items;
    const int end = int(status_.cell(common::status_cell::item_index_end));
    // Entry 0 is skipped, and the index end is exclusive: an end of 5 takes entries 1 to 4. The
    // capacity also bounds the loop, should the status file's end reach beyond the block. Halving
    // the key gives the item number.
    for (int p = 1; p < end && p < item_block_.entry_capacity(); ++p)
      items.emplace_back(common::read_index_entry(rt(), item_block_, p).key / 2, n);
    return print_labels(items, false);
  }
}

FormsProgram::Flow FormsProgram::labels_for_selected_items() {
  common::Screen& s = screen();
  s.locate_clear_to_bottom(3, 0);
  for (int i = 0; i < 4; ++i) s.print_at(4, 19 + 10 * i, "Item--Qty ");
  std::vector<std::pair<int, int>> items;
  while (int(items.size()) < max_selected) {
    s.locate_clear_line(19, 0);
    s.print_at(19, 22, "Enter item number or press ");
    s.print_inverse(ctx().enter_key_name);
    const int exit = editor_->input_digits_field({19, 58, common::FieldType::digits, 4, ""});
    // F2 drops the whole list and returns to the menu, while Enter or F1 closes the list and
    // prints what is in it.
    if (exit == 5) return Flow::back;
    if (exit == 2 || exit == 4) break;
    if (exit != 1) continue;
    const int item = int(editor_->field_value());
    if (item_position(item) <= 0) {
      s.show_error_message("Invalid Item Number");
      continue;
    }
    const int n = int(items.size());
    // The sixth item (n = 5) goes to row 6, column 29.
    const int row = 5 + n / 4;
    const int col = 19 + 10 * (n % 4);
    s.print_at(row, col, std::to_string(item));
    for (;;) {
      s.locate_clear_line(19, 0);
      s.print_at(19, 22, "Enter number of labels per item?");
      const int e = editor_->input_digits_field({19, 55, common::FieldType::digits, 4, ""});
      // Drops the item before it joins the list. As the list hasn't grown, the next item number is
      // shown in the same place.
      if (e == 3) break;
      // The value is looked at only when something was typed; other keys, the function keys among
      // them, count as an invalid quantity.
      if (e != 1 || editor_->field_value() < 1) {
        s.show_error_message("Invalid Quantity");
        continue;
      }
      items.emplace_back(item, int(editor_->field_value()));
      s.print_at(row, col + 5, std::to_string(items.back().second));
      break;
    }
  }
  if (items.empty()) return Flow::back;
  return print_labels(items, false);
}

// Prints each item's labels in list order. When received is set, items must match received_cost_
// entry by entry; otherwise the cost is worked out from the item's own cost layers.
FormsProgram::Flow FormsProgram::print_labels(const std::vector<std::pair<int, int>>& items, bool received) {
  common::ReportEngine& engine = *engine_;
  // Alignment matters only on paper. If the test doesn't end with go_on, its result goes straight
  // to the caller and nothing is printed.
  if (!engine.to_screen()) {
    const Flow f = alignment_test(19, true);
    if (f != Flow::go_on) return f;
  }
  editor_->set_function_keys(common::key_kind::operators);
  editor_->draw_key_legend(common::key_kind::operators);
  const std::string code_word = config_.text(common::config_text::price_label_code);
  Flow result = Flow::go_on;
  for (size_t i = 0; i < items.size() && result == Flow::go_on; ++i) {
    const int position = item_position(items[i].first);
    // An item missing from the index is skipped without a message; i still advances, so the costs
    // stay matched.
    if (position <= 0) continue;
    const common::Item item = common::read_item(rt(), item_block_, position);
    LabelItem label{items[i].first, item.a.description, item.a.list_price, 0};
    while (!label.description.empty() && label.description.back() == ' ') label.description.pop_back();
    label.unit_cost = received ? received_cost_[i] : average_layer_cost(item.a.layer_qty, item.b.layer_cost);
    // The count is tested before the first label, so a quantity of 0 or less prints none.
    for (int n = 0; n < items[i].second && result == Flow::go_on; ++n)
      for (const std::string& l : label_lines(label, label_date_, code_word))
        if (!engine.print_line(l)) {
          // The state must be read before it is cleared. flushed_ later makes end_program drop a
          // queue command.
          if (engine.operator_state() == common::OperatorState::flushed) flushed_ = true;
          engine.clear_operator_state();
          // The break leaves only the loop over one label's lines; the tests on result stop the
          // other two loops.
          result = Flow::end_program;
          break;
        }
  }
  editor_->set_function_keys(common::key_kind::end_flush);
  editor_->draw_key_legend(common::key_kind::end_flush);
  // Stopping a queue print leads back to the label menu, while for received lines it ends the
  // program.
  if (result == Flow::end_program && !received) return Flow::go_on;
  return result;
}

}  // namespace entry
