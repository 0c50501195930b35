// The invctl command line: options, the default machine folder and --help.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace app {

struct Options {
  std::optional<std::filesystem::path> machine;  // none: the default folder
  std::optional<std::filesystem::path> keys;     // a key script: run headless
  std::optional<std::filesystem::path> screens;  // every screen at a key wait
  bool help = false;
  bool version = false;
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // one line; empty when the command line is good
};

// `args` without the program name. Options take their value as the next
// argument or after "=" (--machine=DIR).
ParsedCommandLine parse_command_line(std::span<const std::string> args);

// The default machine folder: $INVCTL_MACHINE, else $XDG_DATA_HOME/invctl/machine,
// else ~/.local/share/invctl/machine. Empty when none can be made out (no HOME).
using EnvLookup = std::function<const char*(const char*)>;
std::filesystem::path default_machine_folder(const EnvLookup& env);

std::string usage_text();
// "invctl 0.9.0 (Inventory Control C.13)": the command's version and the
// module's own.
std::string version_text();

}  // namespace app
