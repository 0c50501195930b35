// The terminal-error handler: its screen, the road afterwards, the variants
// and the never-loop rule.
#include "common/terminal_error.h"

#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"

namespace common_test {
namespace {

using launcher::QueueEntry;

// Each test registers its programs with add, fills setup, then calls boot and run, and afterwards
// reads road for the programs entered and shots for the screen at each key wait. A test needing a
// special C03QRN registers its own and leaves add_queue_runner out.
class TerminalErrorTest : public ProgramTest {
 protected:
  // The queue runner of these tests: records the queue and ends the session.
  void add_queue_runner() {
    // The body runs only when control reaches C03QRN, so the fields below keep their starting
    // values in a session that ends earlier.
    add("C03QRN", [this](TestProgram& p) {
      ++queue_runner_runs;
      first_queued = p.session().queued(0);
      second_queued = p.session().queued(1);
      left_in_typeahead = p.rt().inkey();
    });
  }
  int queue_runner_runs = 0;
  QueueEntry first_queued, second_queued;
  // Starts as a text inkey cannot leave by chance, so comparing with "" also proves that the queue
  // runner ran.
  std::string left_in_typeahead = "unset";
};

TEST_F(TerminalErrorTest, ShowsTheMessageWaitsForEnterAndEndsTheQueue) {
  setup.current = {1, 13, 0};
  setup.queue = {{1, 21, 0}, {1, 22, 0}};
  int line = 0;
  // Starts true so that the check at the end fails unless the second callback really ran and found
  // file 2 closed.
  bool open_at_end = true;
  add(
      "C03SLE",
      [&line](TestProgram& p) {
        // File 2 is left open on purpose: the failing open of file 1 comes next, and the test then
        // checks that file 2 did not stay open.
        p.rt().open(2, "C:KEEP.DAT", plat::FileMode::output);
        // clang-format off
        line = __LINE__; p.rt().open(1, "C:NOFILE.DAT", plat::FileMode::input);
        // clang-format on
      },
      [this, &open_at_end](TestProgram&) { open_at_end = hm->dos().is_open(2); });
  add_queue_runner();
  boot("C03SLE", "x<F1> <Enter>");
  run();

  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SLE", "C03QRN"}));
  // x, F1 and the blank were ignored: four key waits of the handler's own.
  ASSERT_EQ(shots.size(), 4u);
  // The first shot is taken before any key is read, so it shows the message as first drawn.
  const Shot& s = shots.front();
  EXPECT_EQ(s.row(19), "Terminal error  53  at line  " + std::to_string(line) + "  of program  313");
  EXPECT_EQ(s.attr(19, 0), normal_attr);
  EXPECT_EQ(s.row(20), "Press  RETURN  to continue.");
  EXPECT_EQ(s.attr(20, 0), normal_attr);
  // In "Press  RETURN  to continue." the word RETURN fills columns 7 to 12; the inverse field
  // takes one blank on each side, so columns 6 to 13.
  for (int c = 6; c < 14; ++c) EXPECT_EQ(s.attr(20, c), inverse_attr) << c;
  EXPECT_EQ(s.attr(20, 14), normal_attr);
  EXPECT_EQ(s.beeps, 1);
  EXPECT_EQ(s.row(21), "");

  EXPECT_EQ(left_in_typeahead, "");
  EXPECT_EQ(first_queued.command_number, 0);  // the queue ends after 13
  // Only the first entry is overwritten to end the queue; the one behind it stays as it was.
  EXPECT_EQ(second_queued, (QueueEntry{1, 22, 0}));
  EXPECT_FALSE(open_at_end);
}

TEST_F(TerminalErrorTest, WriteProtectionAddsARow) {
  add("C03RCV", [](TestProgram& p) { p.rt().error(plat::err::permission_denied); });
  add_queue_runner();
  boot("C03RCV", "<Enter>");
  run();
  ASSERT_EQ(shots.size(), 1u);
  // The first 20 characters stop just after the error number and its two blanks, which leaves out
  // the line number, as that moves with this source file.
  EXPECT_EQ(shots[0].row(19).substr(0, 20), "Terminal error  70  ");
  EXPECT_NE(shots[0].row(19).find("of program  312"), std::string::npos);
  EXPECT_EQ(shots[0].row(20), "Data Disk Write Protected");
  // The added row pushes the prompt down from row 20 to row 21.
  EXPECT_EQ(shots[0].row(21), "Press  RETURN  to continue.");
  EXPECT_EQ(queue_runner_runs, 1);
}

TEST_F(TerminalErrorTest, ProgramNumbersWithAPointShowAsTheyStand) {
  add("C03SEQ", [](TestProgram& p) { p.rt().error(plat::err::input_past_end); });
  add_queue_runner();
  boot("C03SEQ", "<Enter>");
  run();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_NE(shots[0].row(19).find(" of program  331.1"), std::string::npos) << shots[0].row(19);
}

TEST_F(TerminalErrorTest, DiskFullIsAnErrorMessageInTheProgramsThatHaveThatForm) {
  setup.queue = {{1, 21, 0}};
  add("C03SLE", [](TestProgram& p) { p.rt().error(plat::err::disk_full); });
  add_queue_runner();
  boot("C03SLE", "<Enter>");
  run();
  ASSERT_EQ(shots.size(), 1u);
  const std::string line = " Error: Disk Capacity Exceeded ";
  // The text is 31 characters with its outer blanks: (80 - 31 + 1) / 2 = 25. Without the + 1 the
  // division would round down to 24. Column 25 holds the leading blank, so "Error" starts at 26.
  const int column = (80 - int(line.size()) + 1) / 2;  // 25
  EXPECT_EQ(shots[0].row(24), std::string(size_t(column), ' ') + " Error: Disk Capacity Exceeded");
  EXPECT_EQ(shots[0].attr(24, column), highlighted_attr);
  // This form replaces the ordinary message rather than adding to it.
  EXPECT_EQ(shots[0].row(19), "");
  EXPECT_EQ(queue_runner_runs, 1);
  EXPECT_EQ(first_queued.command_number, 0);
}

TEST_F(TerminalErrorTest, DiskFullElsewhereIsAnOrdinaryTerminalError) {
  add("C03RCV", [](TestProgram& p) { p.rt().error(plat::err::disk_full); });
  add_queue_runner();
  boot("C03RCV", "<Enter>");
  run();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].row(19).substr(0, 20), "Terminal error  61  ");
}

