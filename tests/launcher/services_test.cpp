// The launcher's services, called as programs call them: a far call to
// the service table with 16-bit integers passed by address.
#include "launcher/services.h"

#include <gtest/gtest.h>

#include "launcher_fixture.h"
#include "platform/runtime_machine.h"

namespace launcher_test {
namespace {

namespace svc = launcher::service;

// Runs each test body as the program C00INIT, started by the real launcher, so that the services
// are called from inside a running program. A body calls a service through the table with the
// addresses of its own 16-bit variables; results come back in those variables or show in the
// launcher's area, the screen, the serial port or the interrupt vectors. The screen tests first
// fill the screen with a known pattern, so that both the changed cells and the ones left alone can
// be checked.
class Services : public LauncherTest {
 protected:
  // The program must be in the table before the launcher boots and looks for it. The check of the
  // road proves that the body ran, since a body that never started would report no failure of its
  // own. The launcher's area can still be read after this returns.
  void in_program(Stub::Body body, plat::MachineSettings settings = {}) {
    add("C00INIT", std::move(body));
    boot(std::move(settings));
    run();
    ASSERT_EQ(road, std::vector<std::string>{"C00INIT"});
  }
  // Attribute 70h differs from the 07h and 11h that the services clear with, so a cleared cell
  // cannot be taken for an untouched one.
  static void fill_screen(plat::Video& v, char c) {
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) v.set_cell(r, col, plat::Cell{uint8_t(c), 0x70});
  }
  // Both end columns are included, and a cell must match in character and attribute.
  static bool row_is(const plat::Video& v, int row, int from, int to, char c, uint8_t attr) {
    for (int col = from; col <= to; ++col)
      if (v.cell(row, col).ch != uint8_t(c) || v.cell(row, col).attr != attr) return false;
    return true;
  }
};

// The attribute is the low four bits of the foreground, the low three bits of the background times
// 16, and 80h when the foreground is 16 or more. For 23 on 1 that is 07h + 10h + 80h = 97h.
// Background 8 loses its only bit, so 7 on 8 gives 07h.
TEST_F(Services, SetColourMakesTheTextAttribute) {
  struct Case {
    int16_t fg, bg;
    uint8_t attr;
  };
  in_program([](plat::Runtime& rt) {
    for (const Case c : {Case{23, 1, 0x97}, Case{7, 0, 0x07}, Case{15, 4, 0x4F}, Case{30, 7, 0xFE},
                         Case{7, 8, 0x07}, Case{0, 7, 0x70}}) {
      int16_t fg = c.fg, bg = c.bg;
      call_service(rt, svc::set_colour, {&fg, &bg});
      EXPECT_EQ(area_of(rt).text_attribute(), c.attr) << c.fg << "," << c.bg;
    }
  });
  // The attribute stays as the last call left it.
  EXPECT_EQ(area().text_attribute(), 0x70);
}

// Row 24 is the last one, so three more rows would run off the screen. In this case columns 0 to
// 9, left of the cursor, are cleared as well, unlike in the next test. The cursor stays where it
// was.
TEST_F(Services, ClearLinesOnTheLastRowWithThreeMoreClearsThatWholeRow) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    fill_screen(v, 'x');
    rt.locate(24, 10);
    int16_t n = 3, ignored = 0;
    call_service(rt, svc::clear_lines, {&n, &ignored});
    EXPECT_TRUE(row_is(v, 24, 0, 79, ' ', 0x07));
    EXPECT_TRUE(row_is(v, 23, 0, 79, 'x', 0x70));
    EXPECT_EQ(v.cursor_row(), 24);
    EXPECT_EQ(v.cursor_col(), 10);
  });
}

