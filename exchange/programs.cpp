#include "exchange/programs.h"

namespace exchange {

void register_programs(plat::ProgramTable& table) { (void)table; }

}  // namespace exchange
