// The invctl command as a function of its arguments, so that main() stays a
// one-liner.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "app/command_line.h"

namespace app {

// `args` without the program name; `env` looks environment variables up.
int invctl_main(std::span<const std::string> args, const EnvLookup& env, std::ostream& out,
                std::ostream& err);

// The settings a test run gives through the environment: no flush to the
// disk in throw-away folders (INVCTL_NO_DISK_FLUSH=1), and the size from
// which a new file is placed beside the redo log (INVCTL_PLACED_BYTES).
// invctl_main takes them; so does every test binary.
void apply_test_settings(const EnvLookup& env);

}  // namespace app