// From row 5, column 10, with n = 2, the cleared part is columns 10 to 79 of row 5 and the whole
// of rows 6 and 7. Rows 10 and 11 still hold the first fill, so the second call needs no new one.
TEST_F(Services, ClearLinesClearsTheRestOfTheRowAndNRowsBelow) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    fill_screen(v, 'x');
    rt.locate(5, 10);
    int16_t n = 2, ignored = 0;
    call_service(rt, svc::clear_lines, {&n, &ignored});
    EXPECT_TRUE(row_is(v, 5, 0, 9, 'x', 0x70));
    EXPECT_TRUE(row_is(v, 5, 10, 79, ' ', 0x07));
    EXPECT_TRUE(row_is(v, 6, 0, 79, ' ', 0x07));
    EXPECT_TRUE(row_is(v, 7, 0, 79, ' ', 0x07));
    EXPECT_TRUE(row_is(v, 8, 0, 79, 'x', 0x70));
    // n = 0: the rest of the row only.
    rt.locate(10, 70);
    n = 0;
    call_service(rt, svc::clear_lines, {&n, &ignored});
    EXPECT_TRUE(row_is(v, 10, 70, 79, ' ', 0x07));
    EXPECT_TRUE(row_is(v, 11, 0, 79, 'x', 0x70));
  });
}

TEST_F(Services, CursorServices) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    int16_t row = 7, col = 33;
    call_service(rt, svc::set_cursor, {&row, &col});
    EXPECT_EQ(v.cursor_row(), 7);
    EXPECT_EQ(v.cursor_col(), 33);
    // The first argument must not be taken as a row: with 20 here the cursor has to stay on row 7.
    int16_t ignored = 20;
    col = 4;
    call_service(rt, svc::set_cursor_column, {&ignored, &col});
    EXPECT_EQ(v.cursor_row(), 7);
    EXPECT_EQ(v.cursor_col(), 4);
    call_service(rt, svc::cursor_off);
    EXPECT_EQ(v.cursor_shape(), 0x2000);
    // Cursor on: shape back, and the character under the cursor drawn again
    // in the text colour; the cursor stays.
    v.set_cell(7, 4, plat::Cell{'k', 0x07});
    // Yellow 14 on blue 1 makes 1Eh, which differs from the 07h the cell was written with, so the
    // redraw by cursor_on can be seen.
    int16_t fg = 14, bg = 1;
    call_service(rt, svc::set_colour, {&fg, &bg});
    call_service(rt, svc::cursor_on);
    EXPECT_EQ(v.cursor_shape(), 0x0607);
    EXPECT_EQ(v.cell(7, 4).ch, 'k');
    EXPECT_EQ(v.cell(7, 4).attr, 0x1E);
    EXPECT_EQ(v.cursor_row(), 7);
    EXPECT_EQ(v.cursor_col(), 4);
  });
}

// Mode 1 has 40 columns, so the blank row is compared at that width. The cursor shape afterwards
// is the one cursor_off sets.
TEST_F(Services, SetVideoModeClearsAndHidesTheCursor) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    rt.print("text");
    int16_t mode = 1;
    call_service(rt, svc::set_video_mode, {&mode});
    EXPECT_EQ(v.mode(), 1);
    EXPECT_EQ(v.columns(), 40);
    EXPECT_EQ(v.row_text(0), std::string(40, ' '));
    EXPECT_EQ(v.cursor_shape(), 0x2000);
  });
}

TEST_F(Services, SetVideoModeOnMachineType2TakesTheBlackAndWhiteMode) {
  plat::MachineSettings s;
  s.profile.maker = "Tandy Corp";
  in_program(
      [](plat::Runtime& rt) {
        // The mapping below holds for type 2, so the body stops here if the maker string was not
        // recognised.
        ASSERT_EQ(area_of(rt).machine_type(), 2);
        for (const auto& [asked, set] : {std::pair{3, 2}, std::pair{1, 0}, std::pair{2, 2}}) {
          int16_t mode = int16_t(asked);
          call_service(rt, svc::set_video_mode, {&mode});
          EXPECT_EQ(plat::machine_of(rt).video().mode(), set) << asked;
        }
      },
      s);
}

// Each row is filled with its own letter, row 0 with A up to row 24 with Y, so a row's letter
// tells where it came from. After the scroll row 3 holds E from row 4, row 22 holds X from row 23,
// and row 23 is blank in 07h. Rows 2 and 24 border the area and keep C and Y.
TEST_F(Services, ScrollWorkAreaMovesRows3To23UpByOne) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) v.set_cell(r, c, plat::Cell{uint8_t('A' + r), 0x70});
    call_service(rt, svc::scroll_work_area);
    EXPECT_TRUE(row_is(v, 2, 0, 79, 'C', 0x70));
    EXPECT_TRUE(row_is(v, 3, 0, 79, 'E', 0x70));
    EXPECT_TRUE(row_is(v, 22, 0, 79, 'X', 0x70));
    EXPECT_TRUE(row_is(v, 23, 0, 79, ' ', 0x07));
    EXPECT_TRUE(row_is(v, 24, 0, 79, 'Y', 0x70));
  });
}

