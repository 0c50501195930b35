/*
 * Lets the user choose where reports go and asks for consent before a printing run starts. The
 * choice dialogue stores the destination in the menu values and in the session block, then may
 * hand over to the screen or printer configuration, whose outcome decides between leaving and
 * asking again. The confirmation later reads the stored destination back, probes the report file
 * only when that is the destination, and erases it only on GO. Prompts are printed before their
 * fields are opened, because a field's column follows from the text in front of it.
 */
#include "shell/print_destination.h"

#include "common/company_code.h"
#include "common/field_editor.h"
#include "common/screen.h"
#include "shell/menu_screen_parts.h"
#include "shell/module_menu.h"
#include "shell/screen_printer_dialogues.h"

namespace shell {

namespace {

namespace field_exit = common::field_exit;

// The printer has no constant of its own: choice 2 stores printer_kind, which the printer
// configuration sets to 2 or 3, between these two values.
constexpr int destination_screen = 0;
constexpr int destination_report_file = 4;
constexpr int monochrome_video_mode = 7;
constexpr int file_not_found = 53;
constexpr int write_protected = 70;

constexpr int prompt_row = 8;
constexpr int access_code_length = 8;

// Both copies have to change together: the confirmation reads the menu value, while the session
// block keeps the number as a byte.
void store_destination(ModuleMenu& menu, int destination) {
  menu.values().print_destination = destination;
  menu.session().set_print_destination(uint8_t(destination));
}

void draw_destination_screen(ModuleMenu& menu) {
  common::Screen& s = menu.screen();
  draw_menu_title_rows(menu);
  s.colour_normal();
  print_centred_with_inverse(menu, 2, "", " Print on  Screen/Printer/Disk ");
  const std::string first = "1 Print Reports on Screen";
  const int column = centred_column(menu, first.size());
  s.print_at(4, column, first);
  s.print_at(5, column, "2 Print Reports on Printer");
  s.print_at(6, column, "3 Print Reports on Disk");
}

// The prompt of row 8 with the proposal in the field; returns the field's
// exit, the choice in `choice`.
int ask_destination(ModuleMenu& menu, int& choice) {
  common::Screen& s = menu.screen();
  const int column = menu.ctx().centre_column - 17;
  s.locate_clear_line(prompt_row, column);
  s.colour_normal();
  print_with_inverse(menu, prompt_row, column, "Enter option number or press ", menu.f1_label(), " ");
  // Proposes a change: 2 when the screen is stored, 1 when a printer or the report file is.
  const std::string proposal = menu.values().print_destination == destination_screen ? "2" : "1";
  // Read only after the prompt is printed, since the length of the F1 label shifts the field.
  const int field_column = menu.rt().cursor_col();
  const int exit = menu.editor().show_and_edit_field(
      common::Field{prompt_row, field_column, common::FieldType::digits, 1, proposal});
  // Set on every exit, even when the user backs out, so the caller has to look at the exit first.
  choice = int(menu.editor().field_value());
  return exit;
}

// Choice 0: an unmarked text field; the installation's access code switches
// the session's error trapping. Nothing tells whether it was right.
void take_access_code(ModuleMenu& menu) {
  common::Screen& s = menu.screen();
  s.colour_field();
  const int exit = menu.editor().edit_text_field(
      common::Field{prompt_row, menu.rt().cursor_col(), common::FieldType::text, access_code_length, ""});
  s.colour_normal();
  if (exit != field_exit::accepted) return;
  const std::optional<std::string> code = read_access_code(menu);
  if (!code || code->empty()) return;
  if (common::upper_case_answer(menu.editor().field_text()) != common::upper_case_answer(*code)) return;
  const launcher::SessionBlock session = menu.session();
  // Any nonzero flag becomes 0 and 0 becomes 1, so entering the code a second time undoes the
  // first.
  session.set_error_trap_off(session.error_trap_off() != 0 ? 0 : 1);
}

}  // namespace

std::optional<std::string> read_access_code(ModuleMenu& menu) {
  plat::Runtime& rt = menu.rt();
  std::string line;
  const int error = rt.trap([&] {
    rt.open(1, menu.ctx().program_prefix + std::string(access_code_file_name), plat::FileMode::input);
    line = rt.line_input(1);
  });
  // Closing has its own trap and also runs after a failed open, so its error neither escapes nor
  // replaces the one kept above.
  rt.trap([&] { rt.close(1); });
  if (error != 0) return std::nullopt;
  return common::right_trim(line);
}

// The inner loop asks again on the same screen; the outer one redraws it after a configuration
// dialogue that did not end in to_menu. The destination is stored before that dialogue starts, so
// backing out of it keeps the new choice.
MenuRedraw print_destination_dialogue(ModuleMenu& menu) {
  for (;;) {
    draw_destination_screen(menu);
    ConfigOutcome outcome = ConfigOutcome::to_menu;
    for (bool asked = false; !asked;) {
      int choice = 0;
      const int exit = ask_destination(menu, choice);
      if (exit == field_exit::back || exit == field_exit::key_code_1) return MenuRedraw::screen;
      if (exit != field_exit::accepted && exit != field_exit::empty_enter) continue;
      // The field takes one digit, so this refuses 4 to 9, while 0 goes on to the switch.
      if (choice > 3) {
        menu.screen().beep();
        continue;
      }
      switch (choice) {
        case 0:
          take_access_code(menu);
          // Continues the inner loop with asked still false, so the prompt returns without a
          // redraw.
          continue;
        case 1:
          store_destination(menu, destination_screen);
          if (menu.ctx().video_mode == monochrome_video_mode) return MenuRedraw::screen;
          outcome = screen_configuration_dialogue(menu);
          break;
        case 2:
          store_destination(menu, menu.values().printer_kind);
          outcome = printer_configuration_dialogue(menu);
          break;
        default:
          store_destination(menu, destination_report_file);
          return MenuRedraw::screen;
      }
      asked = true;
    }
    if (outcome == ConfigOutcome::to_menu) return MenuRedraw::screen;
  }
}

// ---------------------------------------------------------------------------
// The print confirmation

PrintConfirmation confirm_print_destination(ModuleMenu& menu) {
  common::Screen& s = menu.screen();
  const MenuValues& v = menu.values();
  const int destination = v.print_destination;
  const bool to_file = destination == destination_report_file;
  const bool to_screen = destination == destination_screen;
  const std::string report_file =
      common::company_prefix(std::string(1, v.data_drive) + ":", v.company_code) + ".RPT";
  bool file_present = false;
  if (to_file) {
    // Probed before anything is drawn. Error 0 means the file exists and 53 that it does not; any
    // other number ends the dialogue.
    const int error = open_error(menu, report_file);
    if (error != 0 && error != file_not_found) {
      s.show_error_message("Data Disk Not Ready");
      return PrintConfirmation::back_to_menu;
    }
    file_present = error == 0;
  }

  draw_menu_title_rows(menu, true);
  s.colour_normal();
  print_centred_with_inverse(menu, 4, "", " CAUTION ");
  print_centred_at(menu, 6, "A printing command has been requested.");
  print_centred_at(menu, 8, to_file ? "The computer now prints on " : "The computer now prints on the");
  const std::string word = to_screen ? " Screen " : to_file ? " Disk " : " Printer ";
  const int centre = menu.ctx().centre_column;
  // Allows 4 columns for the arrow and half the word, rounded up: " Printer " has 9 characters,
  // 4.5 + 0.5 gives 5, so the arrow starts 9 columns left of the centre.
  s.locate(11, (centre - 4) - int(double(word.size()) / 2 + 0.5));
  s.colour_field();
  s.print("==> ");
  s.colour_inverse();
  s.print(word);
  s.colour_field();
  s.print(" <==");
  s.colour_normal();

  const std::string& enter = menu.ctx().enter_key_name;
  int press_row = 18;
  if (!to_screen && !to_file) {
    print_centred_at(menu, 14, "To continue,");
    print_centred_at(menu, 15, "verify that  the printer paper is");
    print_centred_with_inverse(menu, 16, "aligned, then press ", enter);
    press_row = 20;
  } else if (file_present) {
    print_centred_at(menu, 14, "NOTE: A report file is already present on the Disk.");
    print_centred_at(menu, 15, "To append the  current reports to the existing file");
    print_centred_with_inverse(menu, 16, "press ", enter);
    print_centred_at(menu, 17, "To erase the existing file and begin a new one");
    print_centred_at(menu, 18, "Enter `GO'");
    press_row = 22;
  } else {
    print_centred_with_inverse(menu, 14, "To continue,  press ", enter);
  }
  print_centred_at(menu, press_row - 2, "Otherwise");
  print_centred_with_inverse(menu, press_row, "Press  ", menu.f1_label(), " ");

  for (;;) {
    if (!file_present) {
      const KeyAnswer key = wait_answer_key(menu);
      if (key == KeyAnswer::f1 || key == KeyAnswer::backspace) return PrintConfirmation::back_to_menu;
      if (key == KeyAnswer::enter) break;
      s.beep();
      continue;
    }
    // The field follows the centred last line: 7 characters of "Press  ", the label and one blank.
    // A label of 2 characters puts it 10 columns behind the line's start.
    const int field_column =
        centred_column(menu, 7 + menu.f1_label().size() + 1) + 7 + int(menu.f1_label().size()) + 1;
    const int exit = menu.editor().show_and_edit_field(
        common::Field{press_row, field_column, common::FieldType::text, 2, ""});
    if (exit == field_exit::back || exit == field_exit::key_code_1) return PrintConfirmation::back_to_menu;
    if (exit == field_exit::empty_enter) break;  // appended to
    if (exit == field_exit::accepted && common::upper_case_answer(menu.editor().field_text()) == "GO") {
      plat::Runtime& rt = menu.rt();
      const int error = rt.trap([&] { rt.kill(report_file); });
      // A file that has disappeared since the probe counts as erased.
      if (error != 0 && error != file_not_found) {
        s.show_error_message(error == write_protected ? "Data Disk Write Protected" : "Data Disk Not Ready");
        return PrintConfirmation::back_to_menu;
      }
      break;
    }
  }
  s.locate_clear_to_bottom(3, 0);
  return PrintConfirmation::go_on;
}

}  // namespace shell
