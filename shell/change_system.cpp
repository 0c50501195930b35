/*
 * Runs the dialogues for leaving the module or changing the program disk, and tests whether the
 * programs of commands 59 and 91 can be opened. The dialogues share one pattern: try to open a
 * file on a drive, go on if that works, else draw a screen, wait for a key and try again or give
 * up. Screen, editor, queue and drive data all belong to the ModuleMenu passed in. The MenuRedraw
 * result tells the menu whether its own screen has been overwritten, and the test for command 91
 * can itself lead into the Change/Exit dialogue.
 */
#include "shell/change_system.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/field_editor.h"
#include "common/screen.h"
#include "common/system_info.h"
#include "launcher/system_block.h"
#include "shell/command_queue.h"
#include "shell/menu_screen_parts.h"
#include "shell/module_menu.h"

namespace shell {

namespace {

namespace field_exit = common::field_exit;

constexpr int external_ledgers = 59;
constexpr int sibling_package = 91;
constexpr int file_not_found = 53;
constexpr int prompt_row = 8;
// Messages are cleared from this row down, which leaves the option list and the prompt on row 8
// standing; clearing from prompt_row removes prompt and message together.
constexpr int message_start_row = 10;

// The file initial "C" of the program prefix ("C:C").
std::string file_initial(ModuleMenu& menu) {
  // Position 2 is the character behind drive letter and colon. The length test comes first because
  // substr throws when its start lies beyond the end of the text. The launcher is given this
  // initial with the file name and no drive, while open_error gets the whole prefix.
  const std::string& prefix = menu.ctx().program_prefix;
  return prefix.size() >= 3 ? prefix.substr(2, 1) : std::string("C");
}

bool fixed_program_drive(ModuleMenu& menu) {
  return menu.ctx().program_drive_type == int(launcher::DriveType::fixed);
}

// ---------------------------------------------------------------------------
// Choice 3

enum class Choice3 { to_menu, test_again, show_screen };

// Holds the state of one visit to choice 3. run() repeats screen_and_prompt(), whose result says
// whether to leave, to look for the master menu program again or only to redraw.
class ChangeOrExit {
 public:
  explicit ChangeOrExit(ModuleMenu& menu) : menu_(menu), s_(menu.screen()) {}

  void run() {
    // Starting with the test means that no Change/Exit screen appears when the master menu program
    // is already on the drive.
    Choice3 next = Choice3::test_again;
    while (next != Choice3::to_menu) {
      // The test is made only on the first round and after option 3, when the operator has been
      // asked to change the disk; show_screen skips it. A successful hand-over does not come back,
      // so the screen below is reached only when the program could not be opened.
      if (next == Choice3::test_again && open_error(menu_, menu_.ctx().program_prefix + "99GATE.EXE") == 0)
        menu_.hand_over_to_launcher(2, file_initial(menu_) + "99GATE.EXE", " ", 0, 0, 0);
      next = screen_and_prompt();
    }
  }

 private:
  int centre() { return menu_.ctx().centre_column; }

  void draw() {
    draw_menu_title_rows(menu_);
    s_.colour_normal();
    // The title is 24 characters long, so starting 12 left of the centre column centres it.
    print_with_inverse(menu_, 2, centre() - 12, "", " Change/Exit ZEB System ");
    s_.print_at(4, centre() - 15, " 1 .. Exit to DOS");
    s_.print_at(5, centre() - 15, " 2 .. Specify drive configuration");
    s_.print_at(6, centre() - 15, " 3 .. Change ZEB System");
  }

  // Draws the option list once and then loops on the prompt. Each `continue` clears only from the
  // prompt row down, so the list need not be drawn again.
  Choice3 screen_and_prompt() {
    draw();
    for (;;) {
      s_.colour_normal();
      s_.locate_clear_to_bottom(prompt_row, 0);
      print_with_inverse(menu_, prompt_row, centre() - 16, "Enter option number or press ", menu_.f1_label(),
                         " ");
      // The field begins where the printed prompt left the cursor, because the width of the key
      // label may vary; nothing may be printed between the two.
      const int exit = menu_.editor().edit_digits_field(
          common::Field{prompt_row, menu_.rt().cursor_col(), common::FieldType::digits, 1, ""});
      if (exit == field_exit::back || exit == field_exit::key_code_1) return Choice3::to_menu;
      if (exit != field_exit::accepted) continue;
      const int option = int(menu_.editor().field_value());
      // Coming back from the confirmation means the operator did not agree, so the prompt is shown
      // again.
      if (option == 1) {
        confirm_exit_to_dos();
        continue;
      }
      if (option != 2 && option != 3) continue;
      const KeyAnswer key = start_up_disk_screen(option);
      if (key == KeyAnswer::backspace) continue;
      if (key == KeyAnswer::f1) return Choice3::to_menu;
      // The Start-up disk should now be in the drive, so run() looks for the master menu program
      // once more.
      if (option == 3) return Choice3::test_again;
      if (open_error(menu_, menu_.ctx().program_prefix + "00INIT.EXE") == 0)
        menu_.hand_over_to_launcher(2, file_initial(menu_) + "00INIT.EXE", " ", 0, 0, 0);
      // Reached when the configuration program could not be opened: the disk message has covered
      // the prompt, and run() draws the whole screen anew without testing for the master menu.
      return Choice3::show_screen;
    }
  }

