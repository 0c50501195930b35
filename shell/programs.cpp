#include "shell/programs.h"

namespace shell {

void register_programs(plat::ProgramTable& table) { (void)table; }

}  // namespace shell

namespace shell {

std::vector<std::pair<std::string, std::string>> shipped_files() { return {}; }

}  // namespace shell
