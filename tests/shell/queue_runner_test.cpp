// The queue runner on the headless machine: the real launcher, C00INIT and
// C99GATE lead to it; a stand-in menu hands it a queue and stand-ins of the
// command programs chain back to it.
#include "shell/queue_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher_area.h"
#include "platform/numbers.h"
#include "tests/shell/queue_session_fixture.h"

namespace {

using launcher::QueueEntry;
using shell_test::QueueSessionTest;
using shell_test::Shot;

// A drive configuration naming C: removable or fixed.
std::string drive_configuration(int c_code) {
  std::string out = "ZEB  Systems, Inc.\r\n 0 \r\n";
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    out += letter == 'C' ? " " + std::to_string(c_code) + " \r\n" : " 0 \r\n";
  return out;
}

class QueueRunnerTest : public QueueSessionTest {
 protected:
  std::vector<uint8_t> loaded;
};

TEST_F(QueueRunnerTest, DispatchesEachCommandAndReturnsToTheMenu) {
  stand_ins({"SLE", "FST", "ANL"});
  menu_stand_in({{1, 13, 0}, {2, 73, 99}, {2, 32, 10}, {2, 34, 2}});
  boot("");
  write_company(2);
  run();
  ASSERT_EQ(started.size(), 5u);
  EXPECT_EQ(started[0].program, "C03SLE");
  EXPECT_EQ(started[0].current, (QueueEntry{1, 13, 0}));
  EXPECT_EQ(started[1].current, (QueueEntry{2, 73, 99}));
  EXPECT_EQ(started[2].current, (QueueEntry{2, 32, 10}));
  EXPECT_EQ(started[3].program, "C03ANL");
  EXPECT_EQ(started[3].current, (QueueEntry{2, 34, 2}));
  EXPECT_EQ(started[4].program, "C03MNU");
  EXPECT_TRUE(started[4].current.empty());

  // The index is loaded once, before the first command, and stays.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(started[size_t(i)].block_count, 4) << i;
    EXPECT_EQ(started[size_t(i)].index_loaded, 1) << i;
  }
  EXPECT_EQ(started[4].block_count, 4);

  // What the queue runner showed before it chained the first command.
  const Shot& first = started[0].screen;
  EXPECT_NE(first.row(0).find("ZEB Inventory Control"), std::string::npos);
  EXPECT_EQ(first.row(0).substr(72), " 1.13");  // rows are read without trailing blanks
  EXPECT_EQ(first.row(1).substr(26, 28), "I/C - Enter Invoice Register");
  EXPECT_NE(first.row(2).find("Company Code: (C) ACME"), std::string::npos);
  EXPECT_EQ(first.row(4).substr(26), " Subsequent Queue Contents");
  EXPECT_NE(first.row(6).find("Print Schedules (All)"), std::string::npos);
  EXPECT_NE(first.row(7).find("Print Income Statement Department 0"), std::string::npos);
  EXPECT_NE(first.row(8).find("Print Sales Analysis By Category"), std::string::npos);
  EXPECT_EQ(first.row(9).find_first_not_of(' '), std::string::npos);
  // The last command has nothing behind it.
  EXPECT_EQ(started[3].screen.row(4).find("Subsequent"), std::string::npos);
}

TEST_F(QueueRunnerTest, LoadsTheImageIntoBlock4) {
  menu_stand_in({{1, 13, 0}});
  stand_in("SLE", [this](shell_test::StandIn& p) {
    const uint16_t block = area().block_address(4);
    for (uint16_t i = 0; i < 12; ++i)
      loaded.push_back(uint8_t(p.rt().peek(p.ctx().area_segment, uint16_t(block + i))));
  });
  boot("");
  write_company(2, 2);
  run();
  EXPECT_EQ(loaded, QueueSessionTest::index_data(2));
  // Block 4 is 4 x 8000 + 4 bytes long: it ends where block 3 begins.
  EXPECT_EQ(area().block_address(3) - area().block_address(4), 32004);
}

class PreconditionTest : public QueueSessionTest, public ::testing::WithParamInterface<int> {
 protected:
  // The program drive as the drive configuration gives it (1 removable,
  // 2 fixed).
  void boot_on_drive(std::string_view keys) {
    boot(keys);
    write_file("C:C00SYCNF.ZEB", drive_configuration(GetParam()));
  }
};

TEST_P(PreconditionTest, EndOfYearAfterPostingIsRefusedAndCancelsTheQueue) {
  stand_ins({"PCL", "FST"});
  menu_stand_in({{2, 42, 0}, {2, 33, 0}});
  boot_on_drive("<Enter>");
  write_company(2);
  run();
  EXPECT_EQ(commands_run(), std::vector<std::string>{});
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].current.empty());  // back in the menu, the queue ended
  const auto refusal = shot_with("Must Execute End-of-Period");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->row(5).substr(22, 34), "This procedure cannot be performed");
  EXPECT_EQ(refusal->row(11).substr(22, 10), "procedure.");
  EXPECT_NE(refusal->row(24).find(" Error: Must Execute End-of-Period"), std::string::npos);
}

