// C99GATE, the suite's master menu: lists the installed systems found by
// their system files on the current drive, together with the sibling
// package, and starts the chosen one through the launcher with the start
// values of its file. It also leaves to DOS, leads to the drive
// configuration of the start-up program and, on a diskette system, to a
// change of the program disk. A single startable system is started at once
// unless the user came back to choose.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/field_editor.h"
#include "common/module_program.h"
#include "shell/installed_systems.h"

namespace shell {

// Where the master menu's listing goes for a number of entries.
struct MenuLayout {
  int columns = 1;       // 1 up to 13 entries, 2 up to 26, 3 above
  int rows = 0;          // rows of entries
  int first_column = 0;  // column of the first entry of a row
  int column_width = 0;  // distance between entries of a row
  int text_width = 0;    // characters of an entry's display text
};
MenuLayout menu_layout(int entries, int screen_width);

class MasterMenu : public common::ModuleProgram {
 public:
  MasterMenu() : ModuleProgram("C99GATE") {}

 protected:
  void main() override;

 private:
  enum class Next { menu, insert_disk };

  bool removable() { return ctx().program_drive_type != 2; }
  char file_initial() { return ctx().program_prefix.size() >= 3 ? ctx().program_prefix[2] : 'C'; }
  void scan();
  void draw_heading_rows(bool insert_disk_title);
  Next master_menu_screen();
  Next insert_disk_screen();
  // The exit question two rows below `row`; true on "Y".
  bool exit_confirmed(int row);
  [[noreturn]] void start_entry(int index, bool clear_prompt_rows, int prompt_row);
  [[noreturn]] void drive_configuration();
  [[noreturn]] void leave(int flag, std::string_view file, std::string_view tail, double size,
                          double word_2 = 0, double word_3 = 0);

  std::optional<common::FieldEditor> editor_;
  std::string heading_;
  SystemScan scan_;
  std::vector<EntryDetails> details_;
};

}  // namespace shell
