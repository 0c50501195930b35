// The master menu's search for the installed systems of the suite: the
// system files on the current drive, the sibling package's files and its
// program, in one list sorted by system number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/system_info.h"
#include "platform/runtime.h"

namespace shell {

inline constexpr int max_listed_systems = 39;
inline constexpr int sibling_program_system_number = 25;
// A system of the suite that can be started before any drive is configured.
inline constexpr int drive_free_system_number = 14;

enum class SystemKind {
  system_file = 1,      // a suite system file: startable
  sibling_file = 2,     // a sibling-package file: listed, run from DOS
  sibling_program = 3,  // the sibling package's program
};

struct FoundSystem {
  int number = 0;
  SystemKind kind = SystemKind::system_file;
};

struct SystemScan {
  std::vector<FoundSystem> entries;  // sorted by number, equal numbers in search order
  bool found_drive_free_system = false;
  int run_from_dos_count = 0;  // kinds 2 and 3, as the scan counts them
  // At the scan, sibling entries count as run from DOS, so that a lone
  // sibling program is never started on its own.
  bool only_entry_runs_from_dos() const {
    return entries.size() == 1 && entries.front().kind != SystemKind::system_file;
  }
};

// The search patterns of the three kinds.
std::string system_file_pattern(char file_initial);  // "C??SYCNF.ZEB"
inline constexpr std::string_view sibling_file_pattern = "KVSCNF??.ZEB";
inline constexpr std::string_view sibling_program_pattern = "KIV?.EXE";
inline constexpr std::string_view sibling_program_file = "KIVO.EXE";

// Searches the current drive. A drive whose readability test ("X" opened for
// input) fails with anything but 53 gives an empty scan.
SystemScan scan_installed_systems(plat::Runtime& rt, char file_initial);

// The stable order of the list: by number, equal numbers keeping their place.
void sort_by_system_number(std::vector<FoundSystem>& entries);

// The file an entry is read from (on the current drive).
std::string entry_file_name(const FoundSystem& entry, char file_initial);

// What the master menu shows and hands over for one entry.
struct EntryDetails {
  std::string display_text;
  std::array<std::string, common::start_value_count> start_values{};
  bool startable = false;  // false: must be run from DOS
};

// Reads an entry's file. A system file that cannot be read to the end of its
// version letter and numbers gives what was read; the rest stays empty.
EntryDetails read_entry_details(plat::Runtime& rt, const FoundSystem& entry, char file_initial);

}  // namespace shell
