/*
 * Turns the arguments into options or a one-line error, picks the default machine folder from the
 * environment, and builds the help and version texts. Parsing is one pass from left to right that
 * stops at the first bad argument, so options read before it stay filled in and the caller must
 * look at the error first. Nothing here prints or touches the file system: paths are kept as
 * given, and the environment is reached through the lookup passed in.
 */
#include "app/command_line.h"

#include <string_view>

#include "shell/startup_program.h"

#ifndef INVCTL_VERSION
// A build that sets this itself must give a quoted string, because version_text appends it to a
// std::string.
#define INVCTL_VERSION "0.0.0"
#endif

namespace app {

namespace {

// The slot is tested before the value, so a repeated option is refused even when both values are
// equal: "--keys a --keys a" ends in "--keys given twice".
bool set_once(std::optional<std::filesystem::path>& slot, std::string_view name, const std::string& value,
              std::string& error) {
  if (slot) {
    error = std::string(name) + " given twice";
    return false;
  }
  // Both "--keys=" and a separate empty argument arrive here as an empty value.
  if (value.empty()) {
    error = std::string(name) + " needs a non-empty value";
    return false;
  }
  slot = value;
  return true;
}

}  // namespace

ParsedCommandLine parse_command_line(std::span<const std::string> args) {
  ParsedCommandLine result;
  Options& o = result.options;
  std::string& error = result.error;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // The split is at the first "=", so a value may hold more of them: "--keys=a=b" gives the name
    // "--keys" and the value "a=b". "--help=x" does not match the exact tests above and ends as an
    // unknown option.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    std::optional<std::filesystem::path>* slot = nullptr;
    if (name == "--machine") slot = &o.machine;
    if (name == "--keys") slot = &o.keys;
    if (name == "--screens") slot = &o.screens;
    if (slot == nullptr) {
      error = arg.starts_with("-") ? "unknown option " + arg : "unexpected argument " + arg;
      return result;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return result;
      }
      // The next argument is taken whatever it looks like, so "--keys --help" names a file
      // "--help". Moving i on keeps the loop from reading the value again as an option.
      value = args[++i];
    }
    if (!set_once(*slot, name, *value, error)) return result;
  }
  // This waits until the loop is done because the two options may come in either order. With
  // --help or --version no session starts, so the rule is not applied.
  if (o.screens && !o.keys && !o.help && !o.version) error = "--screens works only with --keys";
  return result;
}

std::filesystem::path default_machine_folder(const EnvLookup& env) {
  // A variable that is unset and one that is set to nothing both give an empty string, so both
  // fall through to the next choice.
  const auto set = [&env](const char* name) -> std::string {
    const char* v = env(name);
    return v != nullptr ? std::string(v) : std::string();
  };
  // This value is the machine folder itself, while the two below are base folders that get a path
  // added: HOME=/home/u gives /home/u/.local/share/invctl/machine.
  if (const std::string m = set("INVCTL_MACHINE"); !m.empty()) return m;
  if (const std::string x = set("XDG_DATA_HOME"); !x.empty())
    return std::filesystem::path(x) / "invctl" / "machine";
  if (const std::string h = set("HOME"); !h.empty())
    return std::filesystem::path(h) / ".local" / "share" / "invctl" / "machine";
  // invctl_main takes the empty path as "no machine folder" and stops with a message.
  return {};
}

std::string version_text() {
  return std::string("invctl ") + INVCTL_VERSION + " (Inventory Control " +
         std::string(shell::startup_version) + ")\n";
}

std::string usage_text() {
  return "Usage: invctl [--machine DIR]\n"
         "       invctl [--machine DIR] --keys FILE [--screens FILE]\n"
         "\n"
         "Runs the Inventory Control system on an emulated PC whose drives are\n"
         "folders of the machine folder DIR.\n"
         "\n"
         "  --machine DIR   the machine folder. Default: $INVCTL_MACHINE, else\n"
         "                  $XDG_DATA_HOME/invctl/machine, else\n"
         "                  ~/.local/share/invctl/machine. A folder that does not\n"
         "                  exist yet (or is empty) is created and installed: drive C:\n"
         "                  with the program files and the shipped configuration files.\n"
         "  --keys FILE     run headless: type the key script FILE instead of reading\n"
         "                  the keyboard. When the session ends, or the script is used\n"
         "                  up while a program waits for a key, the 25 screen rows are\n"
         "                  printed to standard output (trailing blanks cut) and invctl\n"
         "                  ends with status 0.\n"
         "                  FILE may be a pipe: its keys are typed a line at a time as\n"
         "                  they come, and the session waits for more while it is open.\n"
         "  --screens FILE  with --keys: write every screen shown at a key wait to FILE,\n"
         "                  each headed by a line \"--- screen N\".\n"
         "  --help          show this text.\n"
         "  --version       show the version.\n"
         "\n"
         "Key scripts: text is typed as it stands; <Enter> <Esc> <Tab> <BS> <F1>..<F10>\n"
         "<Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>\n"
         "<Ctrl-A>..<Ctrl-Z> name keys; << is a literal <; line ends are ignored; a\n"
         "line starting with # is a comment.\n"
         "\n"
         "Without --keys the system runs in this terminal (80x25 or larger, UTF-8).\n"
         "\n"
         "Exit status: 0 when the session ends; 2 for a bad option, an unreadable key\n"
         "script, an unusable machine folder or an unusable terminal.\n";
}

}  // namespace app
