/*
 * Walks the user through five fields as a small state machine: each field's method edits, checks
 * and stores its value, then returns the step to go to next. Going back leads to the field before,
 * and from the drive field out of the dialogue. An accepted value goes at once into both the
 * menu's values and the session, so leaving early does not undo the fields already stored. The
 * drive comes first because the company step works on the data drive chosen there.
 */
#include "shell/company_dialogue.h"

#include <string>

#include "common/company_code.h"
#include "common/company_password.h"
#include "common/field_editor.h"
#include "common/period_end_files.h"
#include "common/screen.h"
#include "shell/date_rule.h"
#include "shell/module_menu.h"

namespace shell {

namespace {

using common::field_exit::accepted;
using common::field_exit::back;
using common::field_exit::empty_enter;
using common::field_exit::key_code_1;
using common::field_exit::lone_blank;

// The panel's value column and rows (module_menu.cpp draws the labels).
constexpr int left_value_column = 27;
constexpr int right_value_column = 61;
constexpr int drive_row = 17;
constexpr int company_row = 18;
constexpr int password_row = 19;
constexpr int as_of_row = 18;
constexpr int today_row = 19;

enum class Step { drive, company, password, as_of, today, done };

// A lone blank counts as typing, so it goes through the field's check instead of being taken for
// an empty Enter, which mostly means "keep the value".
bool typed_something(int exit) { return exit == accepted || exit == lone_blank; }

class CompanyDialogue {
 public:
  explicit CompanyDialogue(ModuleMenu& menu) : menu_(menu) {}

  // Ends by going back from the drive field, or by a valid date or an empty Enter in the last
  // field. The done case is there only to complete the switch, as the loop condition stops before
  // it.
  void run() {
    Step step = Step::drive;
    while (step != Step::done) {
      switch (step) {
        case Step::drive:
          step = drive();
          break;
        case Step::company:
          step = company();
          break;
        case Step::password:
          step = password();
          break;
        case Step::as_of:
          step = as_of_date();
          break;
        case Step::today:
          step = today_date();
          break;
        case Step::done:
          break;
      }
    }
  }

 private:
  int text_field(int row, int column, int length, const std::string& shown) {
    return menu_.editor().show_and_edit_field(
        common::Field{row, column, common::FieldType::text, length, shown});
  }
  std::string typed() const { return common::upper_case_answer(menu_.editor().field_text()); }
  void refuse(std::string_view message) { menu_.screen().show_error_message(message); }

  Step drive() {
    MenuValues& v = menu_.values();
    const int exit = text_field(drive_row, left_value_column, 1, std::string(1, v.data_drive));
    if (exit == empty_enter) return Step::company;
    if (exit == back) return Step::done;
    // Any other way of leaving the field opens the same field again; the other steps do likewise.
    if (!typed_something(exit)) return Step::drive;
    const std::string letter = typed();
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
      refuse("Invalid Data Drive");
      return Step::drive;
    }
    // A letter from A to Z may still have no drive behind it, so the system block is asked before
    // anything is stored.
    if (menu_.system_block().drive_type(letter[0]) == launcher::DriveType::none) {
      refuse("Drive " + letter + " Not in System");
      return Step::drive;
    }
    v.data_drive = letter[0];
    menu_.session().set_data_drive_letter(letter[0]);
    // The context holds the drive with its colon, "C" becoming "C:". It must be current before
    // company() runs, which passes it to repair_stopped_roll.
    menu_.ctx().data_drive = letter + ":";
    return Step::company;
  }

  Step company() {
    MenuValues& v = menu_.values();
    const int exit = text_field(company_row, left_value_column, common::company_code_length, v.company_code);
    if (exit == back) return Step::drive;
    // An empty Enter checks the code shown, so "XXXXXX" cannot be passed.
    if (!typed_something(exit) && exit != empty_enter) return Step::company;
    const std::optional<std::string> code = common::checked_company_code(typed());
    if (!code) {
      refuse("Invalid Company Code");
      return Step::company;
    }
    v.company_code = *code;
    menu_.session().set_company_code(*code);
    // The company chosen is put right if a period roll of it was stopped
    // between its renames.
    common::repair_stopped_roll(menu_.rt(), menu_.ctx().data_drive, *code);
    menu_.screen().colour_field();
    // Shows the code in the form the check returned, which is what was stored, not necessarily as
    // it was typed.
    menu_.screen().print_at(company_row, left_value_column, *code);
    return Step::password;
  }

