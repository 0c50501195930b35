// The checks of Run Queue and the password gate, on the real menu.
#include "shell/run_queue_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/company_config.h"
#include "common/status_file.h"
#include "shell/company_dialogue.h"
#include "tests/shell/menu_session_fixture.h"

namespace {

using launcher::QueueEntry;
using menu_test::complete_config;
using menu_test::MenuSessionTest;
using menu_test::status_with;

// ---- the rules ----

TEST(RunQueueRules, CommandSets) {
  // Each number from 11 to 99 goes through all three rules, so a command moved between groups
  // fails here until these formulas follow. 72, for example, writes to the data disk, needs no
  // as-of date and does not print, while 14 writes and needs the date but does not print.
  for (int c = 11; c <= 99; ++c) {
    const bool writes = (c >= 11 && c <= 14) || (c >= 31 && c <= 33) || c == 41 || c == 72 || c == 74;
    EXPECT_EQ(shell::writes_to_data_disk(c), writes) << c;
    // 41 and 51 are the exceptions below 71. From 71 up no command needs the date, which takes in
    // 99, the data conversion that replaces a queue on old data.
    EXPECT_EQ(shell::needs_as_of_date(c), c < 71 && c != 41 && c != 51) << c;
    const bool prints = (c >= 11 && c <= 13) || (c >= 21 && c <= 26) || (c >= 31 && c <= 38) ||
                        (c >= 61 && c <= 63) || c == 73;
    EXPECT_EQ(shell::is_printing_command(c), prints) << c;
  }
}

// Starts from a configuration that passes and spoils one thing at a time, so a failure points at
// the number that caused it.
TEST(RunQueueRules, ConfigurationCompleteness) {
  EXPECT_TRUE(shell::configuration_complete(complete_config()));
  EXPECT_FALSE(shell::configuration_complete(common::new_company_config("860213")));
  // Each required number, and each account of a department in use.
  for (int n : {0, 1, 2, 3, 4, 6, 8, 9, 11, 12, 22, 32}) {
    common::CompanyConfig c = complete_config();
    // The copy is made anew in each pass, so only one number is zero at a time. Number 11 is the
    // department count itself: zero departments is as incomplete as a missing account.
    c.numbers[size_t(n)] = 0;
    EXPECT_FALSE(shell::configuration_complete(c)) << n;
  }
  // Numbers 5, 7, 10 are never asked for, nor the accounts of departments
  // beyond the count.
  common::CompanyConfig c = complete_config();
  c.numbers[5] = c.numbers[7] = c.numbers[10] = 0;
  EXPECT_TRUE(shell::configuration_complete(c));
  // Department d has its accounts at 11+d, 21+d and 31+d. Raising the count to 2 therefore brings
  // 13, 23 and 33 into the check, and the configuration is incomplete until they are filled in.
  c.numbers[11] = 2;
  EXPECT_FALSE(shell::configuration_complete(c));
  c.numbers[13] = 5001;
  c.numbers[23] = 8501;
  c.numbers[33] = 8001;
  EXPECT_TRUE(shell::configuration_complete(c));
  // A damaged count never reads past the ten departments.
  c.numbers[11] = 250;
  EXPECT_FALSE(shell::configuration_complete(c));
}

// The first argument of status_with is the number of items, the other two are the vendors and the
// customers. 14, 16 and 24 are in the queue but in none of the lists, because they need no numbers
// at all.
TEST(RunQueueRules, NumbersCheckNamesWhatIsMissing) {
  const std::vector<std::string> queue = {"11", "12", "13",   "14", "15", "16", "21", "22",
                                          "23", "24", "25.3", "26", "61", "62", "63"};
  // The result keeps the order of the queue and holds the text shown on the screen. A command with
  // a part after the point, such as 25.3, keeps that part in front of the title.
  EXPECT_EQ(
      shell::inconsistent_commands(queue, status_with(0, 0, 0)),
      (std::vector<std::string>{
          "11 - Enter Purchase Orders", "12 - Enter Merchandise Purchased", "13 - Enter Invoice Register",
          "15 - Enter Inventory Adjustments", "21 - Print Cash Receipts", "22 - Print Merchandise Purchased",
          "23 - Print Invoice Register", "25.3 - Print Inventory", "26 - Print Mdse Purchased (Due Date)",
          "61 - Print Purchase Orders", "62 - Print Price Labels", "63 - Print Daily Invoices"}));
  // Items but no vendors: only the commands that need both.
  EXPECT_EQ(shell::inconsistent_commands(queue, status_with(3, 0, 0)),
            (std::vector<std::string>{"11 - Enter Purchase Orders", "12 - Enter Merchandise Purchased",
                                      "22 - Print Merchandise Purchased", "61 - Print Purchase Orders"}));
  // Customers alone serve 21, vendors alone 26.
  EXPECT_EQ(shell::inconsistent_commands({"21", "26"}, status_with(0, 2, 2)), std::vector<std::string>{});
  // One vendor and one customer are enough: the rule asks whether there are any, not how many.
  EXPECT_TRUE(shell::inconsistent_commands(queue, status_with(5, 1, 1)).empty());
}

// Data counts as older on either of two signs, the index capacity in the status file or a first
// configuration line without its separator. The status is made anew between the two checks, so
// that each sign is seen to work alone.
TEST(RunQueueRules, OlderVersionData) {
  common::CompanyConfig config = complete_config();
  common::StatusFile status = status_with(1);
  EXPECT_FALSE(shell::older_version_data(config, status));
  status.cell(common::status_cell::item_index_capacity) = 2000.03f;
  EXPECT_TRUE(shell::older_version_data(config, status));
  status = status_with(1);
  config.line1_has_separator = false;
  EXPECT_TRUE(shell::older_version_data(config, status));
}

// ---- on the menu ----

class RunQueueTest : public MenuSessionTest {
 protected:
  // Chooses company ACME01 on B: (with a password when given), queues the
  // commands and runs the queue.
  void queue_and_run(const std::string& commands, std::string_view password = {},
                     std::string_view as_of = "01/31/86", const std::string& more_keys = "x") {
    // The final 1<Enter> runs the queue, and more_keys answers whatever screen comes next; the
    // default x is the key a refusal waits for. The keys are played in run(), so a test puts the
    // company's files and the drive faults in place after this call and before run().
    boot(choose("ACME01", password, as_of) + commands + "1<Enter>" + more_keys);
  }
  // Matches from the start of the list only, so "14" would also fit a longer queue that begins
  // with 14.
  bool queue_line_shows(const std::string& text) {
    return row(21).find("Command Queue: " + text) != std::string::npos;
  }
};

// Nothing is chosen first, so the screen names the starting values, drive C and company XXXXXX.
// The refusal leaves 13 in the queue, ready to run once the company is right.
TEST_F(RunQueueTest, NoCompanyChosenShowsTheWrongDataScreenAndKeepsTheQueue) {
  boot("13<Enter>1<Enter>x");
  run();
  const auto wrong = shot_with("Incorrect Data Disk");
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->row(10).substr(24, 30), "Drive C does not contain valid");
  EXPECT_EQ(wrong->row(11).substr(24, 26), "data for  company  XXXXXX.");
  EXPECT_EQ(wrong->row(13).substr(24), "Either  change the data drive, or");
  EXPECT_EQ(wrong->row(14).substr(24), "change the company code.");
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(queue_line_shows("13"));
}

