// Registers the programs of this folder in the program table.
#pragma once

#include "platform/program.h"

namespace maintenance {
void register_programs(plat::ProgramTable& table);
}
