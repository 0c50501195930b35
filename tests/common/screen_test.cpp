// The screen primitives on the headless screen, and the text routines.
#include "common/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/runtime_machine.h"
#include "program_fixture.h"

namespace common_test {
namespace {

// Blanks at the end are all that is removed: leading and inner blanks stay, a tab counts as text,
// and a string of nothing but blanks becomes empty.
TEST(TextRoutines, RightTrim) {
  const std::pair<const char*, const char*> cases[] = {
      {"AB  ", "AB"}, {"A", "A"}, {"   ", ""}, {"", ""}, {" A B ", " A B"}, {"A\t", "A\t"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(common::right_trim(in), out) << '"' << in << '"';
}

// The routine for answers takes 32 off each character above 96, letter or not, so { (123) becomes
// [ (91) and E1h becomes C1h. The routine for lines changes a to z alone, which keeps braces and
// characters beyond ASCII as they are.
TEST(TextRoutines, UpperCase) {
  struct Case {
    std::string in, answer, line;
  };
  const Case cases[] = {
      {"abc xyz", "ABC XYZ", "ABC XYZ"},
      {"{", "[", "{"},
      {"`|}~", "`\\]^", "`|}~"},  // 96 is not above 96
      {"A1-z", "A1-Z", "A1-Z"},
      {std::string(1, char(0xE1)), std::string(1, char(0xC1)), std::string(1, char(0xE1))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::upper_case_answer(c.in), c.answer) << c.in;
    EXPECT_EQ(common::upper_case_line(c.in), c.line) << c.in;
  }
}

// Halves go up and not to the even neighbour: 28.5 gives 29, where rounding to even would give 28.
TEST(TextRoutines, ColumnsRoundHalvesUp) {
  EXPECT_EQ(common::column_of(28.5), 29);
  EXPECT_EQ(common::column_of(29.5), 30);
  EXPECT_EQ(common::column_of(6.0), 6);
  EXPECT_EQ(common::column_of(6.49), 6);
  // Figures beyond any screen stay inside the services' 16-bit range.
  EXPECT_EQ(common::column_of(1e30), 32767);
  EXPECT_EQ(common::column_of(-1e30), -32768);
  // Not a number has no nearest column and gives the lowest value.
  EXPECT_EQ(common::column_of(std::nan("")), -32768);
}

class ScreenTest : public ProgramTest {
 protected:
  // Runs `body` as a program of the given name.
  void run_body(TestProgram::Body body, std::string_view keys = {}, const std::string& name = "C03MNU") {
    // The name matters to the code under test: show_screen_id clears the corner first when the
    // program is C03SLE.
    add(name, std::move(body));
    boot(name, keys);
    run();
  }
  // Reads the cells one by one, so blanks at the end of the range are kept, which row() would
  // drop.
  std::string cells_text(const Shot& s, int row, int from, int to) const {
    std::string out;
    for (int c = from; c <= to; ++c) out.push_back(char(s.cells[size_t(row)][size_t(c)].ch));
    return out;
  }
};

// The message with its blanks is 25 characters, and 40 - 25 / 2 = 27.5 rounds up to column 28, so
// it covers 28 to 52. The cells on either side are checked to show that the highlight goes no
// further.
TEST_F(ScreenTest, ErrorMessageIsCentredHighlightedAndClearedByAnyKey) {
  std::string next_key;
  run_body(
      [&next_key](TestProgram& p) {
        p.screen().show_error_message("Invalid Password");
        // F1 arrives as two characters. Had the message taken just the first, this would read the
        // second one instead of Z.
        next_key = p.rt().inkey();
      },
      "<F1>Z");
  ASSERT_EQ(shots.size(), 1u);
  const Shot& s = shots[0];
  EXPECT_EQ(cells_text(s, 24, 28, 52), " Error: Invalid Password ");
  for (int c = 28; c <= 52; ++c) EXPECT_EQ(s.attr(24, c), highlighted_attr) << c;
  EXPECT_NE(s.attr(24, 27), highlighted_attr);
  EXPECT_NE(s.attr(24, 53), highlighted_attr);
  EXPECT_EQ(s.beeps, 1);
  // Cleared, and the function key's second character was taken with it.
  EXPECT_EQ(hm->row(24), "");
  EXPECT_EQ(next_key, "Z");
  EXPECT_EQ(hm->video().beeps(), 1);
}

// With " Error: " and the closing blank the length is 69, and 40 - 34.5 = 5.5 rounds up to 6.
TEST_F(ScreenTest, ASixtyCharacterMessageStartsAtColumnSix) {
  run_body([](TestProgram& p) { p.screen().show_error_message(std::string(60, 'M')); }, "x");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].row(24), std::string(6, ' ') + " Error: " + std::string(60, 'M'));
  EXPECT_EQ(shots[0].attr(24, 6), highlighted_attr);
  EXPECT_NE(shots[0].attr(24, 5), highlighted_attr);
}

// One message with one key gives exactly one call of the redraw routine.
TEST_F(ScreenTest, ClearingTheMessageRedrawsTheLegend) {
  int redraws = 0;
  run_body(
      [&redraws](TestProgram& p) {
        p.screen().set_legend_redraw([&redraws] { ++redraws; });
        p.screen().show_error_message("Printer Not Ready");
      },
      "<Enter>");
  EXPECT_EQ(redraws, 1);
}

// The comparison of the whole row also shows that the old text is gone, including the part left of
// column 29.
TEST_F(ScreenTest, OneMomentLandsOnColumn29AndLeavesTheCursorTwoRowsUp) {
  int row = -1;
  int col = -1;
  run_body([&](TestProgram& p) {
    p.screen().print_at(24, 0, "old text on the message row");
    p.screen().show_one_moment(24);
    row = p.rt().cursor_row();
    col = p.rt().cursor_col();
  });
  EXPECT_EQ(hm->row(24), std::string(29, ' ') + " One moment please...");
  EXPECT_EQ(hm->video().cell(24, 29).attr, highlighted_attr);
  EXPECT_EQ(row, 22);
  EXPECT_EQ(col, 0);
}

// The number with a blank on each side takes six cells, 72 to 77. The X on both sides must keep
// their text and colour.
TEST_F(ScreenTest, ScreenIdStandsInInverseAtTheRightEndOfRowZero) {
  setup.current = {2, 31, 0};
  run_body([](TestProgram& p) {
    p.screen().colour_normal();
    p.screen().print_at(0, 60, std::string(20, 'X'));
    p.screen().show_screen_id();
  });
  const Shot s = shot();
  EXPECT_EQ(cells_text(s, 0, 70, 79), "XX 2.31 XX");
  for (int c = 72; c <= 77; ++c) EXPECT_EQ(s.attr(0, c), inverse_attr) << c;
  EXPECT_EQ(s.attr(0, 71), normal_attr);
  EXPECT_EQ(s.attr(0, 78), normal_attr);
}

// Here the whole corner from column 70 is blanked before the number is written, so the X in 70,
// 71, 78 and 79 go as well, while those in 60 to 69 stay.
TEST_F(ScreenTest, SomeProgramsClearTheCornerFirst) {
  setup.current = {1, 13, 0};
  run_body(
      [](TestProgram& p) {
        p.screen().print_at(0, 60, std::string(20, 'X'));
        p.screen().show_screen_id();
      },
      {}, "C03SLE");
  EXPECT_EQ(hm->row(0), std::string(60, ' ') + "XXXXXXXXXX   1.13");
}

TEST_F(ScreenTest, WithErrorTrapOffTheScreenIdShowsFreeMemory) {
  setup.error_trap_off = 1;
  std::string free_text;
  run_body([&free_text](TestProgram& p) {
    // Measured in the same program just before the display, so that both figures agree. The number
    // ends two columns short of the right edge: five digits would start at column 73.
    free_text = std::to_string(common::free_memory_bytes(p.rt()));
    p.screen().show_screen_id();
  });
  ASSERT_FALSE(free_text.empty());
  EXPECT_NE(free_text, "0");
  EXPECT_EQ(hm->row(0), std::string(80 - free_text.size() - 2, ' ') + free_text);
}

TEST_F(ScreenTest, CentredTextRoundsHalfColumnsUp) {
  // centre 40 - length / 2 - 0.5: 39 for one character, 38.5 -> 39 for two.
  run_body([](TestProgram& p) {
    // Three characters give 38 exactly, and four give 37.5, which rounds up to 38 as well.
    const char* texts[] = {"A", "AB", "ABC", "ABCD"};
    for (int i = 0; i < 4; ++i) {
      p.screen().locate(5 + i, 0);
      p.screen().print_centred(texts[i]);
    }
  });
  EXPECT_EQ(hm->row(5), std::string(39, ' ') + "A");
  EXPECT_EQ(hm->row(6), std::string(39, ' ') + "AB");
  EXPECT_EQ(hm->row(7), std::string(38, ' ') + "ABC");
  EXPECT_EQ(hm->row(8), std::string(38, ' ') + "ABCD");
}

TEST_F(ScreenTest, ProgressIsCentredOnRow19) {
  run_body([](TestProgram& p) {
    p.screen().colour_heading();
    p.screen().show_progress(5, 120);
  });
  // " Status " + "   5 " + " :" + " 120 ": 20 characters from column 30.
  EXPECT_EQ(hm->row(19), std::string(30, ' ') + " Status    5  : 120");
  // Column 31 holds the S of Status; it is in the normal colour although the heading colour was
  // set before the call.
  EXPECT_EQ(hm->video().cell(19, 31).attr, normal_attr);
}

// print_highlighted colours its own text and returns to the heading colour by itself, while
// colour_inverse lasts until colour_restore brings the heading back. The letters stand in columns
// 0 to 6 in the order of the expected attributes.
TEST_F(ScreenTest, ColoursFollowTheCurrentForeground) {
  run_body([](TestProgram& p) {
    common::Screen& s = p.screen();
    s.locate(3, 0);
    s.colour_heading();
    s.print("H");
    s.print_highlighted("L");
    s.print("h");
    s.colour_inverse();
    s.print("I");
    s.colour_restore();
    s.print("h");
    s.colour_field();
    s.print("F");
    s.colour_normal();
    s.print("N");
    s.show_press_enter();
  });
  const plat::Video& v = hm->video();
  EXPECT_EQ(hm->row(3), "HLhIhFNPress  RETURN  to continue.");
  const uint8_t heading = 0x1F;
  const uint8_t field = 0x1E;
  const uint8_t expected[] = {heading, highlighted_attr, heading, inverse_attr, heading, field, normal_attr};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(v.cell(3, c).attr, expected[c]) << c;
  EXPECT_EQ(v.cell(3, 7).attr, normal_attr);    // "Press "
  EXPECT_EQ(v.cell(3, 13).attr, inverse_attr);  // " RETURN "
  EXPECT_EQ(v.cell(3, 21).attr, normal_attr);   // " to continue."
}

TEST_F(ScreenTest, ClearingRoutines) {
  bool cursor_visible = true;
  run_body([&cursor_visible](TestProgram& p) {
    common::Screen& s = p.screen();
    // Each row gets a letter of its own, so a row cleared too far or by mistake can be told from
    // its neighbours.
    for (int r = 0; r < 25; ++r) s.print_at(r, 0, std::string(10, char('a' + r)));
    s.locate_clear_line(1, 4);
    s.locate_clear_lines(3, 2, 1);  // row 3 from column 2, and row 4
    s.locate_clear_to_bottom(20, 5);
    s.cursor_off();
    // Sampled between the two calls, because cursor_on follows before the program ends.
    cursor_visible = plat::machine_of(p.rt()).video().cursor_visible();
    s.cursor_on();
  });
  EXPECT_EQ(hm->row(0), "aaaaaaaaaa");
  EXPECT_EQ(hm->row(1), "bbbb");
  EXPECT_EQ(hm->row(2), "cccccccccc");
  EXPECT_EQ(hm->row(3), "dd");
  EXPECT_EQ(hm->row(4), "");
  EXPECT_EQ(hm->row(5), "ffffffffff");
  EXPECT_EQ(hm->row(19), "tttttttttt");
  EXPECT_EQ(hm->row(20), "uuuuu");
  for (int r = 21; r < 25; ++r) EXPECT_EQ(hm->row(r), "") << r;
  EXPECT_FALSE(cursor_visible);
}

TEST_F(ScreenTest, ClearScreenLeavesNothing) {
  run_body([](TestProgram& p) {
    // Fills the cells up to the last column of the last row, which must be cleared too. An empty
    // screen reads as 25 empty rows, joined by 24 line breaks.
    for (int r = 0; r < 25; ++r) p.screen().print_at(r, 70, "0123456789");
    p.screen().clear_screen();
  });
  EXPECT_EQ(hm->screen(), std::string(24, '\n'));
}

}  // namespace
}  // namespace common_test
