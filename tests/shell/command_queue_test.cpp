/*
 * Checks the path of a typed command from the prompt to the session bytes. classify_prompt_entry
 * judges the typed text together with its numeric value, the menu and the number of waiting
 * entries; CommandQueue then takes commands through an add method for their kind. The add methods
 * answer with a message, and an empty string means the entry was queued. The later tests cover the
 * states that block further entries, the three-byte form written to the session block and the
 * wrapped queue line on the screen.
 */
#include "shell/command_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/session_block.h"
#include "platform/memory.h"

namespace {

using shell::classify_prompt_entry;
using shell::CommandQueue;
using shell::PromptKind;
namespace msg = shell::queue_message;

// The value the field editor gives a typed text: a typed point makes it
// hundredths ("25.3" is 2530), a trailing minus makes it negative.
double field_value(const std::string& typed) {
  const size_t point = typed.find('.');
  // std::stod throws on text without digits, so an empty entry and a lone point are read as 0.
  double v = std::stod(typed.empty() || typed == "." ? "0" : typed);
  // The cast cuts toward zero, so 0.5 is added to reach the nearest hundredth: "5.7" becomes 570
  // and "5." becomes 500, the same value as a typed "500".
  if (point != std::string::npos) v = double(long(v * 100 + 0.5));
  return v;
}

TEST(CommandPrompt, ReadsEntriesByValueLengthAndPoint) {
  struct Case {
    const char* typed;
    int menu;
    PromptKind kind;
    int number;
  };
  // Text and value are both needed: "25.1" and "25.10" share the value 2510, "5." and "500" share
  // 500, and "1.5" gives 150, a three-character entry outside 500 to 599.
  const Case cases[] = {
      // Action lines, with the 500 forms of Change Menu.
      {"1", 1, PromptKind::action, 1},
      {"6", 2, PromptKind::action, 6},
      {"5.7", 1, PromptKind::action, 5},
      {"5.", 2, PromptKind::action, 5},
      {"500", 1, PromptKind::action, 5},
      {"599", 1, PromptKind::action, 5},
      // Three characters that are no 500 form; a leading point; below 1.
      {"1.5", 1, PromptKind::invalid, 0},
      {"123", 1, PromptKind::invalid, 0},
      {"600", 1, PromptKind::invalid, 0},
      {".5", 1, PromptKind::invalid, 0},
      {"0", 1, PromptKind::invalid, 0},
      {"-13", 1, PromptKind::invalid, 0},
      {"7", 1, PromptKind::invalid, 0},
      // Menu 1.
      {"13", 1, PromptKind::ordinary, 13},
      {"26", 1, PromptKind::ordinary, 26},
      {"63", 1, PromptKind::ordinary, 63},
      {"25", 1, PromptKind::option_menu, 25},
      {"25.1", 1, PromptKind::ordinary, 25},
      {"25.9", 1, PromptKind::ordinary, 25},
      {"25.10", 1, PromptKind::ordinary, 25},
      {"25.14", 1, PromptKind::ordinary, 25},
      {"25.15", 1, PromptKind::invalid, 0},
      {"25.99", 1, PromptKind::ordinary, 25},
      {"25.01", 1, PromptKind::invalid, 0},
      {"31", 1, PromptKind::invalid, 0},
      {"73.3", 1, PromptKind::invalid, 0},
      {"25", 2, PromptKind::invalid, 0},
      // Menu 2.
      {"31", 2, PromptKind::ordinary, 31},
      {"33", 2, PromptKind::ordinary, 33},
      {"41", 2, PromptKind::confirm, 41},
      {"52", 2, PromptKind::confirm, 52},
      {"72", 2, PromptKind::must_be_last, 72},
      {"59", 2, PromptKind::alone, 59},
      {"71", 2, PromptKind::alone, 71},
      {"91", 2, PromptKind::alone, 91},
      {"32", 2, PromptKind::option_menu, 32},
      {"73", 2, PromptKind::option_menu, 73},
      {"73.5", 2, PromptKind::ordinary, 73},
      {"73.6", 2, PromptKind::invalid, 0},
      {"73.99", 2, PromptKind::ordinary, 73},
      {"32.10", 2, PromptKind::ordinary, 32},
      {"32.11", 2, PromptKind::ordinary, 32},
      {"32.12", 2, PromptKind::invalid, 0},
      {"34.3", 2, PromptKind::ordinary, 34},
      {"34.4", 2, PromptKind::invalid, 0},
      {"13", 2, PromptKind::invalid, 0},
      // A point anywhere but in an option form is no command: "0.13" has
      // the value 13 but would be queued as a command 0.
      {"0.13", 1, PromptKind::invalid, 0},
      {"11.0", 1, PromptKind::invalid, 0},
  };
  for (const Case& c : cases) {
    // With 0 entries waiting, queue_full cannot hide the verdict a row expects.
    const auto choice = classify_prompt_entry(c.typed, field_value(c.typed), c.menu, 0);
    EXPECT_EQ(choice.kind, c.kind) << c.typed << " in menu " << c.menu;
    // The 0 in the invalid rows is a filler; the number of a refused entry is left open.
    if (c.kind != PromptKind::invalid) {
      EXPECT_EQ(choice.number, c.number) << c.typed;
    }
  }
}

TEST(CommandPrompt, FullQueueIsTestedAfterTheActionsAndBeforeTheMenus) {
  // In menu 1, "31" and "7" are invalid while there is room, yet with a full queue the capacity
  // test answers first.
  const int full = shell::pending_capacity;
  EXPECT_EQ(classify_prompt_entry("13", 13, 1, full).kind, PromptKind::queue_full);
  EXPECT_EQ(classify_prompt_entry("31", 31, 1, full).kind, PromptKind::queue_full);  // another menu's
  EXPECT_EQ(classify_prompt_entry("7", 7, 1, full).kind, PromptKind::queue_full);
  EXPECT_EQ(classify_prompt_entry("1", 1, 1, full).kind, PromptKind::action);
  // 150 fails the three-character test, which comes before the capacity test, so the full queue
  // does not change the verdict.
  EXPECT_EQ(classify_prompt_entry("1.5", 150, 1, full).kind, PromptKind::invalid);
  EXPECT_EQ(classify_prompt_entry("13", 13, 1, full - 1).kind, PromptKind::ordinary);
}

TEST(CommandQueue, EntriesBecomeQueueBytes) {
  struct Case {
    const char* text;
    int menu;
    launcher::QueueEntry entry;
  };
  // An entry is menu, command, option, with option 0 when no point was typed. The option digits
  // count as a whole number, so "25.1" gives 1 and "25.10" gives 10; the numeric value could not
  // tell them apart.
  const Case cases[] = {{"11", 1, {1, 11, 0}},     {"73.3", 2, {2, 73, 3}}, {"32.10", 2, {2, 32, 10}},
                        {"73.99", 2, {2, 73, 99}}, {"25.1", 1, {1, 25, 1}}, {"25.10", 1, {1, 25, 10}}};
  for (const Case& c : cases) EXPECT_EQ(shell::queue_entry_of({c.text, c.menu}), c.entry) << c.text;
}

TEST(CommandQueue, WritesItsEntriesAndClearsEverySlotBehind) {
  plat::Memory memory;
  const launcher::SessionBlock session(memory, 0x2000, 0x0100);
  // The queue is bytes 64 to 105, 14 entries of three bytes. The filler also covers bytes outside
  // it, and a slot left unwritten shows up as 0x5A.
  for (int n = 61; n <= 106; ++n) session.set_byte(n, 0x5A);  // a stale queue
  CommandQueue q;
  EXPECT_EQ(q.add_ordinary("13", 1), "");
  EXPECT_EQ(q.add_ordinary("73.99", 2), "");
  EXPECT_EQ(q.add_ordinary("32.10", 2), "");
  EXPECT_EQ(q.add_ordinary("34.2", 2), "");
  q.write_to(session);
  // Entries stand in the order they were added: 0x49 0x63 is 73.99, 0x20 0x0A is 32.10 and 0x22
  // 0x02 is 34.2.
  const std::vector<uint8_t> expected{0x01, 0x0D, 0x00, 0x02, 0x49, 0x63, 0x02, 0x20, 0x0A, 0x02, 0x22, 0x02};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(session.byte(64 + i), expected[size_t(i)]) << "byte " << 64 + i;
  // Four entries take 12 bytes, so the ten unused slots start at 76.
  for (int n = 76; n <= 105; ++n) EXPECT_EQ(session.byte(n), 0) << "byte " << n;
  EXPECT_EQ(session.byte(61), 0x5A);  // the current command is not the queue's
}

TEST(CommandQueue, MustBeLastStateOf72) {
  CommandQueue q;
  EXPECT_EQ(q.add_ordinary("31", 2), "");
  EXPECT_EQ(q.add_must_be_last("72", 2), "");
  EXPECT_TRUE(q.must_be_last());
  EXPECT_EQ(q.add_ordinary("33", 2), "Command 72 Must Be Last in Queue");
  EXPECT_EQ(q.add_option(73, 3, 2), "Command 72 Must Be Last in Queue");  // the sub-menus too
  // 41 is typed (clearing the state) and confirmed: then ordinary commands go on.
  q.clear_must_be_last();
  EXPECT_EQ(q.add_confirmed("41", 2), "");
  EXPECT_EQ(q.add_ordinary("33", 2), "");
  // These are 31, 72, 41 and 33: clearing the state keeps 72 in the queue, and the two refused
  // entries left nothing behind.
  EXPECT_EQ(q.size(), 4);
  // Erase Queue clears the state as well.
  EXPECT_EQ(q.add_must_be_last("72", 2), "");
  q.erase();
  EXPECT_FALSE(q.must_be_last());
  EXPECT_TRUE(q.empty());
}

TEST(CommandQueue, CommandsThatRunAloneStayAlone) {
  CommandQueue q;
  EXPECT_EQ(q.add_ordinary("31", 2), "");
  // add_alone needs an empty queue; the one waiting 31 is enough to refuse it.
  EXPECT_EQ(q.add_alone("75", 2), msg::queue_not_empty);
  q.erase();
  EXPECT_EQ(q.add_alone("75", 2), "");
  // A refused Run Queue may leave it waiting: nothing joins it.
  EXPECT_EQ(q.add_ordinary("31", 2), msg::queue_not_empty);
  EXPECT_EQ(q.add_confirmed("41", 2), msg::queue_not_empty);
  EXPECT_EQ(q.add_must_be_last("72", 2), msg::queue_not_empty);
  EXPECT_EQ(q.add_option(32, 1, 2), msg::queue_not_empty);
  EXPECT_EQ(q.size(), 1);
}

TEST(CommandQueue, OptionSubMenuRules) {
  CommandQueue q;
  // Options of 25 run from 1 to 14, so 0 and 15 are the values just outside.
  EXPECT_EQ(q.add_option(25, 0, 1), msg::invalid_option);
  EXPECT_EQ(q.add_option(25, 15, 1), msg::invalid_option);
  EXPECT_EQ(q.add_option(25, 99, 1), msg::invalid_option);  // 25 offers no "all"
  EXPECT_EQ(q.add_option(34, 4, 2), msg::invalid_option);
  EXPECT_EQ(q.add_option(73, 99, 2), "");
  EXPECT_EQ(q.add_option(32, 10, 2), "");
  EXPECT_EQ(q.add_option(32, 3, 2), "");
  EXPECT_EQ(q.add_ordinary("31", 2), "");
  // The list follows the order of adding, not numeric order: 10 was queued before 3.
  EXPECT_EQ(q.option_list(32), "10,3");
  EXPECT_EQ(q.option_list(73), "99");
  EXPECT_EQ(q.option_list(34), "");
  // Removes both entries of 32 in one call; 73.99 and 31 keep their order.
  q.remove_command(32);
  ASSERT_EQ(q.size(), 2);
  EXPECT_EQ(q.entries()[0].text, "73.99");
  EXPECT_EQ(q.entries()[1].text, "31");
}

TEST(CommandQueue, FullQueueInTheSubMenus) {
  CommandQueue q;
  for (int i = 1; i <= 14; ++i) ASSERT_EQ(q.add_option(25, i, 1), "") << i;
  // The message depends on what fills the queue: 14 options of 25 give option_queue_full, while 13
  // ordinary commands and one option give command_queue_full below.
  EXPECT_EQ(q.add_option(25, 1, 1), msg::option_queue_full);
  EXPECT_EQ(q.add_option(25, 2, 1), msg::option_queue_full);
  q.remove_command(25);
  // Ordinary commands may repeat, so the same text can fill 13 of the 14 slots.
  for (int i = 0; i < 13; ++i) ASSERT_EQ(q.add_ordinary("13", 1), "");
  EXPECT_EQ(q.add_option(25, 3, 1), "");
  EXPECT_EQ(q.add_option(25, 4, 1), msg::command_queue_full);
  EXPECT_EQ(q.add_ordinary("13", 1), msg::queue_is_full);
}

TEST(CommandQueue, QueueLineWrapsPastColumn70) {
  CommandQueue q;
  using Piece = shell::ScreenPiece;
  // A piece is row, column and text. An empty queue still gives one piece.
  EXPECT_EQ(shell::queue_line_layout(q), (std::vector<Piece>{{21, 12, "Command Queue: Empty "}}));
  ASSERT_EQ(q.add_ordinary("25.1", 1), "");
  ASSERT_EQ(q.add_ordinary("25.10", 1), "");
  EXPECT_EQ(shell::queue_line_layout(q), (std::vector<Piece>{{21, 12, "Command Queue: 25.1,25.10 "}}));
  q.erase();
  // "Command Queue: " takes 15 columns from 12, so entries start at column 27. Each "25.10," takes
  // 6, which puts the cursor at 27 + 42 = 69 after seven and at 75 after eight; the ninth
  // therefore moves to row 22.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(q.add_ordinary("25.10", 1), "");
  // Eight fit on row 21 (the cursor stands at column 69 after the seventh ",").
  EXPECT_EQ(shell::queue_line_layout(q).size(), 1u);
  ASSERT_EQ(q.add_ordinary("25.10", 1), "");
  const auto pieces = shell::queue_line_layout(q);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, "Command Queue: 25.10,25.10,25.10,25.10,25.10,25.10,25.10,25.10,");
  // The continuation lines up under the first entry, at column 27, and the comma stays behind on
  // row 21.
  EXPECT_EQ(pieces[1], (Piece{22, 27, "25.10 "}));
}

}  // namespace