  // Takes the password without judging it; it is only stored. The mask is drawn again before the
  // exit is looked at, so it is back on the panel however the field was left. An empty Enter keeps
  // the password entered earlier.
  Step password() {
    common::Screen& s = menu_.screen();
    s.locate(password_row, left_value_column);
    s.colour_field();
    const int exit = menu_.editor().edit_hidden_field(common::Field{
        password_row, left_value_column, common::FieldType::hidden, common::password_length, ""});
    // The panel never shows the password, only its mask.
    s.colour_field();
    s.print_at(password_row, left_value_column, std::string(common::no_password) + "   ");
    s.colour_normal();
    if (exit == empty_enter) return Step::as_of;
    if (exit == back) return Step::company;
    if (!typed_something(exit)) return Step::password;
    MenuValues& v = menu_.values();
    v.entered_password = password_after_typing(v.entered_password, typed());
    menu_.session().set_entered_password(v.entered_password);
    return Step::as_of;
  }

  // One date field; true when a date was stored.
  bool date_field(int row, std::string& value, std::string_view refusal, int& exit) {
    // The field is as long as the placeholder, 8 characters, so "1/2/90", "010290" and "01/02/90"
    // all fit.
    exit = text_field(row, right_value_column, int(unset_date.size()), value);
    if (!typed_something(exit)) return false;
    const std::optional<std::string> date = checked_session_date(menu_.rt(), typed());
    if (!date) {
      refuse(refusal);
      // Drops the accepting exit, so the caller does not take a refused date for a way out and
      // asks for the same field again. The stored date is unchanged.
      exit = 0;
      return false;
    }
    // The tidied form replaces what was typed: after "1/2/90" the panel and the caller's value
    // both hold "01/02/90".
    value = *date;
    menu_.screen().colour_field();
    menu_.screen().print_at(row, right_value_column, value);
    return true;
  }

  Step as_of_date() {
    MenuValues& v = menu_.values();
    int exit = 0;
    if (date_field(as_of_row, v.as_of_date, "Invalid As-of Date", exit)) {
      menu_.session().set_as_of_date(v.as_of_date);
      return Step::today;
    }
    if (exit == empty_enter) return Step::today;
    if (exit == back) return Step::password;
    return Step::as_of;
  }

  Step today_date() {
    MenuValues& v = menu_.values();
    int exit = 0;
    if (date_field(today_row, v.today_date, "Invalid Today's Date", exit)) {
      menu_.session().set_today_date(v.today_date);
      return Step::done;
    }
    if (exit == empty_enter) return Step::done;
    if (exit == back) return Step::as_of;
    return Step::today;
  }

  ModuleMenu& menu_;
};

}  // namespace

// Fills a short stored password with "X" to full length first, so each position written below
// exists. Typing two characters replaces positions 1 and 2 and leaves the rest; characters beyond
// password_length are ignored. Positions count from 1 because stored_password_char takes the
// position along with the character, hence the p - 1 in the indexes.
std::string password_after_typing(std::string_view entered, std::string_view typed) {
  std::string result(entered);
  if (result.size() < size_t(common::password_length))
    result.append(size_t(common::password_length) - result.size(), 'X');
  const std::string capitals = common::upper_case_answer(typed);
  for (size_t p = 1; p <= capitals.size() && p <= size_t(common::password_length); ++p)
    result[p - 1] = common::stored_password_char(capitals[p - 1], int(p));
  return result;
}

MenuRedraw company_and_dates_dialogue(ModuleMenu& menu) {
  CompanyDialogue(menu).run();
  // The fields are printed in the field colour, so the normal colour is set again before the menu
  // draws.
  menu.screen().colour_normal();
  return MenuRedraw::panel;
}

}  // namespace shell
