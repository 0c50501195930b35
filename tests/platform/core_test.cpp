// Memory, video, console and key-script behaviour of the emulated PC.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace {

// Checks the emulated PC's memory, text screen and key input by calling them directly and reading
// the results back. Each test builds its own objects, so none depends on another having run. The
// Screen tests share a fixture that puts a Video on a Memory and sets mode 3 first; some look at
// the bytes behind the screen through that Memory. The keyboard tests feed a parsed script to a
// Keyboard, where typed-ahead keys come out before the script's.
TEST(Memory, WordsAreLittleEndianAndWrapInsideTheSegment) {
  plat::Memory m;
  m.set_word(0x1000, 0x0010, 0x1234);
  EXPECT_EQ(m.byte(0x1000, 0x0010), 0x34);
  EXPECT_EQ(m.byte(0x1000, 0x0011), 0x12);
  EXPECT_EQ(m.word(plat::linear(0x1000, 0x0010)), 0x1234);
  m.set_word(0x2000, 0xFFFF, 0xABCD);
  EXPECT_EQ(m.byte(0x2000, 0xFFFF), 0xCD);
  EXPECT_EQ(m.byte(0x2000, 0x0000), 0xAB);
  // Linear addresses wrap at 1 MiB.
  EXPECT_EQ(plat::linear(0xFFFF, 0x0010), 0u);
}

// A run of bytes written and read back lands where its bytes one by one
// would: inside the megabyte, at its very end, and past it (wrapping to its
// start), the bytes around it untouched.
TEST(Memory, RunsOfBytesLandWhereTheirBytesWouldAndWrapAtTheMegabyte) {
  struct Case {
    uint32_t address;
    size_t length;
  };
  // The second run ends exactly at the last byte, so the byte after it is address 0. The third has
  // 16 bytes up to 0xFFFFF and 32 more at 0 to 0x1F, and the byte after it is 0x20. The empty run
  // must change nothing.
  for (const Case c : {Case{0x20000, 300}, Case{0xFFF00, 0x100}, Case{0xFFFF0, 0x30}, Case{0x30000, 0}}) {
    SCOPED_TRACE(c.address);
    plat::Memory m;
    std::vector<uint8_t> bytes(c.length);
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a run put down a few bytes off
    // would not match.
    for (size_t i = 0; i < c.length; ++i) bytes[i] = uint8_t(i * 7 + 1);
    const uint32_t before = (c.address - 1) & 0xFFFFF, after = uint32_t(c.address + c.length) & 0xFFFFF;
    m.set_byte(before, 0xA5);
    m.set_byte(after, 0x5A);
    m.write(c.address, bytes);
    for (size_t i = 0; i < c.length; ++i) ASSERT_EQ(m.byte(uint32_t(c.address + i)), bytes[i]) << i;
    EXPECT_EQ(m.byte(before), 0xA5);
    EXPECT_EQ(m.byte(after), 0x5A);
    std::vector<uint8_t> back(c.length);
    m.read(c.address, back);
    EXPECT_EQ(back, bytes);
  }
}

TEST(Memory, StartStateHasVectorsBiosDataAndRom) {
  plat::MachineProfile profile;
  profile.model_byte = 0xFE;
  profile.maker = "COMPAQ";
  profile.maker_segment = 0xFE00;
  profile.maker_offset = 0x0008;
  profile.initial_video_mode = 7;
  plat::Memory m(profile);
  auto [seg, off] = m.vector(0x21);
  EXPECT_EQ(seg, plat::Memory::stub_segment);
  EXPECT_EQ(off, plat::Memory::stub_offset(0x21));
  // 0xCF is the IRET instruction, so an interrupt nobody has hooked returns at once.
  EXPECT_EQ(m.byte(seg, off), 0xCF);
  // Bits 4 and 5 of the equipment word give the starting video mode; 3 means monochrome, which
  // goes with mode 7.
  EXPECT_EQ((m.equipment_word() >> 4) & 3, 3);
  EXPECT_EQ(m.byte(0xF000, 0xFFFE), 0xFE);
  EXPECT_EQ(m.byte(0xFE00, 0x0008), 'C');
  EXPECT_EQ(m.byte(0xFE00, 0x000D), 'Q');
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.byte(0x0000, uint16_t(0x04F0 + i)), 0);
}

TEST(Memory, ArenaAnswersLargestBlockAndRefusesTooLarge) {
  plat::Memory m;
  m.set_arena(0x1000, 0xA000);
  EXPECT_EQ(m.largest_block_paragraphs(), 0x9000u);
  EXPECT_TRUE(m.set_block_size(0x100));
  EXPECT_FALSE(m.set_block_size(0x9001));
  EXPECT_EQ(m.block_paragraphs(), 0x100u);
  m.set_arena(0x1000, 0x2000);
  EXPECT_EQ(m.largest_block_paragraphs(), 0x1000u);
}

