// The drive configuration file C00SYCNF.ZEB on the program drive: an
// identification line, a spare value that is only carried, and one code per
// drive letter A..Z (0 not part of the system, 1 removable, 2 fixed disk).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace shell {

// The heading when no drive configuration can be read: two blanks before
// "Systems".
inline constexpr std::string_view default_identification_line = "ZEB  Systems, Inc.";

// The file's own name behind the program prefix ("C:C" + this).
inline constexpr std::string_view drive_config_file_name = "00SYCNF.ZEB";

// Drive codes as the file and the system block's drive table hold them.
inline constexpr uint8_t drive_code_none = 0;
inline constexpr uint8_t drive_code_removable = 1;
inline constexpr uint8_t drive_code_fixed = 2;

struct DriveConfig {
  std::string identification_line{default_identification_line};
  double spare_value = 0;                 // read and written back, never used
  std::array<uint8_t, 26> drive_codes{};  // A..Z

  // The number of configured drives: the non-zero codes.
  int configured_count() const;
  uint8_t code(char letter) const;  // 0 for anything but A..Z
  void set_code(char letter, uint8_t code);
};

// Prefix + "00SYCNF.ZEB", the prefix being drive + ":" + file initial ("C:C").
std::string drive_config_path(std::string_view program_prefix);

// Reads the file. Any failure (missing, short, a code other than 0, 1 or 2)
// gives the defaults: the identification line above, spare 0, no drive.
// The file is closed again in every case.
DriveConfig read_drive_config(plat::Runtime& rt, std::string_view program_prefix, int file_number = 1);

// Writes the file anew: identification line, spare value, 26 codes. Raises
// the platform's error (70 on a write-protected disk) and leaves the file
// open then; the caller closes all files.
void write_drive_config(plat::Runtime& rt, std::string_view program_prefix, const DriveConfig& config,
                        int file_number = 1);

// The master menu's heading: line 1 of the file, or the default line when the
// file cannot be read.
std::string read_identification_line(plat::Runtime& rt, std::string_view program_prefix, int file_number = 1);

}  // namespace shell
