/*
 * Shows the installed systems as numbered options and hands the chosen one, the exit to DOS or the
 * drive setup to the launcher. main() scans once and decides whether a screen is needed at all;
 * the two screens then return which of them comes next. scan() fills scan_ and details_ together
 * and they share their indexes, so option 11 is entry 0 in both. The regular way out is leave(),
 * which does not return, so nothing after a call that ends there runs.
 */
#include "shell/master_menu.h"

#include <algorithm>

#include "launcher/system_block.h"
#include "shell/drive_config.h"

namespace shell {

namespace {

constexpr int one_column_entries = 13;
constexpr int two_column_entries = 26;

}  // namespace

MenuLayout menu_layout(int entries, int screen_width) {
  MenuLayout l;
  const int centre = screen_width / 2;
  l.columns = entries <= one_column_entries ? 1 : entries <= two_column_entries ? 2 : 3;
  l.rows = (entries + l.columns - 1) / l.columns;
  switch (l.columns) {
    case 1:
      l.first_column = centre - 15;
      l.column_width = 80;
      break;
    case 2:
      l.first_column = centre - 30;
      l.column_width = 30;
      break;
    default:
      l.first_column = centre - 39;
      l.column_width = 26;
      break;
  }
  // On a 40-column screen two columns would start at 20 - 30 = -10, so the start is held at 0.
  l.first_column = std::max(0, l.first_column);
  // The option number, its mark and the dots take 6 characters; the seventh keeps a blank before
  // the next column. Three columns leave 26 - 7 = 19 for the text.
  l.text_width = l.column_width - 7;
  return l;
}

void MasterMenu::main() {
  common::FieldEditorOptions options;
  options.fixed_function_keys = true;
  options.legend = false;
  editor_.emplace(screen(), options);
  editor_->set_function_keys(common::key_kind::none);
  screen().cursor_off();

  heading_ =
      ctx().system_title.empty() ? read_identification_line(rt(), ctx().program_prefix) : ctx().system_title;
  scan();
  const launcher::SystemBlock block = system_block();
  const int found = int(scan_.entries.size());
  // The menu comes up for a fixed disk without systems, when no drive is configured and system 14
  // was not found, for a choice of several, or when the setup request is set, as leave() does.
  // What remains is one entry or an empty removable disk.
  const bool show_menu = (!removable() && found == 0) ||
                         (block.drive_count() == 0 && !scan_.found_drive_free_system) || found > 1 ||
                         block.drive_setup_request() != 0;
  Next next = Next::menu;
  if (!show_menu) {
    // No entry here means a removable program drive, so a disk is asked for. A single system file
    // starts at once and does not come back; a single sibling entry goes on to the menu.
    if (found == 0)
      next = Next::insert_disk;
    else if (!scan_.only_entry_runs_from_dos())
      start_entry(0, false, 0);
  }
  for (;;) next = next == Next::menu ? master_menu_screen() : insert_disk_screen();
}

void MasterMenu::scan() {
  scan_ = scan_installed_systems(rt(), file_initial());
  details_.clear();
  for (const FoundSystem& entry : scan_.entries)
    details_.push_back(read_entry_details(rt(), entry, file_initial()));
}

void MasterMenu::draw_heading_rows(bool insert_disk_title) {
  screen().clear_screen();
  screen().colour_heading();
  screen().locate(0, 0);
  screen().print_centred(heading_);
  screen().colour_normal();
  screen().print_centred(insert_disk_title ? "Select ZEB System" : "Master Menu");
}

MasterMenu::Next MasterMenu::master_menu_screen() {
  const int centre = ctx().centre_column;
  const int found = int(details_.size());
  draw_heading_rows(false);
  screen().print_at(4, centre - 15, " 1 .. Exit to DOS");
  screen().print_at(5, centre - 15, " 2 .. Specify drive configuration");
  if (removable()) screen().print_at(6, centre - 15, " 3 .. Change program disk");

  const int line = removable() ? 8 : 7;
  std::string available = "ZEB System";
  if (found != 1) available += "s";
  available += removable() ? " on this disk:" : " available:";
  screen().print_at(line, centre - 6 - (removable() ? 8 : 5), available);

  int prompt_row = line + 4;
  if (found == 0) {
    screen().colour_inverse();
    screen().print_at(line + 2, centre - 3, " None ");
    screen().colour_restore();
  } else {
    const MenuLayout layout = menu_layout(found, ctx().screen_width);
    bool any_from_dos = false;
    for (int k = 0; k < found; ++k) {
      const EntryDetails& d = details_[size_t(k)];
      any_from_dos = any_from_dos || !d.startable;
      // Numbers from 11 up leave the low ones to the fixed options and stay two digits wide, at
      // most 49 for a full list, as the field length of 2 needs.
      const std::string text = std::to_string(k + 11) + (d.startable ? " " : "*") + ".. " +
                               d.display_text.substr(0, size_t(std::max(0, layout.text_width)));
      // Entries run across before they go down: in two columns entry 1 stands beside entry 0, and
      // entry 2 begins the next row.
      screen().print_at(line + 2 + k / layout.columns,
                        layout.first_column + (k % layout.columns) * layout.column_width, text);
    }
    const int last_row = line + 2 + layout.rows - 1;
    if (any_from_dos)
      screen().print_at(last_row + 1, centre - 23, " * Means you must exit to DOS to run the system.");
    prompt_row = last_row + 2;
  }

  std::string proposal;
  if (system_block().drive_count() == 0)
    proposal = "2";
  else if (removable() && found == 0)
    proposal = "3";
  for (;;) {
    screen().colour_normal();
    screen().print_at(prompt_row, centre - 12, "Enter option number ");
    common::Field field;
    field.row = prompt_row;
    field.column = centre + 9;
    field.length = 2;
    field.default_text = proposal;
    const int exit = editor_->input_digits_field(field);
    if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
    const int option = int(editor_->field_value());
    if (option == 0) continue;
    if (option == 1) {
      if (exit_confirmed(prompt_row)) leave(0, "", "", 0);
      continue;
    }
    // Does not return, so the checks below see only other numbers. Option 3 on a fixed disk ends
    // at the message for invalid numbers.
    if (option == 2) drive_configuration();
    if (option == 3 && removable()) return Next::insert_disk;
    if (option >= 11 && option <= 10 + found) {
      if (!details_[size_t(option - 11)].startable) {
        screen().show_error_message("You must exit to DOS, then restart for this system");
        continue;
      }
      start_entry(option - 11, true, prompt_row);
    }
    screen().show_error_message("Invalid Option Number");
  }
}

MasterMenu::Next MasterMenu::insert_disk_screen() {
  const int centre = ctx().centre_column;
  const std::string drive(1, ctx().program_prefix.empty() ? 'A' : ctx().program_prefix[0]);
  for (;;) {
    draw_heading_rows(true);
    if (system_block().drive_setup_request() != 0) {
      screen().colour_inverse();
      screen().print_at(2, centre - 10, " Change Program Disk ");
      screen().colour_restore();
    }
    screen().print_at(6, centre - 15, "Select   your  ZEB   system  by");
    screen().print_at(7, centre - 15, "inserting  the  desired program");
    screen().print_at(8, centre - 15, "disk in drive " + drive + ".");
    screen().print_at(11, centre - 12, "When ready, press ");
    screen().print_inverse(ctx().enter_key_name);
    screen().print_at(13, centre - 6, "Otherwise,");
    const std::string dos_prompt = "to exit to DOS, enter 'DOS' ";
    // Only an invalid response breaks out to redraw the screen; a refused exit asks again on the
    // screen as it stands.
    for (;;) {
      screen().print_at(15, centre - 13, dos_prompt);
      common::Field field;
      field.row = 15;
      field.column = centre - 13 + int(dos_prompt.size());
      field.length = 3;
      const int exit = editor_->input_text_field(field);
      if (exit == common::field_exit::empty_enter) {
        // The disk may have been changed, so the earlier list is replaced before it is judged. A
        // lone system file starts without the menu; none, several or a lone sibling entry lead to
        // it.
        scan();
        if (scan_.entries.size() == 1 && !scan_.only_entry_runs_from_dos()) {
          screen().show_one_moment(ctx().message_row);
          start_entry(0, false, 0);
        }
        return Next::menu;
      }
      if (exit == common::field_exit::accepted && common::upper_case_answer(editor_->field_text()) == "DOS") {
        if (exit_confirmed(15)) leave(0, "", "", 0);
        continue;
      }
      screen().show_error_message("Invalid Response");
      break;
    }
  }
}

bool MasterMenu::exit_confirmed(int row) {
  const int centre = ctx().centre_column;
  const bool wide = ctx().screen_width >= 80;
  const std::string question =
      wide ? " You have selected 'Exit to DOS'.  OK? (Y/N) " : "Exit to DOS.  OK? (Y/N) ";
  const int column = centre - (wide ? 22 : 13);
  for (;;) {
    screen().colour_normal();
    screen().print_at(row + 2, column, question);
    common::Field field;
    field.row = row + 2;
    field.column = column + int(question.size());
    const int exit = editor_->input_yes_no_field(field);
    const std::string answer = editor_->field_text();
    if (exit == common::field_exit::accepted && answer == "Y") return true;
    if (exit == common::field_exit::back || (exit == common::field_exit::accepted && answer == "N")) {
      screen().locate_clear_line(row + 2, 0);
      return false;
    }
  }
}

void MasterMenu::start_entry(int index, bool clear_prompt_rows, int prompt_row) {
  // Reads the entry's file again at this point, so the start values come from the file as it is
  // now and not from details_.
  const EntryDetails d = read_entry_details(rt(), scan_.entries[size_t(index)], file_initial());
  if (clear_prompt_rows) screen().locate_clear_lines(prompt_row, 0, 2);
  leave(1, d.start_values[0], d.start_values[1], common::start_word(d.start_values[2]),
        common::start_word(d.start_values[3]), common::start_word(d.start_values[4]));
}

void MasterMenu::drive_configuration() {
  const std::string drive(1, ctx().program_prefix.empty() ? 'A' : ctx().program_prefix[0]);
  for (;;) {
    // Opening the program only tests that the Start-up disk is in. With prefix C:C it looks for
    // C:C00INIT.EXE, and the name handed on is C00INIT.EXE without the drive.
    const int error =
        rt().trap([&] { rt().open(1, ctx().program_prefix + "00INIT.EXE", plat::FileMode::input); });
    rt().trap([&] { rt().close(1); });
    if (error == 0) leave(2, std::string(1, file_initial()) + "00INIT.EXE", "", 0);
    draw_heading_rows(false);
    screen().print_at(5, ctx().centre_column - 15, "Please replace the program disk");
    screen().print_at(6, ctx().centre_column - 15, "in drive " + drive + " with the Start-up disk.");
    screen().show_error_message("Start-Up Disk Must Be In Drive " + drive);
  }
}

void MasterMenu::leave(int flag, std::string_view file, std::string_view tail, double size, double word_2,
                       double word_3) {
  const launcher::SystemBlock block = system_block();
  // Set on each way out, so that main() shows the menu instead of starting a lone system at once
  // if the request is still set when it runs next.
  block.set_drive_setup_request(1);
  block.set_session_ready(0);
  hand_over_to_launcher(flag, file, tail, size, word_2, word_3);
}

}  // namespace shell
