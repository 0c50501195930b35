// The report output engine on the headless machine: printer, serial and
// report-file bytes, the screen work area, paging, the operator keys and the
// fall-back to the screen.
#include "common/report_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/field_editor.h"
#include "common/record_access.h"
#include "common/report.h"
#include "launcher/layout.h"
#include "launcher/services.h"
#include "platform/runtime_machine.h"
#include "program_fixture.h"

namespace common_test {
namespace {

using common::OperatorState;
using common::ReportEngine;

// Columns count from 1, so AB at column 4 stands behind three blanks, and column 0 is taken as 1.
// Placing text cuts off whatever stood from that column on: X at column 3 of ABCDEF leaves ABX.
// Centring takes half the spare width rounded down, so ABC in 10 gets (10 - 3) / 2 = 3.5, three
// blanks. Right-aligned text ends in the given column; 1234 is too long for column 2, so it starts
// at the left edge and runs past it.
TEST(ReportLine, PlacesTextAtColumnsCentredAndRightAligned) {
  struct Case {
    const char* before;
    int how;  // 0 at column, 1 centred in 10, 2 right-aligned
    int column;
    const char* text;
    const char* after;
  };
  const Case cases[] = {
      {"", 0, 4, "AB", "   AB"},
      {"ABCDEF", 0, 3, "X", "ABX"},
      {"AB", 0, 1, "X", "X"},
      {"AB", 0, 0, "X", "X"},
      {"", 1, 0, "ABCD", "   ABCD"},
      {"", 1, 0, "ABC", "   ABC"},
      {"", 1, 0, "ABCDEFGHIJK", "ABCDEFGHIJK"},  // one too wide: floor(-0.5) = -1, column 0 counts as 1
      {"", 2, 5, "12", "   12"},
      {"ABCDEFG", 2, 5, "12", "ABC12"},
      {"", 2, 2, "1234", "1234"},
  };
  for (const Case& c : cases) {
    common::ReportLine l;
    l.assign(c.before);
    if (c.how == 0) l.place_at_column(c.column, c.text);
    if (c.how == 1) l.place_centred(10, c.text);
    if (c.how == 2) l.place_right_aligned(c.column, c.text);
    EXPECT_EQ(l.text(), c.after) << c.before << " / " << c.text;
  }
}

// The session's printer settings for a test.
struct PrinterSetup {
  // 0 is the screen, 1 and 2 are parallel printers, 3 is the serial port and 4 the report file. Of
  // the two parallel ones, 2 gets the set-up codes and 1 does not.
  int destination = 2;
  // This is the session byte and not the number of blanks sent. The usual margin is this value
  // less 4 but at least 1, so the default 0 gives the single blank that stands in front of the
  // expected lines.
  int left_margin = 0;
  // 1 ends a line with CR LF, 2 with LF CR; the other values tried, 0 and 7, give CR alone.
  int line_end_mode = 1;
  int form_feed = 0;
  // 1 sends one blank ahead of the line end of a blank line.
  int advance_blank = 0;
  int upper_case = 0;
  int lines_per_page = 66;
  // Taken off lines_per_page to get the body limit at which common::Report turns the page;
  // new_page of the engine goes by the full page length.
  int page_foot_lines = 6;
  uint16_t baud = 9600;
  std::string setup_codes;
};

// The values are cut to bytes here, so a test must keep them within 0 to 255. Tests that change a
// setting later do so before start_report_output, which takes up the new values.
void apply(const launcher::SessionBlock& s, const PrinterSetup& p) {
  s.set_print_destination(uint8_t(p.destination));
  s.set_left_margin(uint8_t(p.left_margin));
  s.set_line_end_mode(uint8_t(p.line_end_mode));
  s.set_form_feed_flag(uint8_t(p.form_feed));
  s.set_advance_blank_flag(uint8_t(p.advance_blank));
  s.set_print_upper_case(uint8_t(p.upper_case));
  s.set_lines_per_page(uint8_t(p.lines_per_page));
  s.set_page_foot_lines(uint8_t(p.page_foot_lines));
  s.set_baud_rate(p.baud);
  s.set_printer_setup_codes(p.setup_codes);
}

// Drive B is added by run_report after the boot, so a test that needs an earlier report file
// writes it in `prepare`.
constexpr const char* report_file = "B:I-XXXXXX.RPT";

// Lets a test drive ReportEngine from inside a running program. A body gathers bytes, states and
// delays in locals of the test, and the machine stays up after run_report returns so that screen
// rows, files and printer output can still be checked.
class ReportEngineTest : public ProgramTest {
 protected:
  using Body = std::function<void(TestProgram&, ReportEngine&)>;

