// Menu choice 6 and the print confirmation of Run Queue.
#include "shell/print_destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/menu_session_fixture.h"

namespace {

using launcher::QueueEntry;
using menu_test::complete_config;
using menu_test::MenuSessionTest;
using menu_test::status_with;

// Adds two helpers to the menu fixture: one edits the configuration a new session starts from, the
// other reads the chosen destination off the screen by colour, not by text.
class PrintDestinationTest : public MenuSessionTest {
 protected:
  // The shipped system file, with the printer kind of a new session changed.
  void printer_kind_of_new_sessions(int kind) {
    std::string text = read_file("C:C03SYCNF.ZEB");
    // Both lines are matched together because a lone 2 could stand elsewhere in the file. With
    // kind 3 the pair becomes 66 and 3, and the rest of the file keeps its bytes.
    const std::string defaults = "\r\n 66 \r\n 2 \r\n";
    const size_t at = text.find(defaults);
    // A failed ASSERT leaves only this helper; the calling test still runs on, with the file
    // unchanged.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, defaults.size(), "\r\n 66 \r\n " + std::to_string(kind) + " \r\n");
    write_file("C:C03SYCNF.ZEB", text);
  }
  // The destination word of the menu's line 6 that stands in inverse.
  std::string marked_destination() {
    const menu_test::Shot& s = last();
    // Cell 57 sets the plain colour, so it must lie outside the marked word, or the run after that
    // word would be returned.
    const uint8_t plain = s.attr(6, 57);
    std::string marked;
    // The first run of cells in another colour than the line's start.
    int c = 57;
    while (c < 80 && s.attr(6, c) == plain) ++c;
    // With nothing marked, c has reached 80. The fallback avoids reading past the last column, and
    // the result is an empty string.
    const uint8_t inverse = c < 80 ? s.attr(6, c) : plain;
    // Blanks drawn in inverse belong to the run, which is why callers expect " Disk " with a space
    // on each side.
    for (; c < 80 && s.attr(6, c) == inverse; ++c) marked += char(s.cells[6][size_t(c)].ch);
    return marked;
  }
};

TEST_F(PrintDestinationTest, TheScreenDrawsTheChoices) {
  boot("6<Enter>");
  run();
  const menu_test::Shot& s = last();
  EXPECT_EQ(s.row(2).substr(24, 31), " Print on  Screen/Printer/Disk");
  EXPECT_EQ(s.row(4).substr(27), "1 Print Reports on Screen");
  EXPECT_EQ(s.row(5).substr(27), "2 Print Reports on Printer");
  EXPECT_EQ(s.row(6).substr(27), "3 Print Reports on Disk");
  // The proposal: the printer while the reports go to the screen.
  EXPECT_EQ(s.row(8).substr(23), "Enter option number or press  F1  2");
}

TEST_F(PrintDestinationTest, ReportFileIsChosenAndMarked) {
  boot("6<Enter>3<Enter>x");
  run();
  // The stored value is not the option number: option 3 stores 4, and 0 stands for the screen.
  EXPECT_EQ(session().print_destination(), 4);
  EXPECT_EQ(marked_destination(), " Disk ");
}

TEST_F(PrintDestinationTest, ThePrinterIsTheOneConfigured) {
  boot("6<Enter>2<Enter><BS><F1>x");
  // Kind 3 differs from both the shipped kind 2 and the typed option 2, so a stored 3 can only
  // come from the configuration.
  printer_kind_of_new_sessions(3);
  run();
  EXPECT_TRUE(shot_with("Retrieve printer configuration").has_value());
  EXPECT_EQ(session().print_destination(), 3);
  EXPECT_EQ(marked_destination(), " Printer ");
}

TEST_F(PrintDestinationTest, BackspaceAndAnOptionAboveThreeStay) {
  boot("6<Enter>7<Enter><BS>x");
  run();
  EXPECT_EQ(session().print_destination(), 0);
  // A destination of 0 would also hold on the option screen; the command prompt shows that the
  // menu is back.
  EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
}

TEST_F(PrintDestinationTest, TheAccessCodeSwitchesErrorTrapping) {
  struct Case {
    std::string typed;
    int switch_after;
  };
  // A matching code toggles the switch, so entering it twice ends at 0. A code with one digit
  // changed, or an empty entry, leaves it alone.
  const Case cases[] = {
      {"0<Enter>57,61,80<Enter>", 1},
      {"0<Enter>57,61,80<Enter>0<Enter>57,61,80<Enter>", 0},
      {"0<Enter>57,61,81<Enter>", 0},
      {"0<Enter><Enter>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case boots anew: the 1 left by the first case would otherwise turn the second case's
    // result round.
    boot("6<Enter>" + c.typed + "<F1>x");
    run();
    EXPECT_EQ(session().error_trap_off(), c.switch_after);
    EXPECT_EQ(session().print_destination(), 0);
  }
}

TEST_F(PrintDestinationTest, WithoutTheSettingNoCodeSwitches) {
  boot("6<Enter>0<Enter>57,61,80<Enter><F1>x");
  // The code typed here is the one accepted in the test above; without this file it no longer
  // matches.
  hm->dos().remove("C:C03ACODE.ZEB");
  run();
  EXPECT_EQ(session().error_trap_off(), 0);
}

TEST_F(PrintDestinationTest, AnInstallationSetsItsOwnCode) {
  // Two codes are tried in one session. If both were accepted, the second would undo the first and
  // leave 0.
  boot("6<Enter>0<Enter>57,61,80<Enter>0<Enter>SESAME<Enter><F1>x");
  write_file("C:C03ACODE.ZEB", "SESAME\r\n");
  run();
  EXPECT_EQ(session().error_trap_off(), 1);
}

// ---- the confirmation at Run Queue ----

class PrintConfirmationTest : public PrintDestinationTest {
 protected:
  // The destination is chosen before the company and the queue, and `answer` is what the
  // confirmation receives. The keys are only a script at this point, so the company files can
  // still be written before run().
  void queue_23(const std::string& destination_keys, const std::string& answer) {
    boot(destination_keys + choose("ACME01") + "23<Enter>1<Enter>" + answer);
    write_company(complete_config(), status_with(3));
  }
};

TEST_F(PrintConfirmationTest, OnTheScreen) {
  queue_23("", "<Enter>");
  run();
  // The confirmation is looked up among the recorded screens, since the session has moved on by
  // the time run() returns.
  const auto caution = shot_with("A printing command has been requested.");
  ASSERT_TRUE(caution.has_value());
  EXPECT_EQ(caution->row(2).substr(28), "Company Code: (B) ACME01");
  EXPECT_EQ(caution->row(4).substr(35), " CAUTION");
  EXPECT_EQ(caution->row(8).substr(25), "The computer now prints on the");
  EXPECT_EQ(caution->row(11).substr(32), "==>  Screen  <==");
  EXPECT_EQ(caution->row(14).substr(26), "To continue,  press  RETURN");
  EXPECT_EQ(caution->row(16).substr(35), "Otherwise");
  EXPECT_EQ(caution->row(18).substr(34), "Press   F1");
  EXPECT_EQ(started, std::vector<std::string>{"C03JRP"});
}

TEST_F(PrintConfirmationTest, OnThePrinter) {
  queue_23("6<Enter>2<Enter><BS><F1>", "<F1>x");
  run();
  const auto caution = shot_with("A printing command has been requested.");
  ASSERT_TRUE(caution.has_value());
  EXPECT_EQ(caution->row(11).substr(31), "==>  Printer  <==");
  EXPECT_EQ(caution->row(15).substr(23), "verify that  the printer paper is");
  // The reminder about paper takes extra lines, so the F1 line stands on row 20 here and on row 18
  // for the screen.
  EXPECT_EQ(caution->row(20).substr(34), "Press   F1");
  // F1 returns to the menu with the queue.
  EXPECT_TRUE(started.empty());
  EXPECT_NE(row(21).find("Command Queue: 23"), std::string::npos);
}

TEST_F(PrintConfirmationTest, AnExistingReportFileIsAppendedToOrErased) {
  struct Case {
    std::string answer;
    bool runs;
    bool file_kept;
  };
  // RETURN runs the command and keeps the old file; GO, accepted in small letters too, runs it and
  // erases the file. Any other word starts nothing and leaves F1 to go back, as does backspace at
  // once.
  const Case cases[] = {
      {"<Enter>", true, true},
      {"go<Enter>", true, false},
      {"xx<Enter><F1>x", false, true},
      {"<BS>x", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Both lists grow across boots. A command started in the first case would make the later
    // refusals look like runs, and an old screen could satisfy shot_with.
    started.clear();
    shots.clear();
    queue_23("6<Enter>3<Enter>", c.answer);
    write_file("B:I-ACME01.RPT", "AN OLD REPORT\r\n");
    run();
    const auto caution = shot_with("NOTE: A report file is already present on the Disk.");
    ASSERT_TRUE(caution.has_value());
    EXPECT_EQ(caution->row(8).substr(26), "The computer now prints on");
    EXPECT_EQ(caution->row(11).substr(33), "==>  Disk  <==");
    EXPECT_EQ(caution->row(15).substr(14), "To append the  current reports to the existing file");
    EXPECT_EQ(caution->row(16).substr(33), "press  RETURN");
    EXPECT_EQ(caution->row(18).substr(35), "Enter `GO'");
    // Only ten characters are compared, so whatever follows on this row is left open.
    EXPECT_EQ(caution->row(22).substr(34, 10), "Press   F1");
    EXPECT_EQ(!started.empty(), c.runs);
    EXPECT_EQ(exists("B:I-ACME01.RPT"), c.file_kept);
  }
}

// Disk output without an old file gets the plain RETURN prompt, with no choice between appending
// and erasing.
TEST_F(PrintConfirmationTest, WithoutAReportFileEnterGoesOn) {
  queue_23("6<Enter>3<Enter>", "<Enter>");
  run();
  const auto caution = shot_with("A printing command has been requested.");
  ASSERT_TRUE(caution.has_value());
  EXPECT_EQ(caution->row(14).substr(26), "To continue,  press  RETURN");
  EXPECT_EQ(started, std::vector<std::string>{"C03JRP"});
}

// Disk output and an old report are both present, yet command 14 starts at once: the queued
// command decides whether to ask. The script holds no answer key, so a confirmation would leave
// the command unstarted.
TEST_F(PrintConfirmationTest, NoPrintingCommandNoConfirmation) {
  boot("6<Enter>3<Enter>" + choose("ACME01") + "14<Enter>1<Enter>");
  write_company(complete_config(), status_with(3));
  write_file("B:I-ACME01.RPT", "AN OLD REPORT\r\n");
  run();
  EXPECT_FALSE(shot_with("A printing command has been requested.").has_value());
  EXPECT_EQ(started, std::vector<std::string>{"C03JNL"});
}

}  // namespace