// No company files are written, so B: holds nothing for ACME01. On a diskette the advice is to
// change the disk, where drive C gets the advice to change the data drive.
TEST_F(RunQueueTest, AnUnknownCompanyOnADisketteAsksForAnotherDisk) {
  queue_and_run("14<Enter>");
  run();
  const auto wrong = shot_with("Incorrect Data Disk");
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(wrong->row(11).substr(24, 26), "data for  company  ACME01.");
  EXPECT_EQ(wrong->row(13).substr(24), "Either  change the disk, or");
}

TEST_F(RunQueueTest, ACommandThatRunsAloneGoesWithARefusal) {
  // 74 runs at once; refused, it no longer blocks the queue.
  boot(choose("ACME01") + "5<Enter>74<Enter>x");
  run();
  EXPECT_TRUE(shot_with("Incorrect Data Disk").has_value());
  EXPECT_TRUE(queue_line_shows("Empty"));
}

TEST_F(RunQueueTest, ANewCompanyHasNoConfiguration) {
  queue_and_run("14<Enter>");
  // The files exist, so the data disk check passes, but the numbers of a new company are not
  // filled in. That leads to this screen and not to the one about a wrong disk.
  write_company(common::new_company_config("860213"), common::new_company_status(860213));
  run();
  const auto screen = shot_with("No Company Configuration");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(7).substr(22), "The company configuration has never");
  EXPECT_EQ(screen->row(8).substr(22), "been specified for company (B) ACME01.");
  EXPECT_EQ(screen->row(13).substr(22), "edit accounts command.");
  EXPECT_TRUE(started.empty());
}

