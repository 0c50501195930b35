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

}  // namespace app
