// The module menu on the headless machine, reached through the real
// launcher, start-up program, master menu and queue runner: its screen, the
// command prompt's rules, the option sub-menus, the confirmation screen and
// Run Queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/queue_session_fixture.h"

namespace {

using launcher::QueueEntry;
using shell_test::QueueSessionTest;
using shell_test::Shot;

// A screen row holding `texts` at their columns (blanks between).
std::string row_of(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string out;
  for (const auto& [column, text] : texts) {
    // Fills with blanks up to the column, so the texts must be given from left to right. resize()
    // also shortens: a text reaching past the next column would be cut there. No blanks are added
    // behind the last text.
    out.resize(size_t(column), ' ');
    out += text;
  }
  return out;
}

// Gives an empty script for n of 0 or less. Used to fill the queue up to its limit.
std::string repeat(const std::string& keys, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += keys;
  return out;
}

class ModuleMenuTest : public QueueSessionTest {
 protected:
  // Runs a whole session and returns when it is over, so hooks such as at_start must be set before
  // the call. The company is written after boot(), because it goes onto the machine that boot()
  // creates, and before run(), which needs it.
  void run_menu(const std::string& keys) {
    stand_ins({"SLE", "JRP", "STK", "FST", "ANL", "PCL", "CMP", "EDA", "RCL", "TRN"});
    boot(keys);
    write_company(2);
    run();
  }
  // The menu's screen when the key script ran out.
  const Shot& last() const { return shots.back(); }
  // Row 21 (and 22) from column 12.
  std::string queue_line() const {
    // substr() throws when its start lies past the end of the string, hence the size checks on
    // rows that may be short. "Command Queue: " is 15 characters long, so a wrapped queue
    // continues at column 12 + 15 = 27, below the first entry.
    std::string line = last().row(21).size() > 12 ? last().row(21).substr(12) : "";
    if (last().row(22).size() > 27) line += "|" + last().row(22).substr(27);
    return line;
  }
  // Looks through the screens of the whole session, since a message is gone from the last screen
  // once it has been answered.
  bool error_shown(const std::string& message) const {
    return shot_with("Error: " + message + " ").has_value() || shot_with("Error: " + message).has_value();
  }
};

TEST_F(ModuleMenuTest, MainScreen) {
  run_menu("");
  const Shot& s = last();
  EXPECT_EQ(s.row(0), std::string(29, ' ') + "ZEB Inventory Control");
  EXPECT_EQ(s.row(1).substr(24), "Inventory Control - Version C.13");
  EXPECT_EQ(s.row(2).substr(24), "Menu 1 - Data Entry and Printing");
  EXPECT_EQ(s.row(4), row_of({{12, "1 Run Queue"}, {46, "2 Erase Queue"}}));
  EXPECT_EQ(s.row(5), row_of({{12, "3 Change/Exit ZEB System"}, {46, "4 Enter Company Code and Dates"}}));
  EXPECT_EQ(s.row(6), row_of({{12, "5 Change Menu"}, {46, "6 Print on  Screen /Printer/Disk"}}));
  // Attributes are compared with two reference cells and not with fixed values: the queue line at
  // (21, 12) for inverse and option 1 at (4, 12) for plain.
  EXPECT_EQ(s.attr(6, 57), s.attr(21, 12));  // " Screen " in inverse
  EXPECT_EQ(s.attr(6, 65), s.attr(4, 12));
  // The length limits the check to the left column; the row goes on with the right one at 46.
  EXPECT_EQ(s.row(8).substr(12, 24), "11 Enter Purchase Orders");
  EXPECT_EQ(s.row(15).substr(46), "63 Print Daily Invoices");
  EXPECT_EQ(s.row(17).substr(12), " Data Drive  : C");
  EXPECT_EQ(s.row(18), row_of({{12, " Company Code: ACME"}, {46, " As-of   Date: 06/15/87"}}));
  EXPECT_EQ(s.row(19), row_of({{12, " Password    : XXXXXX"}, {46, " Today's Date: 06/15/87"}}));
  EXPECT_EQ(s.row(21).substr(12), "Command Queue: Empty");
  EXPECT_EQ(s.row(23).substr(12), "Enter Command Number ==>");
  // The queue line in inverse, the queueable numbers too, the ones that
  // must run alone not.
  EXPECT_EQ(s.attr(21, 12), s.attr(8, 12));
  // The two references must differ, or the comparisons above would hold on a screen without any
  // inverse text.
  EXPECT_NE(s.attr(21, 12), s.attr(4, 12));
}

TEST_F(ModuleMenuTest, MenuTwoMarksTheCommandsThatRunAlone) {
  // 5 switches between the two menus, so a single one leads from menu 1 to menu 2.
  run_menu("5<Enter>");
  const Shot& s = last();
  EXPECT_EQ(s.row(2).substr(23), "Menu 2 - Posting and  Maintenance");
  EXPECT_EQ(s.row(11).substr(46), "71 Create Company");
  EXPECT_EQ(s.row(16).substr(46), "91 Exit to KIVO");
  EXPECT_EQ(s.row(15).substr(12, 25), "59 Build External Ledgers");
  EXPECT_EQ(s.attr(8, 12), s.attr(21, 12));  // 31 in inverse
  EXPECT_EQ(s.attr(11, 46), s.attr(4, 12));  // 71 plain
  EXPECT_NE(s.attr(11, 46), s.attr(21, 12));
}

// One key script with its outcome. The message may appear at any time during the session, while
// the queue line is read from the last screen.
struct PromptCase {
  const char* name;
  std::string keys;
  std::string message;     // "" when no message may appear
  std::string queue_line;  // row 21 from column 12, "|" and row 22 from column 27
};

// GoogleTest finds this through the parameter's namespace and prints the case name with it;
// otherwise a failure would show the raw bytes of the struct.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class PromptRulesTest : public ModuleMenuTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptRulesTest, QueuesOrRefuses) {
  const PromptCase& c = GetParam();
  run_menu(c.keys);
  if (c.message.empty()) {
    // With no message expected, no screen of the session may show an error, not just the last one.
    EXPECT_FALSE(shot_with(" Error: ").has_value()) << c.keys;
  } else {
    EXPECT_TRUE(error_shown(c.message)) << c.keys;
  }
  EXPECT_EQ(queue_line(), c.queue_line) << c.keys;
}

