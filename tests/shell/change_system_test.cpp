// Menu choices 3 and 5, and the external programs of commands 59 and 91.
#include "shell/change_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/menu_session_fixture.h"

namespace {

using launcher::QueueEntry;
using menu_test::complete_config;
using menu_test::MenuSessionTest;
using menu_test::status_with;

// Menu sessions in which the disks change under the running program. The tests name missing or
// outside programs before boot(), then alter files, drives and hooks between boot() and run(),
// since these act on the machine that boot() leaves in hm.
class ChangeSystemTest : public MenuSessionTest {
 protected:
  // Takes `file` off the program drive once the menu has started.
  void remove_when_menu_starts(const std::string& file) {
    // The listener records the name in road itself, because after_menu() searches that list. The
    // file goes only when C03MNU starts, so whatever runs earlier still finds it, and the exists()
    // test covers a menu that starts more than once.
    hm->machine().set_program_listener([this, file](const std::string& n) {
      road.push_back(n);
      if (n == "C03MNU" && exists(file)) hm->dos().remove(file);
    });
  }
  // The programs on a diskette in drive C:.
  void program_drive_removable() {
    std::string config = menu_test::drive_configuration_b_and_c();
    // The first line holding 2 is the one for drive C:, and 1 in its place makes the drive
    // removable. Both texts are five characters long, so the rest of the configuration stays as it
    // was.
    const size_t c_line = config.find(" 2 \r\n");
    config.replace(c_line, 5, " 1 \r\n");
    write_file("C:C00SYCNF.ZEB", config);
  }
  // Menu 1's program disk: C03ANL, whose file marks menu 2's disk, is not on it.
  void menu_1_disk() { missing.push_back("C03ANL.EXE"); }
  // The program disk's number in its system file.
  void program_disk_number(int n) {
    std::string text = read_file("C:C03SYCNF.ZEB");
    // Only the first line holds the number; everything from its line end onward is kept.
    text.replace(0, text.find("\r\n"), " " + std::to_string(n) + " ");
    write_file("C:C03SYCNF.ZEB", text);
  }
  // Looks for the program behind the first C03MNU. A program such as C00INIT may also run on the
  // way to the menu, so finding it somewhere in road would prove nothing. Without any C03MNU the
  // answer is false.
  bool after_menu(const std::string& program) const {
    const auto menu = std::find(road.begin(), road.end(), "C03MNU");
    return menu != road.end() && std::find(menu, road.end(), program) != road.end();
  }
  bool queue_line_shows(const std::string& text) {
    return row(21).find("Command Queue: " + text) != std::string::npos;
  }
};

// ---- choice 3 ----

TEST_F(ChangeSystemTest, TheMasterMenuOnTheProgramDriveIsReachedAtOnce) {
  boot("3<Enter>");
  run();
  EXPECT_TRUE(after_menu("C99GATE"));
  // With C99GATE on the program drive, choice 3 goes straight to it and the screen of options is
  // never shown.
  EXPECT_FALSE(shot_with(" 3 .. Change ZEB System").has_value());
}

TEST_F(ChangeSystemTest, TheChangeExitScreenEndsTheSession) {
  // Option 1 is answered with N first, which leads back to the option number; the second 1 is
  // confirmed with Y and ends the session.
  boot("3<Enter>1<Enter>N<Enter>1<Enter>Y<Enter>");
  remove_when_menu_starts("C:C99GATE.EXE");
  run();
  EXPECT_TRUE(ended);
  const auto screen = shot_with(" You have selected 'Exit to DOS'.  OK? (Y/N)");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(2).substr(28), " Change/Exit ZEB System");
  EXPECT_EQ(screen->row(4).substr(25), " 1 .. Exit to DOS");
  EXPECT_EQ(screen->row(5).substr(25), " 2 .. Specify drive configuration");
  EXPECT_EQ(screen->row(6).substr(25), " 3 .. Change ZEB System");
  EXPECT_EQ(screen->row(8).substr(24), "Enter option number or press  F1  1");
  EXPECT_EQ(screen->row(10).substr(18), " You have selected 'Exit to DOS'.  OK? (Y/N)");
  // The menu is the last program in the list: leaving for DOS starts nothing else.
  EXPECT_EQ(road.back(), "C03MNU");
}

