// The keyboard field editor: every typed input of the system goes through
// it. A field is taken at a screen position under the rules of its type and
// ends with an exit code that tells the calling screen what to do next.
// One editor serves every program; the differences between programs are
// options (FieldEditorOptions), set once at the program's start.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/context.h"
#include "common/field_keys.h"
#include "common/parse_number.h"

namespace common {

enum class FieldType : int {
  digits = 1,  // "0".."9"
  number = 2,  // signed number with a decimal point
  text = 3,    // any accepted character
  yes_no = 4,  // "Y" or "N", length 1
  hidden = 5,  // text echoed as blanks (or the program's hidden echo)
};

// Exit codes of a field.
namespace field_exit {
inline constexpr int accepted = 1;     // text typed and accepted
inline constexpr int empty_enter = 2;  // Enter on an empty field
inline constexpr int back = 3;         // backspace on an empty field
inline constexpr int key_code_1 = 4;   // key code k (1..6) on an empty field gives k + 3
inline constexpr int lone_blank = 6;   // a text field accepted holding a single blank (also code 3)
// The function keys' exits under the kinds of field_keys.h.
inline constexpr int exit_f1 = key_code_1;      // F1 (END): code 1
inline constexpr int exit_f2 = key_code_1 + 1;  // F2 (FLUSH): code 2
inline constexpr int exit_f5 = key_code_1 + 4;  // F5 of the account editor's kind 5: code 5
inline constexpr int exit_f3 = key_code_1 + 5;  // F3 (REVIEW) of the order-entry kind 3: code 6
}  // namespace field_exit

// A field request: where, what type, how long, and the text shown before
// editing (show-and-edit entries only).
struct Field {
  int row = 0;
  int column = 0;
  FieldType type = FieldType::text;
  int length = 1;
  std::string default_text;
  // Decimal limit of number fields: digits are refused once the decimal
  // state is above it; 3 allows two places behind the point, 4 three.
  int decimal_limit = 3;
};

// The result of the last field, for the caller to read right after.
struct FieldResult {
  std::string text;  // the characters typed (the default on exit 2 of show-and-edit)
  double value = 0;  // parsed on exit 1, from the default on exit 2 of show-and-edit
  int exit = 0;
  int sign_state = 0;     // 0 none, 1 leading minus, 2 trailing minus or negative accept
  int decimal_state = 0;  // 0 no point, else 1 + characters typed since and including it
};

// The characters the filter passes: codes 32..90 and 97..122.
std::bitset<256> default_accepted_characters();

// What differs from program to program.
struct FieldEditorOptions {
  // The first key typed into a field longer than one character blanks the
  // field area for every type (C03EDA, C03POE, C03RCV); otherwise only for
  // types 2 to 5.
  bool blank_all_types = false;
  // What a hidden field shows for each typed character (C03MNU: "X").
  char hidden_echo = ' ';
  // Function keys recognised by the fixed codes 0 or 1 followed by 59..68
  // (C00INIT, C99GATE, before the system block holds the key codes).
  bool fixed_function_keys = false;
  // The key legend on the bottom row (off in C00INIT, C99GATE, C03MNU).
  bool legend = true;
  // A function key without a code in the table is ignored without a beep
  // (C03MNU, which accepts F1 alone).
  bool quiet_unused_function_keys = false;
  // The characters the filter lets through to the type rules.
  std::bitset<256> accepted = default_accepted_characters();
  // The program's function-key kinds.
  KeyKindTable kinds = standard_key_kinds();
};

// Function-key codes and legend values of the shared context.
struct FunctionKeyCodes {
  int lead_code = 0;          // first character of a function key
  int base_code = 58;         // function key n sends base + n
  std::string prefix = " F";  // key-name prefix of the legend labels
  int legend_row = 24;        // the message row
};

// What the editor needs of the screen and of the program around it: text
// at the cursor, the cursor and colour routines, key input, and the quick
// exit of session byte 24.
class FieldConsole {
 public:
  virtual ~FieldConsole() = default;
  // One key: "", one character, or character 0 + scan code.
  virtual std::string wait_key() = 0;
  virtual void print(std::string_view text) = 0;
  virtual void locate(int row, int column) = 0;
  virtual int cursor_row() const = 0;
  virtual int cursor_column() const = 0;
  virtual void beep() = 0;
  virtual void cursor_on() = 0;
  virtual void cursor_off() = 0;
  virtual void colour_field() = 0;
  virtual void colour_inverse() = 0;
  virtual void colour_restore() = 0;
  // From the cursor to the end of its row.
  virtual void clear_line() = 0;
  // Session byte 24: the one-key exit to the operating system is allowed.
  virtual bool quick_exit_allowed() const = 0;
  // Ends the program at once to the operating system.
  [[noreturn]] virtual void end_program() = 0;
};

class Screen;

// The console of a program: the screen routines of `screen`, the keys of
// the run-time and session byte 24 of the context.
class ScreenFieldConsole : public FieldConsole {
 public:
  explicit ScreenFieldConsole(Screen& screen) : screen_(screen) {}
  std::string wait_key() override;
  void print(std::string_view text) override;
  void locate(int row, int column) override;
  int cursor_row() const override;
  int cursor_column() const override;
  void beep() override;
  void cursor_on() override;
  void cursor_off() override;
  void colour_field() override;
  void colour_inverse() override;
  void colour_restore() override;
  void clear_line() override;
  bool quick_exit_allowed() const override;
  [[noreturn]] void end_program() override;

