/*
 * Reads a system file front to back and derives version texts, start words and file paths. The
 * items carry no labels, so the order of the reads in `read_items` is the file format, and the
 * depth only decides where reading stops. `read_system_info_partly` does the work under a trap and
 * returns the error number with whatever was filled in; `read_system_info` calls it and throws
 * when that number is not 0.
 */
#include "common/system_info.h"

#include "platform/numbers.h"

namespace common {

namespace {

// Fills `info` item by item, so that a failure leaves what was read.
void read_items(plat::Runtime& rt, int n, SystemInfoDepth depth, SystemInfo& info) {
  info.program_disk_number = rt.input_number(n);
  info.system_number = rt.input_number(n);
  if (depth == SystemInfoDepth::disk_and_system) return;
  info.system_title_line = rt.line_input(n);
  info.unused_line = rt.line_input(n);
  info.menu_entry_name = rt.line_input(n);
  const double count = rt.input_number(n);
  for (int i = 0; i < count; ++i) {
    std::string line = rt.line_input(n);
    // Lines past the fifth still have to be read: with a count of 7, skipping the last two would
    // make the version fields take their text.
    if (i < start_value_count) info.start_lines[size_t(i)] = std::move(line);
  }
  info.version_major = rt.input_string(n);
  info.version_minor = rt.input_number(n);
  info.version_sub = rt.input_number(n);
  if (depth == SystemInfoDepth::master_menu) return;
  info.release_tag = rt.input_string(n);
  if (depth == SystemInfoDepth::version_record) return;
  info.default_printer_id_line = rt.line_input(n);
  for (double& value : info.session_defaults) value = rt.input_number(n);
}

}  // namespace

std::string SystemInfo::version_text() const {
  return version_major + "." + plat::number_digits_single(float(version_minor)) +
         plat::number_digits_single(float(version_sub));
}

std::string SystemInfo::menu_text() const { return menu_entry_name + "  " + version_text(); }

double SystemInfo::error_trap_default() const {
  const double value = session_defaults[session_default::error_trap_off];
  return value == 2 ? 0 : value;
}

uint16_t start_word(std::string_view text) {
  const double value = plat::nearest(plat::val(text));
  // Tested after rounding: 65535.4 becomes 65535 and is kept, 65535.5 becomes 65536 and gives 0.
  if (value < 0 || value > 65535) return 0;
  return uint16_t(value);
}

std::string system_info_path(std::string_view program_prefix, int system_number) {
  // Keeps the name at two digits: 3 gives "03", and 103 gives "03" as well.
  std::string number = std::to_string(system_number % 100);
  if (number.size() < 2) number.insert(0, "0");
  return std::string(program_prefix) + number + "SYCNF.ZEB";
}

int read_system_info_partly(plat::Runtime& rt, std::string_view file_name, SystemInfoDepth depth,
                            SystemInfo& info, int file_number) {
  const int error = rt.trap([&] {
    rt.open(file_number, file_name, plat::FileMode::input);
    read_items(rt, file_number, depth, info);
  });
  // Runs whether or not the reading failed. Its own trap keeps an error in closing from leaving
  // the function or replacing the number returned.
  rt.trap([&] { rt.close(file_number); });
  return error;
}

SystemInfo read_system_info(plat::Runtime& rt, std::string_view file_name, SystemInfoDepth depth,
                            int file_number) {
  SystemInfo info;
  if (read_system_info_partly(rt, file_name, depth, info, file_number) != 0) throw rt.last_error();
  return info;
}

}  // namespace common
