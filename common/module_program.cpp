#include "common/module_program.h"

namespace common {

void ModuleProgram::run(plat::Runtime& rt) {
  rt_ = &rt;
  ctx_.program = traits_;
  screen_.emplace(rt, ctx_);
  read_shared_context(rt, ctx_);
  // A program the handler would not start over is past any restart of the
  // queue runner.
  if (!restarts_after_error(traits_)) clear_restart_mark(rt, ctx_);
  main();
}

void ModuleProgram::on_error(plat::Runtime& rt, const plat::RuntimeError& error) {
  rt_ = &rt;
  if (!screen_) screen_.emplace(rt, ctx_);
  terminal_error_handler(rt, ctx_, *screen_, error);
}

}  // namespace common