struct Screen : ::testing::Test {
  plat::Memory mem;
  plat::Video video{mem};
  void SetUp() override { video.set_mode(3); }
  void out(std::string_view s) {
    for (char c : s) video.dos_output(uint8_t(c));
  }
};

TEST_F(Screen, SetModeFillsBlanksAndHomesCursor) {
  video.set_cell(3, 3, {'x', 0x1E});
  video.set_cursor(5, 5);
  video.set_mode(0);
  EXPECT_EQ(video.columns(), 40);
  EXPECT_EQ(video.cell(3, 3).ch, ' ');
  EXPECT_EQ(video.cell(3, 3).attr, 0x07);
  EXPECT_EQ(video.cursor_row(), 0);
  EXPECT_EQ(video.cursor_col(), 0);
  video.set_mode(7);
  EXPECT_EQ(video.segment(), 0xB000);
}

TEST_F(Screen, TeletypeHandlesCarriageReturnLineFeedBackspaceAndBell) {
  out("ABC\rX");
  EXPECT_EQ(video.row_text(0).substr(0, 3), "XBC");
  // The cursor is at column 1 after the X, so the second backspace has nowhere to go and stays at
  // column 0, and Y replaces X.
  out("\b\bY");
  EXPECT_EQ(video.row_text(0).substr(0, 3), "YBC");
  EXPECT_EQ(video.cursor_col(), 1);
  out("\n");
  EXPECT_EQ(video.cursor_row(), 1);
  EXPECT_EQ(video.cursor_col(), 1);
  out("\a\a");
  EXPECT_EQ(video.beeps(), 2);
  EXPECT_EQ(video.cursor_col(), 1);
  video.set_cursor(1, 0);
  out("\b");
  EXPECT_EQ(video.cursor_col(), 0);
  out("\t");
  EXPECT_EQ(video.cursor_col(), 8);
}

TEST_F(Screen, TeletypeKeepsCellAttributeAndScrollsAtTheBottom) {
  video.set_cell(24, 0, {' ', 0x1E});
  video.set_cell(0, 0, {'T', 0x07});
  video.set_cell(1, 0, {'S', 0x07});
  video.set_cursor(24, 0);
  out("Z");
  EXPECT_EQ(video.cell(24, 0).ch, 'Z');
  EXPECT_EQ(video.cell(24, 0).attr, 0x1E);
  // On row 24 a line feed cannot go down, so the screen moves up one row: S goes from row 1 to 0,
  // Z from 24 to 23, and the cursor stays on 24.
  out("\r\n");
  EXPECT_EQ(video.cursor_row(), 24);
  EXPECT_EQ(video.cell(0, 0).ch, 'S');
  EXPECT_EQ(video.cell(23, 0).ch, 'Z');
  EXPECT_EQ(video.cell(24, 0).ch, ' ');
  // The last column wraps to the next row.
  video.set_cursor(10, 79);
  out("Q");
  EXPECT_EQ(video.cursor_row(), 11);
  EXPECT_EQ(video.cursor_col(), 0);
}

TEST_F(Screen, OffScreenWritesAreDroppedWithoutTouchingOtherMemory) {
  // 80 x 25 cells of two bytes take offsets 0 to 3999, so offset 4000 is where row 25, column 0
  // would land.
  mem.set_byte(0xB800, 4000, 0x55);
  video.set_cell(25, 0, {'X', 0x07});
  video.set_cell(0, 80, {'X', 0x07});
  video.set_cell(-1, 0, {'X', 0x07});
  EXPECT_EQ(mem.byte(0xB800, 4000), 0x55);
  EXPECT_EQ(video.cell(99, 99).ch, ' ');
  video.set_cursor(30, 200);
  video.write_char_attr('Y', 0x07, 3);
  EXPECT_EQ(mem.byte(0xB800, 4000), 0x55);
}

TEST_F(Screen, ConsoleHookTakesOverPlainOutput) {
  int seen = 0;
  video.set_console_hook([&](uint8_t fn, uint8_t ch) {
    ++seen;
    return fn == 2 && ch == 'H';
  });
  out("HI");
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(video.cell(0, 0).ch, 'I');
}

TEST_F(Screen, ScrollWindowFillsFreedRowWithAttribute) {
  for (int r = 3; r <= 23; ++r) video.set_cell(r, 0, {uint8_t('A' + r % 26), 0x07});
  video.scroll_up(3, 0, 23, 79, 1, 0x11);
  EXPECT_EQ(video.cell(3, 0).ch, 'A' + 4);
  EXPECT_EQ(video.cell(23, 0).ch, ' ');
  EXPECT_EQ(video.cell(23, 0).attr, 0x11);
}