// Fourteen entries fill the queue; one more is refused.
const std::string fourteen = repeat("13<Enter>", 14);
const std::string fourteen_line = "Command Queue: 13,13,13,13,13,13,13,13,13,13,13,13,13,13";

// Some cases fix the order of the checks. On a full queue "1.5" is still an invalid command, so
// the form is checked before the space. Typing 41 lifts the rule that 72 must be last, even though
// F1 then declines 41. In "5.7" the part after the point does not matter and the menu changes. In
// the sub-menu case thirteen entries and 25.1 make fourteen, so option 2 is refused. Of nine
// entries "25.10" eight fit on the first row and the ninth goes to the second.
INSTANTIATE_TEST_SUITE_P(
    Prompt, PromptRulesTest,
    ::testing::Values(
        PromptCase{"ThreeCharacters", "1.5<Enter>", "Invalid Command", "Command Queue: Empty"},
        PromptCase{"NoSuchOption", "25.15<Enter>", "Invalid Command", "Command Queue: Empty"},
        PromptCase{"OptionOneAndTen", "25.1<Enter>25.10<Enter>", "", "Command Queue: 25.1,25.10"},
        PromptCase{"OtherMenusCommand", "31<Enter>73.3<Enter>", "Invalid Command", "Command Queue: Empty"},
        PromptCase{"ChangeMenuByPointForm", "5.7<Enter>31<Enter>73.3<Enter>", "", "Command Queue: 31,73.3"},
        PromptCase{"MenusKeepTheirEntries", "13<Enter>500<Enter>31<Enter>", "", "Command Queue: 13,31"},
        PromptCase{"AloneBehindAnother", "5<Enter>33<Enter>75<Enter>", "Invalid Command-Queue Not Empty",
                   "Command Queue: 33"},
        PromptCase{"MustBeLast", "5<Enter>72<Enter>33<Enter>", "Command 72 Must Be Last in Queue",
                   "Command Queue: 72"},
        PromptCase{"MustBeLastInTheSubMenu", "5<Enter>72<Enter>32<Enter>3<Enter><F1><F1>",
                   "Command 72 Must Be Last in Queue", "Command Queue: 72"},
        PromptCase{"TypingEndOfPeriodClearsMustBeLast", "5<Enter>72<Enter>41<Enter><F1>33<Enter>", "",
                   "Command Queue: 72,33"},
        PromptCase{"TransferAfterEditAccounts", "5<Enter>72<Enter>51<Enter>GO<Enter>33<Enter>", "",
                   "Command Queue: 72,51,33"},
        PromptCase{"EraseQueue", "5<Enter>72<Enter>2<Enter>33<Enter>", "", "Command Queue: 33"},
        PromptCase{"FifteenthCommand", fourteen + "25.15<Enter>", "Command Queue is Full", fourteen_line},
        PromptCase{"FullQueueAfterTheActions", fourteen + "1.5<Enter>", "Invalid Command", fourteen_line},
        PromptCase{"FullQueueInTheSubMenu", repeat("13<Enter>", 13) + "25<Enter>1<Enter>2<Enter><F1><F1>",
                   "Command Queue Full", "Command Queue: 13,13,13,13,13,13,13,13,13,13,13,13,13,25.1"},
        PromptCase{"NineEntriesWrap", repeat("25.10<Enter>", 9), "",
                   "Command Queue: 25.10,25.10,25.10,25.10,25.10,25.10,25.10,25.10,|25.10"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ModuleMenuTest, OptionSubMenu) {
  // 3 and 10 are queued and the sub-menu stays open after each. 99 stands for all options where a
  // command allows it; 25 does not, so the queue below remains 3,10.
  run_menu("25<Enter>3<Enter>10<Enter>99<Enter>");
  const Shot& s = last();
  // The corner shows menu and command, here menu 1 and command 25.
  EXPECT_EQ(s.row(0).substr(72), " 1.25");
  EXPECT_EQ(s.row(1).substr(29), "I/C - Print Inventory");
  EXPECT_EQ(s.row(3).substr(23), " 0  Erase Queue");
  EXPECT_EQ(s.row(5).substr(23), " 1   Print by Item Number        (All)");
  EXPECT_EQ(s.row(18).substr(23), "14   Print by Branch Location    (All)");
  EXPECT_EQ(s.row(20).substr(23), " Option Queue: 3,10");
  EXPECT_EQ(s.row(22).substr(23, 32), "Enter option number or press  F1");
  EXPECT_NE(s.row(24).find(" Error: Invalid Option"), std::string::npos);  // 25 has no "all"
}

TEST_F(ModuleMenuTest, OptionZeroErasesOnlyThatCommandsEntries) {
  // 33 is queued first, then 32.10 and 32.11. The 0 removes the two entries of 32 and leaves 33 in
  // place, after which 99 adds 32.99 behind it.
  run_menu("5<Enter>33<Enter>32<Enter>10<Enter>11<Enter>0<Enter>99<Enter><F1>");
  EXPECT_EQ(queue_line(), "Command Queue: 33,32.99");
  const auto sub = shot_with(" Option Queue: 10,11");
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->row(16).substr(23), "10  Print I/C Income Statement Department  0");
  EXPECT_TRUE(shot_with(" Option Queue: Empty").has_value());
}

TEST_F(ModuleMenuTest, ConfirmationScreen) {
  // Any answer other than GO must not queue the command: "no" leaves the screen waiting, and "go"
  // in small letters is accepted.
  run_menu("5<Enter>42<Enter>no<Enter>go<Enter>");
  const auto screen = shot_with("You have selected the End-Of-Year");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(5).substr(21), "You have selected the End-Of-Year");
  EXPECT_EQ(screen->row(6).substr(21), "command.   Before continuing,  make");
  EXPECT_EQ(screen->row(15).substr(21), "6. Execute End-Of-Period");
  EXPECT_EQ(screen->row(17).substr(21), "To queue this command, enter `GO'.");
  EXPECT_EQ(screen->row(21).substr(21), "press  F1");
  EXPECT_EQ(queue_line(), "Command Queue: 42");
}