TEST_F(ChangeSystemTest, TheDriveConfigurationAsksForTheStartUpDisk) {
  boot("3<Enter>2<Enter><BS>2<Enter><Enter>");
  remove_when_menu_starts("C:C99GATE.EXE");
  run();
  const auto screen = shot_with("To  specify drive  configuration,");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(11).substr(24), "replace   the   program  disk  in");
  EXPECT_EQ(screen->row(12).substr(24), "drive C  with  the Start-up disk.");
  EXPECT_EQ(screen->row(14).substr(28), "When ready, press  RETURN");
  EXPECT_EQ(screen->row(16).substr(34), " Otherwise");
  EXPECT_EQ(screen->row(18).substr(22), "to remain in this system, press  F1");
  // RETURN on the disk screen goes on to C00INIT. The search has to begin at the menu, as that
  // program also belongs to the start of a session.
  EXPECT_TRUE(after_menu("C00INIT"));
}

TEST_F(ChangeSystemTest, ChangeSystemTestsForTheMasterMenuAgain) {
  // Option 3 asks for a disk and RETURN looks for C99GATE again. It is still gone, so the options
  // come back, and F1 there returns to the command prompt.
  boot("3<Enter>3<Enter><Enter><F1>x");
  remove_when_menu_starts("C:C99GATE.EXE");
  run();
  int screens = 0;
  // Counts the shots that show the option prompt in row 8; one is due before the disk screen and
  // one after the search has failed.
  for (const menu_test::Shot& s : shots)
    screens += s.row(8).find("Enter option number") != std::string::npos ? 1 : 0;
  EXPECT_GE(screens, 2);
  EXPECT_TRUE(shot_with("To  change  ZEB  System,   please").has_value());
  EXPECT_FALSE(after_menu("C99GATE"));
  EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
}

// ---- choice 5 ----

TEST_F(ChangeSystemTest, OnAFixedDiskTheMenusSwapAndTheQueueStays) {
  // Command 13 is queued on menu 1 first, so that there is something to lose when 5 changes the
  // menu. On a diskette the same keys are refused.
  boot("13<Enter>5<Enter>");
  run();
  EXPECT_NE(row(2).find("Menu 2 - Posting and  Maintenance"), std::string::npos);
  EXPECT_TRUE(queue_line_shows("13"));
  EXPECT_EQ(session().current_menu(), 2);
}

TEST_F(ChangeSystemTest, OnADisketteTheOtherMenusDiskAlreadyInIsTaken) {
  // C03ANL marks the disk of menu 2. With it already in the drive there is nothing to insert, so
  // choice 5 changes the menu without asking.
  stand_in("C03ANL");
  boot("5<Enter>");
  program_drive_removable();
  run();
  EXPECT_NE(row(2).find("Menu 2 - Posting and  Maintenance"), std::string::npos);
  EXPECT_FALSE(shot_with("inserting the  desired  program").has_value());
}

TEST_F(ChangeSystemTest, OnADisketteAQueueStopsTheChange) {
  menu_1_disk();
  // The queued 13 would need the disk that is about to be taken out, so choice 5 is refused and
  // both the menu and the queue stay as they were.
  boot("13<Enter>5<Enter>x");
  program_drive_removable();
  run();
  EXPECT_TRUE(shot_with(" Error: Queue Not Empty").has_value());
  EXPECT_NE(row(2).find("Menu 1"), std::string::npos);
  EXPECT_TRUE(queue_line_shows("13"));
}

