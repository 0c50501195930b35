#include "entry/programs.h"

namespace entry {

void register_programs(plat::ProgramTable& table) { (void)table; }

}  // namespace entry
