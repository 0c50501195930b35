// The screen and printer configuration screens of menu choice 6, their file
// C99CPCNF.ZEB, and the start-up program reading the screen group back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/screen_printer_dialogues.h"
#include "tests/shell/menu_session_fixture.h"

namespace {

using menu_test::MenuSessionTest;

// From the printer OK question: "N" edits the identification line, and
// backspace walks back through the layout (10, 2, 8, 3, 6, 9, 7, 5, 4, 1).
const std::string printer_screen = "6<Enter>2<Enter><Enter>";
// Counted back from the identification line, lines per page is one step, the baud rate two, the
// left margin three and the control characters four. The printer type is the first field, nine
// steps back.
const std::string to_control_characters = "N<Enter><BS><BS><BS><BS>";
const std::string to_printer_type = "N<Enter><BS><BS><BS><BS><BS><BS><BS><BS><BS>";
// Enter past the items after the control characters, then OK and no save.
const std::string after_control_characters = "<Enter><Enter><Enter><Enter><Enter><Enter>";

class ConfigurationTest : public MenuSessionTest {
 protected:
  // Cuts the file at each CR LF; text after the last one would be dropped. The blanks around a
  // number stay, so the file's 7 is compared as " 7 ".
  std::vector<std::string> config_lines() {
    std::vector<std::string> lines;
    const std::string text = read_file("C:C99CPCNF.ZEB");
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
};

// The second argument is the highest number allowed. 0 and 8 are refused even below it, and 9
// passes with a limit of 15 but not with 7.
TEST(ScreenColours, AllowedNumbers) {
  EXPECT_FALSE(shell::colour_allowed(0, 15));
  EXPECT_TRUE(shell::colour_allowed(7, 15));
  EXPECT_FALSE(shell::colour_allowed(8, 15));
  EXPECT_TRUE(shell::colour_allowed(9, 15));
  EXPECT_TRUE(shell::colour_allowed(15, 15));
  EXPECT_FALSE(shell::colour_allowed(16, 15));
  EXPECT_FALSE(shell::colour_allowed(9, 7));
  EXPECT_FALSE(shell::colour_allowed(8, 7));
}

TEST_F(ConfigurationTest, ThePrinterScreenShowsTheSessionsSettings) {
  boot(printer_screen);
  run();
  // The keys run out at the OK question, so the last shot holds the complete form. The third Enter
  // in printer_screen declines to read a saved configuration, which leaves the session's own
  // settings on view.
  const menu_test::Shot& s = last();
  EXPECT_EQ(s.row(2).substr(28), " Printer  Configuration");
  EXPECT_EQ(s.row(4).substr(12), "Printer Type......... 1: 1 = Parallel Interface");
  EXPECT_EQ(s.row(5).substr(12), "                          2 = RS232 Interface");
  EXPECT_EQ(s.row(6).substr(12), "Line Advance Char.... 1 : 1 = Null");
  EXPECT_EQ(s.row(8).substr(12), "Printer Top-of-Form.. 1 : 1 = Count Lines");
  EXPECT_EQ(s.row(9).substr(38), "2 = Form Feeds");
  EXPECT_EQ(s.row(10).substr(12), "CR / LF Option ...... 2: 1 = CR Only");
  EXPECT_EQ(s.row(13).substr(12), "Convert to Uppercase? N : (Y/N)");
  EXPECT_EQ(s.row(14).substr(12), "Control Characters... :  None");
  EXPECT_EQ(s.row(15).substr(12), "Left Margin.......... 0");
  EXPECT_EQ(s.row(16).substr(12), "Baud Rate............ 1200");
  EXPECT_EQ(s.row(17).substr(12), "Lines per Page....... 66");
  EXPECT_EQ(s.row(18).substr(12), "ID Line:  None");
  EXPECT_EQ(s.row(23).substr(12), "OK? (Y/N) Y");
}

// 3 is refused, x clears the message and 2 is accepted. The session stores one more than the
// number typed, so type 2 becomes kind 3, and the print destination follows it. The last Enter
// declines saving, so the change holds for the session and no file appears.
TEST_F(ConfigurationTest, ThePrinterTypeIsTheDestination) {
  boot(printer_screen + to_printer_type + "3<Enter>x2<Enter>" + "<Enter><Enter><Enter><Enter><Enter>" +
       "<Enter><Enter><Enter><Enter>" + "<Enter><Enter>x");
  run();
  EXPECT_TRUE(shot_with(" Error: Invalid Option").has_value());
  EXPECT_EQ(session().printer_kind(), 3);
  EXPECT_EQ(session().print_destination(), 3);
  EXPECT_NE(row(6).find("6 Print on Screen/ Printer /Disk"), std::string::npos);
  EXPECT_FALSE(exists("C:C99CPCNF.ZEB"));
}

TEST_F(ConfigurationTest, ControlCharacters) {
  struct Case {
    std::string typed;
    int count;
    std::vector<int> codes;
    bool refused;
  };
  // Each entry starts in the control characters field. <BS> after an Enter returns to it from the
  // left margin, which lets a case enter codes and then clear them with "none" or a blank. Six
  // codes are cut to the first five.
  const Case cases[] = {
      {"27,15<Enter>", 2, {27, 15}, false},
      {"1,2,3,4,5,6<Enter>", 5, {1, 2, 3, 4, 5}, false},
      {"27,15<Enter><BS>none<Enter>", 0, {}, false},
      {"27<Enter><BS> <Enter>", 0, {}, false},
      // A refusal's message takes a key; the field then keeps what it held.
      {"300<Enter>x<Enter>", 0, {}, true},
      {"-1<Enter>x<Enter>", 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    shots.clear();
    boot(printer_screen + to_control_characters + c.typed + after_control_characters + "x");
    run();
    EXPECT_EQ(shot_with(" Error: Invalid Control Character").has_value(), c.refused);
    // Byte 45 holds the count and the codes follow from byte 46, so "27,15" gives 2, 27, 15.
    EXPECT_EQ(session().byte(45), c.count);
    for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(session().byte(46 + int(i)), c.codes[i]) << i;
    // Back at the command prompt: the Enters matched the fields that were left, so no key was lost
    // or taken by another question.
    EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
  }
}

// Two backspaces reach the baud rate. 1234 is refused, x clears the message, and 2400 moves on to
// lines per page, where 5 is refused and 72 accepted. A refused entry leaves the cursor in its
// field, so the next digits go to the same place.
TEST_F(ConfigurationTest, FieldRefusals) {
  // Baud rate: three back from the identification line; lines per page: one.
  boot(printer_screen + "N<Enter><BS><BS>1234<Enter>x2400<Enter>5<Enter>x72<Enter><Enter>" +
       "<Enter><Enter>x");
  run();
  EXPECT_TRUE(shot_with(" Error: Invalid Baud Rate").has_value());
  EXPECT_TRUE(shot_with(" Error: Invalid Option").has_value());
  EXPECT_EQ(session().baud_rate(), 2400);
  EXPECT_EQ(session().lines_per_page(), 72);
}

TEST_F(ConfigurationTest, ThePrinterGroupIsSavedAndRetrieved) {
  // Save an identification line; change it without saving; retrieve it.
  boot(printer_screen + "N<Enter>MY PRINTER<Enter><Enter>Y<Enter>" + printer_screen +
       "N<Enter>OTHER<Enter><Enter><Enter>" + "6<Enter>2<Enter>Y<Enter><Enter><Enter>x");
  run();
  const std::vector<std::string> lines = config_lines();
  // A count line and the 7 screen values, a count line and the 16 printer values, then the end
  // line: 26 lines in all. The printer group thus begins at index 9 and its codes fill 20 to 24.
  ASSERT_EQ(lines.size(), 1u + 7u + 1u + 16u + 1u);
  // No file before: the screen group is the screen in use.
  EXPECT_EQ(lines[0], " 7 ");
  EXPECT_EQ(lines[6], " 80 ");
  EXPECT_EQ(lines[8], " 16 ");
  EXPECT_EQ(lines[9], "MY PRINTER");
  EXPECT_EQ(lines[14], " 2 ");     // printer kind
  EXPECT_EQ(lines[15], " 66 ");    // lines per page
  EXPECT_EQ(lines[17], " 1200 ");  // baud rate
  EXPECT_EQ(lines[19], " 0 ");     // no set-up codes
  EXPECT_EQ(lines[25], " 0 ");     // the end line
  EXPECT_EQ(session().printer_id_line(), "MY PRINTER");
  // OTHER was on the screen before the third visit, so MY PRINTER can only have come back from the
  // file.
  EXPECT_TRUE(shot_with("OTHER").has_value());
}

TEST_F(ConfigurationTest, ARetrievedSerialPrinterIsTheDestination) {
  boot("6<Enter>2<Enter>Y<Enter>");
  // The leading 0 stands for an empty screen group, so the printer group follows at once. Its 16
  // values include all five places for codes, with zeros in the three that are unused; the last 0
  // is the end line.
  write_file("C:C99CPCNF.ZEB",
             " 0 \r\n 16 \r\nSERIAL ONE\r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 60 \r\n 10 \r\n 9600 \r\n"
             " 1 \r\n 2 \r\n 27 \r\n 15 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  run();
  const launcher::SessionBlock s = session();
  EXPECT_EQ(s.printer_id_line(), "SERIAL ONE");
  EXPECT_EQ(s.printer_kind(), 3);
  EXPECT_EQ(s.print_destination(), 3);
  EXPECT_EQ(s.lines_per_page(), 60);
  EXPECT_EQ(s.left_margin(), 10);
  EXPECT_EQ(s.baud_rate(), 9600);
  EXPECT_EQ(s.form_feed_flag(), 1);
  EXPECT_EQ(s.byte(45), 2);
  EXPECT_EQ(s.byte(46), 27);
  // The screen shows what was read.
  EXPECT_EQ(row(4).substr(12, 23), "Printer Type......... 2");
  EXPECT_EQ(row(14).substr(12), "Control Characters... : 27,15");
  EXPECT_EQ(row(18).substr(12), "ID Line: SERIAL ONE");
}

TEST_F(ConfigurationTest, RetrievingWhatWasNeverSaved) {
  boot("6<Enter>2<Enter>Y<Enter>x");
  run();
  EXPECT_TRUE(shot_with(" Error: No Configuration on Disk").has_value());
}

TEST_F(ConfigurationTest, AWriteProtectedProgramDiskAsksAgain) {
  boot(printer_screen + "<Enter>Y<Enter>x<Enter>x");
  // The disk is protected before the save is tried. After the message x clears it, and the save
  // question comes again; the plain Enter answers no and leads back to the menu.
  hm->dos().drive('C')->faults.write_protected = true;
  run();
  EXPECT_TRUE(shot_with(" Error: Program Disk Write Protected").has_value());
  hm->dos().drive('C')->faults = {};
  EXPECT_FALSE(exists("C:C99CPCNF.ZEB"));
  EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
}

// Four backspaces from the mode pass the other three colours and reach the heading. After 12 is
// accepted, five Enters go past those colours, the mode and the OK question, so that Y answers the
// question about saving.
TEST_F(ConfigurationTest, TheScreenConfiguration) {
  // Back from the mode to the heading; 8 is no colour; 12 is; then on to
  // OK and save.
  boot(
      "6<Enter>1<Enter><Enter>N<Enter><BS><BS><BS><BS>8<Enter>x12<Enter><Enter><Enter><Enter><Enter><Enter>Y<"
      "Enter>x");
  run();
  const auto screen = shot_with("Screen Intensity/Colors");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(2).substr(29), " Screen Configuration");
  EXPECT_EQ(screen->row(7).substr(29), "1  2  3  4  5  6  7");
  EXPECT_EQ(screen->row(10).substr(29), "9  10 11 12 13 14 15");
  EXPECT_EQ(screen->row(13).substr(25, 28), "Heading    Intensity/Color: ");
  EXPECT_EQ(screen->row(16).substr(25, 28), "Inverse    Intensity/Color: ");
  EXPECT_EQ(screen->row(18).substr(27, 25), " Mode (1=Color, 2=B/W) : ");
  EXPECT_EQ(screen->row(21).substr(33), "OK? (Y/N) Y");
  EXPECT_TRUE(shot_with(" Error: Invalid Intensity/Color").has_value());
  // Applied to the session and saved, with an empty printer group.
  EXPECT_EQ(system().heading_colour(), 12);
  EXPECT_EQ(session().colour_copy(1), 12);
  const std::vector<std::string> lines = config_lines();
  // 10 lines are the screen count, its 7 values, a printer count of 0 and the end line. The
  // heading is the second value of the group, hence index 2.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2], " 12 ");
  EXPECT_EQ(lines[8], " 0 ");
  EXPECT_EQ(lines[9], " 0 ");
  EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
}

// Both groups share one file, so saving the screen has to carry the 16 printer values over.
// Without that the file would shrink from 26 lines to 10 and the identification line would be
// lost.
TEST_F(ConfigurationTest, SavingTheScreenKeepsThePrinterGroup) {
  boot(printer_screen + "N<Enter>KEPT LINE<Enter><Enter>Y<Enter>" +
       "6<Enter>1<Enter><Enter><Enter>Y<Enter>x");
  run();
  const std::vector<std::string> lines = config_lines();
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[8], " 16 ");
  EXPECT_EQ(lines[9], "KEPT LINE");
}

TEST_F(ConfigurationTest, TheStartUpProgramReadsTheScreenBack) {
  static std::atomic<int> counter{0};
  // Both boots must use the same folder, or the saved file would be gone at the second start.
  // Process number, counter and clock keep the name apart from those of other test runs.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("invctl-menu-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  boot("6<Enter>1<Enter><Enter>N<Enter><BS><BS><BS><BS>12<Enter><Enter><Enter><Enter><Enter><Enter>Y<Enter>x",
       folder);
  run();
  ASSERT_EQ(system().heading_colour(), 12);
  // The next start of the system, on the same machine folder.
  road.clear();
  boot("", folder);
  run();
  EXPECT_EQ(road.front(), "C00INIT");
  EXPECT_EQ(system().heading_colour(), 12);
  EXPECT_EQ(session().colour_copy(1), 12);
  // The launcher goes before the machine it runs on, and the folder is removed last, when neither
  // uses it.
  launcher.reset();
  hm.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
