// Small drawing and file routines shared by the module menu's dialogues:
// the title rows of the menu's own screens, texts centred on a given row
// (without the line end that would scroll the bottom rows), lines with a
// part in inverse, and the local-trap test whether a file opens.
#pragma once

#include <string>
#include <string_view>

namespace shell {

class ModuleMenu;

// The title rows of the menu's own screens: the system title on row 0 and
// "Inventory Control - Version " + the version on row 1; with
// `company_line` also "Company Code: " + the drive label on row 2.
void draw_menu_title_rows(ModuleMenu& menu, bool company_line = false);

// The column at which a text of `length` characters stands centred.
int centred_column(ModuleMenu& menu, size_t length);

// `text` centred on `row`, in the current colour, without a line end.
void print_centred_at(ModuleMenu& menu, int row, std::string_view text);

// `before` in the current colour, `inverse` in inverse, then `after` in the
// current colour, from (row, column).
void print_with_inverse(ModuleMenu& menu, int row, int column, std::string_view before,
                        std::string_view inverse, std::string_view after = {});
// The same three parts centred on `row` over their whole length.
void print_centred_with_inverse(ModuleMenu& menu, int row, std::string_view before, std::string_view inverse,
                                std::string_view after = {});

// Opens `file` for input and closes it again under a local trap: 0 when it
// opened, else the platform's error number (53 when it is missing).
int open_error(ModuleMenu& menu, const std::string& file);

// The program drive ("C:") and its letter.
std::string program_drive(ModuleMenu& menu);
char program_drive_letter(ModuleMenu& menu);

// Waits for one key and tells what it was: F1, backspace, Enter or another
// key (function keys other than F1 included). A function key is taken whole.
enum class KeyAnswer { f1, backspace, enter, other };
KeyAnswer wait_answer_key(ModuleMenu& menu);

}  // namespace shell
