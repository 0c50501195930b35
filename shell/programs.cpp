/*
 * Ties two program names to factories, each call building a fresh object, and lets the queue
 * runner add its own programs.
 */
#include "shell/programs.h"

#include <memory>

#include "shell/master_menu.h"
#include "shell/queue_runner.h"
#include "shell/startup_program.h"

namespace shell {

void register_programs(plat::ProgramTable& table) {
  table.add("C00INIT", [] { return std::make_unique<StartupProgram>(); });
  table.add("C99GATE", [] { return std::make_unique<MasterMenu>(); });
  register_queue_programs(table);
}

}  // namespace shell