TEST_F(TerminalErrorTest, TheQueueRunnerStartsOverWithTheQueueKept) {
  setup.queue = {{1, 21, 0}};
  std::vector<QueueEntry> seen;
  add("C03QRN", [&seen](TestProgram& p) {
    seen.push_back(p.session().queued(0));
    // Only the first run fails; the entry is recorded before the error, so seen holds one value
    // for each run.
    if (seen.size() == 1) p.rt().error(plat::err::file_not_found);
    // The restarted run gets past its queue shift.
    common::clear_restart_mark(p.rt(), p.ctx());
  });
  boot("C03QRN", "<Enter>");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03QRN", "C03QRN"}));
  ASSERT_EQ(seen.size(), 2u);
  // After a failure in another program the first entry has command number 0; here the restarted
  // runner must find its work still there.
  EXPECT_EQ(seen[1], (QueueEntry{1, 21, 0}));  // nothing written into the queue
  EXPECT_NE(shots.at(0).row(19).find("of program  303"), std::string::npos);
}

TEST_F(TerminalErrorTest, AQueueRunnerFailingAgainBeforeItsShiftEndsTheSession) {
  int runs = 0;
  // Neither run clears the restart mark, so the second failure finds it still set and no third run
  // follows.
  add("C03QRN", [&runs](TestProgram& p) {
    ++runs;
    p.rt().error(plat::err::file_not_found);
  });
  boot("C03QRN", "<Enter><Enter>");
  run();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(shots.size(), 2u);  // the message once for each failure
  EXPECT_EQ(area().run_flag(), 0);
  EXPECT_EQ(launcher::LauncherArea::published_address(hm->memory()).second, 0);  // the session ended
}

