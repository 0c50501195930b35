// The table of every built-in program, by program file name.
#pragma once

#include "platform/program.h"

namespace app {
plat::ProgramTable make_program_table();
}
