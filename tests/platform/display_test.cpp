/*
 * Checks how the PC's characters and keys are matched to a terminal's: code page 437 to Unicode
 * and back, curses key codes to PC keys, and the emulated screen to UTF-8 text. No terminal is
 * opened; the functions are called with plain values. The ScreenText tests write cells into a
 * Video over its own Memory and compare the text made from them.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory.h"
#include "platform/terminal.h"
#include "platform/video.h"

// Has to come before the curses header, which would otherwise define macros with common names such
// as move and erase that break C++ code.
#define NCURSES_NOMACROS 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

namespace plat {
namespace {

TEST(Cp437, GlyphsThePcShowed) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  // Codes below 0x20 are drawn as pictures here, not obeyed as controls, and 0x00 and 0xFF both
  // show as a blank.
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
      {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'},
      {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'},
      {0xFE, U'\u25A0'}, {0xFF, U' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uint32_t(cp437_to_unicode(c.code)), uint32_t(c.glyph)) << "code " << int(c.code);
  }
}

TEST(Cp437, NoControlCharacterIsEverShown) {
  for (int c = 0; c < 256; ++c) {
    const char32_t u = cp437_to_unicode(uint8_t(c));
    // Refused are 0x00 to 0x1F, 0x7F and 0x80 to 0x9F, which a terminal could act on instead of
    // showing.
    EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << "code " << c;
  }
}

TEST(Cp437, TypedCharactersMapBackToTheirCode) {
  // Every glyph of 80h-FEh is distinct and comes back as its own code.
  for (int c = 0x80; c < 0xFF; ++c) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(c))), std::optional<uint8_t>(uint8_t(c)))
        << "code " << c;
  }
  // 0xFF is left out of the loop because it shows as a plain space, and a typed space is code
  // 0x20; the no-break space is what leads back to 0xFF.
  EXPECT_EQ(unicode_to_cp437(U'\u00A0'), std::optional<uint8_t>(0xFF));
  EXPECT_EQ(unicode_to_cp437(U'a'), std::optional<uint8_t>('a'));
  // A smiley typed is not Ctrl-A; characters the PC lacked are nothing.
  EXPECT_EQ(unicode_to_cp437(U'\u263A'), std::nullopt);
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt);
  // U+0080 is a control character and must not pass as the code 0x80, which is Ç.
  EXPECT_EQ(unicode_to_cp437(U'\u0080'), std::nullopt);
}

TEST(CursesKeys, DecodeToPcKeyCodes) {
  struct Case {
    int code;
    // Curses key numbers and typed characters share one range of integers, so the flag tells which
    // of them code is.
    bool function_key;
    std::optional<Key> key;
  };
  // F1 to F10 are 59 to 68, so F2 gives 60; F11 gives no key. The keypad corners A1 and C3 act as
  // Home and PgDn. Both 127 and 8 are Backspace.
  const Case cases[] = {
      {KEY_F(1), true, ext_key(59)},
      {KEY_F(2), true, ext_key(60)},
      {KEY_F(10), true, ext_key(68)},
      {KEY_F(11), true, std::nullopt},
      {KEY_HOME, true, ext_key(71)},
      {KEY_UP, true, ext_key(72)},
      {KEY_PPAGE, true, ext_key(73)},
      {KEY_LEFT, true, ext_key(75)},
      {KEY_RIGHT, true, ext_key(77)},
      {KEY_END, true, ext_key(79)},
      {KEY_DOWN, true, ext_key(80)},
      {KEY_NPAGE, true, ext_key(81)},
      {KEY_IC, true, ext_key(82)},
      {KEY_DC, true, ext_key(83)},
      {KEY_A1, true, ext_key(71)},
      {KEY_C3, true, ext_key(81)},
      {KEY_BACKSPACE, true, char_key(8)},
      {KEY_ENTER, true, char_key(13)},
      {KEY_RESIZE, true, std::nullopt},
      {KEY_MOUSE, true, std::nullopt},
      {127, false, char_key(8)},
      {8, false, char_key(8)},
      {'\r', false, char_key(13)},
      {'\n', false, char_key(13)},
      {'\t', false, char_key(9)},
      {27, false, char_key(27)},
      {1, false, char_key(1)},
      {3, false, char_key(3)},  // Ctrl-C is a key
      {26, false, char_key(26)},
      {' ', false, char_key(' ')},
      {'q', false, char_key('q')},
      {'~', false, char_key('~')},
      {0, false, std::nullopt},
      {0xE9, false, char_key(0x82)},    // é
      {0xDF, false, char_key(0xE1)},    // ß
      {0x2554, false, char_key(0xC9)},  // ╔
      {0x263A, false, std::nullopt},    // a typed smiley is not Ctrl-A
      {0x20AC, false, std::nullopt},    // € was not on the PC
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_curses_key(c.code, c.function_key), c.key)
        << "code " << c.code << (c.function_key ? " (function key)" : "");
  }
}

class ScreenText : public ::testing::Test {
 protected:
  void SetUp() override { video.set_mode(3); }
  void put(int row, int col, const std::string& text, uint8_t attr = 0x07) {
    for (char ch : text) video.set_cell(row, col++, Cell{uint8_t(ch), attr});
  }
  Memory memory;
  Video video{memory};
};

TEST_F(ScreenText, RowsAreCutAtTheirLastNonBlankAndJoinedByNewlines) {
  put(0, 0, "  Inventory  ");
  put(2, 79, "X");
  put(24, 0, "\xC9\xCD\xBB");
  const std::string text = screen_text_utf8(video);
  // Rows 0 and 1 give two line ends, the loop gives 21 for rows 2 to 22, and the one before row 24
  // makes 24 in all.
  std::string expected = "  Inventory\n\n" + std::string(79, ' ') + "X";
  for (int r = 3; r < 24; ++r) expected += "\n";
  expected += "\n\u2554\u2550\u2557";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(row_text_utf8(video, 0), "  Inventory");
  EXPECT_EQ(row_text_utf8(video, 1), "");
}

TEST_F(ScreenText, BlankLookingCellsAreCutWhateverTheirColour) {
  // 00h and FFh show as blanks and are cut like them, whatever the colour.
  put(5, 0, std::string("ab\0\xFF ", 5), 0x70);
  EXPECT_EQ(row_text_utf8(video, 5), "ab");
  // Blanks inside a row stay; the pictures of control codes are text.
  put(6, 0, std::string("a\0b\x01", 4));
  EXPECT_EQ(row_text_utf8(video, 6), "a b\u263A");
}

TEST_F(ScreenText, EmptyScreenIsTwentyFourNewlines) {
  // 25 empty rows have 24 line ends between them and none after the last.
  EXPECT_EQ(screen_text_utf8(video), std::string(24, '\n'));
  EXPECT_EQ(row_text_utf8(video, -1), "");
  EXPECT_EQ(row_text_utf8(video, 25), "");
}

TEST_F(ScreenText, FortyColumnModeHasFortyColumns) {
  // The mode is set before the text, since setting it blanks the screen; column 39 is then the
  // last one.
  video.set_mode(1);
  put(0, 39, "Z");
  EXPECT_EQ(row_text_utf8(video, 0), std::string(39, ' ') + "Z");
}

}  // namespace
}  // namespace plat