TEST_F(ModuleMenuTest, TransferConfirmationIsShorter) {
  // F1 leaves the confirmation without queueing, so the queue is still empty afterwards.
  run_menu("5<Enter>52<Enter><F1>");
  const auto screen = shot_with("You have selected the `Transfer'");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->row(12).substr(21), "3. Print All Financial Statements");
  EXPECT_EQ(screen->row(14).substr(21), "To queue this command, enter `GO'.");
  EXPECT_EQ(queue_line(), "Command Queue: Empty");
}

TEST_F(ModuleMenuTest, RunQueueWritesTheQueueAndTheRunnerDispatchesIt) {
  // One Enter more than the queue needs: a confirmation on the way may take it.
  run_menu("13<Enter>5<Enter>73.99<Enter>32.10<Enter>34.2<Enter>1<Enter><Enter>");
  // Stops the test unless exactly one queue was written, as the next check reads the first.
  ASSERT_EQ(written_queues.size(), 1u);
  // Three bytes for each entry: menu, command and option. 01 0D 00 is command 13 of menu 1 without
  // an option, 02 49 63 is 73.99, 02 20 0A is 32.10 and 02 22 02 is 34.2.
  const std::array<uint8_t, 12> expected{0x01, 0x0D, 0x00, 0x02, 0x49, 0x63,
                                         0x02, 0x20, 0x0A, 0x02, 0x22, 0x02};
  EXPECT_EQ(written_queues[0], expected);
  EXPECT_EQ(commands_run(), (std::vector<std::string>{"C03SLE", "C03FST", "C03FST", "C03ANL"}));
  // The third program started must see the third entry as its current command. Commands 73 and 32
  // share C03FST, so the program name alone would not tell them apart.
  EXPECT_EQ(started[2].current, (QueueEntry{2, 32, 10}));
  EXPECT_EQ(queue_line(), "Command Queue: Empty");
  EXPECT_EQ(last().row(2).substr(23), "Menu 2 - Posting and  Maintenance");  // the menu it ran from
}