  // Runs `body` in a report program with the function keys of kind 3 and
  // the session's printer settings of `printer`; the queue holds 22 behind
  // the current command. `prepare` runs on the booted machine before the
  // session starts.
  void run_report(Body body, std::string_view keys = {}, std::function<void()> prepare = {}) {
    // Byte 65 of the session shows this 22 as long as the queue is untouched. A flush by the
    // operator turns it into 0, which is how the tests tell flushing from plain ending.
    setup.queue = {{1, 22, 0}};
    add("C03JRP", [this, body](TestProgram& p) {
      apply(p.session(), printer);
      // Read from the launcher's work area before the body runs. The expected screen delays are
      // worked out as this count times the pace times 2.5.
      speed_count = p.peek_word(uint16_t(p.ctx().area_offset + launcher::area::cpu_speed_count));
      common::FieldEditor editor(p.screen());
      editor.set_function_keys(3);
      ReportEngine engine(p.screen(), editor);
      body(p, engine);
      // Not reached when the body leaves the program early, as with the quick exit key; both
      // results then keep their -1.
      destination_after = p.session().print_destination();
      queued_command_after = p.session().byte(65);
    });
    boot("C03JRP", keys);
    drive_b = &hm->add_drive('B', plat::DriveKind::removable);
    // Comes after the drive is added, because some tests set faults on drive_b here.
    if (prepare) prepare();
    run();
  }

  // Holds the bytes of the parallel printer alone; the serial port has an output of its own.
  const std::string& printed() const { return hm->machine().printer().output(); }
  std::string file_text(const std::string& name) const {
    const auto bytes = hm->dos().read_all(name);
    return std::string(bytes.begin(), bytes.end());
  }
  // Shots taken while an error message waited for its key (rows come
  // without their trailing blanks).
  int message_shots(const std::string& text) const {
    // The text has to end the row, so a search for "Printer Not Ready" does not count a message
    // that goes on with a status word.
    const std::string message = " Error: " + text;
    return int(std::count_if(shots.begin(), shots.end(), [&](const Shot& s) {
      const std::string row = s.row(24);
      return row.size() >= message.size() &&
             row.compare(row.size() - message.size(), message.size(), message) == 0;
    }));
  }
  // A key typed here is read ahead of the keys left in the script given to run_report, so a body
  // can choose the line at which the operator acts.
  static void type(TestProgram& p, plat::Key k) { plat::machine_of(p.rt()).keyboard().type(k); }

