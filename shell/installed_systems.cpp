/*
 * Finds the installed systems by three file searches, turns the found names into numbered entries,
 * and reads from an entry's file what the menu shows and starts. scan_installed_systems() yields
 * the sorted list; read_entry_details() rebuilds the file name from an entry's kind and number,
 * because the found name itself is not kept.
 */
#include "shell/installed_systems.h"

#include <utility>

#include "common/date_text.h"
#include "platform/numbers.h"

namespace shell {

namespace {

// The system number from two characters of a found name.
int number_at(const std::string& name, size_t first) {
  // A name too short for two characters there gives 0, which the scan skips. C14SYCNF.ZEB read
  // from position 1 gives 14.
  if (name.size() < first + 2) return 0;
  return int(plat::val(name.substr(first, 2)));
}

}  // namespace

std::string system_file_pattern(char file_initial) { return std::string(1, file_initial) + "??SYCNF.ZEB"; }

void sort_by_system_number(std::vector<FoundSystem>& entries) {
  // Adjacent exchanges only where the later number is smaller, so that equal
  // numbers keep the order in which the search found them.
  for (size_t pass = 0; pass + 1 < entries.size(); ++pass)
    for (size_t i = 0; i + 1 < entries.size() - pass; ++i)
      if (entries[i].number > entries[i + 1].number) std::swap(entries[i], entries[i + 1]);
}

SystemScan scan_installed_systems(plat::Runtime& rt, char file_initial) {
  SystemScan scan;
  const int readable = rt.trap([&] { rt.open(1, "X", plat::FileMode::input); });
  rt.trap([&] { rt.close(1); });
  if (readable != 0 && readable != plat::err::file_not_found) return scan;

  struct Search {
    SystemKind kind;
    std::string pattern;
  };
  // The order matters: the later sort is stable, so among equal numbers the suite's own files come
  // before sibling files and the sibling program.
  const Search searches[] = {{SystemKind::system_file, system_file_pattern(file_initial)},
                             {SystemKind::sibling_file, std::string(sibling_file_pattern)},
                             {SystemKind::sibling_program, std::string(sibling_program_pattern)}};
  for (const Search& search : searches) {
    std::vector<plat::FoundFile> found;
    if (rt.trap([&] { found = rt.find(search.pattern); }) != 0) continue;
    for (const plat::FoundFile& f : found) {
      // The limit applies in search order, before sorting. The break leaves only this kind's loop,
      // but a full list stops the later ones at their first name too.
      if (int(scan.entries.size()) >= max_listed_systems) break;
      int number = sibling_program_system_number;
      if (search.kind == SystemKind::system_file) number = number_at(f.name, 1);
      if (search.kind == SystemKind::sibling_file) number = number_at(f.name, 6);
      if (number == 0) continue;
      if (number == drive_free_system_number) scan.found_drive_free_system = true;
      scan.entries.push_back({number, search.kind});
      if (search.kind != SystemKind::system_file) ++scan.run_from_dos_count;
    }
  }
  sort_by_system_number(scan.entries);
  return scan;
}

std::string entry_file_name(const FoundSystem& entry, char file_initial) {
  switch (entry.kind) {
    case SystemKind::system_file:
      return std::string(1, file_initial) + common::two_digits(entry.number) + "SYCNF.ZEB";
    case SystemKind::sibling_file:
      return "KVSCNF" + common::two_digits(entry.number) + ".ZEB";
    case SystemKind::sibling_program:
      break;
  }
  return std::string(sibling_program_file);
}

EntryDetails read_entry_details(plat::Runtime& rt, const FoundSystem& entry, char file_initial) {
  EntryDetails details;
  const std::string file = entry_file_name(entry, file_initial);
  switch (entry.kind) {
    case SystemKind::system_file: {
      common::SystemInfo info;
      common::read_system_info_partly(rt, file, common::SystemInfoDepth::master_menu, info);
      details.display_text = info.menu_text();
      details.start_values = info.start_lines;
      details.startable = true;
      break;
    }
    case SystemKind::sibling_file: {
      common::SystemInfo info;
      common::read_system_info_partly(rt, file, common::SystemInfoDepth::master_menu, info);
      // startable keeps its default of false and the start values stay empty, so the menu marks
      // the entry as one to run from DOS.
      details.display_text = info.menu_entry_name;
      break;
    }
    case SystemKind::sibling_program:
      details.display_text = "KIVO 1.0";
      // Fixed values in the order the menu hands them on: file, tail, size and two further words.
      details.start_values = {std::string(sibling_program_file), "", "100", "0", "0"};
      details.startable = true;
      break;
  }
  return details;
}

}  // namespace shell
