// The screen and printer configuration C99CPCNF.ZEB on the program drive: a
// screen group (count 7, or 0 when none was saved), a printer group (count
// 16, or 0) and an end line 0, one value per line.
//
// A group whose count or values lie outside what the configuration screens
// can write (a damaged or hand-edited file) reads as missing, so that no
// screen is drawn and no report runs on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace shell {

inline constexpr std::string_view screen_printer_config_file_name = "99CPCNF.ZEB";
inline constexpr int screen_group_count = 7;
inline constexpr int printer_group_count = 16;
inline constexpr int printer_setup_code_slots = 5;

struct ScreenSettings {
  // Normal text, heading, field, background, inverse (system bytes 3..7).
  std::array<int, 5> colours{};
  int width = 80;        // 40 or 80
  int display_mode = 1;  // 1 colour, 2 black and white

  // Within what the screen configuration writes: the four edited colours 1 to
  // `highest_colour` but never 8, the background 0 to 15, width 40 or 80,
  // mode 1 or 2.
  bool valid(int highest_colour = 15) const;
};

struct PrinterSettings {
  std::string id_line;
  int printer_option = 0;
  int line_end_mode = 1;       // 0 CR only, 1 CR then LF, 2 LF then CR
  int form_feed_flag = 0;      // 1 form feeds
  int advance_blank_flag = 0;  // 1 a blank before each line end
  int printer_kind = 2;        // 2 parallel, 3 serial
  int lines_per_page = 66;     // 11 to 199
  int left_margin = 0;         // 0 to 40
  int baud_rate = 1200;
  int print_upper_case = 0;
  int setup_code_count = 0;  // 0 to 5
  std::array<int, printer_setup_code_slots> setup_codes{};

  bool valid() const;
};

// Prefix + "99CPCNF.ZEB".
std::string screen_printer_config_path(std::string_view program_prefix);

// The screen group; none when the file is missing, unreadable, holds count 0
// or a damaged group. The file is closed again.
std::optional<ScreenSettings> read_screen_group(plat::Runtime& rt, std::string_view program_prefix,
                                                int highest_colour = 15, int file_number = 1);

// The printer group, under the same rules.
std::optional<PrinterSettings> read_printer_group(plat::Runtime& rt, std::string_view program_prefix,
                                                  int file_number = 1);

// Saves one group and keeps the other as the old file holds it, line by line.
// When the old file cannot be read, the kept screen group is `current_screen`
// and the kept printer group is empty. Raises the platform's error while
// writing (70 on a write-protected disk) with the file closed again.
void save_screen_group(plat::Runtime& rt, std::string_view program_prefix, const ScreenSettings& screen,
                       int file_number = 1);
void save_printer_group(plat::Runtime& rt, std::string_view program_prefix, const PrinterSettings& printer,
                        const ScreenSettings& current_screen, int file_number = 1);

}  // namespace shell