TEST_P(PreconditionTest, EndOfPeriodWithUnpostedEntriesIsRefused) {
  stand_ins({"PCL"});
  menu_stand_in({{2, 41, 0}});
  boot_on_drive("<Enter>");
  write_company(1);
  run();
  EXPECT_EQ(commands_run(), std::vector<std::string>{});
  const auto refusal = shot_with("Journal Entries Have Been Made");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->row(5).substr(21, 36), " The   end-of-period command  cannot");
  EXPECT_EQ(refusal->row(8).substr(21, 8), " posted.");
}

TEST_P(PreconditionTest, PostedEntriesDoNotHoldEndOfPeriodBack) {
  stand_ins({"PCL"});
  menu_stand_in({{2, 41, 0}});
  boot_on_drive("");
  write_company(2);
  run();
  ASSERT_EQ(commands_run(), std::vector<std::string>{"C03PCL"});
  EXPECT_EQ(started[0].current, (QueueEntry{2, 41, 0}));
  EXPECT_EQ(started[0].index_loaded, 1);
}

TEST_P(PreconditionTest, EndOfYearWithNothingEnteredRuns) {
  stand_ins({"PCL"});
  menu_stand_in({{2, 42, 0}});
  boot_on_drive("");
  write_company(0);
  run();
  EXPECT_EQ(commands_run(), std::vector<std::string>{"C03PCL"});
}

INSTANTIATE_TEST_SUITE_P(ProgramDrive, PreconditionTest, ::testing::Values(1, 2),
                         [](const auto& p) { return p.param == 1 ? "Removable" : "Fixed"; });

class CompanyCommandTest : public QueueSessionTest, public ::testing::WithParamInterface<int> {};

// Create Company, Change Company Code and Convert Data Disk work on files
// the index load would read (or, for old data, join and rewrite) first.
TEST_P(CompanyCommandTest, NeverLoadsTheIndexBlock) {
  stand_ins({"CMP", "UPG"});
  menu_stand_in({{2, uint8_t(GetParam()), 0}});
  boot("");
  // No company files at all: an index load would end in a terminal error.
  run();
  ASSERT_EQ(commands_run(), std::vector<std::string>{GetParam() == 99 ? "C03UPG" : "C03CMP"});
  EXPECT_EQ(started[0].current.command_number, GetParam());
  EXPECT_EQ(started[0].block_count, 3);
  EXPECT_EQ(started[0].index_loaded, 0);
  EXPECT_FALSE(shot_with("Terminal error").has_value());
}

INSTANTIATE_TEST_SUITE_P(Commands, CompanyCommandTest, ::testing::Values(71, 74, 99));

TEST_F(QueueRunnerTest, MissingProgramFileIsNotImplementedAndTheQueueGoesOn) {
  stand_ins({"SLE"});
  missing = {"C03JRP"};
  menu_stand_in({{1, 23, 0}, {1, 13, 0}});
  boot("<Enter>");
  write_company(2);
  run();
  EXPECT_EQ(commands_run(), std::vector<std::string>{"C03SLE"});
  const auto message = shot_with("Command Not Implemented");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->row(1).substr(26, 28), "I/C - Print Invoice Register");
}

TEST_F(QueueRunnerTest, TextMissingFromTheTableIsATerminalErrorThatDropsTheCommand) {
  stand_ins({"SLE"});
  // 25 without an option has no row; the restart's shift drops it.
  menu_stand_in({{1, 25, 0}, {1, 13, 0}});
  boot("<Enter>");
  write_company(2);
  run();
  const auto error = shot_with("Terminal error");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->row(19).substr(0, 19), "Terminal error  4  ");
  EXPECT_NE(error->row(19).find("of program  303"), std::string::npos);
  EXPECT_EQ(commands_run(), std::vector<std::string>{"C03SLE"});
}

TEST_F(QueueRunnerTest, MissingTextOfAQueuedEntryCostsTheCommandBeforeIt) {
  stand_ins({"SLE"});
  // 91 runs from the menu and has no row: listing it fails, the restart
  // drops 13, and 91 goes with the next restart.
  menu_stand_in({{1, 13, 0}, {2, 91, 0}});
  boot("<Enter><Enter>");
  write_company(2);
  run();
  EXPECT_EQ(commands_run(), std::vector<std::string>{});
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].current.empty());
}