  PrinterSetup printer;
  plat::Drive* drive_b = nullptr;
  int speed_count = 0;
  // Read back from the session, so a fall-back to the screen shows here as 0.
  int destination_after = -1;
  int queued_command_after = -1;
};

// The margin is byte 43 less 4, with one blank as the least: 6 gives 2 and 10 gives 6, while 0, 3
// and 5 all give 1.
TEST_F(ReportEngineTest, LeftMarginFollowsSessionByte43) {
  const std::pair<int, int> cases[] = {{0, 1}, {3, 1}, {5, 1}, {6, 2}, {10, 6}};
  std::vector<std::string> outputs;
  printer.line_end_mode = 0;
  run_report([&](TestProgram& p, ReportEngine& e) {
    for (const auto& [byte43, blanks] : cases) {
      p.session().set_left_margin(uint8_t(byte43));
      // The printer keeps its bytes over the rounds, so without clearing each output would begin
      // with the earlier ones.
      plat::machine_of(p.rt()).printer().clear();
      e.start_report_output();
      EXPECT_EQ(e.left_margin_blanks(), blanks) << byte43;
      e.print_line("X");
      e.end_report_output();
      outputs.push_back(plat::machine_of(p.rt()).printer().output());
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(outputs[i], std::string(size_t(cases[i].second), ' ') + "X\r") << cases[i].first;
}

// Mode 2 sends LF before CR, and 0 and 7 both fall to CR alone. A blank line is a bare line end
// without the margin. With advance_blank set, one blank goes ahead of that line end, while the
// line with text stays as it was.
TEST_F(ReportEngineTest, LineEndsAndBlankLines) {
  struct Case {
    int line_end_mode, advance_blank;
    std::string expected;
  };
  const Case cases[] = {
      {1, 0, " A\r\n\r\n"}, {2, 0, " A\n\r\n\r"},  {0, 0, " A\r\r"},
      {7, 0, " A\r\r"},     {1, 1, " A\r\n \r\n"}, {2, 1, " A\n\r \n\r"},
  };
  std::vector<std::string> outputs;
  run_report([&](TestProgram& p, ReportEngine& e) {
    for (const Case& c : cases) {
      p.session().set_line_end_mode(uint8_t(c.line_end_mode));
      p.session().set_advance_blank_flag(uint8_t(c.advance_blank));
      plat::machine_of(p.rt()).printer().clear();
      e.start_report_output();
      e.print_line("A");
      e.print_blank_line();
      e.end_report_output();
      outputs.push_back(plat::machine_of(p.rt()).printer().output());
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(outputs[i], cases[i].expected) << i;
}

// Capitals are made of the letters, and the braces stay as they are. The set-up codes go out once,
// ahead of the first line and without margin or line end. An empty text given to print_line still
// gets its margin, unlike print_blank_line, so the second line is one blank and CR LF.
TEST_F(ReportEngineTest, CapitalsAndSetUpCodes) {
  printer.upper_case = 1;
  // Written in two pieces because a hex escape takes in all the hex digits that follow it, and E
  // is one.
  printer.setup_codes =
      "\x1b"
      "E";
  std::string to_printer_2, to_printer_1;
  run_report([&](TestProgram& p, ReportEngine& e) {
    e.start_report_output();
    e.print_line("abc {x} 12");
    e.print_line("");
    e.end_report_output();
    to_printer_2 = plat::machine_of(p.rt()).printer().output();
    // Destination 1 is a parallel printer too, but gets no set-up codes.
    p.session().set_print_destination(1);
    plat::machine_of(p.rt()).printer().clear();
    e.start_report_output();
    e.print_line("z");
    e.end_report_output();
    to_printer_1 = plat::machine_of(p.rt()).printer().output();
  });
  EXPECT_EQ(to_printer_2,
            "\x1b"
            "E"
            " ABC {X} 12\r\n \r\n");
  EXPECT_EQ(to_printer_1, " Z\r\n");
}

// The line count is the number of the next line, so 67 stands for a full page of 66. Without form
// feeds new_page sends 67 less the count in blank lines, 7 for a count of 60; a count beyond that
// first has the page length taken off. At count 1 the page is still untouched and nothing is sent,
// even with form feeds on.
TEST_F(ReportEngineTest, NewPageByFormFeedOrCountedBlankLines) {
  struct Case {
    int form_feed, line_count;
    int blank_lines;
    bool form_feed_sent;
  };
  const Case cases[] = {
      {0, 1, 0, false},   {1, 1, 0, false},  {0, 60, 7, false},
      {1, 60, 0, true},   {0, 66, 1, false},  // one line short of a full page
      {0, 67, 0, false},                      // a full page: the next line is the first of a new one
      {0, 73, 60, false},                     // the start count: 73 - 66 = 7, filled up to 67
      {1, 73, 0, true},
  };
  std::vector<std::string> outputs;
  std::vector<int> counts;
  run_report([&](TestProgram& p, ReportEngine& e) {
    for (const Case& c : cases) {
      p.session().set_form_feed_flag(uint8_t(c.form_feed));
      plat::machine_of(p.rt()).printer().clear();
      e.start_report_output();
      // Must follow start_report_output, which sets a start count of its own.
      e.set_line_count(c.line_count);
      e.new_page();
      counts.push_back(e.line_count());
      e.end_report_output();
      outputs.push_back(plat::machine_of(p.rt()).printer().output());
    }
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string expected = cases[i].form_feed_sent ? "\f" : "";
    for (int n = 0; n < cases[i].blank_lines; ++n) expected += "\r\n";
    EXPECT_EQ(outputs[i], expected) << i;
    EXPECT_EQ(counts[i], 1) << i;
  }
}

// A resident keyboard handler with the signature the launcher knows, at
// 9000:0000, chained in front of the vector that was in place.
void install_resident_handler(plat::Memory& m) {
  // Read first, because set_vector below replaces it and the chained words must hold the handler
  // that was there before.
  const auto [seg, off] = m.vector(launcher::keyboard_interrupt);
  m.set_byte(0x9000, 0, 0xEB);
  m.set_byte(0x9000, 1, 0x0F);
  for (size_t i = 0; i < launcher::keyboard_handler_signature.size(); ++i)
    m.set_byte(0x9000, uint16_t(launcher::keyboard_signature_at + i),
               launcher::keyboard_handler_signature[i]);
  m.set_word(0x9000, launcher::keyboard_chained_offset_at, off);
  m.set_word(0x9000, launcher::keyboard_chained_segment_at, seg);
  m.set_vector(launcher::keyboard_interrupt, 0x9000, 0);
}

// The file gets the same set-up codes, margin and form feeds as a printer, behind the text already
// in it; the last form feed comes from end_of_report. The resident handler is out of the vector
// between start_report_output and end_report_output, so the vector is sampled once in between and
// once after.
TEST_F(ReportEngineTest, ReportFileIsAppendedWithCodesAndFormFeedsAndHandlerIsOutWhilePrinting) {
  printer.destination = 4;
  printer.form_feed = 1;
  printer.setup_codes = "\x1b@";
  int unhooks = 0, rehooks = 0;
  using Vector = std::pair<uint16_t, uint16_t>;
  Vector while_printing{}, after{};
  run_report(
      [&](TestProgram& p, ReportEngine& e) {
        plat::Machine& m = plat::machine_of(p.rt());
        // Has to be in place before start_report_output, which is the call that takes it out.
        install_resident_handler(m.memory());
        const uint16_t seg = p.ctx().area_segment;
        // The two entries count the call and then hand it on to the launcher's own service.
        // Counting alone would leave 9000:0000 in the vector, and the check on while_printing
        // would fail.
        m.register_far(seg, launcher::service_address(launcher::service::unhook_keyboard), [&](auto) {
          ++unhooks;
          launcher->services().unhook_keyboard();
        });
        m.register_far(seg, launcher::service_address(launcher::service::rehook_keyboard), [&](auto) {
          ++rehooks;
          launcher->services().rehook_keyboard();
        });
        e.start_report_output();
        while_printing = m.memory().vector(launcher::keyboard_interrupt);
        e.print_line("LINE 1");
        e.new_page();
        e.print_line("LINE 2");
        e.end_of_report();
        e.end_report_output();
        after = m.memory().vector(launcher::keyboard_interrupt);
      },
      {},
      [&] {
        hm->dos().write_all(report_file, std::vector<uint8_t>{'O', 'L', 'D', '\r', '\n'});
      });
  EXPECT_EQ(file_text(report_file), "OLD\r\n\x1b@ LINE 1\r\n\f LINE 2\r\n\f");
  EXPECT_EQ(message_shots("Data Disk is Full"), 0);
  EXPECT_EQ(destination_after, 4);
  EXPECT_EQ(unhooks, 1);
  EXPECT_EQ(rehooks, 1);
  EXPECT_NE(while_printing, (Vector{0x9000, 0}));
  EXPECT_EQ(after, (Vector{0x9000, 0}));
}

// At 80 columns a printed line ends up on row 22, and each further line moves it up by one while
// row 23 stays blank. After the empty line and the second line, the first one has therefore
// reached row 20. The delay for a line is the speed count times the pace times 2.5, with a
// starting pace of 0.125.
TEST_F(ReportEngineTest, ScreenReportScrollsTheWorkAreaAtItsPace) {
  printer.destination = 0;
  printer.left_margin = 10;  // for printers: the screen takes 1 blank
  uint64_t delay_per_line = 0, delay_after_faster = 0;
  std::string row_after_first;
  run_report([&](TestProgram& p, ReportEngine& e) {
    plat::Clock& clock = plat::machine_of(p.rt()).clock();
    e.start_report_output();
    EXPECT_EQ(e.left_margin_blanks(), 1);
    const uint64_t before = clock.recorded_delay_units();
    e.print_line("first line");
    delay_per_line = clock.recorded_delay_units() - before;
    row_after_first = hm->row(22);
    e.print_line("");  // an empty line only scrolls
    // print_line reads the key before its own delay, so the halved pace of 0.0625 already holds
    // for this line.
    type(p, plat::char_key('>'));
    const uint64_t before_faster = clock.recorded_delay_units();
    e.print_line("second line");
    delay_after_faster = clock.recorded_delay_units() - before_faster;
    e.end_report_output();
  });
  EXPECT_EQ(row_after_first, " first line");
  EXPECT_EQ(hm->row(20), " first line");
  EXPECT_EQ(hm->row(21), "");
  EXPECT_EQ(hm->row(22), " second line");
  EXPECT_EQ(hm->row(23), "");
  // With a speed count of 0 both expected delays would be 0 and the two checks below would prove
  // nothing.
  ASSERT_GT(speed_count, 0);
  EXPECT_EQ(delay_per_line, uint64_t(double(speed_count) * 0.125 * 2.5));
  EXPECT_EQ(delay_after_faster, uint64_t(double(speed_count) * 0.0625 * 2.5));
  EXPECT_EQ(printed(), "");
}

// In a terminal session the pace is real time: a line at the starting pace
// 0.125 sleeps about 94 ms (ten lines a second), one at the slowest pace 8
// six seconds, whatever speed count the launcher measured. The clock's
// sleeper records what was asked instead of sleeping.
TEST_F(ReportEngineTest, ScreenPaceSleepsInRealTimeInATerminalSession) {
  printer.destination = 0;
  const int speed_counts[] = {0, 250, 4000};  // 0: as the launcher measured it
  std::vector<std::vector<std::chrono::microseconds>> slept(std::size(speed_counts));
  run_report([&](TestProgram& p, ReportEngine& e) {
    plat::Clock& clock = plat::machine_of(p.rt()).clock();
    clock.set_live(true);
    e.start_report_output();
    for (size_t i = 0; i < std::size(speed_counts); ++i) {
      // The first round leaves the launcher's figure alone. The others raise the count from 250 to
      // 4000, a factor of 16, and the sleeps must not follow it.
      if (speed_counts[i] > 0)
        p.poke_word(uint16_t(p.ctx().area_offset + launcher::area::cpu_speed_count), speed_counts[i]);
      clock.set_sleeper([&slept, i](std::chrono::microseconds us) { slept[i].push_back(us); });
      // The round before left the pace at 8, so it has to be put back.
      e.set_screen_pace(0.125);
      e.print_line("at the starting pace");
      e.set_screen_pace(4);
      type(p, plat::char_key('<'));  // doubles the pace to 8
      e.print_line("at the slowest pace");
      type(p, plat::char_key('<'));  // 8 is the slowest
      e.print_line("still the slowest");
    }
    // The sleeper refers to `slept`, a local of this test, while the clock belongs to the
    // fixture's machine and outlives it.
    clock.set_sleeper({});
    clock.set_live(false);
    e.end_report_output();
  });
  const auto ms = [](std::chrono::microseconds us) { return double(us.count()) / 1000; };
  for (size_t i = 0; i < std::size(speed_counts); ++i) {
    SCOPED_TRACE(speed_counts[i]);
    // One sleep per line, at 750 ms times the pace: 0.125 gives 93.75 ms and 8 gives 6000 ms. The
    // third line sleeps no longer than the second, because its < cannot take the pace past 8.
    ASSERT_EQ(slept[i].size(), 3u);
    EXPECT_NEAR(ms(slept[i][0]), 93.75, 93.75 * 0.2);
    EXPECT_NEAR(ms(slept[i][1]), 6000, 6000 * 0.2);
    EXPECT_NEAR(ms(slept[i][2]), 6000, 6000 * 0.2);
  }
}

TEST_F(ReportEngineTest, FortyColumnScreenTakesNoMarginAndScrollsTwoRowsPerLine) {
  printer.destination = 0;
  uint64_t delay = 0;
  run_report([&](TestProgram& p, ReportEngine& e) {
    // Set before start_report_output, which works out the margin; at 80 columns the same session
    // byte would give one blank.
    p.ctx().screen_width = 40;
    e.start_report_output();
    EXPECT_EQ(e.left_margin_blanks(), 0);
    const uint64_t before = plat::machine_of(p.rt()).clock().recorded_delay_units();
    e.print_line("NARROW");
    delay = plat::machine_of(p.rt()).clock().recorded_delay_units() - before;
    e.end_report_output();
  });
  // Written on row 22 (the line takes rows 22 and 23 at 40 columns), then
  // two scrolls; one pace delay.
  EXPECT_EQ(hm->row(20), "NARROW");
  EXPECT_EQ(delay, uint64_t(double(speed_count) * 0.125 * 2.5));
}

// From 0.125 the two > halve the pace to 0.03125, eight < double it up to 8, and the ninth changes
// nothing. read_operator_key takes one key without printing a line, and the pace moves even though
// the destination here is a printer.
TEST_F(ReportEngineTest, PaceKeysHalveAndDoubleUpToEight) {
  std::vector<double> paces;
  run_report([&](TestProgram& p, ReportEngine& e) {
    e.start_report_output();
    for (char c : std::string(">><<<<<<<<<")) {
      type(p, plat::char_key(uint8_t(c)));
      e.read_operator_key();
      paces.push_back(e.screen_pace());
    }
    e.end_report_output();
  });
  const std::vector<double> expected = {0.0625, 0.03125, 0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 8, 8};
  EXPECT_EQ(paces, expected);
}

// Q and F1 end the report and leave the queued command alone; F and F2 end it too but clear that
// command. Small letters and a function key outside the table have no effect, and the line is
// printed. print_line looks for a key before it prints, so the key typed after ONE already stops
// TWO.
TEST_F(ReportEngineTest, OperatorKeysEndOrFlushTheReport) {
  struct Case {
    plat::Key key;
    OperatorState state;
    int queued_command;
  };
  const Case cases[] = {
      {plat::char_key('Q'), OperatorState::ended, 22},
      {plat::char_key('F'), OperatorState::flushed, 0},
      {plat::ext_key(plat::scan::f1), OperatorState::ended, 22},
      {plat::ext_key(plat::scan::f1 + 1), OperatorState::flushed, 0},
      {plat::char_key('q'), OperatorState::running, 22},
      {plat::char_key('f'), OperatorState::running, 22},
      {plat::char_key('s'), OperatorState::running, 22},
      {plat::char_key('g'), OperatorState::running, 22},
      {plat::ext_key(plat::scan::f1 + 5), OperatorState::running, 22},  // F6: not in the table
  };
  struct Seen {
    OperatorState state = OperatorState::running;
    bool second_printed = false;
    std::string notice, output;
    int queued_command = -1;
  };
  std::vector<Seen> seen;
  run_report([&](TestProgram& p, ReportEngine& e) {
    for (const Case& c : cases) {
      // An earlier F or F2 has cleared the entry, so 22 is queued again for each case.
      p.session().set_queued(0, {1, 22, 0});
      plat::machine_of(p.rt()).printer().clear();
      Seen s;
      // Also puts the operator state back to running; otherwise the cases after a flush would find
      // the report still ended.
      e.start_report_output();
      e.print_line("ONE");
      type(p, c.key);
      s.second_printed = e.print_line("TWO");
      s.state = e.operator_state();
      s.notice = e.terminated_notice();
      e.end_report_output();
      s.output = plat::machine_of(p.rt()).printer().output();
      s.queued_command = p.session().byte(65);
      seen.push_back(s);
    }
  });
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Seen& s = seen[i];
    const bool ends = c.state != OperatorState::running;
    EXPECT_EQ(s.state, c.state) << i;
    EXPECT_EQ(s.second_printed, !ends) << i;
    EXPECT_EQ(s.queued_command, c.queued_command) << i;
    EXPECT_EQ(s.notice, ends ? " ** TERMINATED BY OPERATOR **" : "") << i;
    EXPECT_EQ(s.output, ends ? " ONE\r\n" : " ONE\r\n TWO\r\n") << i;
  }
}

TEST_F(ReportEngineTest, EndedReportPrintsTheNoticeEndingInColumn70AtThePageFoot) {
  printer.lines_per_page = 12;
  printer.left_margin = 7;  // 3 blanks
  printer.form_feed = 1;
  run_report([&](TestProgram& p, ReportEngine& e) {
    e.start_report_output();
    e.new_page();
    e.print_line("ONE");
    type(p, plat::char_key('F'));
    EXPECT_FALSE(e.print_line("TWO"));
    // Closing lines still go out after the operator has ended the report, although print_line
    // refused TWO. This call adds the filling, the notice and the form feed.
    e.end_of_report();
    e.end_report_output();
  });
  // Line 1 is ONE; blank lines up to the count 9 (lines per page - 3), the
  // notice as line 10, then a form feed.
  std::string expected = "\f   ONE\r\n";
  // ONE leaves the count at 2, and seven blank lines bring it to 9.
  for (int i = 0; i < 7; ++i) expected += "\r\n";
  // The notice is 29 characters with its leading blank, so 41 blanks before it make 70. The three
  // margin blanks come in front of that.
  const std::string notice_line = std::string(41, ' ') + " ** TERMINATED BY OPERATOR **";
  ASSERT_EQ(notice_line.size(), 70u);
  expected += "   " + notice_line + "\r\n\f";
  EXPECT_EQ(printed(), expected);
  EXPECT_EQ(queued_command_after, 0);
}

// On the printer the two lines leave the count at 3, and filling the 10-line page up to 11 takes
// eight blank lines. The operator did not step in, so there is no notice.
TEST_F(ReportEngineTest, ReportNotEndedClosesWithANewPageOnDevicesAndBlankLinesOnTheScreen) {
  printer.lines_per_page = 10;
  std::vector<int> rows_scrolled;
  run_report([&](TestProgram& p, ReportEngine& e) {
    e.start_report_output();
    e.new_page();  // 73 - 10 = 63: past the page already, nothing to fill
    e.print_line("ONE");
    e.print_line("TWO");
    e.end_of_report();
    e.end_report_output();
    // On the screen: lines per page - 8, filled to the page end.
    p.session().set_print_destination(0);
    e.start_report_output();
    // The second output begins past the page again, so this scrolls nothing and sets the count to
    // 1.
    e.new_page();
    e.print_line("LAST");
    const uint64_t before = plat::machine_of(p.rt()).clock().recorded_delay_units();
    e.end_of_report();
    // Each blank line on the screen costs one pace delay, so the whole delay divided by this
    // figure gives the rows scrolled. Nine of them move LAST from row 22 to row 13.
    const uint64_t per_line = uint64_t(double(speed_count) * 0.125 * 2.5);
    rows_scrolled.push_back(
        int((plat::machine_of(p.rt()).clock().recorded_delay_units() - before) / per_line));
    e.end_report_output();
  });
  std::string expected = " ONE\r\n TWO\r\n";
  for (int i = 0; i < 8; ++i) expected += "\r\n";
  EXPECT_EQ(printed(), expected);
  // Count 2 becomes 10 - 8 = 2, then blank lines up to 11.
  EXPECT_EQ(rows_scrolled, std::vector<int>{9});
  EXPECT_EQ(hm->row(13), " LAST");
}

// S is read ahead of TWO, and print_line holds that line back until G comes. While stopped, small
// s and g are passed over and < still doubles the pace, from 0.125 to 0.25. Going on wipes the
// notice from row 23, prints TWO and returns true as for an undisturbed line.
TEST_F(ReportEngineTest, StopShowsTheNoticeInInverseAndWaitsForGo) {
  std::string row_after;
  OperatorState state = OperatorState::running;
  double pace = 0;
  run_report(
      [&](TestProgram& p, ReportEngine& e) {
        e.start_report_output();
        e.print_line("ONE");
        type(p, plat::char_key('S'));
        EXPECT_TRUE(e.print_line("TWO"));
        state = e.operator_state();
        pace = e.screen_pace();
        row_after = hm->row(23);
        e.end_report_output();
      },
      "xsg<G");
  ASSERT_GE(shots.size(), 1u);
  // Taken at the first key wait after the stop, when the notice fills its 13 columns, 65 to 77.
  const Shot& stopped = shots.front();
  EXPECT_EQ(stopped.row(23).substr(65, 13), "==>STOPPED<==");
  EXPECT_EQ(stopped.attr(23, 65), inverse_attr);
  EXPECT_EQ(stopped.attr(23, 77), inverse_attr);
  EXPECT_EQ(row_after, "");
  EXPECT_EQ(state, OperatorState::running);
  EXPECT_EQ(pace, 0.25);  // "<" while stopped
  EXPECT_EQ(printed(), " ONE\r\n TWO\r\n");
  // The x went to the poll before ONE; s, g, < and G were waited for.
  EXPECT_EQ(shots.size(), 4u);
}

// The F pressed during the stop flushes the report, so ONE is refused. print_blank_line is still
// accepted afterwards; during its stop Q and F are passed over and G lets it go on, so a bare line
// end is all that reaches the printer.
TEST_F(ReportEngineTest, StopThenFlushEndsARunningReportButOnlyGoResumesAnEndedOne) {
  OperatorState state = OperatorState::running;
  run_report(
      [&](TestProgram& p, ReportEngine& e) {
        e.start_report_output();
        type(p, plat::char_key('S'));
        EXPECT_FALSE(e.print_line("ONE"));  // S, then F from the script
        state = e.operator_state();
        // Ended: a stop during the closing lines waits for G alone.
        type(p, plat::char_key('S'));
        EXPECT_TRUE(e.print_blank_line());
        e.end_report_output();
      },
      "FQFG");
  EXPECT_EQ(state, OperatorState::flushed);
  EXPECT_EQ(queued_command_after, 0);
  EXPECT_EQ(printed(), "\r\n");
}

// The key leaves the program from inside print_line, so ONE is not printed and the statement after
// the call is not reached. run_report itself returns as usual.
TEST_F(ReportEngineTest, QuickExitKeyWhileStoppedEndsTheProgramWhenTheTrapIsOff) {
  setup.error_trap_off = 1;
  bool after_stop = false;
  run_report(
      [&](TestProgram& p, ReportEngine& e) {
        e.start_report_output();
        type(p, plat::char_key('S'));
        e.print_line("ONE");
        after_stop = true;
      },
      "<Ctrl-K>");
  EXPECT_FALSE(after_stop);
  EXPECT_EQ(printed(), "");
}

// The first three failures each show a message and wait for a key; the fourth moves the report to
// the screen without another message. The line that failed is printed there, so ONE is not lost.
// The session's destination becomes 0 along with the engine's.
TEST_F(ReportEngineTest, PrinterThatFailsEveryWriteGivesThreeMessagesThenTheScreen) {
  run_report(
      [&](TestProgram&, ReportEngine& e) {
        e.start_report_output();
        e.print_line("ONE");
        EXPECT_EQ(e.destination(), 0);
        e.print_line("TWO");
        e.end_report_output();
      },
      "xxxxxxxxxx", [&] { hm->machine().printer().fail_with = plat::err::device_fault; });
  EXPECT_EQ(message_shots("Printer Not Ready"), 3);
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(destination_after, 0);
  EXPECT_EQ(hm->row(21), " ONE");
  EXPECT_EQ(hm->row(22), " TWO");
}

TEST_F(ReportEngineTest, PrinterFailuresAddUpOverLinesUntilABlankLine) {
  // One failure on each of the first four lines: the counter reaches 4 on
  // the fourth line unless a blank line came between.
  struct Case {
    bool blank_between;
    int messages;
    int destination;
  };
  const Case cases[] = {{false, 3, 0}, {true, 4, 2}};
  for (const Case& c : cases) {
    int messages = 0;
    int destination = -1;
    run_report(
        [&](TestProgram& p, ReportEngine& e) {
          plat::Printer& pr = plat::machine_of(p.rt()).printer();
          e.start_report_output();
          for (int i = 0; i < 4; ++i) {
            // Sent before the failure is set, so this line succeeds and puts the counter back to
            // 0. Two failures before it and two after it stay below 4, and each of them shows its
            // message.
            if (c.blank_between && i == 2) e.print_blank_line();
            pr.fail_with = plat::err::device_timeout;
            // The message's key wait lets the printer come back.
            plat::machine_of(p.rt()).keyboard().set_before_wait([&pr, this] {
              pr.fail_with = 0;
              // message_shots counts from `shots`, so the hook has to take the picture of the
              // waiting message as well.
              shots.push_back(shot());
            });
            e.print_line("L");
          }
          destination = e.destination();
          e.end_report_output();
        },
        "xxxxxxxxxxxx");
    messages = message_shots("Printer Not Ready");
    EXPECT_EQ(messages, c.messages) << c.blank_between;
    EXPECT_EQ(destination, c.destination) << c.blank_between;
    // run_report boots a new machine and adds its program again, so what the first case set up has
    // to go. Without clearing `shots` the second case would also count the three messages of the
    // first.
    launcher.reset();
    hm.reset();
    table = plat::ProgramTable{};
    shots.clear();
    road.clear();
  }
}

// No byte went out in the failed attempts, so sending the whole line again doubles nothing. After
// one message the port works again and the destination stays 3.
TEST_F(ReportEngineTest, SerialTimeOutShowsTheStatusWordAndSendsTheLineAgain) {
  printer.destination = 3;
  run_report(
      [&](TestProgram&, ReportEngine& e) {
        e.start_report_output();
        e.print_line("AB");
        e.end_report_output();
      },
      "xxxx", [&] { hm->machine().serial().timeouts_pending_ = 4; });
  // Three time-outs of the first blank, then the status read with one
  // time-out still pending: line status 80h, modem status 30h.
  EXPECT_EQ(message_shots("Printer Not Ready, Status=8030"), 1);
  EXPECT_EQ(hm->machine().serial().output(), " AB\r\n");
  EXPECT_EQ(destination_after, 3);
}

// The port is refused while the output starts, so the three messages and the fall-back happen
// before the first line. The margin is already that of the screen: byte 43 is 10, which would give
// a printer 6 blanks, but 1 is used.
TEST_F(ReportEngineTest, SerialPortRefusingItsSpeedFallsBackToTheScreen) {
  printer.destination = 3;
  printer.baud = 1800;
  printer.left_margin = 10;
  run_report(
      [&](TestProgram&, ReportEngine& e) {
        e.start_report_output();
        EXPECT_EQ(e.left_margin_blanks(), 1);
        e.print_line("AB");
        e.end_report_output();
      },
      "xxxxxx");
  EXPECT_EQ(message_shots("Printer Not Ready"), 3);
  EXPECT_EQ(destination_after, 0);
  EXPECT_EQ(hm->machine().serial().output(), "");
  EXPECT_EQ(hm->row(22), " AB");
}

// Unlike a printer, a full disk is not tried again: one message, then the screen. The line that
// did not fit is shown there, so both lines appear.
TEST_F(ReportEngineTest, FullDataDiskGivesOneMessageAndTheReportGoesOnOnTheScreen) {
  printer.destination = 4;
  int reopen_error = -1;
  run_report(
      [&](TestProgram& p, ReportEngine& e) {
        e.start_report_output();
        e.print_line("LINE ONE");
        e.print_line("LINE TWO");
        e.end_report_output();
        // The report file was closed when it was given up.
        plat::Runtime& rt = p.rt();
        // Append mode keeps whatever the file holds, so the empty text checked below shows that no
        // part of a line stayed on the disk.
        reopen_error = rt.trap([&] { rt.open(8, report_file, plat::FileMode::append); });
        rt.close(8);
      },
      "xxxx", [&] { drive_b->faults.full_after = 5; });
  EXPECT_EQ(message_shots("Data Disk is Full"), 1);
  EXPECT_EQ(destination_after, 0);
  EXPECT_EQ(reopen_error, 0);
  EXPECT_EQ(file_text(report_file), "");
  EXPECT_EQ(hm->row(21), " LINE ONE");
  EXPECT_EQ(hm->row(22), " LINE TWO");
}

// A data disk that may not be written is not full: the message says it is
// write protected, once, and the report goes on on the screen.
TEST_F(ReportEngineTest, WriteProtectedDataDiskSaysSoAndTheReportGoesOnOnTheScreen) {
  printer.destination = 4;
  run_report(
      [&](TestProgram&, ReportEngine& e) {
        e.start_report_output();
        e.print_line("LINE ONE");
        e.end_report_output();
      },
      "xxxx", [&] { drive_b->faults.write_protected = true; });
  EXPECT_EQ(message_shots("Data Disk Write Protected"), 1);
  EXPECT_EQ(message_shots("Data Disk is Full"), 0);
  EXPECT_EQ(destination_after, 0);
  bool on_screen = false;
  // The line may stand on any row; this test is about where the report goes and not about how far
  // it has scrolled.
  for (int row = 0; row < 25; ++row) on_screen = on_screen || hm->row(row) == " LINE ONE";
  EXPECT_TRUE(on_screen);
}

// ---------------------------------------------------------------- Report

TEST_F(ReportEngineTest, ReportPrintsHeadingsOnEveryPageWithinTheBodyLimit) {
  printer.lines_per_page = 12;
  printer.page_foot_lines = 2;  // body limit 10
  printer.form_feed = 1;
  run_report([&](TestProgram&, ReportEngine& e) {
    // The heading prints through the same line() as the body, at the top of each page, and can
    // already use the number of the new page.
    common::Report report(
        e, {.heading = [](common::Report& r) { r.line("HEAD " + std::to_string(r.page_number())); }});
    report.start();
    for (int i = 1; i <= 20; ++i) ASSERT_TRUE(report.line("L" + std::to_string(i)));
    report.finish();
  });
  std::string expected;
  for (int i = 1; i <= 20; ++i) {
    if (i % 8 == 1) expected += "\f HEAD " + std::to_string(i / 8 + 1) + "\r\n";
    expected += " L" + std::to_string(i) + "\r\n";
  }
  expected += "\f";
  EXPECT_EQ(printed(), expected);
}

// The report_program margin rule takes byte 43 as it is, so 2 gives two blanks on the printer
// where the usual rule would give one; on the screen the same setting gives 4.
TEST_F(ReportEngineTest, ReportProgramFootTextAndMargin) {
  printer.lines_per_page = 8;
  printer.left_margin = 2;  // report programs take it unchanged
  printer.form_feed = 1;
  int screen_margin = -1;
  run_report([&](TestProgram& p, ReportEngine& e) {
    common::PageLayout layout{
        .margin = common::MarginRule::report_program, .print_foot = true, .foot_text = "ID LINE"};
    common::Report report(e, layout);
    report.start();
    report.line("BODY");
    report.finish();
    p.session().set_print_destination(0);
    common::Report on_screen(e, layout);
    on_screen.start();
    screen_margin = e.left_margin_blanks();
    on_screen.end_output();
  });
  std::string expected = "\f  BODY\r\n\r\n\r\n\r\n  " + std::string(63, ' ') + "ID LINE\r\n\f";
  EXPECT_EQ(printed(), expected);
  EXPECT_EQ(screen_margin, 4);
}

// Q comes ahead of L3. That line and the two after it are refused without further keys, because
// the ended state lasts, so 2 lines are accepted. As it was Q and not F, flushed() stays false and
// the queued command is kept.
TEST_F(ReportEngineTest, ReportTakesNoLinesAfterTheOperatorEndedIt) {
  printer.lines_per_page = 10;
  printer.page_foot_lines = 0;
  int accepted = 0;
  run_report([&](TestProgram& p, ReportEngine& e) {
    common::Report report(e, {});
    report.start();
    for (int i = 1; i <= 5; ++i) {
      if (i == 3) type(p, plat::char_key('Q'));
      if (report.line("L" + std::to_string(i))) ++accepted;
    }
    EXPECT_TRUE(report.stopped());
    EXPECT_FALSE(report.flushed());
    report.finish();
  });
  EXPECT_EQ(accepted, 2);
  // Count 4 after two lines: blank lines up to 7, the notice, blank lines
  // up to 11.
  std::string expected = " L1\r\n L2\r\n\r\n\r\n\r\n\r\n";
  // The notice line is followed by three blank lines that fill the 10-line page, since form feeds
  // are off.
  expected += " " + std::string(41, ' ') + " ** TERMINATED BY OPERATOR **\r\n\r\n\r\n\r\n";
  EXPECT_EQ(printed(), expected);
  EXPECT_EQ(queued_command_after, 22);
}

}  // namespace
}  // namespace common_test
