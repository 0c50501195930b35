// The machine folder: a small settings file ("MACHINE.CFG" lines of
// key and values) and one sub-folder per drive.
#pragma once

#include <filesystem>
#include <string>

#include "platform/machine.h"

namespace plat {

inline constexpr const char* settings_file_name = "machine.cfg";

// Reads the settings; false with `error` set when the folder is unusable.
bool load_machine_settings(const std::filesystem::path& folder, MachineSettings& out, std::string& error);
bool save_machine_settings(const std::filesystem::path& folder, const MachineSettings& s, std::string& error);
// The settings of a new machine: drive C: fixed in folder "C", printer
// output appended to "PRINTER.PRN", serial output to "SERIAL.OUT".
MachineSettings default_machine_settings(const std::filesystem::path& folder);

}  // namespace plat
