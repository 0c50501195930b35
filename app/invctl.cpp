#include "app/invctl.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "app/install.h"
#include "app/program_table.h"
#include "app/session.h"

namespace app {

namespace {

namespace fs = std::filesystem;

bool read_key_script(const fs::path& file, std::string& text, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    error = "cannot read key script " + file.string() + ": it is a folder";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read key script " + file.string();
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read key script " + file.string();
    return false;
  }
  return true;
}

int fail(std::ostream& err, const std::string& message) {
  err << "invctl: " << message << '\n';
  return 2;
}

}  // namespace

int invctl_main(std::span<const std::string> args, const EnvLookup& env, std::ostream& out,
                std::ostream& err) {
  const ParsedCommandLine parsed = parse_command_line(args);
  if (!parsed.error.empty()) return fail(err, parsed.error + " (invctl --help shows the options)");
  const Options& o = parsed.options;
  if (o.help) {
    out << usage_text();
    return 0;
  }
  if (o.version) {
    out << version_text();
    return 0;
  }

  std::string key_script;
  std::string error;
  if (o.keys && !read_key_script(*o.keys, key_script, error)) return fail(err, error);
  std::unique_ptr<std::ofstream> screens;
  if (o.screens) {
    screens = std::make_unique<std::ofstream>(*o.screens, std::ios::binary | std::ios::trunc);
    if (!*screens) return fail(err, "cannot write screens file " + o.screens->string());
  }

  const fs::path folder = o.machine ? *o.machine : default_machine_folder(env);
  if (folder.empty()) return fail(err, "no machine folder: give --machine DIR or set INVCTL_MACHINE");
  // Without a terminal the session is refused before the folder is touched.
  if (!o.keys && !terminal_at_hand(error)) return fail(err, error);
  const plat::ProgramTable programs = make_program_table();
  plat::MachineSettings settings;
  if (!prepare_machine_folder(folder, programs, settings, error)) return fail(err, error);

  try {
    if (o.keys) return run_headless(settings, programs, key_script, screens.get(), out);
    return run_terminal(settings, programs, out, err);
  } catch (const std::exception& e) {
    err << "invctl: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace app
