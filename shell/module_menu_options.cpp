// The module menu's confirmation screen of End-of-Period, End-of-Year and
// the transfers, and the option sub-menus of 25, 32, 34 and 73.
#include <string>
#include <utility>
#include <vector>

#include "common/screen.h"
#include "shell/command_table.h"
#include "shell/module_menu.h"

namespace shell {

namespace {

// The exit of a field ended by F1 (key code 1 on an empty field).
constexpr int f1_exit = common::field_exit::key_code_1;
constexpr int schedules = 73;

// The text of one sub-menu. option_screen fills it with braces by position, so the order of the
// fields matters. The lines own their strings because those of command 32 are put together at run
// time, while title and screen_id only view literals.
struct OptionScreen {
  std::string_view title;
  std::string_view screen_id;
  // The option lines start two rows below this one. The longest list, 14 options for command 25,
  // therefore begins at row 3: its lines fill rows 5 to 18 and leave row 20 for the option queue
  // and row 22 for the prompt.
  int erase_row = 5;  // the row of " 0  Erase Queue"
  // Each option's label (shown in inverse) and text.
  std::vector<std::pair<std::string, std::string>> lines;
};

// The labels show the numbers the user types, and option_menu passes such a number on unchanged,
// so they must match what the queue's add_option accepts. A command without a sub-menu gets an
// empty title and no lines.
OptionScreen option_screen(int command) {
  OptionScreen o;
  switch (command) {
    case 73:
      o = {"I/C - Print  Schedules",
           " 2.73 ",
           6,
           {{" 1 ", "Print General Ledger Accounts"},
            {" 2 ", "Print Customers (Numeric)"},
            {" 3 ", "Print Customers (Alphabetic)"},
            {" 4 ", "Print Vendors   (Numeric)"},
            {" 5 ", "Print Vendors   (Alphabetic)"},
            {"99 ", "Print All"}}};
      break;
    case 32:
      o = {"I/C - Print I/C Income Statement", " 2.32 ", 5, {}};
      // Options 1 to 9 stand for the department of the same number; d = 3 gives the label " 3" and
      // a text ending in "3". Department 0 has to be option 10, because typing 0 in the sub-menu
      // erases.
      for (int d = 1; d <= 9; ++d)
        o.lines.emplace_back(" " + std::to_string(d),
                             "Print I/C Income Statement Department  " + std::to_string(d));
      o.lines.emplace_back("10", "Print I/C Income Statement Department  0");
      o.lines.emplace_back("11", "Print I/C Income Statement Consolidated");
      o.lines.emplace_back("99", "Print I/C Income Statement All");
      break;
    case 25:
      o = {"I/C - Print Inventory",
           " 1.25 ",
           3,
           {{" 1 ", "Print by Item Number        (All)"},
            {" 2 ", "Print by Department Number  (All)"},
            {" 3 ", "Print by Description        (All)"},
            {" 4 ", "Print by Primary Vendor     (All)"},
            {" 5 ", "Print by Category           (All)"},
            {" 6 ", "Print Price List            (All)"},
            {" 7 ", "Print Low Balance Items     (Search)"},
            {" 8 ", "Print Backordered Items     (Search)"},
            {" 9 ", "Print by Description        (Select)"},
            {"10 ", "Print by Item Number        (Select)"},
            {"11 ", "Print by Category           (Select)"},
            {"12 ", "Print Cost Layers           (All)"},
            {"13 ", "Print Inventory Count Sheet (All)"},
            {"14 ", "Print by Branch Location    (All)"}}};
      break;
    case 34:
      o = {"I/C - Print  Sales Analysis",
           " 2.34 ",
           5,
           {{" 1", "Print Sales Analysis by Item number"},
            {" 2", "Print Sales Analysis by Category"},
            {" 3", "Print Sales Analysis by Department"},
            {"99", "Print Sales Analysis All"}}};
      break;
    default:
      break;
  }
  return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// 41, 42, 51 and 52

bool ModuleMenu::confirm_command(int command) {
  common::Screen& s = screen();
  const int column = ctx().centre_column - 19;
  const bool period_end = command == 41 || command == 42;
  // A command not found in the table is no error here: the title is then just "I/C - ".
  const CommandRow* row = find_command(std::to_string(command));
  const std::string title = "I/C - " + std::string(row != nullptr ? row->description : "");
  // Each pass draws the whole screen again. Only F1 and "GO" leave the loop; any other answer
  // leads to a fresh, empty field.
  for (;;) {
    draw_title_rows(
        title, common::make_screen_id(launcher::QueueEntry{uint8_t(current_menu_), uint8_t(command), 0}));
    std::vector<std::string> lines;
    lines.push_back(period_end
                        ? std::string("You have selected the End-Of-") + (command == 41 ? "Period" : "Year")
                        : std::string("You have selected the `Transfer'"));
    lines.insert(lines.end(), {"command.   Before continuing,  make", "sure   that  you   have   completed",
                               "the  following  steps:", "", "1. Post I/C General Ledger",
                               "2. Print All Journals", "3. Print All Financial Statements"});
    if (period_end) {
      lines.push_back("4. Execute Transfers");
      lines.push_back("5. Make a Backup Diskette");
      // Command 41 gets an empty line in place of step 6. Both period ends thus have 12 lines on
      // rows 5 to 16, with the "GO" line on row 17; a transfer has 9 lines, which puts it on row
      // 14.
      lines.push_back(command == 42 ? "6. Execute End-Of-Period" : "");
    }
    lines.push_back("");
    int r = 5;
    s.colour_normal();
    for (const std::string& line : lines) s.print_at(r++, column, line);
    s.print_at(r, column, "To queue this command, enter `");
    s.colour_field();
    s.print("GO");
    s.colour_normal();
    s.print("'.");
    r += 2;
    s.print_at(r, column, "        Otherwise");
    r += 2;
    s.print_at(r, column, "press ");
    s.print_inverse(f1_label());
    s.print(" ");

    // The field starts where the cursor stands after the F1 label, because the label's length
    // depends on fkey_prefix. Nothing may be printed between the label and this line.
    const common::Field field{r, rt().cursor_col(), common::FieldType::text, 2, ""};
    const int exit = editor().show_and_edit_field(field);
    if (exit == f1_exit) return false;
    if (exit == common::field_exit::accepted && common::upper_case_answer(editor().field_text()) == "GO")
      return true;
  }
}

// ---------------------------------------------------------------------------
// The option sub-menus

void ModuleMenu::option_menu(int command) {
  common::Screen& s = screen();
  const int column = ctx().centre_column - 17;
  for (;;) {
    // Only the schedules need today's date, and it is asked for only while the placeholder stands.
    // F1 at that prompt leaves the sub-menu without queuing anything.
    if (command == schedules && values_.today_date == "MM/DD/YY" && !ask_today_date()) return;
    draw_option_menu(command);
    bool again = false;
    // The inner loop redraws just the option queue and the prompt row; the list of options stays
    // on the screen between entries.
    while (!again) {
      draw_option_queue(command);
      s.locate_clear_line(22, column);
      s.colour_normal();
      s.print("Enter option number or press ");
      s.print_inverse(f1_label());
      s.print(" ");
      const common::Field field{22, s.rt().cursor_col(), common::FieldType::digits, 2, ""};
      const int exit = editor().show_and_edit_field(field);
      if (exit == f1_exit) return;
      if (exit == common::field_exit::back) {
        again = command == schedules;
        continue;
      }
      if (exit != common::field_exit::accepted) continue;
      // The field takes at most two digits, so the value fits an int easily.
      const int option = int(editor().field_value());
      if (option == 0) {
        // Zero concerns this sub-menu's command only, unlike Erase Queue on the main menu, which
        // empties the whole queue.
        queue_.remove_command(command);
        continue;
      }
      const std::string refusal = queue_.add_option(command, option, current_menu_);
      // Success needs no drawing here, because the next pass starts with draw_option_queue, which
      // shows the new option.
      if (!refusal.empty()) s.show_error_message(refusal);
    }
  }
}

// Asks until the date is valid or F1 is pressed. True means the date is stored in both places;
// false means the user gave up and nothing was changed.
bool ModuleMenu::ask_today_date() {
  common::Screen& s = screen();
  const int centre = ctx().centre_column;
  for (;;) {
    s.locate_clear_to_bottom(21, 0);
    s.colour_normal();
    s.print_at(20, centre - 17, "Enter today's date or press ");
    s.print_inverse(f1_label());
    // The 14 characters of "Today's Date: " start at centre - 17, so the value belongs at centre -
    // 3. With a centre of 40 that is column 23 for the label and 37 for the field, the same place
    // where draw_option_menu prints the date later.
    const common::Field field{4, centre - 3, common::FieldType::text, 8, ""};
    const int exit = editor().show_and_edit_field(field);
    if (exit == f1_exit) return false;
    if (exit != common::field_exit::accepted) continue;
    const std::optional<std::string> date =
        valid_date(*this, common::upper_case_answer(editor().field_text()));
    if (!date) {
      s.show_error_message("Invalid Today's Date");
      continue;
    }
    // The checked form is kept, not the typed text. The working copy ends the placeholder state
    // that option_menu tests, and the session block carries the date beyond this program.
    values_.today_date = *date;
    session().set_today_date(*date);
    s.colour_field();
    s.print_at(4, centre - 3, *date);
    s.colour_normal();
    return true;
  }
}

void ModuleMenu::draw_option_menu(int command) {
  common::Screen& s = screen();
  const int column = ctx().centre_column - 17;
  const OptionScreen o = option_screen(command);
  draw_title_rows(o.title, o.screen_id);
  if (command == schedules) {
    s.print_at(4, column, "Today's Date: ");
    s.colour_field();
    s.print(values_.today_date);
    s.colour_normal();
  }
  int row = o.erase_row;
  s.print_at(row, column, " 0  Erase Queue");
  // Leaves one empty row between the erase line and the first option.
  row += 2;
  for (const auto& [label, text] : o.lines) {
    s.locate(row++, column);
    s.print_inverse(label);
    s.print("  " + text);
  }
}

void ModuleMenu::draw_option_queue(int command) {
  common::Screen& s = screen();
  s.locate_clear_line(20, 0);
  const std::string list = queue_.option_list(command);
  s.colour_inverse();
  // An empty list reads " Option Queue: Empty". A filled one gets a trailing blank, so the inverse
  // bar extends one cell past the last option.
  s.print_at(20, ctx().centre_column - 17,
             " Option Queue" + (list.empty() ? std::string(": Empty") : ": " + list + " "));
  s.colour_restore();
}

}  // namespace shell
