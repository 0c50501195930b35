#include "maintenance/programs.h"

namespace maintenance {

void register_programs(plat::ProgramTable& table) { (void)table; }

}  // namespace maintenance