TEST_F(QueueRunnerTest, ConversionCompletionLoadsTheIndexAndReturnsToTheMenu) {
  menu_stand_in({{2, 98, 0}});
  boot("");
  write_company(2);
  run();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, "C03MNU");
  EXPECT_EQ(started[0].index_loaded, 1);
  EXPECT_EQ(started[0].block_count, 4);
}

TEST_F(QueueRunnerTest, JoinsAPartitionedIndexOnce) {
  stand_ins({"STK"});
  menu_stand_in({{1, 25, 1}});
  boot("");
  write_configuration();
  // Two pieces: items 1 and 2 (keys 2, 4), then item 3 (key 6).
  std::string s = " 25 \r\n";
  const std::vector<std::string> cells = {"0", "0", "0", "0", "870615", "2", "0", "0", "0",
                                          "0", "1", "1", "0", "0",      "1", "4", "6", "2000.02",
                                          "2", "1", "2", "2", "3",      "3", "1"};
  for (const std::string& c : cells) s += " " + c + " \r\n";
  for (int k = 0; k < 8; ++k) s += k == 0 ? " 1 \r\n" : " 18 \r\n";
  write_file("C:I-ACME.S", s);
  write_bytes("C:I-ACME.I1", common::encode_memory_image(index_data(2)));
  write_bytes("C:I-ACME.I2", common::encode_memory_image(std::vector<uint8_t>{0, 0, 0, 0, 6, 0, 5, 0}));
  run();
  ASSERT_EQ(commands_run(), std::vector<std::string>{"C03STK"});

  const std::vector<uint8_t> joined = common::encode_memory_image(index_data(3));
  const auto xx = hm->dos().read_all("C:I-ACME.XX");
  EXPECT_EQ(xx, joined);
  EXPECT_FALSE(hm->dos().exists("C:I-ACME.I1"));
  EXPECT_FALSE(hm->dos().exists("C:I-ACME.I2"));
  const auto address = hm->dos().read_all("C:I-ACME.ADD");
  ASSERT_GE(address.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(address.begin(), address.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));

  const std::string status = read_file("C:I-ACME.S");
  std::vector<std::string> lines;
  for (size_t at = 0; at < status.size();) {
    const size_t end = status.find("\r\n", at);
    lines.push_back(status.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 26u);
  EXPECT_EQ(lines[0], " 25 ");
  EXPECT_EQ(lines[18], " 8000.01 ");  // cell 18
  EXPECT_EQ(lines[19], " 1 ");        // cell 19: one partition
  EXPECT_EQ(lines[21], " 3 ");        // cell 21: the last piece's highest item
  EXPECT_EQ(lines[22], " 3 ");        // cell 22: 2 + 1 items
}

TEST_F(QueueRunnerTest, FirstRunSetsANewSessionUp) {
  company.clear();
  menu_stand_in({});
  boot("");
  run();
  ASSERT_EQ(started.size(), 1u);  // the menu again, after an empty queue
  EXPECT_TRUE(started[0].current.empty());
  const launcher::SessionBlock s = session();
  EXPECT_EQ(s.company_code(), "XXXXXX");
  EXPECT_EQ(s.as_of_date(), "MM/DD/YY");
  EXPECT_EQ(s.today_date(), "MM/DD/YY");
  EXPECT_EQ(s.entered_password(), "XXXXXX");
  EXPECT_EQ(s.owner_system(), 3);
  EXPECT_EQ(s.data_drive_letter(), 'C');
  EXPECT_EQ(s.index_capacity(), 8000);
  EXPECT_EQ(s.current_menu(), 1);
  EXPECT_EQ(s.version_letter(), 'C');
  EXPECT_EQ(s.version_major(), 1);
  EXPECT_EQ(s.version_minor(), 3);
  EXPECT_EQ(s.system_title(), "ZEB Inventory Control");
  // The printer defaults of the shipped system file.
  EXPECT_EQ(s.print_destination(), 0);
  EXPECT_EQ(s.lines_per_page(), 66);
  EXPECT_EQ(s.printer_kind(), 2);
  EXPECT_EQ(s.line_end_mode(), 1);
  EXPECT_EQ(s.page_foot_lines(), 6);
  EXPECT_EQ(s.baud_rate(), 1200);
  EXPECT_EQ(s.colour_copy(2), 15);
  EXPECT_EQ(s.program_drive_letter_copy(), 'C');
  EXPECT_EQ(system().session_ready(), 1);
  // The menu was reached by a hand-over that grew the shared memory.
  EXPECT_EQ(area().memory_size(), 38400);
}

TEST_F(QueueRunnerTest, TooLittleMemoryEndsTheSession) {
  company.clear();
  plat::MachineSettings settings;
  settings.memory_top = 0x3000;  // about 129000 bytes free above the launcher
  boot("", settings);
  run();
  EXPECT_EQ(starts_of("C03QRN"), 1);
  EXPECT_EQ(starts_of("C03MNU"), 0);
  bool shown = false;
  for (int r = 0; r < 25; ++r) shown = shown || hm->row(r).find("INSUFFICIENT MEMORY") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(launcher::LauncherArea::published_address(hm->memory()), (std::pair<uint16_t, uint16_t>{0, 0}));
}

TEST_F(QueueRunnerTest, EnoughMemoryIsMeasuredNotAssumed) {
  company.clear();
  menu_stand_in({});
  plat::MachineSettings settings;
  settings.memory_top = 0x4000;  // a little above 192000 bytes free
  boot("", settings);
  run();
  EXPECT_EQ(starts_of("C03MNU"), 2);
}

class ReturnToMasterMenuTest : public QueueSessionTest, public ::testing::WithParamInterface<bool> {};

// After the menu went to the master menu and back, only a session of
// exactly three blocks is kept; with the index block still there the
// session is set up anew.
TEST_P(ReturnToMasterMenuTest, KeepsOnlyAThreeBlockSession) {
  const bool with_index = GetParam();
  company = with_index ? "ACME" : "";
  stand_ins({"SLE", "CMP"});
  menu_stand_in({with_index ? QueueEntry{1, 13, 0} : QueueEntry{2, 71, 0}}, [this](shell_test::StandIn& p) {
    if (menu_starts != 2) return;
    company.clear();
    p.session().set_company_code("KEEPME");
    p.hand_over_to_launcher(2, "C99GATE.EXE", " ", 0);
  });
  boot("11<Enter>");
  if (with_index) write_company(2);
  run();
  ASSERT_EQ(menu_starts, 3);
  EXPECT_EQ(session().company_code(), with_index ? "XXXXXX" : "KEEPME");
  EXPECT_EQ(area().block_count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReturnToMasterMenuTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "FourBlocks" : "ThreeBlocks"; });

TEST(QueueRunnerRules, ModuleMemorySize) { EXPECT_EQ(shell::module_memory_size(77, 8000), 38401); }

TEST(QueueRunnerRules, JoinedIndexStatusCells) {
  common::StatusFile s(19 + 3 * 3);
  s.cell(18) = 2000.03f;
  s.cell(19) = 3;
  s.cell(20) = 1, s.cell(21) = 10, s.cell(22) = 7;   // piece 1
  s.cell(23) = 11, s.cell(24) = 20, s.cell(25) = 5;  // piece 2
  s.cell(26) = 21, s.cell(27) = 30, s.cell(28) = 4;  // piece 3
  shell::mark_index_joined(s);
  EXPECT_EQ(s.cell(21), 30);
  EXPECT_EQ(s.cell(22), 16);
  EXPECT_EQ(s.cell(19), 1);
  EXPECT_EQ(plat::number_text_single(s.cell(18)), " 8000.01 ");
}

}  // namespace

