/*
 * Opens a machine folder, installing it first when it is missing or empty. The settings file marks
 * a finished install: prepare_machine_folder installs only where it is absent, and install_machine
 * writes it after everything else. Settings are then loaded from that file in either case, so new
 * and existing folders end on the same path. Failures come back as false with a message, but
 * install_program_drive throws the platform's errors to its caller.
 */
#include "app/install.h"

#include <system_error>
#include <vector>

#include "platform/errors.h"
#include "platform/machine_folder.h"
#include "shell/programs.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

void install_program_drive(plat::Dos& dos, char drive, const plat::ProgramTable& programs) {
  const std::string prefix = std::string(1, drive) + ":";
  for (const std::string& name : programs.names())
    dos.write_all(prefix + name + ".EXE", bytes_of(plat::ProgramTable::file_contents(name)));
  // A shipped file already on the drive is left alone, so an edited configuration file survives a
  // second run; the .EXE files above are written without that test.
  for (const auto& [name, contents] : shell::shipped_files())
    if (!dos.exists(prefix + name)) dos.write_all(prefix + name, bytes_of(contents));
}

bool install_machine(const fs::path& folder, const plat::ProgramTable& programs, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  const plat::MachineSettings settings = plat::default_machine_settings(folder);
  for (const plat::Drive& d : settings.drives) {
    fs::create_directories(d.folder, ec);
    if (ec) {
      error = "cannot create " + d.folder.string() + ": " + ec.message();
      return false;
    }
  }
  plat::Dos dos;
  for (const plat::Drive& d : settings.drives) dos.add_drive(d);
  try {
    // Only the start drive gets files; the other drives begin as bare folders.
    install_program_drive(dos, settings.start_drive, programs);
  } catch (const plat::RuntimeError& e) {
    error = "cannot install the program files in " + folder.string() + ": " + plat::error_text(e.code);
    return false;
  }
  // The settings file last: a folder without it was never installed whole.
  return plat::save_machine_settings(folder, settings, error);
}

bool prepare_machine_folder(const fs::path& folder, const plat::ProgramTable& programs,
                            plat::MachineSettings& settings, std::string& error) {
  std::error_code ec;
  const auto status = fs::status(folder, ec);
  const bool missing = status.type() == fs::file_type::not_found;
  // A missing path may set ec too, so the file type decides first, and ec counts only for other
  // failures, such as a parent folder that may not be searched.
  if (!missing && ec) {
    error = "machine folder " + folder.string() + ": " + ec.message();
    return false;
  }
  if (!missing && !fs::is_directory(status)) {
    error = "machine folder " + folder.string() + " is not a folder";
    return false;
  }
  std::error_code probe;
  const bool has_settings = !missing && fs::exists(folder / plat::settings_file_name, probe);
  if (!has_settings) {
    const bool empty = missing || fs::is_empty(folder, probe);
    // A folder with content but no settings file is refused, not filled. That can include one
    // where an earlier install stopped halfway.
    if (!empty || probe) {
      error = "machine folder " + folder.string() + " has no " + plat::settings_file_name +
              " and is not empty; give a new or empty folder";
      return false;
    }
    if (!install_machine(folder, programs, error)) return false;
  }
  std::string problem;
  if (!plat::load_machine_settings(folder, settings, problem)) {
    error = "machine folder " + folder.string() + " cannot be used: " + problem;
    return false;
  }
  return true;
}

}  // namespace app