TEST_F(ChangeSystemTest, OnADisketteTheInsertedDiskNamesTheMenu) {
  menu_1_disk();
  // The x is neither of the keys the Change Menu screen offers and leaves it waiting; the Enter
  // after it accepts the disk.
  boot("5<Enter>x<Enter>");
  program_drive_removable();
  // The user changes disks while the Change Menu screen waits.
  hm->machine().keyboard().set_before_wait([this] {
    shots.push_back(shot());
    if (shots.back().shows(" Change Menu ")) program_disk_number(2);
  });
  run();
  const auto screen = shot_with("inserting the  desired  program");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(2).substr(34), " Change Menu");
  EXPECT_EQ(screen->row(6).substr(25), "Change  to  the  next  menu  by");
  EXPECT_EQ(screen->row(8).substr(25), "disk in drive C.");
  EXPECT_EQ(screen->row(10).substr(25), "When ready, press  RETURN");
  EXPECT_EQ(screen->row(13).substr(25), "Otherwise, press  F1");
  EXPECT_NE(row(2).find("Menu 2 - Posting and  Maintenance"), std::string::npos);
  // C03ANL is still missing from the drive here, so it is the number in the system file that makes
  // this menu 2.
  EXPECT_EQ(session().current_menu(), 2);
}

TEST_F(ChangeSystemTest, OnADisketteAWrongDiskIsRefused) {
  menu_1_disk();
  // The first Enter after choice 5 accepts a disk without a system file and brings the error.
  // After the x, F1 gives up the change and menu 1 remains.
  boot("5<Enter><Enter>x<F1>x");
  program_drive_removable();
  hm->machine().keyboard().set_before_wait([this] {
    shots.push_back(shot());
    // The hook runs at each wait, so exists() keeps it from removing the file a second time.
    if (shots.back().shows(" Change Menu ") && exists("C:C03SYCNF.ZEB")) hm->dos().remove("C:C03SYCNF.ZEB");
  });
  run();
  EXPECT_TRUE(shot_with(" Error: Incorrect Program Disk Installed").has_value());
  EXPECT_NE(row(2).find("Menu 1"), std::string::npos);
}

// ---- 91, the sibling package ----

TEST_F(ChangeSystemTest, TheSiblingPackageIsHandedOver) {
  outside_program("KIVO");
  boot("5<Enter>91<Enter>");
  // The master menu would list the package beside the module: it comes to
  // the program drive only once the module's menu runs.
  hm->dos().remove("C:KIVO.EXE");
  hm->machine().set_program_listener([this](const std::string& n) {
    road.push_back(n);
    if (n == "C03MNU") write_file("C:KIVO.EXE", plat::ProgramTable::file_contents("KIVO"));
  });
  run();
  EXPECT_EQ(started, std::vector<std::string>{"KIVO"});
  // The launcher shrank the shared memory to the 100 bytes asked for (in
  // whole paragraphs).
  EXPECT_LT(outside_memory_size, 128);
}

TEST_F(ChangeSystemTest, WithoutThePackageTheNoticeIsShown) {
  boot("5<Enter>91<Enter>x");
  // The first line of the notice file is 2, and two lines of text follow it; they appear in rows 3
  // and 4 of the screen.
  write_file("C:BUY-KIVO.ZEB", " 2 \r\nKIVO keeps your books.\r\nAsk your dealer.\r\n");
  run();
  const auto notice = shot_with(" KIVO Not Available On Program Drive");
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->row(3).substr(1), "KIVO keeps your books.");
  EXPECT_EQ(notice->row(4).substr(1), "Ask your dealer.");
  // The missing package is announced as a notice, not as an error, and the command does not stay
  // in the queue.
  EXPECT_EQ(notice->row(24).find("Error:"), std::string::npos);
  EXPECT_TRUE(queue_line_shows("Empty"));
}

