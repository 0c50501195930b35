/*
 * Runs the menu as an endless loop: draw the main screen, take entries at the prompt until one
 * needs a full redraw, then draw again. Each entry is classified first and then changes the queue,
 * opens a sub-menu or dialogue, or runs an action; the bool or MenuRedraw that comes back says how
 * much to draw. Working values are held in values_ and mirrored in the session block, so a change
 * has to reach both. Run Queue is the main way out: it checks the queue, writes it to the session
 * block and chains to another program. The editor must exist and start() must have run before the
 * first prompt.
 */
#include "shell/module_menu.h"

#include <algorithm>
#include <array>

#include "common/amount.h"
#include "common/field_keys.h"
#include "common/period_end_files.h"
#include "common/screen.h"
#include "common/system_info.h"
#include "shell/command_table.h"
#include "shell/module_menu_dialogues.h"

namespace shell {

namespace {

namespace sf = launcher::session_field;
using menu_layout::left_column;
using menu_layout::right_column;

// One command line of a menu: its place, number and text. The number is
// shown in inverse for the commands that may be queued with others and in
// the normal colour for those that run alone.
struct MenuLine {
  int row = 0;
  int column = 0;
  int command = 0;
  std::string_view text;
};

// Both menu tables need the same number of elements, because draw_command_list picks one of them
// through a single reference. When a line is added to one menu, the other cannot simply be padded:
// an element left out takes the MenuLine defaults and would be drawn as command 0 at row 0, column
// 0.
constexpr std::array<MenuLine, 15> menu_1_lines{{
    {8, left_column, 11, "Enter Purchase Orders"},
    {8, right_column, 21, "Print Cash Receipts Journal"},
    {9, left_column, 12, "Enter Merchandise Purchased"},
    {9, right_column, 22, "Print Merchandise Purchased"},
    {10, left_column, 13, "Enter Invoice Register"},
    {10, right_column, 23, "Print Invoice Register"},
    {11, left_column, 14, "Enter General Journal"},
    {11, right_column, 24, "Print General Journal"},
    {12, left_column, 15, "Enter Inventory Adjustments"},
    {12, right_column, 25, "Print Inventory"},
    {13, left_column, 16, "Enter Initial Inventory"},
    {13, right_column, 26, "Print Mdse Purchased (Due Date)"},
    {14, left_column, 61, "Print Purchase Orders"},
    {14, right_column, 62, "Print Price Labels"},
    {15, right_column, 63, "Print Daily Invoices"},
}};

constexpr std::array<MenuLine, 15> menu_2_lines{{
    {8, left_column, 31, "Post I/C General Ledger"},
    {8, right_column, 41, "Process End-of-Period"},
    {9, left_column, 32, "Print I/C Income Statement"},
    {9, right_column, 42, "Process End-of-Year"},
    {10, left_column, 33, "Print Trial Balance"},
    {11, left_column, 34, "Print Sales Analysis"},
    {11, right_column, 71, "Create Company"},
    {12, right_column, 72, "Edit Accounts"},
    {13, left_column, 51, "Transfer to G/A"},
    {13, right_column, 73, "Print Schedules"},
    {14, left_column, 52, "Transfer to A/R"},
    {14, right_column, 74, "Change Company Code"},
    {15, left_column, 59, "Build External Ledgers"},
    {15, right_column, 75, "Recover Space"},
    {16, right_column, 91, "Exit to KIVO"},
}};

// These numbers must agree with the ones draw_action_lines prints, since take_action switches on
// the number the user typed.
constexpr int run_queue_action = 1;
constexpr int erase_queue_action = 2;
constexpr int change_exit_action = 3;
constexpr int company_dates_action = 4;
constexpr int change_menu_action = 5;
constexpr int print_destination_action = 6;

// run_queue compares the first queued command with these two numbers; for them it leaves without
// writing the queue to the session block.
constexpr int external_ledgers = 59;
constexpr int sibling_package = 91;

// "MM-DD-YYYY" of the machine's clock as "MM/DD/YY".
std::string session_date(std::string_view clock_date) {
  // A text too short to cut gives the placeholder that the rest of the menu reads as "no date
  // yet". Otherwise characters 0-1, 3-4 and 8-9 are used, so "03-15-1991" becomes "03/15/91".
  if (clock_date.size() < 10) return "MM/DD/YY";
  return std::string(clock_date.substr(0, 2)) + "/" + std::string(clock_date.substr(3, 2)) + "/" +
         std::string(clock_date.substr(8, 2));
}

}  // namespace

// ---------------------------------------------------------------------------
// Start

void ModuleMenu::main() {
  // Without a session there is nothing to show: the queue runner sets one up
  // and comes back.
  if (!ctx().has_session) chain_to_program("QRN");
  common::FieldEditorOptions options;
  options.hidden_echo = 'X';
  options.legend = false;
  options.quiet_unused_function_keys = true;
  // editor() dereferences this optional without a check, so it has to be filled before any prompt
  // or dialogue runs.
  editor_.emplace(screen(), options);
  editor_->set_function_keys(common::key_kind::f1_only);
  start();
  for (;;) {
    draw_main_screen();
    command_prompt();
  }
}

// Brings the session block and the working copies into a known state before the first draw.
// read_values has to come before the checks below, because they correct the copies and then store
// the corrected values back.
void ModuleMenu::start() {
  const launcher::SessionBlock s = session();
  s.set_option_byte(0);
  s.set_index_loaded(0);
  queue_.erase();
  external_ledger_prefix_ = ctx().program_prefix;
  read_values();

  // Only the placeholder is replaced by the machine's date; a date already held in the session
  // stays as it is.
  if (values_.today_date == "MM/DD/YY") {
    values_.today_date = session_date(rt().date());
    s.set_today_date(values_.today_date);
  }
  // Nothing of an earlier queue survives an arrival here.
  for (int n = sf::current_command; n <= sf::reserved_106; ++n) s.set_byte(n, 0);

  // The values kept are 0, 2, 3 and 4. A stored 1 or 7, for example, becomes 0, the screen. The
  // result is written back further down, so the session block and the working copy agree from here
  // on.
  if (values_.print_destination == 1 || values_.print_destination > 4) values_.print_destination = 0;
  // A kind of 0 (never configured) is taken like 1: the parallel printer.
  if (values_.printer_kind <= 1 || values_.printer_kind > 3) values_.printer_kind = 2;
  s.set_print_destination(uint8_t(values_.print_destination));
  s.set_printer_kind(uint8_t(values_.printer_kind));

  if (ctx().program_drive_type == int(launcher::DriveType::removable)) {
    // The inserted program disk decides the menu. A missing system file is
    // left to the terminal-error handler.
    const common::SystemInfo info = common::read_system_info(
        rt(), common::system_info_path(ctx().program_prefix, 3), common::SystemInfoDepth::disk_and_system);
    // The clamp comes before the cast because converting a double outside the range of uint8_t is
    // undefined. A disk number of 300 is stored as 255, which the test below then turns into menu
    // 1.
    s.set_current_menu(uint8_t(std::clamp(info.program_disk_number, 0.0, 255.0)));
  }
  int menu = s.current_menu();
  if (menu == 0 || menu > 2) menu = 1;
  set_current_menu(menu);
}

void ModuleMenu::read_values() {
  const launcher::SessionBlock s = session();
  values_.company_code = s.company_code();
  values_.as_of_date = s.as_of_date();
  values_.today_date = s.today_date();
  values_.entered_password = s.entered_password();
  // Letter code 67 with major 1 and minor 3 gives "C.13": the point follows the letter, and
  // nothing separates the two numbers.
  values_.version_text = std::string(1, char(s.version_letter())) + "." +
                         common::plain_number_text(s.version_major()) +
                         common::plain_number_text(s.version_minor());
  values_.printer_id_line = s.printer_id_line();
  values_.print_destination = s.print_destination();
  values_.printer_kind = s.printer_kind();
  values_.data_drive = s.data_drive_letter();
}

void ModuleMenu::set_current_menu(int menu) {
  // Member and session block are set together here, so a menu change should go through this method
  // and not assign current_menu_ directly.
  current_menu_ = menu;
  session().set_current_menu(uint8_t(menu));
}

std::string ModuleMenu::drive_label() const {
  return std::string("(") + values_.data_drive + ") " + values_.company_code;
}

std::string ModuleMenu::f1_label() { return ctx().fkey_prefix + "1 "; }

// ---------------------------------------------------------------------------
// Drawing

void ModuleMenu::draw_title_rows(std::string_view title, std::string_view screen_id, bool company_line) {
  screen().show_heading(title, screen_id.empty() ? std::nullopt : std::optional(screen_id),
                        company_line ? "Company Code: " + drive_label() : std::string());
}

void ModuleMenu::draw_main_screen() {
  // Only a program disk of an unknown menu can bring this about.
  if (current_menu_ != 1 && current_menu_ != 2) rt().end(0);
  common::Screen& s = screen();
  s.clear_screen();
  s.colour_heading();
  s.locate(0, 0);
  s.print_centred(ctx().system_title);
  s.locate(1, 0);
  s.print_centred("Inventory Control - Version " + values_.version_text);
  std::string menu_line = "Menu   - ";
  // Overwrites two of the three blanks after "Menu" without changing the length, so "Menu   - "
  // becomes "Menu 1 - ".
  menu_line.replace(4, 2, " " + std::to_string(current_menu_));
  menu_line += current_menu_ == 1 ? "Data Entry and Printing" : "Posting and  Maintenance";
  s.locate(2, 0);
  s.print_centred(menu_line);
  draw_action_lines();
  draw_command_list();
  draw_panel();
}

void ModuleMenu::draw_action_lines() {
  common::Screen& s = screen();
  s.colour_normal();
  s.print_at(4, left_column, "1 Run Queue");
  s.print_at(4, right_column, "2 Erase Queue");
  s.print_at(5, left_column, "3 Change/Exit ZEB System");
  s.print_at(5, right_column, "4 Enter Company Code and Dates");
  s.print_at(6, left_column, "5 Change Menu");
  s.print_at(6, right_column, "6 Print on ");
  // The destination in use stands out in inverse.
  std::string before;
  std::string current;
  std::string after;
  // Destinations 2 and 3 both end in the last branch, as the line does not tell a parallel printer
  // from a serial one.
  if (values_.print_destination == 0) {
    current = " Screen ";
    after = "/Printer/Disk";
  } else if (values_.print_destination == 4) {
    before = "Screen/Printer/";
    current = " Disk ";
  } else {
    before = "Screen/";
    current = " Printer ";
    after = "/Disk";
  }
  // The three parts follow on from where "6 Print on " left the cursor, so nothing may move it in
  // between. An empty part simply adds nothing.
  s.print(before);
  s.print_inverse(current);
  s.print(after);
}

void ModuleMenu::draw_command(int row, int column, int command, std::string_view text, bool alone) {
  common::Screen& s = screen();
  s.locate(row, column);
  if (alone) {
    s.colour_normal();
  } else {
    s.colour_inverse();
  }
  s.print(std::to_string(command));
  s.colour_normal();
  s.print(" ");
  s.print(text);
}

void ModuleMenu::draw_command_list() {
  // The reference binds to one of the constant tables without copying it; this works only while
  // both have the same array type.
  const auto& lines = current_menu_ == 1 ? menu_1_lines : menu_2_lines;
  for (const MenuLine& line : lines)
    draw_command(line.row, line.column, line.command, line.text, runs_alone(line.command));
}

// Draws the rows from values_ and queue_ alone, so one call after a change to either brings the
// screen up to date.
void ModuleMenu::draw_panel() {
  common::Screen& s = screen();
  s.locate_clear_lines(17, 0, 2);
  const auto label_and_value = [&s](int row, int column, std::string_view label, std::string_view value) {
    s.colour_normal();
    s.print_at(row, column, label);
    s.colour_field();
    s.print(value);
  };
  label_and_value(17, left_column, " Data Drive  : ", std::string(1, values_.data_drive));
  label_and_value(18, left_column, " Company Code: ", values_.company_code);
  label_and_value(18, right_column, " As-of   Date: ", values_.as_of_date);
  label_and_value(19, left_column, " Password    : ", "XXXXXX");  // the password is never shown
  label_and_value(19, right_column, " Today's Date: ", values_.today_date);

  s.locate_clear_lines(21, 0, 1);
  s.colour_inverse();
  // queue_line_layout decides how the queue is split and where each piece stands; this loop only
  // prints the pieces, all in inverse.
  for (const ScreenPiece& piece : queue_line_layout(queue_)) s.print_at(piece.row, piece.column, piece.text);
  s.colour_normal();
}

void ModuleMenu::show_notice(std::string_view text) {
  common::Screen& s = screen();
  common::SharedContext& c = ctx();
  s.locate(c.message_row, 0);
  s.clear_line();
  const std::string line = " " + std::string(text) + " ";
  // For a width of 80 and a line of 20 characters this is 60 * 0.5 + 0.5 = 30.5 before column_of.
  // A line wider than the screen would give a negative column, which the max below lifts to 0.
  const int column = common::column_of((c.screen_width - double(line.size())) * 0.5 + 0.5);
  s.set_cursor(c.message_row, std::max(0, column));
  s.print_highlighted(line);
  s.beep();
  const std::string key = rt().wait_key();
  // A function key may arrive as the lead code alone with its second part still to come. That part
  // is read and dropped here, or the next prompt would take it as typed input.
  if (key.size() == 1 && uint8_t(key[0]) == c.fkey_lead_code) rt().wait_key();
  s.locate(c.message_row, 0);
  s.clear_line();
  s.colour_restore();
}

// ---------------------------------------------------------------------------
// The command prompt

void ModuleMenu::command_prompt() {
  common::Screen& s = screen();
  for (;;) {
    s.locate_clear_line(menu_layout::prompt_row, left_column);
    s.colour_normal();
    s.print("Enter Command Number ==> ");
    // The prompt text is 25 characters long and starts at column 12, so the field begins at column
    // 37. Rewording the prompt means changing prompt_field_column too.
    const common::Field field{menu_layout::prompt_row, menu_layout::prompt_field_column,
                              common::FieldType::number, menu_layout::prompt_field_length, ""};
    // Any other way of leaving the field, F1 included, clears the row and asks again.
    if (editor().show_and_edit_field(field) != common::field_exit::accepted) continue;
    // False keeps the loop going on the same screen, as whatever the entry changed has already
    // been drawn. True goes back to main(), which draws everything again.
    if (take_prompt_entry(editor().field_text(), editor().field_value())) return;
  }
}

void ModuleMenu::show_refusal(const std::string& refusal) {
  // An empty string is how the queue's add functions report success; the panel is then redrawn to
  // show the new entry.
  if (refusal.empty()) {
    draw_panel();
  } else {
    screen().show_error_message(refusal);
  }
}

bool ModuleMenu::take_prompt_entry(const std::string& typed, double value) {
  // The queue's size is passed in because a full queue is one of the possible verdicts, reached
  // before any add function is called.
  const PromptChoice choice = classify_prompt_entry(typed, value, current_menu_, queue_.size());
  switch (choice.kind) {
    case PromptKind::invalid:
      screen().show_error_message(queue_message::invalid_command);
      return false;
    case PromptKind::queue_full:
      screen().show_error_message(queue_message::queue_is_full);
      return false;
    case PromptKind::action:
      return take_action(choice.number, typed);
    case PromptKind::ordinary:
      show_refusal(queue_.add_ordinary(choice.text, current_menu_));
      return false;
    case PromptKind::must_be_last:
      show_refusal(queue_.add_must_be_last(choice.text, current_menu_));
      return false;
    case PromptKind::alone: {
      const std::string refusal = queue_.add_alone(choice.text, current_menu_);
      if (!refusal.empty()) {
        screen().show_error_message(refusal);
        return false;
      }
      draw_panel();
      // A command that runs alone starts Run Queue at once. No typed text is passed, because the
      // user entered the command's own number and not choice 1, so "-Run Queue" is not printed
      // behind it.
      return apply(run_queue(std::nullopt));
    }
    case PromptKind::confirm:
      // Typing one of these ends the must-be-last state, whatever the answer.
      queue_.clear_must_be_last();
      // Tested before the confirmation screen, so the user is not asked for "GO" on a command the
      // queue would have to turn away.
      if (queue_.holds_alone_command()) {
        screen().show_error_message(queue_message::queue_not_empty);
        return false;
      }
      if (confirm_command(choice.number)) {
        const std::string refusal = queue_.add_confirmed(choice.text, current_menu_);
        if (!refusal.empty()) screen().show_error_message(refusal);
      }
      // The confirmation screen has replaced the main screen, so a full redraw is needed whether
      // the command was queued, refused or given up.
      return true;
    case PromptKind::option_menu:
      option_menu(choice.number);
      // The sub-menu adds its options to the queue itself; only its screen has to be replaced
      // here.
      return true;
  }
  return false;
}

bool ModuleMenu::apply(MenuRedraw redraw) {
  // The panel is drawn here and reported as false, since the prompt can then go on without a full
  // redraw; none draws nothing and also gives false.
  if (redraw == MenuRedraw::panel) draw_panel();
  return redraw == MenuRedraw::screen;
}

bool ModuleMenu::take_action(int action, const std::string& typed) {
  switch (action) {
    case run_queue_action:
      // The typed text goes along so that run_queue can place its echo directly behind it.
      return apply(run_queue(typed));
    case erase_queue_action:
      queue_.erase();
      draw_panel();
      return false;
    case change_exit_action:
      return apply(change_or_exit_system(*this));
    case company_dates_action:
      return apply(enter_company_and_dates(*this));
    case change_menu_action:
      return apply(change_menu());
    case print_destination_action:
      return apply(choose_print_destination(*this));
    default:
      return false;
  }
}

MenuRedraw ModuleMenu::change_menu() {
  // Every drive type other than fixed takes the disk dialogue, not just the removable one.
  if (ctx().program_drive_type != int(launcher::DriveType::fixed)) return change_menu_by_disk(*this);
  // Everything is on one drive: the other menu, with the queue kept.
  set_current_menu(current_menu_ == 1 ? 2 : 1);
  return MenuRedraw::screen;
}

// ---------------------------------------------------------------------------
// Run Queue

MenuRedraw ModuleMenu::run_queue(const std::optional<std::string>& typed_as_choice) {
  common::Screen& s = screen();
  if (typed_as_choice) {
    s.colour_normal();
    // A typed "1" stands at column 37, so the words start at column 38 and the row reads "1-Run
    // Queue".
    s.print_at(menu_layout::prompt_row, menu_layout::prompt_field_column + int(typed_as_choice->size()),
               "-Run Queue");
  }
  // With nothing queued the prompt just asks again, and clearing its row also removes the echo.
  if (queue_.empty()) return MenuRedraw::none;

  // The checks open the company: a period roll stopped between its renames
  // is put right first.
  common::repair_stopped_roll(rt(), ctx().data_drive, session().company_code());
  const RunQueueCheck check = run_queue_checks(*this);
  if (!check.go_on) return check.redraw;
  // The checks can empty the queue and still let the run go on; front() below needs at least one
  // entry.
  if (queue_.empty()) return MenuRedraw::screen;

  const launcher::SessionBlock session_block = session();
  // Stored ahead of the branches below, so the title is in the session block whichever way control
  // leaves.
  session_block.set_system_title(ctx().system_title);

  // Only the first entry is compared with 59 and 91. Any other first command sends the whole queue
  // to the runner.
  const int first = command_number_of(queue_.entries().front().text);
  if (first == external_ledgers) {
    // Not queued: the external-ledger program runs as the current command
    // and returns to the queue runner.
    session_block.set_current_command(
        launcher::QueueEntry{uint8_t(current_menu_), uint8_t(external_ledgers), 0});
    set_current_menu(current_menu_);
    // This is a copy, so the changed prefix applies to this one chain and the shared context keeps
    // its own program drive.
    common::SharedContext target = ctx();
    target.program_prefix = external_ledger_prefix_;
    common::chain_to_name(rt(), target, screen(), "99TAB");
  }
  if (first == sibling_package) hand_over_to_launcher(1, "KIVO.EXE", " ", 100, 0, 0);

  // Writing comes before the disk and password checks. If either refuses, queue_ still holds the
  // working copy, and the next Run Queue writes the block again.
  queue_.write_to(session_block);
  set_current_menu(current_menu_);

  if (!program_disk_readable()) {
    s.show_error_message("Incorrect Program Disk Installed");
    // A command that runs alone is dropped, as it would otherwise stay behind and block confirmed
    // commands. Ordinary entries are kept for another try.
    if (queue_.holds_alone_command()) queue_.erase();
    return MenuRedraw::screen;
  }
  if (!password_accepted(*this)) return MenuRedraw::screen;
  chain_to_program("QRN");
}

// The system file is read only to see whether reading raises an error, and its contents are
// discarded. The trap gives 0 on success, and a failure here becomes false instead of reaching the
// terminal-error handler.
bool ModuleMenu::program_disk_readable() {
  const std::string file = common::system_info_path(ctx().program_prefix, 3);
  return rt().trap([&] {
    (void)common::read_system_info(rt(), file, common::SystemInfoDepth::disk_and_system);
  }) == 0;
}

}  // namespace shell