// A window scroll moves only the window's cells: what lies left, right,
// above and below it stays; n of 0 or past the height clears the window.
TEST_F(Screen, ScrollMovesOnlyTheWindowsCells) {
  struct Case {
    int top, left, bottom, right, n;
  };
  // A one-row window has no row to move up, so it is just cleared. The last window reaches past
  // all four edges and must act as rows 0 to 24, columns 0 to 79.
  for (const Case c : {Case{0, 0, 24, 79, 1}, Case{3, 10, 20, 60, 2}, Case{5, 0, 5, 79, 1},
                       Case{2, 5, 9, 9, 0}, Case{2, 5, 9, 9, 30}, Case{-3, -1, 40, 99, 3}}) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.left << " " << c.bottom << " " << c.right << " "
                                    << c.n);
    // Characters run from '!' to 'z' and are never blank, and cells next to each other differ, so
    // a cell moved wrongly or cleared by mistake shows up.
    const auto mark = [](int r, int col) {
      return plat::Cell{uint8_t('!' + (r * 7 + col) % 90), uint8_t(r + col)};
    };
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) video.set_cell(r, col, mark(r, col));
    video.scroll_up(c.top, c.left, c.bottom, c.right, c.n, 0x5A);
    const int top = std::max(c.top, 0), left = std::max(c.left, 0), bottom = std::min(c.bottom, 24),
              right = std::min(c.right, 79);
    // For rows 2 to 9, n of 0 or 30 becomes the height 8, so r + n is past the bottom for every
    // row of the window and all become blanks.
    const int n = c.n <= 0 || c.n > bottom - top ? bottom - top + 1 : c.n;
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) {
        plat::Cell want = mark(r, col);
        if (r >= top && r <= bottom && col >= left && col <= right)
          want = r + n <= bottom ? mark(r + n, col) : plat::Cell{' ', 0x5A};
        const plat::Cell got = video.cell(r, col);
        ASSERT_EQ(got.ch, want.ch) << r << "," << col;
        ASSERT_EQ(got.attr, want.attr) << r << "," << col;
      }
  }
}

TEST(KeyScript, NamesTextCommentsAndLiteralAngle) {
  using plat::char_key;
  using plat::ext_key;
  // The comment line goes whole, with the <F1> in it, and line ends give no keys. Two opening
  // angle brackets stand for one, and a name the parser does not know comes out letter by letter,
  // brackets included.
  const auto keys =
      plat::parse_key_script("# a comment <F1>\nab<Enter><F10><<x\n<Ctrl-C><PgDn><Home><bogus>\n");
  const std::vector<plat::Key> want = {char_key('a'), char_key('b'), char_key(13),  ext_key(68),
                                       char_key('<'), char_key('x'), char_key(3),   ext_key(81),
                                       ext_key(71),   char_key('<'), char_key('b'), char_key('o'),
                                       char_key('g'), char_key('u'), char_key('s'), char_key('>')};
  EXPECT_EQ(keys, want);
}

TEST(KeyScript, AnyBytesNeverCrash) {
  std::string junk;
  // 131 is odd, so the 4096 bytes go through all 256 values 16 times.
  for (int i = 0; i < 4096; ++i) junk.push_back(char((i * 131 + 7) & 0xFF));
  EXPECT_NO_THROW(plat::parse_key_script(junk));
  EXPECT_NO_THROW(plat::parse_key_script("<"));
  EXPECT_NO_THROW(plat::parse_key_script("<Enter"));
}

TEST(Keyboard, TypeAheadComesFirstAndUsedUpScriptEndsTheRun) {
  // kb gets only a pointer to src, so src is declared first and is destroyed after it.
  plat::ScriptKeySource src(plat::parse_key_script("z"));
  plat::Keyboard kb;
  kb.set_source(&src);
  kb.type(plat::char_key('a'));
  EXPECT_EQ(kb.poll()->ch, 'a');
  EXPECT_EQ(kb.read().ch, 'z');
  // With the script used up, a poll answers that there is no key, but a read has to return one and
  // so throws.
  EXPECT_FALSE(kb.poll().has_value());
  EXPECT_THROW(kb.read(), plat::ScriptExhausted);
}

// Asking whether a key waits never takes one: the key is still the next
// one a poll or a read gives, type-ahead first.
TEST(Keyboard, AskingWhetherAKeyWaitsTakesNone) {
  plat::ScriptKeySource src(plat::parse_key_script("z"));
  plat::Keyboard kb;
  kb.set_source(&src);
  kb.type(plat::char_key('a'));
  EXPECT_TRUE(kb.key_waiting());
  EXPECT_TRUE(kb.key_waiting());
  EXPECT_EQ(kb.poll()->ch, 'a');
  EXPECT_TRUE(kb.key_waiting());
  EXPECT_EQ(kb.poll()->ch, 'z');
  EXPECT_FALSE(kb.key_waiting());
  EXPECT_FALSE(kb.poll().has_value());
}

}  // namespace