 private:
  Screen& screen_;
};

// The key codes and legend values a program's context holds.
FunctionKeyCodes function_key_codes(const SharedContext& ctx);

class FieldEditor {
 public:
  // The editor of a program: draws through `screen`, takes the key codes
  // from its context, and gives the screen's error message its legend
  // redraw. The editor must outlive its use by the screen.
  explicit FieldEditor(Screen& screen, FieldEditorOptions options = {});
  // An editor on any console (tests, tools).
  FieldEditor(FieldConsole& console, FunctionKeyCodes keys, FieldEditorOptions options = {});
  ~FieldEditor();
  FieldEditor(const FieldEditor&) = delete;
  FieldEditor& operator=(const FieldEditor&) = delete;

  const FieldEditorOptions& options() const { return options_; }
  FieldEditorOptions& options() { return options_; }

  // ---- function keys ----
  // Fills the function-key table from the program's kind (an unknown kind
  // leaves every key unused) and remembers the kind for legend redraws.
  void set_function_keys(int kind);
  int function_key_kind() const { return kind_; }
  // The code of function key n (1..10), 0 when unused.
  int function_key_code(int n) const;
  // Clears the bottom row from column 6 and draws the labels of `kind` in
  // inverse; nothing when the program shows no legend.
  void draw_key_legend(int kind);
  // The legend of the current kind (the message line redraws it).
  void draw_key_legend() { draw_key_legend(kind_); }

  // ---- fields ----
  // Shows the default at the field in the field colour, then edits it
  // (exit 2 gives the default's text and value, exits 2 and 3 show the
  // default again). Returns the exit code.
  int show_and_edit_field(const Field& field);
  int input_digits_field(const Field& field) { return show_and_edit_field(as(field, FieldType::digits)); }
  int input_number_field(const Field& field) { return show_and_edit_field(as(field, FieldType::number)); }
  int input_text_field(const Field& field) { return show_and_edit_field(as(field, FieldType::text)); }
  int input_yes_no_field(const Field& field) { return show_and_edit_field(as(field, FieldType::yes_no)); }

  // The key loop alone, at the cursor, without drawing the field first.
  int edit_field(const Field& field);
  int edit_digits_field(const Field& field) { return edit_field(as(field, FieldType::digits)); }
  int edit_number_field(const Field& field) { return edit_field(as(field, FieldType::number)); }
  int edit_text_field(const Field& field) { return edit_field(as(field, FieldType::text)); }
  int edit_yes_no_field(const Field& field) { return edit_field(as(field, FieldType::yes_no)); }
  int edit_hidden_field(const Field& field) { return edit_field(as(field, FieldType::hidden)); }

  // Waits for one key without a field: function key n gives 3 + its code,
  // Enter 2, backspace 3; every other key beeps.
  int wait_for_response_key();

  const FieldResult& result() const { return result_; }
  const std::string& field_text() const { return result_.text; }
  double field_value() const { return result_.value; }
  int field_exit() const { return result_.exit; }

 private:
  enum class Step { next_key, done };
  static Field as(Field field, FieldType type);
  void refresh_keys();
  // The key code of a key, or -1 for a refused function key (after the
  // second character of a function key was read).
  int key_code(const std::string& key, bool& function_key);
  bool is_lead_code(int c) const;
  Step take_key(const Field& field, int code);
  void accept(const Field& field);
  void erase_last();
  void refuse() { console_.beep(); }

  std::unique_ptr<FieldConsole> own_console_;
  FieldConsole& console_;
  Screen* screen_ = nullptr;
  FunctionKeyCodes keys_;
  FieldEditorOptions options_;
  std::array<uint8_t, function_key_count> table_{};
  int kind_ = 0;
  FieldResult result_;
};

}  // namespace common
