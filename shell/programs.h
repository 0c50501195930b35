// Registers the programs of this folder in the program table.
#pragma once

#include "platform/program.h"

namespace shell {
void register_programs(plat::ProgramTable& table);
}

#include <string>
#include <utility>
#include <vector>

namespace shell {
// The system and configuration files shipped on the program drive of a new
// machine (name, contents).
std::vector<std::pair<std::string, std::string>> shipped_files();
}  // namespace shell