// Command 72 is the way to fill in the configuration, so it has to pass the check that stops 14 on
// the same files. Otherwise a new company could not be completed. It waits in the queue for
// 1<Enter>, unlike 74.
TEST_F(RunQueueTest, EditAccountsRunsOnAnIncompleteConfiguration) {
  boot(choose("ACME01") + "5<Enter>72<Enter>1<Enter>");
  write_company(common::new_company_config("860213"), common::new_company_status(860213));
  run();
  EXPECT_EQ(started, std::vector<std::string>{"C03EDA"});
  EXPECT_EQ(commands.at(0), (QueueEntry{2, 72, 0}));
}

TEST_F(RunQueueTest, AsOfDateMustBeSet) {
  // The empty third argument leaves the date unset. The company written next is complete, so the
  // date is the only thing that can stop 14, and the command stays queued for another try.
  queue_and_run("14<Enter>", {}, {});
  write_company(complete_config(), status_with(2));
  run();
  EXPECT_TRUE(shot_with(" Error: As-of Date Has Not Been Set").has_value());
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(queue_line_shows("14"));
}

TEST_F(RunQueueTest, PasswordGate) {
  struct Case {
    std::string typed;
    bool runs;
  };
  // Case does not matter, since "secret" opens SECRET, but the whole word does: the beginning
  // "SEC" is refused, and so is an empty entry.
  for (const Case& c : {Case{"WRONG1", false}, Case{"secret", true}, Case{"", false}, Case{"SEC", false}}) {
    SCOPED_TRACE(c.typed);
    // started and shots go on growing over several boots, so without clearing them a pass would
    // see the programs and screens of the one before.
    started.clear();
    shots.clear();
    queue_and_run("14<Enter>", c.typed);
    write_company(complete_config("SECRET"), status_with(2));
    run();
    EXPECT_EQ(!started.empty(), c.runs);
    EXPECT_EQ(shot_with(" Error: Invalid Password").has_value(), !c.runs);
  }
}

TEST_F(RunQueueTest, ACompanyWithoutPasswordTakesAnyEntry) {
  // With no password in the configuration the typed word is not compared with anything, and 14
  // runs as if none had been given.
  queue_and_run("14<Enter>", "anyone");
  write_company(complete_config(), status_with(2));
  run();
  EXPECT_EQ(started, std::vector<std::string>{"C03JNL"});
  EXPECT_EQ(commands.at(0), (QueueEntry{1, 14, 0}));
}

// 74 runs at once, yet it does not slip past the password gate. A wrong word also takes it out of
// the queue, as with the other refusals of a command that runs alone.
TEST_F(RunQueueTest, ChangeCompanyCodeAsksForThePassword) {
  for (const std::string& typed : {std::string("WRONG1"), std::string("SECRET")}) {
    SCOPED_TRACE(typed);
    started.clear();
    shots.clear();
    boot(choose("ACME01", typed) + "5<Enter>74<Enter>x");
    write_company(complete_config("SECRET"), status_with(2));
    run();
    if (typed == "SECRET") {
      EXPECT_EQ(started, std::vector<std::string>{"C03CMP"});
    } else {
      EXPECT_TRUE(started.empty());
      EXPECT_TRUE(shot_with(" Error: Invalid Password").has_value());
      EXPECT_TRUE(queue_line_shows("Empty"));
    }
  }
}

// No company is chosen and no files exist, which would stop 13. 71 has to run all the same,
// because the company it creates is not there yet. It starts the same program as 74, so the queue
// entry is what tells the two apart.
TEST_F(RunQueueTest, CreateCompanySkipsEveryCheck) {
  boot("5<Enter>71<Enter>");
  run();
  EXPECT_EQ(started, std::vector<std::string>{"C03CMP"});
  EXPECT_EQ(commands.at(0), (QueueEntry{2, 71, 0}));
}

