#include "posting/programs.h"

namespace posting {

void register_programs(plat::ProgramTable& table) { (void)table; }

}  // namespace posting
