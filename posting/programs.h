// Registers the programs of this folder in the program table.
#pragma once

#include "platform/program.h"

namespace posting {
void register_programs(plat::ProgramTable& table);
}