TEST_F(RunQueueTest, DataDiskFaults) {
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // with a capture would not convert to it.
    void (*fault)(plat::Drive&);
    const char* message;
  };
  const Case cases[] = {
      {[](plat::Drive& d) { d.faults.write_protected = true; }, " Error: Data Disk Write Protected"},
      {[](plat::Drive& d) { d.faults.not_ready = true; }, " Error: Data Disk Not Ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    shots.clear();
    queue_and_run("14<Enter>");
    write_company(complete_config(), status_with(2));
    // The fault comes after write_company, which needs a working drive to put the files there.
    c.fault(*hm->dos().drive('B'));
    run();
    EXPECT_TRUE(shot_with(c.message).has_value());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(queue_line_shows("14"));
    // The drive is mended before the look at the disk, so that the answer about the scratch file
    // B:XYZ does not come from the fault.
    hm->dos().drive('B')->faults = {};
    EXPECT_FALSE(exists("B:XYZ"));
  }
}

// The write test's scratch file never reaches the disk: a delete that
// fails once or for good cannot leave it there, and the queue runs.
TEST_F(RunQueueTest, TheWriteTestLeavesNoScratchFileWhenItsDeleteFails) {
  for (const bool for_good : {false, true}) {
    SCOPED_TRACE(for_good ? "every delete fails" : "one delete fails");
    started.clear();
    shots.clear();
    queue_and_run("14<Enter>");
    write_company(complete_config(), status_with(2));
    plat::DriveFaults& f = hm->dos().drive('B')->faults;
    f.fail_op = plat::FaultOp::remove;
    // The first delete on B: fails. keep_failing decides whether a second try would succeed, so
    // both passes begin alike and differ only from the second delete on.
    f.fail_nth = 1;
    f.fail_code = plat::err::device_io_error;
    f.keep_failing = for_good;
    run();
    hm->dos().drive('B')->faults = {};
    EXPECT_FALSE(exists("B:XYZ"));
    EXPECT_FALSE(started.empty());
  }
}

TEST_F(RunQueueTest, ANearlyFullDiskAsksBeforeRunning) {
  // The list holds character pointers, so each pass builds its own string. It must be a string for
  // the + and the comparisons below to work.
  for (const std::string answer : {"<F1>", "<Enter>"}) {
    SCOPED_TRACE(answer);
    started.clear();
    shots.clear();
    queue_and_run("14<Enter>", {}, "01/31/86", answer + "x");
    write_company(complete_config(), status_with(2));
    // Set only after the company's files are written, since those are new files too.
    hm->dos().drive('B')->faults.full_for_new_files = true;
    run();
    const auto caution = shot_with(" CAUTION:");
    ASSERT_TRUE(caution.has_value());
    EXPECT_EQ(caution->row(8).substr(17), "Data disk is nearly full.  There is a risk");
    EXPECT_EQ(caution->row(13).substr(17), "procedures, consult chapter 7 of the manual.");
    EXPECT_EQ(caution->row(15).substr(26), "Press   RETURN  to run Queue");
    EXPECT_EQ(caution->row(19).substr(26, 27), " F1  to return to main menu");
    // F1 keeps the queue for another try; Enter runs it.
    EXPECT_EQ(started.empty(), answer == "<F1>");
    EXPECT_EQ(queue_line_shows("14"), answer == "<F1>");
  }
}

TEST_F(RunQueueTest, OldDataIsConvertedOnGo) {
  // The word is typed in small letters here and in capitals in a later test; both are taken as GO.
  queue_and_run("14<Enter>", {}, "01/31/86", "go<Enter>");
  write_company(complete_config(), status_with(2));
  // Line 1 of the older version: the name alone.
  std::string text = read_file("B:I-ACME01.CNF");
  // Only the text before the first line end is replaced. The line end and all the later lines are
  // kept, so the missing separator is the only sign of older data.
  text = "ACME COMPANY" + text.substr(text.find("\r\n"));
  write_file("B:I-ACME01.CNF", text);
  run();
  const auto screen = shot_with("To convert your old data, enter 'GO'.");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(6).substr(19), "Drive B contains data created on an older");
  EXPECT_EQ(screen->row(18).substr(19, 21), "Otherwise, press  F1");
  // The queue became Convert Data Disk alone.
  EXPECT_EQ(started, std::vector<std::string>{"C03UPG"});
  EXPECT_EQ(commands.at(0), (QueueEntry{1, 99, 0}));
}

