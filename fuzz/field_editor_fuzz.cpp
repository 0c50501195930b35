// Arbitrary key sequences typed into the field editor, under every program
// variant; the first bytes choose the field and the options. Whatever is
// typed, the field ends, its text keeps to its type and length, and the
// value is a finite number. When the keys run out, Enter is typed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/field_editor.h"
#include "platform/headless.h"
#include "platform/runtime.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Thrown by end_program, which must not return: it unwinds out of the editor to the handler in the
// fuzz entry, so a quick exit skips the remaining rounds and counts as a normal end.
struct QuickExit {};

// The editor's console on the bare run-time: text and cursor of the
// headless screen, keys from the fuzz input.
class FuzzConsole : public common::FieldConsole {
 public:
  FuzzConsole(plat::Runtime& rt, std::string_view keys) : rt_(rt), keys_(keys) {}
  std::string wait_key() override {
    // The count runs over the console's whole life, so all rounds on one input share it.
    if (++waits_ > 100000) std::abort();  // a field that never ends
    if (keys_.empty()) return "\r";
    const char c = keys_[0];
    // A zero byte and the byte after it make one two-byte key: 00 48 41 gives the key 00 48, then
    // 41. A zero that is the last byte goes out alone.
    if (c == 0 && keys_.size() >= 2) {
      std::string key(keys_.substr(0, 2));
      keys_.remove_prefix(2);
      return key;
    }
    keys_.remove_prefix(1);
    return std::string(1, c);
  }
  void print(std::string_view text) override { rt_.print(text); }
  void locate(int row, int column) override { rt_.locate(row, column); }
  int cursor_row() const override { return rt_.cursor_row(); }
  int cursor_column() const override { return rt_.cursor_col(); }
  void beep() override { rt_.beep(); }
  void cursor_on() override {}
  void cursor_off() override {}
  void colour_field() override {}
  void colour_inverse() override {}
  void colour_restore() override {}
  void clear_line() override {}
  bool quick_exit_allowed() const override { return quick_exit_; }
  [[noreturn]] void end_program() override { throw QuickExit{}; }
  bool quick_exit_ = false;

 private:
  plat::Runtime& rt_;
  std::string_view keys_;
  int waits_ = 0;
};

// The member order matters: hm is built from programs and rt from hm's machine.
struct Bench {
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "FUZZ"};
};

void check_result(const common::Field& field, const common::FieldResult& r, bool shown) {
  check(r.exit >= 1 && r.exit <= 9);
  check(std::isfinite(r.value));
  // The default may be longer than the field (up to 11 bytes against a length of 1), so the length
  // and character checks can't apply here.
  if (r.exit == common::field_exit::empty_enter && shown) return;  // the default's text and value
  check(int(r.text.size()) <= field.length);
  if (r.exit != common::field_exit::accepted) return;
  for (const char c : r.text) {
    switch (field.type) {
      case common::FieldType::digits:
        check(c >= '0' && c <= '9');
        break;
      case common::FieldType::number:
        check((c >= '0' && c <= '9') || c == '.' || c == '-');
        break;
      case common::FieldType::yes_no:
        check(c == 'Y' || c == 'N');
        break;
      default:
        // The cast keeps bytes above 127 from comparing as negative where char is signed.
        check(uint8_t(c) >= 32 && uint8_t(c) <= 122);
        break;
    }
  }
  if (field.type == common::FieldType::number) {
    const auto points = std::count(r.text.begin(), r.text.end(), '.');
    check(points <= 1);
    // The search starts at index 1 to let a leading minus pass; any later one must be the last
    // character. "-5" and "5-" pass, "5-3" aborts.
    const auto dash = r.text.find('-', 1);
    check(dash == std::string::npos || dash + 1 == r.text.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench* bench = new Bench;  // one machine for the whole run
  if (size < 6) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // The remainders keep each setting in range: type 1 to 5, length 1 to 40, decimal limit 3 to 6,
  // kind 0 to 5, default text 0 to 11 bytes.
  const int type = data[0] % 5 + 1;
  const int length = data[1] % 40 + 1;
  const uint8_t flags = data[2];
  const int decimal_limit = 3 + data[3] % 4;
  const int kind = data[4] % 6;
  const size_t default_length = size_t(data[5] % 12);
  in.remove_prefix(6);
  const std::string_view default_text = in.substr(0, std::min(default_length, in.size()));
  in.remove_prefix(default_text.size());

  common::FieldEditorOptions options;
  options.blank_all_types = flags & 1;
  options.fixed_function_keys = flags & 2;
  options.quiet_unused_function_keys = flags & 4;
  options.hidden_echo = (flags & 8) ? 'X' : ' ';
  if (flags & 16) options.accepted.set('_');
  // Bit 32 wins when bit 64 is set too.
  options.kinds = (flags & 32)   ? common::account_editor_key_kinds()
                  : (flags & 64) ? common::order_entry_key_kinds()
                                 : common::standard_key_kinds();

  FuzzConsole console(bench->rt, in);
  console.quick_exit_ = flags & 128;
  common::FieldEditor editor(console, common::FunctionKeyCodes{}, options);
  editor.set_function_keys(kind);
  // The column follows from the length, so that the field ends at column 76: length 40 starts at
  // 37, length 1 at 76.
  const common::Field field{10,     80 - length - 3,           common::FieldType(type),
                            length, std::string(default_text), decimal_limit};
  try {
    // The rounds share one editor and one key stream, so each goes on with the keys the last one
    // left.
    for (int round = 0; round < 3; ++round) {
      bench->rt.locate(field.row, field.column);
      const bool shown = round == 1;
      if (shown) {
        editor.show_and_edit_field(field);
      } else {
        editor.edit_field(field);
      }
      // Type 4 is held to one character, whatever length was drawn.
      check_result(type == 4 ? common::Field{field.row, field.column, field.type, 1} : field, editor.result(),
                   shown);
    }
    editor.wait_for_response_key();
    editor.draw_key_legend();
  } catch (const QuickExit&) {
  }
  return 0;
}
