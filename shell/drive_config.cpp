/*
 * Keeps one type code per drive letter in a small file, together with an identification line and a
 * spare number. Reading and writing must follow the same order: the line, the spare number, then
 * the codes from A on. A file that cannot be read in full, or holds an unknown code, counts as no
 * configuration at all, so a caller never gets a half-filled one.
 */
#include "shell/drive_config.h"

namespace shell {

int DriveConfig::configured_count() const {
  int count = 0;
  for (uint8_t c : drive_codes)
    if (c != drive_code_none) ++count;
  return count;
}

// Small letters are moved to capitals, 32 lower in ASCII, so 'c' and 'C' both use index 2. The
// range test keeps other characters from indexing outside the letters; they read as no drive, and
// set_code ignores them.
uint8_t DriveConfig::code(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
  if (letter < 'A' || letter > 'Z') return drive_code_none;
  return drive_codes[size_t(letter - 'A')];
}

void DriveConfig::set_code(char letter, uint8_t value) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
  if (letter < 'A' || letter > 'Z') return;
  drive_codes[size_t(letter - 'A')] = value;
}

std::string drive_config_path(std::string_view program_prefix) {
  return std::string(program_prefix) + std::string(drive_config_file_name);
}

DriveConfig read_drive_config(plat::Runtime& rt, std::string_view program_prefix, int file_number) {
  DriveConfig read;
  bool damaged = false;
  const int error = rt.trap([&] {
    rt.open(file_number, drive_config_path(program_prefix), plat::FileMode::input);
    read.identification_line = rt.line_input(file_number);
    read.spare_value = rt.input_number(file_number);
    for (uint8_t& code : read.drive_codes) {
      const double value = rt.input_number(file_number);
      // A code the system does not know would reach the drive table and the
      // dialogue's type names: the file is damaged.
      if (value != 0 && value != 1 && value != 2) damaged = true;
      code = uint8_t(value == 1 ? 1 : value == 2 ? 2 : 0);
    }
  });
  // Closing stands outside the first trap so that it also happens after a failed read, and has its
  // own trap because the file may never have been opened.
  rt.trap([&] { rt.close(file_number); });
  if (error != 0 || damaged) return DriveConfig{};
  return read;
}

// Errors are not trapped here, unlike in reading: a failed write reaches the caller.
void write_drive_config(plat::Runtime& rt, std::string_view program_prefix, const DriveConfig& config,
                        int file_number) {
  rt.open(file_number, drive_config_path(program_prefix), plat::FileMode::output);
  rt.write_line(file_number, config.identification_line);
  rt.write_double(file_number, config.spare_value);
  for (uint8_t code : config.drive_codes) rt.write_single(file_number, float(code));
  rt.close(file_number);
}

// Reads only the first line, so a file with damaged drive codes still gives its identification;
// the default line is returned when opening or reading fails.
std::string read_identification_line(plat::Runtime& rt, std::string_view program_prefix, int file_number) {
  std::string line;
  const int error = rt.trap([&] {
    rt.open(file_number, drive_config_path(program_prefix), plat::FileMode::input);
    line = rt.line_input(file_number);
  });
  rt.trap([&] { rt.close(file_number); });
  return error != 0 ? std::string(default_identification_line) : line;
}

}  // namespace shell
