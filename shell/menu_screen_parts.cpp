/*
 * Supplies the small pieces the menu's screens and dialogues repeat: title rows, centred and
 * partly inverse text, a file test and a key wait. Each function works on the ModuleMenu it is
 * given and keeps no state of its own. The centring functions share one column formula, while the
 * file test and the key wait turn runtime results into plain values a caller can branch on.
 */
#include "shell/menu_screen_parts.h"

#include <algorithm>

#include "common/screen.h"
#include "shell/module_menu.h"

namespace shell {

namespace {

constexpr uint8_t enter_key = 13;
constexpr uint8_t backspace_key = 8;

}  // namespace

void draw_menu_title_rows(ModuleMenu& menu, bool company_line) {
  menu.draw_title_rows("Inventory Control - Version " + menu.values().version_text, {}, company_line);
}

int centred_column(ModuleMenu& menu, size_t length) {
  // With centre_column 40 and length 10 this is 40 - 5 - 0.5 = 34.5 before column_of makes it a
  // whole column. Text too wide to centre would come out negative and starts at column 0.
  const double column = menu.ctx().centre_column - double(length) / 2 - 0.5;
  return std::max(0, common::column_of(column));
}

void print_centred_at(ModuleMenu& menu, int row, std::string_view text) {
  menu.screen().print_at(row, centred_column(menu, text.size()), text);
}

void print_with_inverse(ModuleMenu& menu, int row, int column, std::string_view before,
                        std::string_view inverse, std::string_view after) {
  common::Screen& s = menu.screen();
  s.print_at(row, column, before);
  s.print_inverse(inverse);
  s.print(after);
}

void print_centred_with_inverse(ModuleMenu& menu, int row, std::string_view before, std::string_view inverse,
                                std::string_view after) {
  const size_t length = before.size() + inverse.size() + after.size();
  print_with_inverse(menu, row, centred_column(menu, length), before, inverse, after);
}

int open_error(ModuleMenu& menu, const std::string& file) {
  plat::Runtime& rt = menu.rt();
  const int error = rt.trap([&] { rt.open(1, file, plat::FileMode::input); });
  // The close runs only after a successful open and frees file number 1 for the next caller. Its
  // own error is dropped, because the answer is about opening only.
  if (error == 0) rt.trap([&] { rt.close(1); });
  return error;
}

std::string program_drive(ModuleMenu& menu) { return menu.ctx().program_prefix.substr(0, 2); }

char program_drive_letter(ModuleMenu& menu) {
  const std::string drive = program_drive(menu);
  return drive.empty() ? 'A' : drive[0];
}

KeyAnswer wait_answer_key(ModuleMenu& menu) {
  const common::SharedContext& c = menu.ctx();
  menu.screen().cursor_on();
  const std::string key = menu.rt().wait_key();
  menu.screen().cursor_off();
  if (key.empty()) return KeyAnswer::other;
  const uint8_t first = uint8_t(key[0]);
  if (first == c.fkey_lead_code) {
    // The second character names the function key.
    const std::string second = key.size() >= 2 ? key.substr(1) : menu.rt().wait_key();
    // Function keys count up from fkey_base_code: with a base of 58, F1 arrives as 59.
    if (!second.empty() && int(uint8_t(second[0])) == c.fkey_base_code + 1) return KeyAnswer::f1;
    return KeyAnswer::other;
  }
  if (first == enter_key) return KeyAnswer::enter;
  if (first == backspace_key) return KeyAnswer::backspace;
  return KeyAnswer::other;
}

}  // namespace shell