// On the default colour machine the attribute is 11h. It is not the text attribute, and the cursor
// does not move.
TEST_F(Services, ClearScreenTakesTheColourOrMonochromeClearAttribute) {
  in_program([](plat::Runtime& rt) {
    plat::Video& v = plat::machine_of(rt).video();
    fill_screen(v, 'x');
    rt.locate(12, 40);
    call_service(rt, svc::clear_screen);
    for (int r = 0; r < 25; ++r) EXPECT_TRUE(row_is(v, r, 0, 79, ' ', 0x11)) << r;
    EXPECT_EQ(v.cursor_row(), 12);
    EXPECT_EQ(v.cursor_col(), 40);
  });
}

// A start in mode 7 selects the monochrome attribute, without any call to set the colour.
TEST_F(Services, ClearScreenOnAMonochromeStartTakes07) {
  plat::MachineSettings s;
  s.profile.initial_video_mode = 7;
  in_program(
      [](plat::Runtime& rt) {
        call_service(rt, svc::clear_screen);
        EXPECT_EQ(plat::machine_of(rt).video().cell(0, 0).attr, 0x07);
      },
      s);
}

// The result starts at 99, so a service that wrote nothing back would fail both loops. The
// accepted speeds end with 9600, which is why the port must still stand at 9600 after each
// refusal.
TEST_F(Services, SerialInitTakesOnlyTheEightSpeeds) {
  in_program([](plat::Runtime& rt) {
    for (int16_t baud : std::initializer_list<int16_t>{110, 150, 300, 600, 1200, 2400, 4800, 9600}) {
      int16_t b = baud, result = 99;
      call_service(rt, svc::serial_init, {&b, &result});
      EXPECT_EQ(result, 0) << baud;
      EXPECT_EQ(plat::machine_of(rt).serial().baud(), baud);
    }
    for (int16_t baud : std::initializer_list<int16_t>{75, 1800, 0, -1, 32767}) {
      int16_t b = baud, result = 99;
      call_service(rt, svc::serial_init, {&b, &result});
      EXPECT_EQ(result, -1) << baud;
      EXPECT_EQ(plat::machine_of(rt).serial().baud(), 9600);  // left as it was
    }
  });
}

// The service makes at most three tries and waits 1000 units after a failed one, except after the
// last. The first call fails twice and then sends: 2 x 1000 = 2000 units. The second fails three
// times but waits twice, which brings the running total to 4000. Its result has the line status in
// the high byte and the modem status in the low byte.
TEST_F(Services, SerialSendRetriesTwiceThenReportsTheStatusWord) {
  in_program([](plat::Runtime& rt) {
    plat::SerialPort& port = plat::machine_of(rt).serial();
    plat::Clock& clock = plat::machine_of(rt).clock();
    // Two time-outs, then sent.
    port.timeouts_pending_ = 2;
    int16_t ch = 0x141, result = 99;  // only the low byte goes
    call_service(rt, svc::serial_send, {&ch, &result});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(port.output(), "A");
    EXPECT_EQ(clock.recorded_delay_units(), 2000u);
    // Three time-outs: nothing sent, the status word comes back.
    port.timeouts_pending_ = 3;
    ch = 'B';
    call_service(rt, svc::serial_send, {&ch, &result});
    EXPECT_EQ(port.output(), "A");
    EXPECT_EQ(uint16_t(result), uint16_t((port.line_status() << 8) | port.modem_status()));
    EXPECT_NE(result, 0);
    EXPECT_EQ(clock.recorded_delay_units(), 4000u);  // no wait after the last try
  });
}