// The index capacity is the sign of old data here, and F1 declines the conversion. The queue is
// emptied, unlike on the nearly full disk, where F1 keeps it.
TEST_F(RunQueueTest, OldDataRefusedEmptiesTheQueue) {
  queue_and_run("14<Enter>", {}, "01/31/86", "<F1>x");
  common::StatusFile old = status_with(2);
  old.cell(common::status_cell::item_index_capacity) = 2000.03f;
  write_company(complete_config(), old);
  run();
  EXPECT_TRUE(shot_with("To convert your old data, enter 'GO'.").has_value());
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(queue_line_shows("Empty"));
}

// With only the item index old, GO lets the queue go on as it was, so the first entry is still 14.
// An old first line of the configuration puts 99 in its place.
TEST_F(RunQueueTest, AnOldItemIndexAloneKeepsTheQueue) {
  queue_and_run("14<Enter>", {}, "01/31/86", "GO<Enter>");
  common::StatusFile old = status_with(2);
  old.cell(common::status_cell::item_index_capacity) = 2000.03f;
  write_company(complete_config(), old);
  run();
  // Stops the test here if nothing ran, because at(0) on an empty list would throw.
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.at(0), (QueueEntry{1, 14, 0}));
}

// 59 starts without 1<Enter>. On old data it is refused outright, without the offer to convert,
// and it leaves the queue like the other commands that run alone.
TEST_F(RunQueueTest, ExternalLedgersRefuseOldData) {
  boot(choose("ACME01") + "5<Enter>59<Enter>x");
  common::StatusFile old = status_with(2);
  old.cell(common::status_cell::item_index_capacity) = 2000.03f;
  write_company(complete_config(), old);
  run();
  EXPECT_TRUE(shot_with(" Error: Data Not Converted--Execute Another Command").has_value());
  EXPECT_FALSE(shot_with("To convert your old data").has_value());
  EXPECT_TRUE(queue_line_shows("Empty"));
}

TEST_F(RunQueueTest, CommandsWithoutTheirNumbersAreListed) {
  queue_and_run("13<Enter>23<Enter>14<Enter>16<Enter>", {}, "01/31/86", "<Enter>x");
  write_company(complete_config(), status_with(0, 0, 0));
  run();
  const auto list = shot_with("Inconsistent Commands");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->row(11).substr(20), "The  following  commands  cannot  be");
  EXPECT_EQ(list->row(14).substr(20), "have not been specified:");
  EXPECT_EQ(list->row(16).substr(20), "13 - Enter Invoice Register");
  EXPECT_EQ(list->row(17).substr(20), "23 - Print Invoice Register");
  // The blank row shows that the list ends after 13 and 23. 14 and 16 need no numbers and are not
  // listed, but they do not start either: one inconsistent command holds back the whole queue.
  EXPECT_EQ(list->row(18).find_first_not_of(' '), std::string::npos);
  EXPECT_TRUE(started.empty());
}

TEST_F(RunQueueTest, ALongListStartsHigher) {
  queue_and_run(
      "11<Enter>12<Enter>13<Enter>15<Enter>21<Enter>22<Enter>23<Enter>25.1<Enter>25.2<Enter>26<Enter>"
      "61<Enter>62<Enter>63<Enter>25.3<Enter>",
      {}, "01/31/86", "<Enter>x");
  write_company(complete_config(), status_with(0, 0, 0));
  run();
  const auto list = shot_with("Inconsistent Commands");
  ASSERT_TRUE(list.has_value());
  // The heading moves up from row 11 to row 5 to make room. The list begins five rows below it, so
  // the 14 commands fill rows 10 to 23, with 25.3 last because it was queued last.
  EXPECT_EQ(list->row(5).substr(20), "The  following  commands  cannot  be");
  EXPECT_EQ(list->row(10).substr(20), "11 - Enter Purchase Orders");
  EXPECT_EQ(list->row(23).substr(20), "25.3 - Print Inventory");
}

TEST_F(RunQueueTest, AnEmptyCompanyRunsTheCommandsThatNeedNoNumbers) {
  queue_and_run("14<Enter>16<Enter>24<Enter>", {}, "01/31/86", "<Enter>");
  write_company(complete_config(), status_with(0, 0, 0));
  run();
  // One start is noted for each command, in queue order. 14 and 16 share a program, so its name
  // comes twice.
  EXPECT_EQ(started, (std::vector<std::string>{"C03JNL", "C03JNL", "C03JRP"}));
}

}  // namespace