  // "Y" ends the session; "N" or backspace returns to the prompt.
  void confirm_exit_to_dos() {
    // The long question has 45 characters and does not fit a screen of 40 columns; the short one
    // has 24.
    const bool narrow = menu_.ctx().screen_width <= 40;
    for (;;) {
      s_.colour_normal();
      s_.locate_clear_to_bottom(message_start_row, 0);
      if (narrow) {
        s_.print_at(message_start_row, centre() - 13, "Exit to DOS.  OK? (Y/N) ");
      } else {
        s_.print_at(message_start_row, centre() - 22, " You have selected 'Exit to DOS'.  OK? (Y/N) ");
      }
      s_.colour_field();
      const int exit = menu_.editor().edit_yes_no_field(
          common::Field{message_start_row, menu_.rt().cursor_col(), common::FieldType::yes_no, 1, ""});
      // The normal colours are restored before the exit is judged, so every way out of the loop
      // leaves them set.
      s_.colour_normal();
      if (exit == field_exit::back) return;
      if (exit != field_exit::accepted) continue;
      // The hand-over ends the session, so the lines below run only for an answer other than "Y".
      if (menu_.editor().field_text() == "Y") menu_.hand_over_to_launcher(0, " ", " ", 0, 0, 0);
      s_.locate_clear_to_bottom(message_start_row, 0);
      return;
    }
  }

  KeyAnswer start_up_disk_screen(int option) {
    // The text lines are padded with blanks to 33 characters for both options, so they form an
    // even block around the centre column.
    const int column = centre() - 16;
    const std::string drive(1, program_drive_letter(menu_));
    s_.colour_normal();
    s_.locate_clear_to_bottom(message_start_row, 0);
    s_.print_at(10, column,
                option == 2 ? "To  specify drive  configuration," : "To  change  ZEB  System,   please");
    s_.print_at(11, column, "replace   the   program  disk  in");
    s_.print_at(12, column, "drive " + drive + "  with  the Start-up disk.");
    print_with_inverse(menu_, 14, centre() - 12, "When ready, press ", menu_.ctx().enter_key_name);
    s_.print_at(16, centre() - 6, " Otherwise");
    print_with_inverse(menu_, 18, centre() - 18, "to remain in this system, press ", menu_.f1_label(), " ");
    return wait_answer_key(menu_);
  }