// A resident keyboard handler at 3000:0100 that chains to `old`.
void install_fake_handler(plat::Memory& m, bool good_signature) {
  // The old vector is read before it is replaced; read afterwards, it would point back at this
  // handler.
  const auto [old_seg, old_off] = m.vector(launcher::keyboard_interrupt);
  m.set_byte(0x3000, 0x0100, 0xEB);
  m.set_byte(0x3000, 0x0101, 0x0F);
  for (size_t i = 0; i < launcher::keyboard_handler_signature.size(); ++i)
    m.set_byte(0x3000, uint16_t(0x0102 + i), launcher::keyboard_handler_signature[i]);
  // Offset 010Ch is the last byte before the saved vector, so the rest of the signature still
  // matches.
  if (!good_signature) m.set_byte(0x3000, 0x010C, '9');
  // The saved vector is kept as offset, then segment, right behind the signature. Unhooking has to
  // restore the vector from these two words.
  m.set_word(0x3000, 0x010D, old_off);
  m.set_word(0x3000, 0x010F, old_seg);
  m.set_vector(launcher::keyboard_interrupt, 0x3000, 0x0100);
}

// A re-hook after a refused unhook has nothing remembered to put back, so it must leave the vector
// alone as well.
TEST_F(Services, UnhookAndRehookWithoutAKnownHandlerLeaveTheVector) {
  in_program([](plat::Runtime& rt) {
    plat::Memory& m = plat::machine_of(rt).memory();
    const auto before = m.vector(launcher::keyboard_interrupt);
    call_service(rt, svc::unhook_keyboard);
    EXPECT_EQ(m.vector(launcher::keyboard_interrupt), before);
    call_service(rt, svc::rehook_keyboard);
    EXPECT_EQ(m.vector(launcher::keyboard_interrupt), before);
    // A handler whose signature differs in one byte is not taken out.
    install_fake_handler(m, false);
    call_service(rt, svc::unhook_keyboard);
    EXPECT_EQ(m.vector(launcher::keyboard_interrupt), std::make_pair(uint16_t(0x3000), uint16_t(0x0100)));
    call_service(rt, svc::rehook_keyboard);
    EXPECT_EQ(m.vector(launcher::keyboard_interrupt), std::make_pair(uint16_t(0x3000), uint16_t(0x0100)));
  });
}

TEST_F(Services, UnhookTakesTheKnownHandlerOutAndRehookPutsItBack) {
  in_program([](plat::Runtime& rt) {
    plat::Memory& m = plat::machine_of(rt).memory();
    const auto original = m.vector(launcher::keyboard_interrupt);
    install_fake_handler(m, true);
    call_service(rt, svc::unhook_keyboard);
    EXPECT_EQ(m.vector(launcher::keyboard_interrupt), original);
    call_service(rt, svc::rehook_keyboard);
    EXPECT_EQ(m.vector(launcher::keyboard_interrupt), std::make_pair(uint16_t(0x3000), uint16_t(0x0100)));
    // Forgotten after the re-hook: a second one changes nothing.
    m.set_vector(launcher::keyboard_interrupt, 0x4000, 0x0000);
    call_service(rt, svc::rehook_keyboard);
    EXPECT_EQ(m.vector(launcher::keyboard_interrupt), std::make_pair(uint16_t(0x4000), uint16_t(0x0000)));
  });
}

// Services run from -1 to 12, which makes fourteen entries. A far call is accepted at the exact
// start of an entry and with the number of arguments its service needs; the three calls at the end
// break these rules one by one, and each raises illegal function call.
TEST_F(Services, TheTableHoldsFourteenEntriesAndNothingBeyond) {
  in_program([](plat::Runtime& rt) {
    const launcher::LauncherArea a = area_of(rt);
    // Service -1 has nothing to patch in our run-time and changes nothing.
    const auto before = plat::machine_of(rt).memory().vector(0x3F);
    call_service(rt, svc::patch_runtime);
    EXPECT_EQ(plat::machine_of(rt).memory().vector(0x3F), before);
    // Every entry is a 3-byte jump.
    for (int k = -1; k <= 12; ++k) EXPECT_EQ(rt.peek(a.segment(), a.service_address(k)), 0xE9) << k;
    // No entry at 13, none between entries; too few arguments is error 5 too.
    EXPECT_EQ(rt.trap([&] { call_service(rt, 13); }), plat::err::illegal_function_call);
    EXPECT_EQ(rt.trap([&] { rt.far_call(a.segment(), uint16_t(a.service_address(1) + 1), {}); }),
              plat::err::illegal_function_call);
    int16_t one = 1;
    EXPECT_EQ(rt.trap([&] { call_service(rt, svc::set_colour, {&one}); }), plat::err::illegal_function_call);
  });
}

}  // namespace
}  // namespace launcher_test
