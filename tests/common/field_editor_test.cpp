// The field editor driven with keys on the headless machine under a running
// launcher: exit codes, values, texts, beeps, the screen and the legend.
#include "common/field_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/context.h"
#include "common/screen.h"
#include "launcher/launcher.h"
#include "launcher/shared_memory.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/runtime_machine.h"

namespace {

using common::Field;
using common::FieldEditor;
using common::FieldEditorOptions;
using common::FieldType;

class Stub : public plat::Program {
 public:
  using Body = std::function<void(plat::Runtime&)>;
  explicit Stub(Body body) : body_(std::move(body)) {}
  void run(plat::Runtime& rt) override { body_(rt); }

 private:
  Body body_;
};

// Colours of the test screen: field yellow on blue, inverse blue on white.
constexpr int field_attr = 0x1E;
// Both values follow from the colours run_program sets, background in the high four bits: 1 * 16 +
// 14 is 0x1E and 7 * 16 + 1 is 0x71. They must change together.
constexpr int inverse_attr = 0x71;

// A bottom row as the legend draws it: `before` from column 0, then each
// label (" F" + text) at its column; trailing blanks cut.
std::string legend_row(std::string before, std::vector<std::pair<int, std::string>> labels) {
  // `before` may hold at most 80 characters, as the unsigned subtraction would wrap. Each replace
  // puts in as many characters as it takes out, so the row stays 80 wide.
  std::string row = before + std::string(80 - before.size(), ' ');
  for (const auto& [column, text] : labels) row.replace(size_t(column), text.size() + 2, " F" + text);
  // On a row of blanks find_last_not_of gives npos, which becomes 0 when 1 is added, so the result
  // is an empty string.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Members are initialised in the order declared, so ctx must stay above screen, which is built
// from the member and not from the parameter `c`, already moved from by then.
struct Program {
  plat::Runtime& rt;
  common::SharedContext ctx;
  common::Screen screen;
  Program(plat::Runtime& r, common::SharedContext c) : rt(r), ctx(std::move(c)), screen(rt, ctx) {}
  plat::Video& video() { return plat::machine_of(rt).video(); }
  int beeps() { return video().beeps(); }
  std::string row(int r) { return plat::row_text_utf8(video(), r); }
  // `n` characters of row r from column c.
  std::string cells(int r, int c, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(char(video().cell(r, c + i).ch));
    return out;
  }
  int attr(int r, int c) { return video().cell(r, c).attr; }
};

// Each test hands its keys and a body to run_program, which registers the body, builds a machine,
// writes the program file, runs the launcher and checks that the body was reached. The keys are
// queued beforehand, so a body must make its calls in the order of the keys.
class FieldEditorTest : public ::testing::Test {
 protected:
  // Runs `body` as the program C00INIT under the launcher, with `keys` in
  // the type-ahead; with a session, blocks 2 and 3 exist.
  void run_program(std::string_view keys, std::function<void(Program&)> body, bool with_session = false) {
    table.add("C00INIT", [this, body, with_session] {
      return std::make_unique<Stub>([this, body, with_session](plat::Runtime& rt) {
        auto area = launcher::LauncherArea::find(plat::machine_of(rt).memory());
        // A failed assertion here leaves only this lambda; `ran` is then still false, and the
        // check after the launcher's run fails the test as well.
        ASSERT_TRUE(area);
        if (with_session) {
          launcher::SharedMemory shared(*area);
          shared.allocate_block(2, 16);
          shared.allocate_block(3, 300);
        }
        common::SharedContext ctx;
        ctx.program = common::program_traits("C03SLE");
        common::read_shared_context(rt, ctx);
        // Set after read_shared_context, so that these values stand whatever was read. The
        // attributes and legend rows the tests expect depend on them.
        ctx.normal_colour = ctx.current_foreground = 7;
        ctx.field_colour = 14;
        ctx.background_colour = 1;
        ctx.inverse_colour = 7;
        ctx.fkey_lead_code = 0;
        ctx.fkey_base_code = 58;
        ctx.fkey_prefix = " F";
        ctx.message_row = 24;
        Program p(rt, std::move(ctx));
        // Set before the body runs, because a body may end the program from inside an editor call
        // and never return.
        ran = true;
        body(p);
      });
    });
    hm = std::make_unique<plat::HeadlessMachine>(table, keys);
    const std::string text = plat::ProgramTable::file_contents("C00INIT");
    hm->dos().write_all("C:C00INIT.EXE", std::vector<uint8_t>(text.begin(), text.end()));
    launcher::Launcher l(hm->machine());
    l.run({});
    ASSERT_TRUE(ran);
  }

  plat::ProgramTable table;
  std::unique_ptr<plat::HeadlessMachine> hm;
  bool ran = false;
};

// One run of the key loop and what it must leave behind. A number typed with a point gives its
// value in hundredths: "12.5" is 1250, while "12" stays 12.
struct Case {
  const char* what;
  FieldType type;
  int length;
  const char* keys;
  int exit;
  const char* text;
  double value;
  int beeps;
};

// The key loop alone, field at row 5, column 10, kind 1 (F1 END, F2 FLUSH).
TEST_F(FieldEditorTest, KeyLoopTable) {
  // Exit 1 means accepted text, 2 Enter on an empty field, 3 Backspace on an empty one, 6 a lone
  // blank; a function key gives 3 plus its code, so F1 is 4 and F2 is 5. A refused key beeps and
  // leaves the text alone: "12-3.-" stays "12-" with three beeps. A field typed and then erased
  // counts as empty.
  const Case cases[] = {
      {"trailing minus", FieldType::number, 9, "12.5-<Enter>", 1, "12.5-", -1250, 0},
      {"leading minus, no point", FieldType::number, 9, "-7<Enter>", 1, "-7", -7, 0},
      {"leading minus with point", FieldType::number, 9, "-.07<Enter>", 1, "-.07", -7, 0},
      {"a point makes hundredths", FieldType::number, 9, "12.5<Enter>", 1, "12.5", 1250, 0},
      {"plain number unscaled", FieldType::number, 9, "12<Enter>", 1, "12", 12, 0},
      {"third decimal refused", FieldType::number, 9, "1.259<Enter>", 1, "1.25", 125, 1},
      {"nothing after a trailing minus", FieldType::number, 9, "12-3.-<Enter>", 1, "12-", -12, 3},
      {"second leading minus refused", FieldType::number, 9, "--5<Enter>", 1, "-5", -5, 1},
      {"second point refused", FieldType::number, 9, "1.2.<Enter>", 1, "1.2", 120, 1},
      {"backspace over the point", FieldType::number, 9, "1.<BS>5.25<Enter>", 1, "15.25", 1525, 0},
      {"backspace over the minus", FieldType::number, 9, "5-<BS>3<Enter>", 1, "53", 53, 0},
      {"letters refused in numbers", FieldType::number, 9, "1a2<Enter>", 1, "12", 12, 1},
      {"code 7 makes it negative", FieldType::number, 9, "5<Ctrl-G>", 1, "5", -5, 0},
      {"code 7 on an empty field beeps", FieldType::number, 9, "<Ctrl-G>4+", 1, "4", 4, 1},
      {"plus accepts", FieldType::digits, 5, "42+", 1, "42", 42, 0},
      {"digits only", FieldType::digits, 5, "4-.x2<Enter>", 1, "42", 42, 3},
      {"point refused in digits", FieldType::digits, 5, "1.5<Enter>", 1, "15", 15, 1},
      {"empty Enter", FieldType::number, 9, "<Enter>", 2, "", 0, 0},
      {"typed then erased Enter", FieldType::text, 9, "ab<BS><BS><Enter>", 2, "", 0, 0},
      {"backspace on empty", FieldType::text, 9, "<BS>", 3, "", 0, 0},
      {"lone blank", FieldType::text, 9, " <Enter>", 6, " ", 0, 0},
      {"lone blank hidden", FieldType::hidden, 9, " <Enter>", 6, " ", 0, 0},
      {"two blanks are text", FieldType::text, 9, "  <Enter>", 1, "  ", 0, 0},
      {"F1 on empty", FieldType::text, 9, "<F1>", 4, "", 0, 0},
      {"F2 on empty, F5 beeps", FieldType::number, 9, "<F5><F2>", 5, "", 0, 1},
      {"F1 with text beeps", FieldType::text, 9, "a<F1><Enter>", 1, "a", 0, 1},
      {"Ctrl-B on empty is code 2", FieldType::text, 9, "<Ctrl-B>", 5, "", 0, 0},
      {"cursor keys refused", FieldType::text, 9, "<Up><Left>b<Enter>", 1, "b", 0, 2},
      {"filter refuses [ to `", FieldType::text, 9, "[\\]^_`{~a<Enter>", 1, "a", 0, 8},
      {"yes", FieldType::yes_no, 1, "xy<Enter>", 1, "Y", 0, 1},
      {"no", FieldType::yes_no, 1, "N<Enter>", 1, "N", 0, 0},
      {"yes-no holds one", FieldType::yes_no, 1, "YN<Enter>", 1, "Y", 0, 1},
      {"full field", FieldType::text, 8, "123456789<Enter>", 1, "12345678", 12345678, 1},
      {"text value parsed", FieldType::text, 9, "12E5<Enter>", 1, "12E5", 12, 0},
      {"Ctrl-K without session ignored", FieldType::text, 9, "a<Ctrl-K>b<Enter>", 1, "ab", 0, 0},
  };
  for (const Case& c : cases) {
    // `ran` is cleared so that an earlier row's success can't hide a failed launch, and the table
    // is replaced because run_program adds C00INIT again.
    ran = false;
    table = plat::ProgramTable{};
    run_program(c.keys, [&](Program& p) {
      FieldEditor editor(p.screen);
      editor.set_function_keys(1);
      p.screen.locate(5, 10);
      const int beeps = p.beeps();
      // The last value is the decimal limit and counts the point too: with 3, "1.259" keeps two
      // decimals and the 9 is refused.
      const int exit = editor.edit_field(Field{5, 10, c.type, c.length, "", 3});
      EXPECT_EQ(exit, c.exit) << c.what;
      EXPECT_EQ(editor.field_text(), c.text) << c.what;
      EXPECT_EQ(editor.field_value(), c.value) << c.what;
      EXPECT_EQ(p.beeps() - beeps, c.beeps) << c.what;
      // What was typed stands in the field (blanks for a hidden field).
      if (c.type != FieldType::hidden) {
        EXPECT_EQ(p.cells(5, 10, int(std::string(c.text).size())), c.text) << c.what;
      }
    });
  }
}

TEST_F(FieldEditorTest, EditingStateAfterTheCall) {
  run_program("12.5-<Enter>-.0<Enter>", [](Program& p) {
    FieldEditor editor(p.screen);
    p.screen.locate(3, 0);
    editor.edit_number_field(Field{3, 0, FieldType::number, 9});
    // sign_state is 2 after a trailing minus and 1 after a leading one. decimal_state ends one
    // above the number of characters from the point on: three give 4 here, two give 3 below.
    EXPECT_EQ(editor.result().sign_state, 2);
    EXPECT_EQ(editor.result().decimal_state, 4);  // ".", "5", "-"
    p.screen.locate(4, 0);
    editor.edit_number_field(Field{4, 0, FieldType::number, 9});
    EXPECT_EQ(editor.result().sign_state, 1);
    EXPECT_EQ(editor.result().decimal_state, 3);
    EXPECT_EQ(editor.field_value(), 0);
    // -0 compares equal to 0, so the check above can't tell them apart; only the sign bit can.
    EXPECT_FALSE(std::signbit(editor.field_value()));  // -0 becomes 0
  });
}

TEST_F(FieldEditorTest, ShowAndEditDrawsTheDefaultAndKeepsItOnEmptyExits) {
  run_program("<Enter><BS>x<BS>7<Enter>", [](Program& p) {
    FieldEditor editor(p.screen);
    editor.set_function_keys(1);
    const Field f{6, 20, FieldType::number, 6, "1.50"};
    // Enter on the shown default: exit 2 with the default's own value.
    EXPECT_EQ(editor.input_number_field(f), 2);
    EXPECT_EQ(editor.field_text(), "1.50");
    // The default's value is not turned into hundredths: "1.50" shown gives 1.5, while the same
    // text typed would give 150.
    EXPECT_EQ(editor.field_value(), 1.5);
    EXPECT_EQ(p.cells(6, 20, 6), "1.50  ");
    EXPECT_EQ(p.attr(6, 20), field_attr);
    EXPECT_EQ(p.attr(6, 25), field_attr);  // padded to the field's length
    EXPECT_EQ(p.rt.cursor_row(), 6);
    EXPECT_EQ(p.rt.cursor_col(), 20);
    // Backspace: exit 3, the default shown again, the value not taken.
    EXPECT_EQ(editor.input_number_field(f), 3);
    EXPECT_EQ(editor.field_text(), "");
    EXPECT_EQ(p.cells(6, 20, 4), "1.50");
    // A refused key still blanks the area; erasing brings the default back.
    EXPECT_EQ(editor.input_number_field(f), 3);
    EXPECT_EQ(p.cells(6, 20, 4), "1.50");
    EXPECT_EQ(editor.input_number_field(f), 1);
    EXPECT_EQ(editor.field_value(), 7);
  });
}

// The Z filler shows how far the first key clears. A number field of length 4 clears 4 + 3 = 7
// cells: the 5, six blanks, then five Z left of twelve. Digits fields clear nothing unless
// blank_all_types is set, and a field of length 1 keeps its surroundings.
TEST_F(FieldEditorTest, FirstKeyBlanksLengthPlusThreeCells) {
  struct BlankCase {
    const char* what;
    FieldType type;
    int length;
    bool blank_all_types;
    const char* expected;  // 12 cells from the field's column after typing "5"
  } const cases[] = {
      {"number field", FieldType::number, 4, false, "5      ZZZZZ"},
      {"text field", FieldType::text, 6, false, "5        ZZZ"},
      {"digits keep the old value", FieldType::digits, 4, false, "5ZZZZZZZZZZZ"},
      {"digits blanked in the account editor", FieldType::digits, 4, true, "5      ZZZZZ"},
      {"one-character field is not blanked", FieldType::text, 1, false, "5ZZZZZZZZZZZ"},
  };
  for (const auto& c : cases) {
    ran = false;
    table = plat::ProgramTable{};
    run_program("5<Enter>", [&](Program& p) {
      FieldEditorOptions options;
      options.blank_all_types = c.blank_all_types;
      FieldEditor editor(p.screen, options);
      p.screen.locate(8, 30);
      p.screen.print(std::string(12, 'Z'));
      p.screen.locate(8, 30);
      editor.edit_field(Field{8, 30, c.type, c.length});
      EXPECT_EQ(p.cells(8, 30, 12), c.expected) << c.what;
    });
  }
}

TEST_F(FieldEditorTest, HiddenFieldsEchoBlanksOrTheProgramsMark) {
  run_program("abc<Enter>abc<Enter>", [](Program& p) {
    {
      FieldEditor editor(p.screen);
      p.screen.locate(2, 0);
      p.screen.print("QQQQQQQQQQQQ");
      p.screen.locate(2, 0);
      editor.edit_hidden_field(Field{2, 0, FieldType::hidden, 6});
      EXPECT_EQ(editor.field_text(), "abc");
      // Six plus three cells are cleared, and the blanks echoed for "abc" fall within them, so the
      // tenth cell is the first Q left.
      EXPECT_EQ(p.cells(2, 0, 10), std::string(9, ' ') + "Q");
    }
    FieldEditorOptions menu;
    menu.hidden_echo = 'X';
    FieldEditor editor(p.screen, menu);
    p.screen.locate(3, 0);
    editor.edit_hidden_field(Field{3, 0, FieldType::hidden, 6});
    EXPECT_EQ(editor.field_text(), "abc");
    EXPECT_EQ(p.cells(3, 0, 3), "XXX");
  });
}

TEST_F(FieldEditorTest, DecimalLimitPerField) {
  run_program("1.2345<Enter>", [](Program& p) {
    FieldEditor editor(p.screen);
    p.screen.locate(1, 0);
    const int beeps = p.beeps();
    editor.edit_number_field(Field{1, 0, FieldType::number, 9, "", 4});
    EXPECT_EQ(editor.field_text(), "1.234");
    EXPECT_EQ(p.beeps() - beeps, 1);
  });
}

TEST_F(FieldEditorTest, FixedFunctionKeyCodesAndQuietUnusedKeys) {
  // The context's codes say lead 27, base 100: ordinary F-keys would not be
  // known; the fixed codes 0 + 59..68 and 1 + 59..68 are.
  run_program("<F1><Ctrl-A>;<F3>a<Enter>", [](Program& p) {
    p.ctx.fkey_lead_code = 27;
    p.ctx.fkey_base_code = 100;
    FieldEditorOptions fixed;
    fixed.fixed_function_keys = true;
    fixed.quiet_unused_function_keys = true;
    FieldEditor editor(p.screen, fixed);
    editor.set_function_keys(4);
    p.screen.locate(1, 0);
    EXPECT_EQ(editor.edit_text_field(Field{1, 0, FieldType::text, 5}), 4);
    EXPECT_EQ(editor.edit_text_field(Field{1, 0, FieldType::text, 5}), 4);  // Ctrl-A then ";" (59)
    const int beeps = p.beeps();
    EXPECT_EQ(editor.edit_text_field(Field{1, 0, FieldType::text, 5}), 1);
    EXPECT_EQ(p.beeps(), beeps);  // F3 has no code here and is passed over quietly
    EXPECT_EQ(editor.field_text(), "a");
  });
}

TEST_F(FieldEditorTest, AcceptedCharactersAreAnOption) {
  run_program("a_b<Enter>a_b<Enter>", [](Program& p) {
    FieldEditor plain(p.screen);
    p.screen.locate(1, 0);
    plain.edit_text_field(Field{1, 0, FieldType::text, 8});
    EXPECT_EQ(plain.field_text(), "ab");
    FieldEditorOptions export_name;
    export_name.accepted.set('_');
    FieldEditor editor(p.screen, export_name);
    p.screen.locate(2, 0);
    editor.edit_text_field(Field{2, 0, FieldType::text, 8});
    EXPECT_EQ(editor.field_text(), "a_b");
  });
}

// With session byte 24 set to 1, Ctrl-K ends the program when one character has been typed. The
// first field holds "ab" at that moment and goes on to "abc"; the second holds just "a", so
// edit_text_field doesn't return and `after` stays false.
TEST_F(FieldEditorTest, QuickExitWithOneCharacterAndSessionByte24EndsTheProgram) {
  bool after = false;
  run_program(
      "ab<Ctrl-K>c<Enter>a<Ctrl-K>",
      [&](Program& p) {
        FieldEditor editor(p.screen);
        p.screen.locate(1, 0);
        common::set_session_byte(p.rt, p.ctx, 24, 1);
        // Two characters typed: the key is ignored.
        editor.edit_text_field(Field{1, 0, FieldType::text, 8});
        EXPECT_EQ(editor.field_text(), "abc");
        p.screen.locate(2, 0);
        editor.edit_text_field(Field{2, 0, FieldType::text, 8});
        after = true;
      },
      true);
  EXPECT_FALSE(after);
}

TEST_F(FieldEditorTest, ResponseKeyWait) {
  // Five waits share these keys. The characters x and a each beep and the wait goes on. Result 3
  // comes both from Backspace and from a function key without a code, so a caller can't tell them
  // apart.
  run_program("x<F1>a<F3><Enter><BS><F2>", [](Program& p) {
    FieldEditor editor(p.screen);
    editor.set_function_keys(1);
    const int beeps = p.beeps();
    EXPECT_EQ(editor.wait_for_response_key(), 4);  // "x" beeps first
    EXPECT_EQ(editor.wait_for_response_key(), 3);  // F3 has no code: 3 + 0
    EXPECT_EQ(editor.wait_for_response_key(), 2);
    EXPECT_EQ(editor.wait_for_response_key(), 3);
    EXPECT_EQ(editor.wait_for_response_key(), 5);
    EXPECT_EQ(p.beeps() - beeps, 2);
  });
}

TEST_F(FieldEditorTest, LegendOfEachKindOnTheBottomRow) {
  run_program("", [](Program& p) {
    FieldEditor editor(p.screen);
    p.screen.locate(24, 0);
    // The legend clears the row from column 6 on, so six of these # remain in front of the labels.
    p.screen.print(std::string(79, '#'));
    editor.set_function_keys(3);
    editor.draw_key_legend();
    EXPECT_EQ(p.row(24),
              legend_row("######", {{6, "1: END "}, {26, "2: FLUSH "}, {46, "3: STOP "}, {66, "4: GO "}}));
    EXPECT_EQ(p.attr(24, 6), inverse_attr);
    // The label " F1: END " has nine characters, columns 6 to 14, and its closing blank is still
    // inverse.
    EXPECT_EQ(p.attr(24, 14), inverse_attr);
    EXPECT_NE(p.attr(24, 15), inverse_attr);
    EXPECT_EQ(editor.function_key_code(2), 'F');
    editor.set_function_keys(1);
    editor.draw_key_legend();
    EXPECT_EQ(p.row(24), legend_row("######", {{23, "1: END "}, {46, "2: FLUSH "}}));
    // Kind 2 has no labels, yet drawing it must still remove those of kind 1.
    editor.set_function_keys(2);
    editor.draw_key_legend();
    EXPECT_EQ(p.row(24), "######");
  });
}

// The kinds option swaps the table, so one kind number can mean other keys: F3 under kind 3 is
// STOP by default and REVIEW in order entry. Exits are again 3 plus the code: 3 + 5 = 8, 3 + 6 =
// 9.
TEST_F(FieldEditorTest, ProgramKindTables) {
  run_program("<F5><F3>", [](Program& p) {
    FieldEditorOptions eda;
    eda.kinds = common::account_editor_key_kinds();
    FieldEditor editor(p.screen, eda);
    editor.set_function_keys(5);
    p.screen.locate(1, 0);
    EXPECT_EQ(editor.edit_text_field(Field{1, 0, FieldType::text, 4}), 8);  // F5 gives code 5
    FieldEditorOptions order;
    order.kinds = common::order_entry_key_kinds();
    FieldEditor entry(p.screen, order);
    entry.set_function_keys(3);
    EXPECT_EQ(entry.edit_text_field(Field{1, 0, FieldType::text, 4}), 9);  // F3 REVIEW gives 6
    entry.draw_key_legend();
    EXPECT_EQ(p.row(24), legend_row("", {{6, "1: END "}, {34, "2: FLUSH "}, {64, "3: REVIEW "}}));
  });
}

TEST_F(FieldEditorTest, LegendOffLeavesTheBottomRowAlone) {
  run_program("", [](Program& p) {
    FieldEditorOptions options;
    // With the legend off, neither choosing a kind nor drawing may touch row 24, where the
    // program's own text has to survive.
    options.legend = false;
    FieldEditor editor(p.screen, options);
    p.screen.locate(24, 0);
    p.screen.print("keep");
    editor.set_function_keys(1);
    editor.draw_key_legend();
    EXPECT_EQ(p.row(24), "keep");
  });
}

TEST_F(FieldEditorTest, ErrorMessageRedrawsTheLegendOfTheCurrentKind) {
  run_program("<F2>", [](Program& p) {
    FieldEditor editor(p.screen);
    editor.set_function_keys(1);
    // The message goes through the screen, not the editor, yet the editor's legend for kind 1 must
    // stand on the row once the call returns.
    p.screen.show_error_message("Invalid Date");
    EXPECT_EQ(p.row(24), legend_row("", {{23, "1: END "}, {46, "2: FLUSH "}}));
  });
}

}  // namespace
