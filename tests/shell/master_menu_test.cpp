// The master menu on the headless machine under the real launcher: the
// decision between starting the one system, the menu and the insert-disk
// screen; the listing of the systems found; its options, refusals and
// hand-overs.
#include "shell/master_menu.h"

#include <gtest/gtest.h>

#include "shell_session.h"

namespace {

using shell_test::ShellSession;

// Writes a complete file with three start values, so the entry can be started. The number is
// padded to two digits in the program name: 1 gives C01RUN.EXE and 25 gives C25RUN.EXE. The
// version has a line of its own at the end.
std::string system_file(int number, std::string_view name, std::string_view version) {
  return " 1 \r\n " + std::to_string(number) + " \r\nTitle\r\n\r\n" + std::string(name) + "\r\n 3 \r\nC" +
         (number < 10 ? "0" : "") + std::to_string(number) + "RUN.EXE\r\n \r\n 20000 \r\n" +
         std::string(version) + "\r\n";
}

// A lone system on the fixed disk starts without showing the menu, so the module is made to come
// back once. Tests with several systems see the menu at once and set the count back to 0 before
// run().
struct MasterMenu : ShellSession {
  MasterMenu() {
    install();
    module_returns_to_menu = 1;  // reach the menu through the module
  }
};

TEST_F(MasterMenu, OneSystemOnAFixedDiskStartsAtOnceButShowsTheMenuWhenComingBack) {
  run("");
  // Entered from the start-up program the module starts at once with its
  // start values; coming back from it the menu is shown.
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99GATE", "C03QRN", "C99GATE"}));
  // The checks below dereference the optional, so the test has to stop here when the module never
  // started.
  ASSERT_TRUE(module_start.has_value());
  EXPECT_EQ(module_start->tail, " ");
  EXPECT_EQ(module_start->shared_memory_size, 38400);  // 38401 asked, rounded
  EXPECT_EQ(module_start->drive_setup_request, 1);
  EXPECT_EQ(module_start->session_ready, 0);
  EXPECT_EQ(trimmed(0), "                               ZEB  Systems, Inc.");
  EXPECT_EQ(trimmed(1), "                                  Master Menu");
  EXPECT_EQ(trimmed(4), "                          1 .. Exit to DOS");
  EXPECT_EQ(trimmed(5), "                          2 .. Specify drive configuration");
  EXPECT_EQ(trimmed(6), "");
  EXPECT_EQ(trimmed(7), "                             ZEB System available:");
  // Option numbers count list positions from 11 and are not system numbers: system 3 is 11 here
  // because it is the first entry.
  EXPECT_EQ(trimmed(9), "                         11 .. Inventory Control  C.13");
  EXPECT_EQ(trimmed(11), "                            Enter option number");
}

TEST_F(MasterMenu, SystemsAreListedSortedByNumberWithTheSiblingMarked) {
  // With the installed system 3 there are four entries. Sorted they are 1, 3, 3 and 25, which
  // become options 11 to 14; the sibling file takes 13, behind the system file of the same number.
  put("C:C25SYCNF.ZEB", system_file(25, "Payroll", "B,2,0"));
  put("C:C01SYCNF.ZEB", system_file(1, "General Accounting", "C,1,3"));
  put("C:KVSCNF03.ZEB", system_file(3, "KIVO Inventory Valuation", "A,1,0"));
  module_returns_to_menu = 0;
  // 13 picks the sibling file: refused; 12 starts the module.
  run("13<Enter> 12<Enter>");
  const auto menu = screen_with("Master Menu");
  ASSERT_TRUE(menu.has_value());
  EXPECT_NE(menu->find("ZEB Systems available:"), std::string::npos);
  const std::string expected_rows[] = {
      "                         11 .. General Accounting  C.13",
      "                         12 .. Inventory Control  C.13",
      "                         13*.. KIVO Inventory Valuation",
      "                         14 .. Payroll  B.20",
      "                  * Means you must exit to DOS to run the system.",
  };
  // Each search starts where the previous row was found, so the rows must appear in this order.
  // The line end added to the row makes sure that nothing follows it on the screen.
  size_t at = 0;
  for (const std::string& r : expected_rows) {
    const size_t found = menu->find(r + "\n", at);
    EXPECT_NE(found, std::string::npos) << r << "\n" << *menu;
    if (found != std::string::npos) at = found;
  }
  EXPECT_TRUE(screen_with(" Error: You must exit to DOS, then restart for this system").has_value());
  // C99GATE appears once: with several systems found the menu comes up on the first entry, and the
  // module starts from there.
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99GATE", "C03QRN"}));
}

TEST_F(MasterMenu, FourteenSystemsTakeTwoColumns) {
  // Thirteen files and the installed system 3 make fourteen entries, the smallest number that
  // needs a second column. System 3 sorts first, so system 10 becomes option 12 and system 22
  // option 24.
  for (int n = 10; n < 23; ++n)
    put("C:C" + std::to_string(n) + "SYCNF.ZEB", system_file(n, "System " + std::to_string(n), "A,1,0"));
  module_returns_to_menu = 0;
  run("");
  EXPECT_EQ(trimmed(7), "                             ZEB Systems available:");
  // Options run across the row before going down, seven rows from 9 to 15. The second column
  // starts at 40, which is the first column 10 plus the width 30.
  EXPECT_EQ(trimmed(9), "          11 .. Inventory Control  C.13 12 .. System 10  A.10");
  EXPECT_EQ(trimmed(15), "          23 .. System 21  A.10         24 .. System 22  A.10");
  EXPECT_EQ(trimmed(17), "                            Enter option number");
}

TEST_F(MasterMenu, ExitToDosEndsTheSessionAndClearsTheLauncherPointer) {
  // N returns to the prompt; Y ends.
  run("1<Enter>N<Enter>"
      "1<Enter>Y<Enter>");
  const auto question = screen_with(" You have selected 'Exit to DOS'.  OK? (Y/N)");
  ASSERT_TRUE(question.has_value());
  // The leading line end pins the question to its column, as the 19 blanks must then begin the
  // row.
  EXPECT_NE(question->find("\n                   You have selected 'Exit to DOS'.  OK? (Y/N)"),
            std::string::npos);
  EXPECT_TRUE(ended);
  EXPECT_EQ(pointer(), (std::pair<uint16_t, uint16_t>{0, 0}));
  EXPECT_EQ(road.back(), "C99GATE");
  EXPECT_EQ(area().run_flag(), 0);
}

TEST_F(MasterMenu, RefusedOptionsShowThePromptAgain) {
  // On a fixed disk there is no option 3, and 12 lies one past the single system at 11. The blank
  // after 9, 3 and 12 answers the message; 0 is followed by no blank, and three message screens
  // are expected.
  run("9<Enter> "
      "3<Enter> "
      "12<Enter> "
      "0<Enter>"
      "<BS>");
  EXPECT_EQ(std::count_if(screens.begin(), screens.end(),
                          [](const std::string& s) {
                            return s.find(" Error: Invalid Option Number") != std::string::npos;
                          }),
            3);
  // The session must still be waiting at the prompt when the keys run out, not have ended.
  EXPECT_FALSE(ended);
  EXPECT_NE(last_screen().find("Enter option number"), std::string::npos);
}

TEST_F(MasterMenu, OptionTwoStartsTheDriveConfigurationDialogue) {
  run("2<Enter>");
  EXPECT_EQ(road.back(), "C00INIT");
  EXPECT_NE(last_screen().find(" Drive  Configuration"), std::string::npos) << last_screen();
  EXPECT_NE(last_screen().find("Drive  C    Fixed"), std::string::npos);
}

TEST_F(MasterMenu, WithoutTheStartupProgramTheUserIsAskedForTheStartupDisk) {
  // The start-up program is needed to get the session going, so it is taken away at the first wait
  // and not before run(). The screen is stored first, which makes the size 1 at that wait and
  // larger at later ones, so the removal happens once.
  hm->machine().keyboard().set_before_wait([this] {
    screens.push_back(hm->screen());
    // The start-up program is not on the disk the menu runs from.
    if (screens.size() == 1) remove("C:C00INIT.EXE");
  });
  run("2<Enter> ");
  const auto s = screen_with(" Error: Start-Up Disk Must Be In Drive C");
  ASSERT_TRUE(s.has_value());
  EXPECT_NE(s->find("Please replace the program disk\n"), std::string::npos);
  EXPECT_NE(s->find("in drive C with the Start-up disk."), std::string::npos);
}

TEST(MenuLayout, ColumnsByCount) {
  // The cases sit on both sides of each change of column count. A column holds at most 13 rows: 13
  // entries fit in one, 14 need two of 7, 27 need three of 9. The largest case, 39, fills three
  // columns of 13 and is also the most a scan returns.
  struct Case {
    int entries, columns, rows, first, width;
  } cases[] = {{1, 1, 1, 25, 80},   {13, 1, 13, 25, 80}, {14, 2, 7, 10, 30},
               {26, 2, 13, 10, 30}, {27, 3, 9, 1, 26},   {39, 3, 13, 1, 26}};
  for (const Case& c : cases) {
    const shell::MenuLayout l = shell::menu_layout(c.entries, 80);
    EXPECT_EQ(l.columns, c.columns) << c.entries;
    EXPECT_EQ(l.rows, c.rows) << c.entries;
    EXPECT_EQ(l.first_column, c.first) << c.entries;
    EXPECT_EQ(l.column_width, c.width) << c.entries;
    // Seven positions of a column go to the option number, the dots and the gaps. At width 30 this
    // leaves 23, exactly the length of "Inventory Control  C.13".
    EXPECT_EQ(l.text_width, c.width - 7) << c.entries;
  }
}

// ---- a diskette program drive ----

struct DisketteMenu : ShellSession {
  DisketteMenu() { start_from_diskette(); }
};

TEST_F(DisketteMenu, MenuOffersTheProgramDiskChange) {
  module_returns_to_menu = 1;
  run("");
  // Option 3 is offered for a diskette drive and takes row 6, so the heading and the list stand
  // one row lower than on a fixed disk.
  EXPECT_EQ(trimmed(6), "                          3 .. Change program disk");
  EXPECT_EQ(trimmed(8), "                          ZEB System on this disk:");
  EXPECT_EQ(trimmed(10), "                         11 .. Inventory Control  C.13");
}

TEST_F(DisketteMenu, NothingFoundShowsTheInsertDiskScreen) {
  // Without its system file the module is not found by the scan, although its programs are still
  // on the disk.
  remove("A:C03SYCNF.ZEB");
  // A wrong answer, then an empty Enter scans again: nothing is found, so
  // the menu proposes the disk change.
  run("ABC<Enter> "
      "<Enter>");
  const auto insert = screen_with("Select ZEB System");
  ASSERT_TRUE(insert.has_value());
  EXPECT_NE(insert->find("disk in drive A."), std::string::npos);
  EXPECT_NE(insert->find("When ready, press  RETURN"), std::string::npos);
  EXPECT_NE(insert->find("to exit to DOS, enter 'DOS'"), std::string::npos);
  EXPECT_TRUE(screen_with(" Error: Invalid Response").has_value());
  EXPECT_NE(last_screen().find("None"), std::string::npos) << last_screen();
  // The 3 was not typed by the script: the prompt comes up with the disk change already filled in.
  EXPECT_NE(last_screen().find("Enter option number  3"), std::string::npos) << last_screen();
}

TEST_F(DisketteMenu, InsertingTheModuleDiskStartsIt) {
  remove("A:C03SYCNF.ZEB");
  // The system file returns during the first wait, before Enter is read. The scan that Enter
  // causes then finds one system and starts it without showing the menu.
  hm->machine().keyboard().set_before_wait([this] {
    screens.push_back(hm->screen());
    // The user puts the module's disk in while the insert-disk screen waits.
    if (screens.size() == 1) install('A');
  });
  run("<Enter>");
  EXPECT_EQ(road.back(), "C03QRN");
  EXPECT_EQ(module_starts, 1);
}

TEST_F(DisketteMenu, DosAtTheInsertDiskScreenAsksTheExitQuestion) {
  remove("A:C03SYCNF.ZEB");
  // The answer is accepted in small letters too, and leads to the same question as option 1 of the
  // menu.
  run("dos<Enter>Y<Enter>");
  EXPECT_TRUE(screen_with(" You have selected 'Exit to DOS'.  OK? (Y/N)").has_value());
  EXPECT_TRUE(ended);
}

}  // namespace
