/*
 * Edits one screen field, or waits for one response key, through a console that either forwards to
 * a Screen or is handed in by the caller. Each keystroke becomes a code, function keys by way of a
 * lookup table, and the key loop applies that code to the text typed so far until an exit is
 * reached. The result, with its sign and decimal states, is shared by the typing, erasing and
 * accepting steps, which have to keep it in step with the text. The table chosen by
 * set_function_keys outlasts a single edit, so it must be set again when another set of keys
 * applies.
 */
#include "common/field_editor.h"

#include <cmath>

#include "common/screen.h"

namespace common {

namespace {

constexpr int code_quick_exit = 11;
constexpr int code_negative_accept = 7;
constexpr int code_backspace = 8;
constexpr int code_enter = 13;
// Plus ends a field just as Enter does. It is tested before the character filter, so it never
// becomes part of the text.
constexpr int code_plus = 43;
constexpr int last_exit_key_code = 6;
constexpr char cursor_left = 8;
// Function keys in C00INIT and C99GATE: lead 0 or 1, then 58 + n.
constexpr int fixed_lead_code_1 = 0;
constexpr int fixed_lead_code_2 = 1;
constexpr int fixed_base_code = 58;
// The legend row is cleared from this column on.
constexpr int legend_clear_column = 6;

}  // namespace

// Codes 32 to 90 and 97 to 122 pass, so the characters between Z and a, such as the brackets and
// the underscore, are refused, as are control codes.
std::bitset<256> default_accepted_characters() {
  std::bitset<256> accepted;
  for (int c = 32; c <= 90; ++c) accepted.set(size_t(c));
  for (int c = 97; c <= 122; ++c) accepted.set(size_t(c));
  return accepted;
}

// ---- the program's console ----

std::string ScreenFieldConsole::wait_key() { return screen_.rt().wait_key(); }
void ScreenFieldConsole::print(std::string_view text) { screen_.print(text); }
void ScreenFieldConsole::locate(int row, int column) { screen_.locate(row, column); }
int ScreenFieldConsole::cursor_row() const { return screen_.rt().cursor_row(); }
int ScreenFieldConsole::cursor_column() const { return screen_.rt().cursor_col(); }
void ScreenFieldConsole::beep() { screen_.beep(); }
void ScreenFieldConsole::cursor_on() { screen_.cursor_on(); }
void ScreenFieldConsole::cursor_off() { screen_.cursor_off(); }
void ScreenFieldConsole::colour_field() { screen_.colour_field(); }
void ScreenFieldConsole::colour_inverse() { screen_.colour_inverse(); }
void ScreenFieldConsole::colour_restore() { screen_.colour_restore(); }
void ScreenFieldConsole::clear_line() { screen_.clear_line(); }
bool ScreenFieldConsole::quick_exit_allowed() const {
  return error_trap_off(screen_.rt(), screen_.ctx()) != 0;
}
// The launcher finds run flag 0 and ends the session.
void ScreenFieldConsole::end_program() { screen_.rt().end(0); }

FunctionKeyCodes function_key_codes(const SharedContext& ctx) {
  return FunctionKeyCodes{ctx.fkey_lead_code, ctx.fkey_base_code, ctx.fkey_prefix, ctx.message_row};
}

FieldEditor::FieldEditor(Screen& screen, FieldEditorOptions options)
    : own_console_(std::make_unique<ScreenFieldConsole>(screen)),
      console_(*own_console_),
      screen_(&screen),
      keys_(function_key_codes(screen.ctx())),
      options_(std::move(options)) {
  // The callback holds a bare pointer to this editor, so the editor must stay at the same address
  // while it is registered.
  screen.set_legend_redraw([this] { draw_key_legend(); });
}

FieldEditor::FieldEditor(FieldConsole& console, FunctionKeyCodes keys, FieldEditorOptions options)
    : console_(console), keys_(std::move(keys)), options_(std::move(options)) {}

FieldEditor::~FieldEditor() {
  // Takes the callback back before the object it points to is gone; otherwise a later redraw would
  // call into a dead editor.
  if (screen_ != nullptr) screen_->set_legend_redraw({});
}

Field FieldEditor::as(Field field, FieldType type) {
  field.type = type;
  if (type == FieldType::yes_no) field.length = 1;
  return field;
}

// ---- function keys ----

void FieldEditor::set_function_keys(int kind) {
  kind_ = kind;
  // Zeroed first, so a kind that is not in the options leaves the function keys with code 0,
  // meaning unassigned.
  table_.fill(0);
  const auto found = options_.kinds.find(kind);
  if (found != options_.kinds.end()) table_ = found->second.codes;
}

int FieldEditor::function_key_code(int n) const {
  return n >= 1 && n <= function_key_count ? table_[size_t(n - 1)] : 0;
}

void FieldEditor::refresh_keys() {
  // A program's context may change its key codes or rows after the editor
  // was made (the start-up program fills them): always use the current ones.
  if (screen_ != nullptr) keys_ = function_key_codes(screen_->ctx());
}

void FieldEditor::draw_key_legend(int kind) {
  if (!options_.legend) return;
  refresh_keys();
  console_.locate(keys_.legend_row, legend_clear_column);
  console_.clear_line();
  const auto found = options_.kinds.find(kind);
  if (found != options_.kinds.end()) {
    for (const KeyLabel& label : found->second.labels) {
      console_.locate(keys_.legend_row, label.column);
      console_.colour_inverse();
      console_.print(keys_.prefix + label.text);
    }
  }
  console_.colour_restore();
}

bool FieldEditor::is_lead_code(int c) const {
  if (options_.fixed_function_keys) return c == fixed_lead_code_1 || c == fixed_lead_code_2;
  return c == keys_.lead_code;
}

// Returns the plain character code, or the table's code for a function key; -1 means a second
// character outside the key range. With the fixed codes, lead 0 followed by 59 gives n = 1, the
// first table entry. An empty key reads as 0 and so counts as a lead code there.
int FieldEditor::key_code(const std::string& key, bool& function_key) {
  function_key = false;
  const int first = key.empty() ? 0 : uint8_t(key[0]);
  if (!is_lead_code(first)) return first;
  // A function key: its second character comes with the key, or as a key
  // of its own when the lead code is an ordinary character.
  function_key = true;
  const std::string second_key = key.size() >= 2 ? key.substr(1) : console_.wait_key();
  const int second = second_key.empty() ? 0 : uint8_t(second_key[0]);
  const int n = second - (options_.fixed_function_keys ? fixed_base_code : keys_.base_code);
  if (n < 1 || n > function_key_count) return -1;
  return table_[size_t(n - 1)];
}

// ---- the key loop ----

int FieldEditor::show_and_edit_field(const Field& field) {
  console_.cursor_off();
  console_.locate(field.row, field.column);
  console_.colour_field();
  std::string shown = field.default_text;
  if (int(shown.size()) < field.length) shown.append(size_t(field.length) - shown.size(), ' ');
  console_.print(shown);
  console_.locate(field.row, field.column);
  edit_field(field);
  // Typing may have blanked the field before the text was erased again, so the default is printed
  // back on both exits that leave it empty. Only Enter also hands the default back as the result.
  if (result_.exit == field_exit::empty_enter || result_.exit == field_exit::back) {
    console_.locate(field.row, field.column);
    console_.print(field.default_text);
  }
  if (result_.exit == field_exit::empty_enter) {
    result_.text = field.default_text;
    result_.value = parse_number(field.default_text);
  }
  console_.locate(field.row, field.column);
  return result_.exit;
}

int FieldEditor::edit_field(const Field& request) {
  const Field field = request.type == FieldType::yes_no ? as(request, FieldType::yes_no) : request;
  refresh_keys();
  console_.cursor_on();
  result_ = FieldResult{};
  Step step = Step::next_key;
  while (step == Step::next_key) {
    bool function_key = false;
    const int code = key_code(console_.wait_key(), function_key);
    // Skipped without a refusal when the options ask for it. Otherwise code 0 goes on to take_key,
    // where the default character set refuses it.
    if (function_key && code <= 0 && options_.quiet_unused_function_keys) continue;
    if (code < 0) {
      refuse();
      continue;
    }
    step = take_key(field, code);
  }
  console_.cursor_off();
  return result_.exit;
}

FieldEditor::Step FieldEditor::take_key(const Field& field, int code) {
  FieldResult& r = result_;
  const bool empty = r.text.empty();

  if (code == code_quick_exit) {
    // Works only with exactly one character typed; in other cases the key is swallowed without a
    // signal.
    if (r.text.size() == 1 && console_.quick_exit_allowed()) console_.end_program();
    return Step::next_key;
  }
  // Codes 1 to 6 become exits 4 to 9, but only in an empty field. Once text is typed they fall
  // through to the character filter.
  if (code >= 1 && code <= last_exit_key_code && empty) {
    r.exit = code + 3;
    return Step::done;
  }
  // State 2 makes accept negate the value, so the amount needs no typed minus. A field that
  // already has a sign does not take this path.
  if (code == code_negative_accept && !empty && r.sign_state == 0) {
    r.sign_state = 2;
    accept(field);
    return Step::done;
  }
  if (code == code_enter || code == code_plus) {
    accept(field);
    return Step::done;
  }
  if (code == code_backspace) {
    if (empty) {
      r.exit = field_exit::back;
      return Step::done;
    }
    erase_last();
    return Step::next_key;
  }

  // The character filter, then the field's room.
  if (!options_.accepted.test(size_t(code))) {
    refuse();
    return Step::next_key;
  }
  char c = char(code);
  if (field.type == FieldType::yes_no && (c == 'n' || c == 'y')) c = char(c - 32);
  // The minus and the point use up room like digits do.
  if (int(r.text.size()) >= field.length) {
    refuse();
    return Step::next_key;
  }
  // The first key of a longer field blanks its area, so that the old value
  // vanishes as typing starts.
  if (empty && field.length > 1 && (options_.blank_all_types || field.type != FieldType::digits)) {
    const int row = console_.cursor_row();
    const int column = console_.cursor_column();
    // The blanks run three columns past the field's length, so whatever stands there is wiped too.
    console_.print(std::string(size_t(field.length) + 3, ' '));
    console_.locate(row, column);
  }

  bool digit_rule = false;
  switch (field.type) {
    case FieldType::number:
      // Sign state 1 is a leading minus, 2 a trailing one. After a trailing minus nothing more may
      // follow, and a second minus is refused.
      if (r.sign_state == 2 || (r.sign_state == 1 && c == '-')) {
        refuse();
        return Step::next_key;
      }
      if (c == '-') {
        r.sign_state = empty ? 1 : 2;
      } else if (c == '.') {
        if (r.decimal_state >= 1) {
          refuse();
          return Step::next_key;
        }
        r.decimal_state = 1;
      } else {
        digit_rule = true;
      }
      break;
    case FieldType::digits:
      digit_rule = true;
      break;
    case FieldType::text:
    case FieldType::hidden:
      break;
    case FieldType::yes_no:
      if (uint8_t(c) >= 'a') c = char(c - 32);
      if (c != 'N' && c != 'Y') {
        refuse();
        return Step::next_key;
      }
      break;
  }
  // The state is already 2 once the point is stored, so the limit is one more than the decimals
  // allowed: with a limit of 3, "1.25" brings the state to 4 and a further digit is refused.
  if (digit_rule && (c < '0' || c > '9' || r.decimal_state > field.decimal_limit)) {
    refuse();
    return Step::next_key;
  }

  r.text.push_back(c);
  console_.print(std::string(1, field.type == FieldType::hidden ? options_.hidden_echo : c));
  // Counts the point itself and each character after it, which lets erase_last step back by one
  // per character.
  if (r.decimal_state > 0) ++r.decimal_state;
  return Step::next_key;
}

void FieldEditor::erase_last() {
  FieldResult& r = result_;
  console_.print(std::string{cursor_left, ' ', cursor_left});
  const char dropped = r.text.back();
  r.text.pop_back();
  if (dropped == '-') r.sign_state = 0;
  if (r.decimal_state > 0) --r.decimal_state;
  // Stepping back from 2 would leave 1, and a new point would then be refused.
  if (dropped == '.') r.decimal_state = 0;
}

void FieldEditor::accept(const Field& field) {
  FieldResult& r = result_;
  if (r.text.empty()) {
    r.exit = field_exit::empty_enter;
    return;
  }
  if (r.text == " " && (field.type == FieldType::text || field.type == FieldType::hidden)) {
    r.exit = field_exit::lone_blank;
    return;
  }
  r.exit = field_exit::accepted;
  double value = parse_number(r.text);
  // A typed point makes the value hundredths: "12.5" is 1250, "12" is 12.
  if (r.decimal_state > 0) value = std::floor(value * 100 + 0.5);
  // Only state 2 negates here; a leading minus is still in the text given to parse_number, and
  // negating for it as well would apply the sign twice.
  if (r.sign_state == 2) value = -value;
  // Turns a negative zero, as from "0-", into plain zero.
  r.value = value == 0 ? 0.0 : value;
}

// Leaves the field result alone and returns only an exit. Keys other than Enter, backspace and the
// function keys beep and the wait goes on.
int FieldEditor::wait_for_response_key() {
  refresh_keys();
  console_.cursor_on();
  int exit = 0;
  while (exit == 0) {
    const std::string key = console_.wait_key();
    const int first = key.empty() ? 0 : uint8_t(key[0]);
    if (is_lead_code(first)) {
      const std::string second_key = key.size() >= 2 ? key.substr(1) : console_.wait_key();
      const int second = second_key.empty() ? 0 : uint8_t(second_key[0]);
      const int n = second - (options_.fixed_function_keys ? fixed_base_code : keys_.base_code);
      if (n >= 1 && n <= function_key_count) {
        // Same offset as in take_key, so code 1 gives exit 4; an unassigned key has code 0 and
        // ends the wait with 3.
        exit = 3 + table_[size_t(n - 1)];
        break;
      }
    } else if (first == code_enter) {
      exit = field_exit::empty_enter;
      break;
    } else if (first == code_backspace) {
      exit = field_exit::back;
      break;
    }
    console_.beep();
  }
  console_.cursor_off();
  return exit;
}

}  // namespace common