TEST_F(TerminalErrorTest, AfterItsShiftTheQueueRunnerMayStartOverAgain) {
  int runs = 0;
  add("C03QRN", [&runs](TestProgram& p) {
    ++runs;
    // Run 1 fails and is restarted; run 2 clears the mark before failing, which earns another
    // restart; run 3 ends without an error.
    if (runs > 1) common::clear_restart_mark(p.rt(), p.ctx());
    if (runs < 3) p.rt().error(plat::err::file_not_found);
  });
  boot("C03QRN", "<Enter><Enter>");
  run();
  EXPECT_EQ(runs, 3);
}

TEST_F(TerminalErrorTest, AFailedChainToTheQueueRunnerEndsTheSessionOnce) {
  add("C03SLE", [](TestProgram& p) { p.rt().error(plat::err::file_not_found); });
  add_queue_runner();
  // The last argument names the program whose chain is to fail, so C03QRN never appears in road
  // although it is registered.
  boot("C03SLE", "<Enter>", {"C03QRN"});
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SLE"}));
  EXPECT_EQ(shots.size(), 1u);
  // One beep in the whole session shows that the failed chain brought no second message.
  EXPECT_EQ(hm->video().beeps(), 1);
  EXPECT_EQ(area().run_flag(), 0);
}

TEST_F(TerminalErrorTest, ErrorTrapOffHandsTheErrorToThePlatformsReport) {
  setup.error_trap_off = 1;
  setup.queue = {{1, 21, 0}};
  int line = 0;
  add("C03SLE", [&line](TestProgram& p) {
    // clang-format off
    line = __LINE__; p.rt().open(1, "C:NOFILE.DAT", plat::FileMode::input);
    // clang-format on
  });
  add_queue_runner();
  boot("C03SLE", "<Enter>");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SLE"}));
  // The handler still shows its message and waits for Enter; the platform's report comes after
  // that, and the queue runner is not entered.
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].row(19).substr(0, 20), "Terminal error  53  ");
  EXPECT_NE(hm->screen().find("File not found in line " + std::to_string(line) + " of program C03SLE"),
            std::string::npos)
      << hm->screen();
}

TEST_F(TerminalErrorTest, WithoutASessionTheTrapStaysOnAndNothingIsWrittenToTheQueue) {
  setup.make_session = false;
  add("C03SLE", [](TestProgram& p) { p.rt().error(plat::err::file_not_found); });
  bool runner_has_session = true;
  // The shared queue runner reads the session's queue, which does not exist here, so this one
  // looks only at has_session.
  add("C03QRN", [&runner_has_session](TestProgram& p) { runner_has_session = p.ctx().has_session; });
  boot("C03SLE", "<Enter>");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SLE", "C03QRN"}));
  EXPECT_FALSE(runner_has_session);
}

TEST_F(TerminalErrorTest, StartUpProgramAndMasterMenuLeaveErrorsToThePlatform) {
  add("C99GATE", [](TestProgram& p) { p.rt().error(plat::err::file_not_found); });
  add_queue_runner();
  boot("C99GATE");  // no keys: the handler must not wait for one
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99GATE"}));
  EXPECT_TRUE(shots.empty());
  EXPECT_EQ(hm->screen().find("Terminal error"), std::string::npos);
  EXPECT_NE(hm->screen().find("File not found in line"), std::string::npos);
}

TEST_F(TerminalErrorTest, TheExternalLedgerProgramsAlwaysStartOver) {
  int runs = 0;
  add("C99GRID", [&runs](TestProgram& p) {
    // Two failures in a row without clearing the mark would end a queue runner's session, yet this
    // program is started a third time.
    if (++runs < 3) p.rt().error(plat::err::file_not_found);
  });
  // Registered so that a wrong turn to the queue runner would be counted.
  add_queue_runner();
  boot("C99GRID", "<Enter><Enter>");
  run();
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(queue_runner_runs, 0);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NE(shots[1].row(19).find("of program  9902"), std::string::npos);
}

TEST(TerminalErrorText, KeepsTwoBlanksBetweenTextsAndNumbers) {
  EXPECT_EQ(common::terminal_error_text({53, 120}, 313),
            "Terminal error  53  at line  120  of program  313 ");
  // A fractional program number prints with its one decimal and no float rounding digits; the
  // closing blank belongs to the text.
  EXPECT_EQ(common::terminal_error_text({61, 7}, 372.1f),
            "Terminal error  61  at line  7  of program  372.1 ");
}

}  // namespace
}  // namespace common_test