TEST_F(ChangeSystemTest, WithoutThePackageOnADisketteChoice3Follows) {
  boot("91<Enter>");
  program_drive_removable();
  // Disk number 2 is that of menu 2, to which command 91 belongs, so the keys need no choice 5
  // before it.
  program_disk_number(2);
  run();
  // On a diskette the missing package brings no notice to wait at: the session goes on as choice 3
  // does, here to the master menu.
  EXPECT_TRUE(after_menu("C99GATE"));
}

// ---- 59, the external ledgers ----

class ExternalLedgersTest : public ChangeSystemTest {
 protected:
  // The password is typed while choosing the company, not at command 59. The company written after
  // boot() holds the right one, so a test varies only what is typed. more_keys answers whatever
  // screen follows the command.
  void queue_59(std::string_view password, const std::string& more_keys = "x") {
    boot(choose("ACME01", password) + "5<Enter>59<Enter>" + more_keys);
    write_company(complete_config("SECRET"), status_with(2));
  }
};

TEST_F(ExternalLedgersTest, RunsWithThePassword) {
  outside_program("C99TAB");
  queue_59("SECRET");
  run();
  EXPECT_EQ(started, std::vector<std::string>{"C99TAB"});
  // The entry carries menu 2, command 59 and no option.
  EXPECT_EQ(commands.at(0), (QueueEntry{2, 59, 0}));
}

TEST_F(ExternalLedgersTest, AWrongPasswordIsRefused) {
  outside_program("C99TAB");
  queue_59("WRONG1");
  run();
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(shot_with(" Error: Invalid Password").has_value());
  // A refused command is dropped from the queue, so it is not tried again.
  EXPECT_TRUE(queue_line_shows("Empty"));
}

TEST_F(ExternalLedgersTest, OnAFixedDiskTheStartUpDiskIsAskedForInDriveA) {
  // C99TAB is kept off the program drive but is still known as an outside program, so it can run
  // once its file turns up on drive A.
  missing = {"C99TAB.EXE"};
  outside_program("C99TAB");
  queue_59("SECRET", "x<Enter>");
  hm->add_drive('A', plat::DriveKind::removable);
  // The user puts the start-up disk into drive A while the screen waits.
  hm->machine().keyboard().set_before_wait([this] {
    shots.push_back(shot());
    // The file is written only when the screen asks for the disk, and only once, so the program
    // cannot be found before the user has been asked.
    if (shots.back().shows("Insert your Start-up") && !exists("A:C99TAB.EXE"))
      write_file("A:C99TAB.EXE", plat::ProgramTable::file_contents("C99TAB"));
  });
  run();
  const auto screen = shot_with("Insert your Start-up");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(0).substr(73), "2.59");
  EXPECT_EQ(screen->row(1).find("I/C - Build External Ledgers"), 26u);
  EXPECT_EQ(screen->row(8).substr(30), "Insert your Start-up");
  EXPECT_EQ(screen->row(9).substr(30), "Disk  in   Drive  A.");
  EXPECT_EQ(screen->row(11).substr(30), "When ready press  RETURN");
  EXPECT_EQ(screen->row(13).substr(30), "Otherwise, press  F1");
  EXPECT_EQ(started, std::vector<std::string>{"C99TAB"});
}

TEST_F(ExternalLedgersTest, F1CancelsAndAMissingDriveIsAnError) {
  for (const std::string answer : {"<F1>x", "<Enter>x"}) {
    SCOPED_TRACE(answer);
    // Both answers run in one test, and the shots of the first would otherwise satisfy the
    // searches of the second.
    shots.clear();
    missing = {"C99TAB.EXE"};
    queue_59("SECRET", answer);
    run();
    EXPECT_TRUE(shot_with("Insert your Start-up").has_value());
    // The comparison works in both directions: Enter must bring the drive error, because no drive
    // A was added, and F1 must not. Either way the command leaves the queue.
    EXPECT_EQ(shot_with(" Error: Error Condition in Drive A").has_value(), answer == "<Enter>x");
    EXPECT_TRUE(queue_line_shows("Empty"));
  }
}

}  // namespace
