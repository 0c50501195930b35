// C03STK: the questions some listings ask before they print: the search
// text (options 9 and 11), the item numbers (option 10) and the location
// and quantity choice of the count sheet (option 13).
#include <cmath>

#include "common/amount.h"
#include "common/field_editor.h"
#include "common/screen.h"
#include "platform/numbers.h"
#include "reports/inventory_listings.h"

namespace reports {
namespace {

using common::Field;
using common::FieldType;
namespace fx = common::field_exit;

constexpr int search_row = 10;
constexpr int search_column = 15;

constexpr int item_prompt_row = 4;
constexpr int item_prompt_column = 10;
constexpr int item_number_length = 4;
// Eight rows of five numbers, which fill screen rows 6 to 13.
constexpr size_t most_items_entered = 40;
constexpr int grid_first_row = 6;
constexpr int grid_per_row = 5;
constexpr int grid_cell_width = 6;
constexpr int grid_left_of_centre = 16;

constexpr int branch_row = 8;
constexpr int branch_column = 25;
constexpr int branch_field_column = 56;
// Room for the word "All" or a number of up to three digits.
constexpr int branch_field_length = 3;
constexpr int quantity_row = 10;
constexpr int quantity_column = 25;
// The 34 characters of the question start at column 25, so the answer field follows directly at
// 59.
constexpr int quantity_field_column = 59;
constexpr int cleared_from_row = 3;

}  // namespace

// Sets search_text_ for the search listings and returns true, or returns false when F1 cancels.
// Option 9 asks for up to six characters of the description, the other search option for a
// category of two.
bool InventoryListings::ask_search_text() {
  show_option_title();
  common::FieldEditor& editor = *editor_;
  editor.set_function_keys(common::key_kind::f1_only);
  editor.draw_key_legend(common::key_kind::f1_only);
  const bool by_description = option_.number == 9;
  const std::string prompt =
      std::string("Enter search ") + (by_description ? "description " : "category ") + "or press ";
  const std::string key = ctx().fkey_prefix + "1 ";
  // The field starts after the prompt, the key name and the single blank printed behind it, so it
  // moves with the length of both texts.
  const int column = search_column + int(prompt.size() + key.size()) + 1;
  for (;;) {
    common::Screen& s = screen();
    s.locate(search_row, search_column);
    s.print(prompt);
    s.print_highlighted(key);
    s.print(" ");
    const int exit =
        editor.input_text_field(Field{search_row, column, FieldType::text, by_description ? 6 : 2, {}});
    if (exit == fx::key_code_1) return false;
    // Enter alone searches for one blank, which sorts before letters and digits.
    if (exit == fx::empty_enter) {
      search_text_ = " ";
      return true;
    }
    if (exit == fx::accepted || exit == fx::lone_blank) {
      search_text_ = exit == fx::lone_blank ? std::string(" ") : editor.field_text();
      // An accepted field without text asks the question again.
      if (search_text_.empty()) continue;
      // Category codes are two characters.
      if (!by_description && search_text_.size() == 1) search_text_ += ' ';
      return true;
    }
  }
}

// Collects index positions in the order of entry. Enter alone and F1 both end the questions, and
// numbers already entered are kept in either case; the result is false only if there are none. A
// number entered twice is stored twice.
bool InventoryListings::ask_item_numbers() {
  show_option_title();
  common::FieldEditor& editor = *editor_;
  editor.set_function_keys(common::key_kind::f1_only);
  editor.draw_key_legend(common::key_kind::f1_only);
  const std::string prompt = "Enter the item number or press ";
  const std::string key = ctx().fkey_prefix + "1 ";
  const int column = item_prompt_column + int(prompt.size() + key.size()) + 1;
  const int index_end = int(status_.cell(common::status_cell::item_index_end));
  entered_positions_.clear();
  for (;;) {
    common::Screen& s = screen();
    s.locate(item_prompt_row, item_prompt_column);
    s.print(prompt);
    s.print_highlighted(key);
    s.print(" ");
    const int exit =
        editor.input_digits_field(Field{item_prompt_row, column, FieldType::digits, item_number_length, {}});
    if (exit == fx::empty_enter || exit == fx::key_code_1) break;
    if (exit != fx::accepted) continue;
    // Once 40 numbers are in, another one only brings the message. The loop goes on until Enter
    // alone or F1 ends it.
    if (entered_positions_.size() >= most_items_entered) {
      s.show_error_message("Too Many Items");
      continue;
    }
    const double number = editor.field_value();
    const int position = common::find_item_in_index(rt(), block_, index_end, number);
    // Index positions count from 1, so 0 is free to mean that the item wasn't found.
    if (position == 0) {
      s.show_error_message("Invalid Item Number");
      continue;
    }
    const int n = int(entered_positions_.size());
    std::string shown = common::plain_number_text(number);
    // Blanks in front line the numbers up on the right within their cells.
    if (shown.size() < size_t(grid_cell_width)) shown.insert(0, size_t(grid_cell_width) - shown.size(), ' ');
    // Five cells to a row: the eighth number has n = 7 and goes to row 7 / 5 + 6 = 7, in the third
    // cell. On a screen 80 wide that cell starts at column 12 + 40 - 16 = 36.
    s.print_at(n / grid_per_row + grid_first_row,
               (n % grid_per_row) * grid_cell_width + ctx().screen_width / 2 - grid_left_of_centre, shown);
    entered_positions_.push_back(position);
  }
  return !entered_positions_.empty();
}

// Asks for the location first and the quantity choice second, and returns false if the operator
// leaves either question. Without branches the first question is skipped and location_ stays 0,
// the central location.
bool InventoryListings::ask_count_sheet() {
  show_option_title();
  common::FieldEditor& editor = *editor_;
  editor.set_function_keys(common::key_kind::end_flush);
  editor.draw_key_legend(common::key_kind::end_flush);
  common::Screen& s = screen();
  for (;;) {
    // Each pass starts afresh, so going back also drops an earlier answer of "All".
    location_ = 0;
    all_locations_ = false;
    while (branch_count_ > 0) {
      s.print_at(branch_row, branch_column, "Enter branch number or `All'");
      s.print_at(branch_row + 1, branch_column, "0 for central location");
      const int exit = editor.input_text_field(
          Field{branch_row, branch_field_column, FieldType::text, branch_field_length, {}});
      if (exit == fx::empty_enter) continue;
      if (exit != fx::accepted && exit != fx::lone_blank) return false;
      const std::string answer = common::upper_case_answer(editor.field_text());
      // Letters sort after '9', so this tells a word from a number. A word other than "All", in
      // upper or lower case, repeats the question without a message.
      if (!answer.empty() && answer[0] > '9') {
        if (answer != "ALL") continue;
        all_locations_ = true;
        break;
      }
      // Only a whole number from 0 to the branch count names a location.
      const double v = plat::val(answer);
      // With four branches 0 to 4 pass, while 5, -1 and 1.5 bring the message.
      if (v < 0 || v > branch_count_ || v != std::floor(v)) {
        s.show_error_message("Illegal Branch Location");
        continue;
      }
      location_ = int(v);
      break;
    }
    for (;;) {
      s.print_at(quantity_row, quantity_column, "List with quantity on hand? (Y/N) ");
      const int exit =
          editor.input_yes_no_field(Field{quantity_row, quantity_field_column, FieldType::yes_no, 1, {}});
      // Tested as a range: key_code_1 and the codes above it leave the dialogue.
      if (exit >= fx::key_code_1) return false;
      if (exit == fx::back) break;
      if (exit != fx::accepted) continue;
      const std::string answer = common::upper_case_answer(editor.field_text());
      if (answer != "Y" && answer != "N") continue;
      with_quantity_ = answer == "Y";
      s.locate_clear_to_bottom(cleared_from_row, 0);
      return true;
    }
    // Backspace goes back to the branch question.
    if (branch_count_ == 0) return false;
  }
}

}  // namespace reports