namespace {

TEST_F(QueueRunnerTest, FirstRunTurnsA40ColumnScreenInto80) {
  company.clear();
  menu_stand_in({});
  boot("");
  // A saved screen configuration of 40 columns in colour.
  write_file("C:C99CPCNF.ZEB", " 7 \r\n 7 \r\n 15 \r\n 14 \r\n 1 \r\n 7 \r\n 40 \r\n 1 \r\n 0 \r\n 0 \r\n");
  run();
  EXPECT_EQ(system().screen_width(), 80);
  EXPECT_EQ(system().video_mode(), 3);
  EXPECT_EQ(session().screen_width_copy(), 80);
  EXPECT_EQ(session().video_mode_copy(), 3);
  EXPECT_EQ(hm->video().columns(), 80);
}

}  // namespace

namespace {

TEST(QueueRunnerRules, DataDriveOfANewSession) {
  struct Case {
    const char* drives;  // letter and kind (1 removable, 2 fixed) pairs
    char program_drive;
    char data_drive;
  };
  const Case cases[] = {
      {"A1", 'A', 'A'},      // the only drive
      {"C2", 'C', 'C'},      //
      {"A1C2", 'C', 'C'},    // a fixed program drive
      {"A1B1", 'A', 'B'},    // the first other drive
      {"A1B1C2", 'B', 'A'},  // from A on, not the program drive
      {"B1D2", 'B', 'D'},    //
  };
  for (const Case& c : cases) {
    plat::Memory memory;
    const launcher::SystemBlock system(memory, 0x2000, 0x0100);
    for (const char* d = c.drives; d[0] != 0 && d[1] != 0; d += 2)
      system.set_drive_type(d[0], launcher::DriveType(d[1] - '0'));
    system.set_program_drive_letter(c.program_drive);
    system.set_program_drive_type(uint8_t(system.drive_type(c.program_drive)));
    EXPECT_EQ(shell::new_session_data_drive(system), c.data_drive) << c.drives << " from " << c.program_drive;
  }
}

}  // namespace
