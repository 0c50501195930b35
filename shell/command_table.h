// The queue runner's command table: the only link from a queued command to
// the program that carries it out. Each row names the command text (the
// command number, and "." + option for the commands with options), the
// description shown as the running command's title, and the program code.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "launcher/session_block.h"

namespace shell {

struct CommandRow {
  std::string_view command_code;  // "13", "25.3", "32.10"
  std::string_view description;   // "Enter Invoice Register"
  std::string_view program_code;  // "SLE": the program file is prefix + "03" + code + ".EXE"
};

inline constexpr int command_table_rows = 63;

// The rows in their fixed order. The order is not numeric (15 before 14, 62
// before 61, the schedules before the income statements); the first row
// whose text matches is taken.
const std::array<CommandRow, command_table_rows>& command_table();

// The command text of a queue entry: the command number, and "." and the
// option number when the option is not 0, both without blanks ("25.3").
std::string command_text(const launcher::QueueEntry& entry);

// Reads the table from its first row until a row's text equals `text`;
// nullptr when the search runs past the last row.
const CommandRow* find_command(std::string_view text);
inline const CommandRow* find_command(const launcher::QueueEntry& entry) {
  return find_command(command_text(entry));
}

}  // namespace shell