TEST_F(ModuleMenuTest, RunQueueChecksTheProgramDisk) {
  // The system file goes once the session is set up: the disk in the
  // program drive is then no program disk of this module.
  at_start = [this](const std::string& name) {
    // The menu may start more than once in a session, so the file is removed only if it is still
    // there.
    if (name == "C03MNU" && hm->dos().exists("C:C03SYCNF.ZEB")) hm->dos().remove("C:C03SYCNF.ZEB");
  };
  // The first attempt queues 72 and runs the queue with 1. After 2 has erased the queue, 75 makes
  // the second attempt by itself, because it runs alone and needs no 1. The extra Enter after each
  // answers the message.
  run_menu("5<Enter>72<Enter>1<Enter><Enter>2<Enter>75<Enter><Enter>");
  EXPECT_EQ(commands_run(), std::vector<std::string>{});
  const auto refusal = shot_with("Incorrect Program Disk Installed");
  ASSERT_TRUE(refusal.has_value());
  // The refused command stays visible at the prompt with its name while the message is shown.
  EXPECT_EQ(refusal->row(23).substr(12), "Enter Command Number ==> 1-Run Queue");
  // The queue stays, but a command that runs alone is dropped.
  EXPECT_EQ(queue_line(), "Command Queue: Empty");
  EXPECT_TRUE(shot_with("Command Queue: 72").has_value());
  // One refusal for each attempt. Counting screens also shows that the message is up for a single
  // wait each time.
  int refusals = 0;
  for (const Shot& s : shots) refusals += s.shows("Incorrect Program Disk Installed") ? 1 : 0;
  EXPECT_EQ(refusals, 2);
}

TEST_F(ModuleMenuTest, RunQueueOfAnEmptyQueueDoesNothing) {
  run_menu("1<Enter>");
  // The one start is the one that led to the menu; with nothing queued, control does not go back
  // to the queue runner.
  EXPECT_EQ(starts_of("C03QRN"), 1);
  EXPECT_EQ(queue_line(), "Command Queue: Empty");
}

TEST_F(ModuleMenuTest, CommandThatRunsAloneRunsAtOnce) {
  // No 1 follows 71: the command is run as soon as it is entered, with option 0 in its entry.
  run_menu("5<Enter>71<Enter>");
  ASSERT_EQ(commands_run(), std::vector<std::string>{"C03CMP"});
  EXPECT_EQ(started[0].current, (QueueEntry{2, 71, 0}));
  EXPECT_EQ(queue_line(), "Command Queue: Empty");
}

}  // namespace

namespace {

TEST_F(ModuleMenuTest, StartNormalisesThePrintSettings) {
  // Spoils the settings just as the menu program starts, so the values seen after the run are the
  // ones the menu itself put right.
  at_start = [this](const std::string& name) {
    // The session's values are kept in a block of their own, so they are not touched until at
    // least three blocks exist.
    if (name != "C03MNU" || area().block_count() < 3) return;
    session().set_print_destination(7);
    session().set_printer_kind(0);
    session().set_option_byte(2);
    session().set_index_loaded(1);
  };
  run_menu("");
  // The destination 7 falls back to 0, the screen, which row 6 still offers. The printer kind 0
  // becomes 2, and the option byte and the index mark are cleared.
  EXPECT_EQ(session().print_destination(), 0);
  EXPECT_EQ(session().printer_kind(), 2);
  EXPECT_EQ(session().option_byte(), 0);
  EXPECT_EQ(session().index_loaded(), 0);
  EXPECT_EQ(last().row(6).substr(46), "6 Print on  Screen /Printer/Disk");
}

}  // namespace
