#include "reports/programs.h"

namespace reports {

void register_programs(plat::ProgramTable& table) { (void)table; }

}  // namespace reports
