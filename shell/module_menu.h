// C03MNU, the module's menu: the screen from which the user picks commands.
//
// It shows the commands of one of two menus (data entry and printing;
// posting and maintenance), lets the user queue up to fourteen of them at
// the command prompt or from the option sub-menus of 25, 32, 34 and 73, asks
// for "GO" before End-of-Period, End-of-Year and the transfers, and on Run
// Queue writes the queue into the session block and chains to the queue
// runner, which comes back here when the queue is empty.
//
// Menu choices 3, 4 and 6, Change Menu on a diskette system and the checks
// Run Queue makes before it writes the queue are the dialogues of
// module_menu_dialogues.h; they work on the menu through the public part of
// this class.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/field_editor.h"
#include "common/module_program.h"
#include "launcher/session_block.h"
#include "shell/command_queue.h"
#include "shell/module_menu_dialogues.h"

namespace shell {

// The menu's working copies of the session values, read at its start. A
// dialogue that changes one stores it in the session block as well.
struct MenuValues {
  std::string company_code;
  std::string as_of_date;
  std::string today_date;
  std::string entered_password;  // stored form
  std::string version_text;      // "C.13"
  std::string printer_id_line;
  int print_destination = 0;  // 0 screen, 2 parallel, 3 serial, 4 report file
  int printer_kind = 2;       // 2 parallel, 3 serial
  char data_drive = 'C';
};

// The columns of the menu's two-column layout.
namespace menu_layout {
inline constexpr int left_column = 12;
inline constexpr int right_column = 46;
inline constexpr int prompt_row = 23;
inline constexpr int prompt_field_column = 37;  // behind "Enter Command Number ==> "
inline constexpr int prompt_field_length = 5;
}  // namespace menu_layout

class ModuleMenu : public common::ModuleProgram {
 public:
  ModuleMenu() : ModuleProgram("C03MNU") {}

  // ---- what the dialogues work with ----
  common::FieldEditor& editor() { return *editor_; }
  CommandQueue& queue() { return queue_; }
  MenuValues& values() { return values_; }
  // 1 or 2; set_current_menu stores it in the session block too.
  int current_menu() const { return current_menu_; }
  void set_current_menu(int menu);
  // "(" + data-drive letter + ") " + company code.
  std::string drive_label() const;
  // The F1 label of the prompts: fkey_prefix + "1 ", for drawing in inverse.
  std::string f1_label();
  // The program prefix under which command 59's program C99TAB is chained;
  // the program drive's unless the presence test found it on another drive.
  void set_external_ledger_prefix(std::string prefix) { external_ledger_prefix_ = std::move(prefix); }

  // ---- drawing ----
  // The whole main screen, with the command prompt's row left for the field.
  void draw_main_screen();
  // Rows 17 to 22: data drive, company code, dates, password and the queue.
  void draw_panel();
  // Title rows of the menu's own screens: the system title centred on row 0
  // in the heading colour, `title` centred on row 1, the screen id (when
  // given) in inverse at the right end of row 0, and with `company_line`
  // "Company Code: " + the drive label centred on row 2.
  void draw_title_rows(std::string_view title, std::string_view screen_id = {}, bool company_line = false);
  // The menu's second message entry: " " + text + " " highlighted on the
  // message row without the " Error: " prefix, a beep and a wait for a key.
  void show_notice(std::string_view text);

 protected:
  void main() override;

 private:
  void start();
  void read_values();
  void draw_action_lines();
  void draw_command_list();
  void draw_command(int row, int column, int command, std::string_view text, bool alone);

  // The command prompt; returns when the main screen must be drawn again.
  void command_prompt();
  // Acts on one accepted entry; true when the whole screen must be drawn
  // again, false when the prompt only asks again.
  bool take_prompt_entry(const std::string& typed, double value);
  bool take_action(int action, const std::string& typed);
  // Draws the panel for a redraw of the panel; true for the whole screen.
  bool apply(MenuRedraw redraw);
  // The panel again after an entry was queued, else the refusal.
  void show_refusal(const std::string& refusal);

  // 41, 42, 51, 52: true when "GO" was typed.
  bool confirm_command(int command);
  void option_menu(int command);
  bool ask_today_date();
  void draw_option_menu(int command);
  void draw_option_queue(int command);

  MenuRedraw change_menu();
  // Run Queue; returns only when the menu is to be shown again. With the
  // text typed at the prompt when the choice was typed as "1".
  MenuRedraw run_queue(const std::optional<std::string>& typed_as_choice);
  bool program_disk_readable();

  std::optional<common::FieldEditor> editor_;
  CommandQueue queue_;
  MenuValues values_;
  int current_menu_ = 1;
  std::string external_ledger_prefix_;
};

}  // namespace shell
