// The machine folder: opening an existing one, and installing a new one
// (settings file, drive folders, one program file per built-in program and
// the shipped system and configuration files on the program drive).
#pragma once

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace app {

// Opens `folder` as a machine folder. A folder that does not exist, or is an
// empty directory, is installed first. False with a one-line `error` when
// the folder cannot be used.
bool prepare_machine_folder(const std::filesystem::path& folder, const plat::ProgramTable& programs,
                            plat::MachineSettings& settings, std::string& error);

// Installs a new machine into `folder` (which must be empty or missing).
bool install_machine(const std::filesystem::path& folder, const plat::ProgramTable& programs,
                     std::string& error);

// Writes NAME.EXE for every program of the table onto `drive`, and every
// shipped file that is not there yet. Raises the platform's errors.
void install_program_drive(plat::Dos& dos, char drive, const plat::ProgramTable& programs);

}  // namespace app
