/*
 * Checks the fixed table that turns a queue entry into a description and a program code.
 * command_text makes the text of an entry from its command and option, and find_command looks for
 * a row with that text, giving a null pointer when there is none. The tests pin row positions and
 * the uniqueness of the texts, then both lookups.
 */
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using launcher::QueueEntry;
using shell::command_table;
using shell::command_text;
using shell::find_command;

TEST(CommandTable, HoldsItsRowsInTheirFixedOrder) {
  const auto& rows = command_table();
  // Stops here on a wrong row count, because the lines below index up to row 62.
  ASSERT_EQ(rows.size(), 63u);
  // The order is not numeric; spot rows where it shows.
  EXPECT_EQ(rows[0].command_code, "11");
  EXPECT_EQ(rows[3].command_code, "15");
  EXPECT_EQ(rows[4].command_code, "14");
  EXPECT_EQ(rows[11].command_code, "25.1");
  EXPECT_EQ(rows[20].command_code, "25.10");
  EXPECT_EQ(rows[33].command_code, "62");
  EXPECT_EQ(rows[34].command_code, "61");
  EXPECT_EQ(rows[42].command_code, "74");
  EXPECT_EQ(rows[43].command_code, "71");
  EXPECT_EQ(rows[45].command_code, "32.1");
  EXPECT_EQ(rows[56].command_code, "75");
  EXPECT_EQ(rows[57].command_code, "32.99");
  EXPECT_EQ(rows[61].command_code, "98");
  EXPECT_EQ(rows[62].command_code, "99");
  // Every text once; every code three letters but the never-run "UX".
  std::set<std::string_view> codes;
  for (const auto& row : rows) {
    // insert reports false for a text already present. With unique texts, the first equal row is
    // also the sole match.
    EXPECT_TRUE(codes.insert(row.command_code).second) << row.command_code;
    EXPECT_EQ(row.program_code.size(), row.command_code == "98" ? 2u : 3u) << row.command_code;
    EXPECT_FALSE(row.description.empty());
  }
}

TEST(CommandTable, CommandTextOfAnEntry) {
  // Option 0 means no option, so neither a point nor a zero is added.
  EXPECT_EQ(command_text(QueueEntry{1, 13, 0}), "13");
  EXPECT_EQ(command_text(QueueEntry{1, 25, 14}), "25.14");
  EXPECT_EQ(command_text(QueueEntry{2, 73, 99}), "73.99");
  EXPECT_EQ(command_text(QueueEntry{2, 32, 1}), "32.1");
}

TEST(CommandTable, FindsTheFirstEqualText) {
  struct Case {
    QueueEntry entry;
    const char* description;
    const char* code;
  };
  const Case cases[] = {
      {{1, 25, 3}, "Print Inventory By Description", "STK"},
      {{1, 25, 9}, "Print Inventory By Description", "STK"},
      {{1, 25, 10}, "Print Inventory By Item Number", "STK"},
      {{1, 25, 14}, "Print Inventory By Branch Location", "STK"},
      {{2, 32, 10}, "Print Income Statement Department 0", "FST"},
      {{2, 32, 99}, "Income Statement All", "FST"},
      {{2, 34, 99}, "Print Sales Analysis", "ANL"},
      {{2, 73, 99}, "Print Schedules (All)", "FST"},
      {{1, 13, 0}, "Enter Invoice Register", "SLE"},
      {{2, 42, 0}, "Process End-of-Year", "PCL"},
      {{2, 98, 0}, "Convert Data Disk", "UX"},
      {{2, 99, 0}, "Convert Data Disk", "UPG"},
      {{1, 26, 0}, "Print Merchandise Purchased (Due Date)", "JRP"},
  };
  // Texts must match whole: "25.1" is a prefix of "25.10", yet options 1 and 10 are separate rows.
  for (const Case& c : cases) {
    const shell::CommandRow* row = find_command(c.entry);
    // Stops before the row is dereferenced.
    ASSERT_NE(row, nullptr) << command_text(c.entry);
    EXPECT_EQ(row->description, c.description) << command_text(c.entry);
    EXPECT_EQ(row->program_code, c.code) << command_text(c.entry);
  }
}

TEST(CommandTable, TextsItDoesNotHoldAreNotFound) {
  // 25 has only its option rows; 32 and 34 likewise; 59 and 91 run from the menu.
  for (const QueueEntry e :
       {QueueEntry{1, 25, 0}, QueueEntry{2, 32, 0}, QueueEntry{2, 34, 0}, QueueEntry{2, 59, 0},
        QueueEntry{2, 91, 0}, QueueEntry{1, 25, 15}, QueueEntry{2, 73, 6}})
    EXPECT_EQ(find_command(e), nullptr) << command_text(e);
  // The text overload compares characters, not values, so a zero before the option digit finds
  // nothing.
  EXPECT_EQ(find_command("25.01"), nullptr);
}

}  // namespace
