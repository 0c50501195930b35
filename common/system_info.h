// A system file C<nn>SYCNF.ZEB: one per installed system of the suite,
// shipped with its programs and only ever read. It says which program disk
// this is, the system's number and title, the name the master menu lists it
// under, the start values the master menu hands to the launcher, the version
// and the printer defaults of a new session.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace common {

// How far a reader goes into the file.
enum class SystemInfoDepth {
  disk_and_system,  // items 1 and 2: the program-disk checks
  master_menu,      // items 1 to 5, the start lines, letter and two numbers of the version
  version_record,   // up to the release tag (company creation)
  everything,       // the queue runner's first run
};

// The five start values, in the order of the start lines.
inline constexpr int start_value_count = 5;
enum class StartLine { file_name = 0, command_tail = 1, requested_size = 2, word_2 = 3, word_3 = 4 };

// The twelve printer defaults of a new session, in file order.
namespace session_default {
inline constexpr int error_trap_off = 0;
inline constexpr int print_destination = 1;
inline constexpr int left_margin = 2;
inline constexpr int lines_per_page = 3;
inline constexpr int printer_kind = 4;
inline constexpr int advance_blank_flag = 5;
inline constexpr int form_feed_flag = 6;
inline constexpr int line_end_mode = 7;
inline constexpr int printer_option = 8;
inline constexpr int page_foot_lines = 9;
inline constexpr int baud_rate = 10;
inline constexpr int print_upper_case = 11;
inline constexpr int count = 12;
}  // namespace session_default

struct SystemInfo {
  double program_disk_number = 0;  // 1 entry and printing, 2 posting and maintenance
  double system_number = 0;
  std::string system_title_line;
  std::string unused_line;
  std::string menu_entry_name;
  // The first five start lines; lines the file does not have stay empty.
  std::array<std::string, start_value_count> start_lines{};
  std::string version_major;
  double version_minor = 0;
  double version_sub = 0;
  std::string release_tag;
  std::string default_printer_id_line;
  std::array<double, session_default::count> session_defaults{};

  const std::string& start_line(StartLine which) const { return start_lines[size_t(which)]; }
  // "C" + "." + 1 + 3: "C.13" (numbers without blanks).
  std::string version_text() const;
  // The master menu's listing: menu entry name, two blanks, the version.
  std::string menu_text() const;
  // The error-trap default as the session stores it: 2 is kept as 0.
  double error_trap_default() const;
};

// A start line as the 16-bit word the launcher area holds: the numeric value
// of the text, rounded; an empty or non-numeric line is 0, and a value that a
// word cannot hold is 0 as well.
uint16_t start_word(std::string_view text);

// Prefix + nn + "SYCNF.ZEB" ("C:C" + "03SYCNF.ZEB").
std::string system_info_path(std::string_view program_prefix, int system_number);

// Reads the file from its start as far as `depth` goes. Raises the platform's
// error (53 missing, 62 short) with the file closed again. A start-line count
// below 0 counts as 0; lines beyond the fifth are read and ignored.
SystemInfo read_system_info(plat::Runtime& rt, std::string_view file_name, SystemInfoDepth depth,
                            int file_number = 1);

// The same, but a failure only stops the reading: what was read before it
// stays and the rest keeps its empty values. Returns the error number (0
// when the file was read as far as asked).
int read_system_info_partly(plat::Runtime& rt, std::string_view file_name, SystemInfoDepth depth,
                            SystemInfo& info, int file_number = 1);

}  // namespace common
