#include "shell/programs.h"

namespace shell {

void register_programs(plat::ProgramTable& table) { (void)table; }

}  // namespace shell
