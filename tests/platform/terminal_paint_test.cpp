// Painting video memory into a curses screen whose output goes nowhere:
// which cells are painted, and how a PC attribute comes out in curses.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/terminal.h"
#include "platform/video.h"

// Must stand before the curses header: as a macro, clear() would also rewrite calls such as
// shown.clear() below.
#define NCURSES_NOMACROS 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

namespace plat {
namespace {

// Runs each test once per terminal name given as the parameter. Curses keeps its own copy of the
// screen in memory, so cells can be read back although the output is discarded.
class CursesPaint : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // Copied at once, since the next setlocale call may overwrite the string it returned.
    old_locale_ = old ? old : "C";
    // Set before newterm, because curses takes its character encoding from the locale; the box and
    // shade glyphs need UTF-8.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    ASSERT_NE(out_, nullptr);
    ASSERT_NE(in_, nullptr);
    screen_ = newterm(GetParam(), out_, in_);
    ASSERT_NE(screen_, nullptr) << "no terminfo entry for " << GetParam();
    // /dev/null has no window size to ask for, so the size is forced; the tests paint up to row
    // 24, column 79.
    resizeterm(25, 80);
    // Comes before the colour setup: COLORS and the colour pairs are usable only after
    // start_color.
    start_color();
    init_pc_colours();
    video.set_mode(3);
  }

  void TearDown() override {
    // Also runs when an assertion in SetUp failed, hence the null checks. The screen goes before
    // the files, as endwin still writes to out_.
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (in_ != nullptr) std::fclose(in_);
    std::setlocale(LC_CTYPE, old_locale_.c_str());
  }

  struct Painted {
    char32_t glyph = 0;
    attr_t attrs = 0;
    short fg = -1;
    short bg = -1;
  };

  // What curses holds for one cell of stdscr.
  Painted painted(int row, int col) {
    cchar_t cc{};
    mvwin_wch(stdscr, row, col, &cc);
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attrs = 0;
    short pair = 0;
    getcchar(&cc, text, &attrs, &pair, nullptr);
    Painted p;
    p.glyph = char32_t(text[0]);
    // Only the attributes the tests compare are kept; curses also stores the colour pair number in
    // these bits, which would spoil an exact comparison.
    p.attrs = attrs & (A_BOLD | A_BLINK | A_UNDERLINE | A_REVERSE);
    // Turns the pair number into its two colours, so the tests need not know how pairs are
    // numbered.
    pair_content(pair, &p.fg, &p.bg);
    return p;
  }

  // Declared before video, which is constructed from it.
  Memory memory;
  Video video{memory};
  // The record paint_cells compares against and updates; it has to live on between calls for
  // unchanged cells to be skipped.
  std::vector<Cell> shown;

