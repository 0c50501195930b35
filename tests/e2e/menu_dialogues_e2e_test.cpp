// The module menu's dialogues as a user drives them: the invctl binary on a
// new machine folder, a key script, the screens it shows at each key wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;

using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

// What one headless run left: the final screen and every screen shown at a
// key wait.
struct Session {
  std::string final_screen;
  std::string screens;
  bool shows(const std::string& text) const { return screens.find(text) != std::string::npos; }
};

// Each test gets a new fixture and so its own machine folder, but every run() within one test
// works on that same folder: what one session saves to disk the next one finds, while anything
// held only in memory ends with its process.
class MenuEndToEnd : public ::testing::Test {
 protected:
  MenuEndToEnd() {
    machine_ = dir_ / "machine";
    std::string error;
    const plat::ProgramTable programs = app::make_program_table();
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed install
    // is recorded here and the test body still runs.
    EXPECT_TRUE(app::install_machine(machine_, programs, error)) << error;
  }

  // The output files have the same names on every call. Their text is read into the returned
  // Session at once, so an earlier result stays usable after a later run.
  Session run(const std::string& script) const {
    write_text(dir_ / "keys.txt", script);
    // Standard error is sent to out.txt as well, so an error message from invctl turns up in
    // final_screen and in the failure texts that print it.
    const std::string cmd =
        test_support::headless_invctl_command(machine_, dir_ / "keys.txt", dir_ / "screens.txt") + " >" +
        quoted((dir_ / "out.txt").string()) + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return Session{read_text(dir_ / "out.txt"), read_text(dir_ / "screens.txt")};
  }
  // A newline at the end of the screen adds no empty row, so 25 lines that each end in one give
  // exactly 25 rows.
  static std::vector<std::string> rows(const std::string& screen) {
    std::vector<std::string> out;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Members are initialised in declaration order, and dir_ takes its path from scratch_, so
  // scratch_ has to stay first.
  test_support::ScratchFolder scratch_{"invctl-menu-e2e-"};
  fs::path dir_ = scratch_.path();
  fs::path machine_;
};

TEST_F(MenuEndToEnd, CompanyCodeDatesAndPassword) {
  // The fields are typed in loose forms and checked as the menu rewrites them: a-1234 becomes
  // A-1234, 1-5-86 becomes 01/05/86 and 013186 becomes 01/31/86.
  const Session r = run("4<Enter><Enter>a-1234<Enter>abc<Enter>1-5-86<Enter>013186<Enter>");
  const std::vector<std::string> screen = rows(r.final_screen);
  ASSERT_EQ(screen.size(), 25u) << r.final_screen;
  EXPECT_EQ(screen[17], "             Data Drive  : C");
  EXPECT_EQ(screen[18], "             Company Code: A-1234              As-of   Date: 01/05/86");
  EXPECT_EQ(screen[19], "             Password    : XXXXXX              Today's Date: 01/31/86");
  // The password's letters never reached the screen.
  EXPECT_FALSE(r.shows("abc"));
  // The search is case-sensitive and the company code shows that typed letters can come back as
  // capitals, so both spellings are looked for.
  EXPECT_FALSE(r.shows("ABC"));
}

TEST_F(MenuEndToEnd, RefusedFieldValues) {
  // 02/29/86 is refused because 1986 is not a leap year.
  const Session r =
      run("4<Enter>Q<Enter>x<Enter>1abcde<Enter>x<Enter>XXXXXX<Enter>x"
          "ACME01<Enter><Enter>1/5/1986<Enter>x<Enter>02/29/86<Enter>x<Enter>");
  EXPECT_TRUE(r.shows("Error: Drive Q Not in System"));
  EXPECT_TRUE(r.shows("Error: Invalid Company Code"));
  EXPECT_TRUE(r.shows("Error: Invalid As-of Date"));
  EXPECT_TRUE(r.shows("Error: Invalid Today's Date"));
  const std::vector<std::string> screen = rows(r.final_screen);
  // A refused date leaves the field's MM/DD/YY pattern in place, and the company accepted before
  // it stays chosen.
  EXPECT_EQ(screen[18], "             Company Code: ACME01              As-of   Date: MM/DD/YY");
}

TEST_F(MenuEndToEnd, RunQueueChecksOnTheWayToANewCompany) {
  // The literals join into one script for one session, so the company created in the second part
  // is still the chosen one when the later parts run.
  const Session r =
      run("13<Enter>1<Enter>x"                              // no company chosen
          "2<Enter>5<Enter>71<Enter>ACME01<Enter>Y<Enter>"  // Create Company, back in menu 2
          "5<Enter>14<Enter>1<Enter>x"                      // no as-of date yet
          "2<Enter>4<Enter><Enter><Enter><Enter>01/31/86<Enter><Enter>"
          "14<Enter>1<Enter>x");  // the new company has no configuration
  EXPECT_TRUE(r.shows("Drive C does not contain valid"));
  EXPECT_TRUE(r.shows("data for  company  XXXXXX."));
  EXPECT_TRUE(r.shows("Error: Incorrect Data Disk"));
  EXPECT_TRUE(r.shows("Error: As-of Date Has Not Been Set"));
  EXPECT_TRUE(r.shows("The company configuration has never"));
  EXPECT_TRUE(r.shows("been specified for company (C) ACME01."));
  EXPECT_TRUE(r.shows("Error: No Company Configuration"));
  // Back at the menu with the queue kept.
  EXPECT_NE(r.final_screen.find("Command Queue: 14"), std::string::npos);
}

TEST_F(MenuEndToEnd, ConfigurationsAreSavedAndReadBack) {
  // The printer configuration is saved first and the colours second. Finding MY PRINTER in the
  // file afterwards shows that the second save kept the first one's values.
  run("6<Enter>2<Enter><Enter>N<Enter>MY PRINTER<Enter><Enter>Y<Enter>"
      "6<Enter>1<Enter><Enter>N<Enter><BS><BS><BS><BS>12<Enter><Enter><Enter><Enter><Enter><Enter>Y<Enter>");
  const std::string saved = read_text(machine_ / "C" / "C99CPCNF.ZEB");
  std::vector<std::string> lines;
  // Only text closed by a CR LF counts as a line: "a\r\nb" would give just "a", and a file without
  // any gives none and fails the size check before a line is indexed.
  for (size_t start = 0, end = saved.find("\r\n"); end != std::string::npos;
       start = end + 2, end = saved.find("\r\n", start))
    lines.push_back(saved.substr(start, end - start));
  ASSERT_EQ(lines.size(), 26u) << saved;
  EXPECT_EQ(lines[0], " 7 ");
  EXPECT_EQ(lines[2], " 12 ");  // the heading colour
  EXPECT_EQ(lines[8], " 16 ");
  EXPECT_EQ(lines[9], "MY PRINTER");

  // The next session retrieves the printer configuration from the disk.
  const Session next = run("6<Enter>2<Enter>Y<Enter>");
  EXPECT_NE(next.final_screen.find("ID Line: MY PRINTER"), std::string::npos) << next.final_screen;
}

TEST_F(MenuEndToEnd, ChangeMenuKeepsTheQueueAndChoice3ReachesTheMasterMenu) {
  // The script never gives the 1 that runs the queue, so 13 must still be waiting after the menu
  // changes.
  const Session menus = run("13<Enter>5<Enter>");
  EXPECT_NE(menus.final_screen.find("Menu 2 - Posting and  Maintenance"), std::string::npos);
  EXPECT_NE(menus.final_screen.find("Command Queue: 13"), std::string::npos);
  const Session master = run("3<Enter>");
  EXPECT_NE(master.final_screen.find("Master Menu"), std::string::npos) << master.final_screen;
}

}  // namespace