  ModuleMenu& menu_;
  common::Screen& s_;
};

// ---------------------------------------------------------------------------
// Choice 5 on a diskette system

void draw_change_menu_screen(ModuleMenu& menu) {
  common::Screen& s = menu.screen();
  const int centre = menu.ctx().centre_column;
  const int column = centre - 15;
  draw_menu_title_rows(menu);
  s.colour_normal();
  print_with_inverse(menu, 2, centre - 6, "", " Change Menu ");
  s.print_at(6, column, "Change  to  the  next  menu  by");
  s.print_at(7, column, "inserting the  desired  program");
  s.print_at(8, column, std::string("disk in drive ") + program_drive_letter(menu) + ".");
  print_with_inverse(menu, 10, column, "When ready, press ", menu.ctx().enter_key_name);
  print_with_inverse(menu, 13, column, "Otherwise, press ", menu.f1_label(), " ");
}

// ---------------------------------------------------------------------------
// The presence test

// The notice of the sibling package: a count and that many lines.
std::vector<std::string> read_package_notice(ModuleMenu& menu) {
  plat::Runtime& rt = menu.rt();
  std::vector<std::string> lines;
  // An error inside the trap ends the reading but keeps the lines already stored, so a missing
  // file gives an empty notice and a short one gives what it holds. A count of 40 stops at 25
  // lines.
  rt.trap([&] {
    rt.open(1, program_drive(menu) + "BUY-KIVO.ZEB", plat::FileMode::input);
    const double count = rt.input_number(1);
    for (int i = 0; i < count && i < 25; ++i) lines.push_back(rt.line_input(1));
  });
  // Closed in a trap of its own so that file number 1 is released after a failed read too, and an
  // error on closing does not lose the lines.
  rt.trap([&] { rt.close(1); });
  return lines;
}

void show_package_notice(ModuleMenu& menu) {
  const std::vector<std::string> lines = read_package_notice(menu);
  // Without a notice the screen is left untouched; the caller still shows its one-line message.
  if (lines.empty()) return;
  common::Screen& s = menu.screen();
  draw_menu_title_rows(menu);
  s.colour_normal();
  // Only what fits between the title rows and the message row.
  const size_t width = size_t(std::max(1, menu.ctx().screen_width - 2));
  int row = 3;
  for (const std::string& line : lines) {
    if (row >= menu.ctx().message_row) break;
    s.print_at(row++, 1, line.substr(0, width));
  }
}

void draw_insert_start_up_disk(ModuleMenu& menu, const std::string& drive) {
  common::Screen& s = menu.screen();
  menu.draw_title_rows("I/C - Build External Ledgers", " 2.59 ", true);
  s.colour_normal();
  const bool fixed = fixed_program_drive(menu);
  const std::string first =
      fixed ? "Insert your Start-up" : "Replace the disk in drive " + drive.substr(0, 1);
  // The column is worked out from the first line alone, 20 characters on a fixed disk and 27
  // otherwise, and the lines below share it.
  const int column = centred_column(menu, first.size());
  s.print_at(8, column, first);
  s.print_at(9, column,
             fixed ? "Disk  in   Drive  " + drive.substr(0, 1) + "." : "with   your  Start-up  Disk.");
  print_with_inverse(menu, 11, column, "When ready press ", menu.ctx().enter_key_name);
  print_with_inverse(menu, 13, column, "Otherwise, press ", menu.f1_label(), " ");
}

}  // namespace

MenuRedraw change_or_exit_dialogue(ModuleMenu& menu) {
  ChangeOrExit(menu).run();
  return MenuRedraw::screen;
}

MenuRedraw change_menu_by_disk_dialogue(ModuleMenu& menu) {
  const std::string prefix = menu.ctx().program_prefix;
  // Remembers whether the menu has been drawn over. A refusal on the first round needs no redraw;
  // one after a wrong disk does.
  bool screen_replaced = false;
  for (;;) {
    // A program of the other menu on the drive: its disk is in already.
    const std::string marker = prefix + (menu.current_menu() == 1 ? "03ANL.EXE" : "03POE.EXE");
    // This test comes before the one on the queue, so pending commands block only a change that
    // needs another disk. It is repeated after a wrong disk, because the operator may have put in
    // the right one meanwhile.
    if (open_error(menu, marker) == 0) {
      menu.set_current_menu(menu.current_menu() == 1 ? 2 : 1);
      return MenuRedraw::screen;
    }
    if (!menu.queue().empty()) {
      menu.screen().show_error_message("Queue Not Empty");
      return screen_replaced ? MenuRedraw::screen : MenuRedraw::none;
    }
    screen_replaced = true;
    KeyAnswer key = KeyAnswer::other;
    // An unknown key draws the screen again and waits on; every known key but Enter goes back to
    // the menu.
    while (key == KeyAnswer::other) {
      draw_change_menu_screen(menu);
      key = wait_answer_key(menu);
    }
    if (key != KeyAnswer::enter) return MenuRedraw::screen;
    common::SystemInfo info;
    if (common::read_system_info_partly(menu.rt(), common::system_info_path(prefix, 3),
                                        common::SystemInfoDepth::disk_and_system, info) != 0) {
      menu.screen().show_error_message("Incorrect Program Disk Installed");
      continue;
    }
    // A disk of no known menu ends the program when the menu is drawn.
    menu.set_current_menu(int(std::clamp(info.program_disk_number, 0.0, 255.0)));
    // No entries are left at this point, but erase() also drops the must-be-last mark, which
    // removing commands does not.
    menu.queue().erase();
    return MenuRedraw::screen;
  }
}

bool external_program_ready(ModuleMenu& menu, int command) {
  // Other commands pass without any disk access.
  if (command != external_ledgers && command != sibling_package) return true;
  std::string drive = program_drive(menu);
  const std::string file = command == external_ledgers ? "C99TAB.EXE" : "KIVO.EXE";
  // Each round tries the file again on the current drive; only command 59 comes round a second
  // time, after Enter.
  for (;;) {
    const int error = open_error(menu, drive + file);
    if (error == 0) {
      if (command == sibling_package) menu.hand_over_to_launcher(1, "KIVO.EXE", " ", 100, 0, 0);
      // Built from the drive where the file was found, which may have become "A:" in an earlier
      // round: "A:" and "C" give "A:C".
      menu.set_external_ledger_prefix(drive + file_initial(menu));
      return true;
    }
    // Only a missing file is worth asking for a disk; any other error gives up and empties the
    // queue.
    if (error != file_not_found) {
      menu.screen().show_error_message("Error Condition in Drive " + drive.substr(0, 1));
      menu.queue().erase();
      return false;
    }
    if (command == sibling_package) {
      menu.queue().erase();
      if (!fixed_program_drive(menu)) {
        change_or_exit_dialogue(menu);
        return false;
      }
      show_package_notice(menu);
      menu.show_notice("KIVO Not Available On Program Drive");
      return false;
    }
    // C99TAB stands on the start-up disk: asked for in drive A on a fixed
    // disk, in the program drive on a diskette system.
    if (fixed_program_drive(menu)) drive = "A:";
    draw_insert_start_up_disk(menu, drive);
    // Keys other than Enter and F1 are passed over without drawing the screen again.
    KeyAnswer key = wait_answer_key(menu);
    while (key != KeyAnswer::enter && key != KeyAnswer::f1) key = wait_answer_key(menu);
    if (key == KeyAnswer::f1) {
      menu.queue().erase();
      return false;
    }
  }
}

}  // namespace shell
