// The console-output hook: text written through DOS while a program runs.
#include <gtest/gtest.h>

#include "launcher/services.h"
#include "launcher_fixture.h"
#include "platform/runtime_machine.h"

namespace launcher_test {
namespace {

class ConsoleHook : public LauncherTest {
 protected:
  // Runs `body` as the first program, the hook installed.
  void in_program(Stub::Body body) {
    add("C00INIT", std::move(body));
    boot();
    run();
    ASSERT_EQ(road, std::vector<std::string>{"C00INIT"});
  }
  static void colour(plat::Runtime& rt, int16_t fg, int16_t bg) {
    call_service(rt, launcher::service::set_colour, {&fg, &bg});
  }
};

TEST_F(ConsoleHook, Character1DMovesLeftLikeABackspaceAlsoWithoutAColour) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    rt.print(
        "AB\x1D"
        "C");
    EXPECT_EQ(v.row_text(0).substr(0, 3), "AC ");
    EXPECT_EQ(v.cursor_col(), 2);
    // Nothing is erased: the character stays where the cursor went back.
    rt.print("\x1D\x1D");
    EXPECT_EQ(v.cursor_col(), 0);
    EXPECT_EQ(v.row_text(0).substr(0, 2), "AC");
    // From column 0 to the last column of the row above.
    rt.locate(3, 0);
    rt.print("\x08");
    EXPECT_EQ(v.cursor_row(), 2);
    EXPECT_EQ(v.cursor_col(), 79);
    // The same with a colour set.
    colour(rt, 14, 1);
    rt.locate(5, 10);
    rt.print("\x1D");
    EXPECT_EQ(v.cursor_col(), 9);
    EXPECT_EQ(v.cell(5, 9).ch, ' ');
  });
}

TEST_F(ConsoleHook, AColourDrawsPrintableCharactersAndNeverScrolls) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    rt.print("top");
    colour(rt, 14, 1);  // 1Eh
    rt.locate(5, 78);
    rt.print("XY");
    EXPECT_EQ(v.cell(5, 78).ch, 'X');
    EXPECT_EQ(v.cell(5, 79).attr, 0x1E);
    EXPECT_EQ(v.cursor_row(), 6);
    EXPECT_EQ(v.cursor_col(), 0);
    // In the bottom row's last column: the screen does not scroll.
    rt.locate(24, 79);
    rt.print("Z");
    EXPECT_EQ(v.cell(24, 79).ch, 'Z');
    EXPECT_EQ(v.row_text(0).substr(0, 3), "top");
    // Control characters still go to DOS: CR and LF move the cursor.
    rt.locate(10, 5);
    rt.print("\r\n");
    EXPECT_EQ(v.cursor_row(), 11);
    EXPECT_EQ(v.cursor_col(), 0);
  });
}

TEST_F(ConsoleHook, WithoutAColourTextGoesToDosAndKeepsTheCellsAttribute) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    v.set_cell(2, 0, plat::Cell{' ', 0x4F});
    rt.locate(2, 0);
    rt.print("a");
    EXPECT_EQ(v.cell(2, 0).ch, 'a');
    EXPECT_EQ(v.cell(2, 0).attr, 0x4F);
    // DOS scrolls at the bottom.
    rt.locate(0, 0);
    rt.print("first");
    rt.locate(24, 79);
    rt.print("z");
    EXPECT_EQ(v.row_text(0).substr(0, 5), "     ");
  });
}

TEST_F(ConsoleHook, TakesOnlyDisplayOutputAndDirectOutputOtherThanInput) {
  in_program([this](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    colour(rt, 15, 4);  // 4Fh
    // Function 06h with DL = FFh is keyboard input: passed on unchanged.
    EXPECT_FALSE(launcher->console_output_hook(0x06, 0xFF));
    EXPECT_FALSE(launcher->console_output_hook(0x09, 'A'));
    EXPECT_FALSE(launcher->console_output_hook(0x02, 0x07));
    rt.locate(3, 3);
    v.dos_output(0xFF, 0x06);
    EXPECT_NE(v.cell(3, 3).attr, 0x4F);
    // Function 06h with any other character is drawn in the colour.
    rt.locate(4, 4);
    v.dos_output('q', 0x06);
    EXPECT_EQ(v.cell(4, 4).ch, 'q');
    EXPECT_EQ(v.cell(4, 4).attr, 0x4F);
    EXPECT_EQ(v.cursor_col(), 5);
  });
}

}  // namespace
}  // namespace launcher_test