 private:
  std::string old_locale_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

TEST_P(CursesPaint, PaintsOnlyWhatChangedSinceTheLastPaint) {
  EXPECT_EQ(paint_cells(video, shown), 80 * 25) << "the first paint draws everything";
  EXPECT_EQ(paint_cells(video, shown), 0);

  video.set_cell(0, 0, Cell{'A', 0x07});
  video.set_cell(24, 79, Cell{'Z', 0x07});
  video.set_cell(12, 40, Cell{' ', 0x70});  // only the attribute differs
  video.set_cell(5, 5, Cell{' ', 0x07});    // written, but unchanged
  // Four cells were written, but the one at 5,5 matches what is already shown, leaving three.
  EXPECT_EQ(paint_cells(video, shown), 3);
  EXPECT_EQ(painted(0, 0).glyph, U'A');
  EXPECT_EQ(painted(24, 79).glyph, U'Z');

  shown.clear();
  EXPECT_EQ(paint_cells(video, shown), 80 * 25) << "an empty record repaints everything";
}

TEST_P(CursesPaint, ModeChangeRepaintsEverything) {
  paint_cells(video, shown);
  video.set_mode(7);  // same cells, same size, other meaning of the attributes
  EXPECT_EQ(paint_cells(video, shown), 80 * 25);
  video.set_mode(1);
  video.set_cell(0, 39, Cell{'x', 0x07});
  // Counts only the 40 x 25 = 1000 cells of the video screen, not the columns cleared to its
  // right.
  EXPECT_EQ(paint_cells(video, shown), 40 * 25);
  EXPECT_EQ(painted(0, 39).glyph, U'x');
  EXPECT_EQ(painted(0, 40).glyph, U' ') << "the columns past a 40-column screen are cleared";
}

TEST_P(CursesPaint, GlyphsAndColoursAreThePcs) {
  const bool sixteen = COLORS >= 16;
  // The low four bits are the foreground, the next three the background, the top one blink. 1Eh is
  // background 1, blue, and foreground 14, which is yellow 6 plus intensity 8. Curses numbers
  // colours differently (blue is 4, yellow 3), so the expectations use its names.
  video.set_cell(0, 0, Cell{0xC9, 0x1E});  // yellow on blue
  video.set_cell(0, 1, Cell{0x01, 0x07});  // grey on black
  video.set_cell(0, 2, Cell{0xB0, 0xC4});  // blinking red on red
  video.set_cell(0, 3, Cell{0x82, 0x5A});  // light green on magenta
  paint_cells(video, shown);

  const Painted box = painted(0, 0);
  EXPECT_EQ(box.glyph, U'\u2554');
  // With 16 colours intensity adds 8 to the colour number, 3 + 8 = 11; with 8 colours the number
  // stays 3 and bold carries it.
  EXPECT_EQ(box.fg, sixteen ? COLOR_YELLOW + 8 : COLOR_YELLOW);
  EXPECT_EQ(box.bg, COLOR_BLUE);
  EXPECT_EQ(box.attrs, sixteen ? A_NORMAL : A_BOLD) << "intensity is bold without 16 colours";

  const Painted smiley = painted(0, 1);
  EXPECT_EQ(smiley.glyph, U'\u263A');
  EXPECT_EQ(smiley.fg, COLOR_WHITE);
  EXPECT_EQ(smiley.bg, COLOR_BLACK);
  EXPECT_EQ(smiley.attrs, A_NORMAL);

  const Painted shade = painted(0, 2);
  EXPECT_EQ(shade.glyph, U'\u2591');
  EXPECT_EQ(shade.fg, COLOR_RED);
  EXPECT_EQ(shade.bg, COLOR_RED);
  // C4h has its top bit set: that comes out as blinking, not as a brighter background.
  EXPECT_EQ(shade.attrs, A_BLINK);

  const Painted accent = painted(0, 3);
  EXPECT_EQ(accent.glyph, U'\u00E9');
  EXPECT_EQ(accent.fg, sixteen ? COLOR_GREEN + 8 : COLOR_GREEN);
  EXPECT_EQ(accent.bg, COLOR_MAGENTA);
}

TEST_P(CursesPaint, MonochromeAttributesAreNotColours) {
  video.set_mode(7);
  video.set_cell(0, 0, Cell{'u', 0x01});  // underlined
  video.set_cell(0, 1, Cell{'r', 0x70});  // reverse
  video.set_cell(0, 2, Cell{'i', 0x0F});  // intense
  video.set_cell(0, 3, Cell{'n', 0x1E});  // anything else: normal
  paint_cells(video, shown);

  EXPECT_EQ(painted(0, 0).attrs, A_UNDERLINE);
  EXPECT_EQ(painted(0, 0).fg, COLOR_WHITE);
  EXPECT_EQ(painted(0, 0).bg, COLOR_BLACK);
  EXPECT_EQ(painted(0, 1).fg, COLOR_BLACK);
  EXPECT_EQ(painted(0, 1).bg, COLOR_WHITE);
  // Intensity may come out either way, as bold or as bright white, 7 + 8 = 15.
  EXPECT_TRUE(painted(0, 2).attrs == A_BOLD || painted(0, 2).fg == COLOR_WHITE + 8);
  // 1Eh would be yellow on blue in mode 3. Here its blue is ignored and only the intensity bit
  // still counts.
  EXPECT_EQ(painted(0, 3).fg, COLORS >= 16 ? COLOR_WHITE + 8 : COLOR_WHITE);
  EXPECT_EQ(painted(0, 3).bg, COLOR_BLACK);
}

// A 256-colour terminal and an 8-colour one with only 64 colour pairs.
INSTANTIATE_TEST_SUITE_P(Terminals, CursesPaint, ::testing::Values("xterm-256color", "xterm"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           // The name is spelled out because googletest allows only letters,
                           // digits and underscores in it, and xterm-256color has a hyphen.
                           return std::string(param_info.param) == "xterm" ? "EightColours"
                                                                           : "SixteenColours";
                         });

}  // namespace
}  // namespace plat
