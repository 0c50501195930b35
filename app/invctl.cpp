#include "app/invctl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <system_error>

#include "app/install.h"
#include "app/program_table.h"
#include "app/session.h"
#include "platform/host_files.h"
#include "platform/key_pipe.h"
#include "platform/keyboard.h"
#include "platform/redo_log.h"
#include "platform/session_lock.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// The keys of --keys FILE. A plain file is read whole at the start, and its
// keys typed as a script; anything else (a pipe, a terminal) is read as its
// keys come, so that what writes to it can hold the session at a key wait.
std::unique_ptr<plat::KeySource> open_keys(const fs::path& file, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (fs::is_regular_file(status)) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (!in.bad()) return std::make_unique<plat::ScriptKeySource>(plat::parse_key_script(text));
    }
  } else if (!fs::is_directory(status)) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return std::make_unique<plat::PipeKeySource>(fd);
  }
  error = "cannot read key script " + file.string() + (fs::is_directory(status) ? ": it is a folder" : "");
  return nullptr;
}

int fail(std::ostream& err, const std::string& message) {
  err << "invctl: " << message << '\n';
  return 2;
}

// The machine folder is locked before anything is installed or read in it,
// so that of two sessions started together one stops before it shows or
// writes anything. A new folder is made first, empty, to have something to
// lock; the session that holds it then installs it.
bool lock_machine_folder(const fs::path& folder, plat::SessionLocks& locks, std::string& error) {
  std::error_code ec;
  const auto status = fs::status(folder, ec);
  if (status.type() == fs::file_type::not_found) {
    fs::create_directories(folder, ec);
    if (ec) {
      error = "cannot create " + folder.string() + ": " + ec.message();
      return false;
    }
  } else if (!ec && !fs::is_directory(status)) {
    error = "machine folder " + folder.string() + " is not a folder";
    return false;
  }
  return locks.lock(folder, error);
}

// Every drive folder the session mounts is held as well: a folder named by
// two machine folders' settings is still used by one session at a time.
bool lock_drive_folders(const plat::MachineSettings& settings, plat::SessionLocks& locks,
                        std::string& error) {
  for (const plat::Drive& d : settings.drives)
    if (!locks.lock(d.folder, error)) return false;
  return true;
}

// What the session asked of the host, for the benchmarks: the poll calls
// on the terminal's input and the flushes to the disk by kind, appended to
// `file` one "name count" a line.
void write_host_counts(const fs::path& file, uint64_t input_polls) {
  const plat::host::FlushCounts& f = plat::host::flush_counts();
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << "poll " << input_polls << "\nfsync " << f.fsync << "\nfdatasync " << f.fdatasync << "\nsyncfs "
      << f.syncfs << "\nsync " << f.sync << '\n';
}

// The terminal the environment names, for a message that it cannot be driven.
std::string term_name(const EnvLookup& env) {
  const char* term = env("TERM");
  return term != nullptr ? term : "";
}

}  // namespace

void apply_test_settings(const EnvLookup& env) {
  if (const char* v = env("INVCTL_NO_DISK_FLUSH"); v != nullptr && std::string_view(v) == "1")
    plat::host::set_flushing(false);
  if (const char* v = env("INVCTL_PLACED_BYTES"); v != nullptr && *v != '\0') {
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    if (*end == '\0' && n >= 0) plat::set_least_placed_bytes(int64_t(n));
  }
}

int invctl_main(std::span<const std::string> args, const EnvLookup& env, std::ostream& out,
                std::ostream& err) {
  const ParsedCommandLine parsed = parse_command_line(args);
  if (!parsed.error.empty()) return fail(err, parsed.error + " (invctl --help shows the options)");
  const Options& o = parsed.options;
  apply_test_settings(env);
  if (o.help) {
    out << usage_text();
    return 0;
  }
  if (o.version) {
    out << version_text();
    return 0;
  }

  std::string error;
  std::unique_ptr<plat::KeySource> keys;
  if (o.keys && !(keys = open_keys(*o.keys, error))) return fail(err, error);

  const fs::path folder = o.machine ? *o.machine : default_machine_folder(env);
  if (folder.empty()) return fail(err, "no machine folder: give --machine DIR or set INVCTL_MACHINE");
  // Without a terminal the session is refused before the folder is touched.
  if (!o.keys && !terminal_at_hand(error)) return fail(err, error);
  const plat::ProgramTable programs = make_program_table();
  plat::SessionLocks locks;
  if (!lock_machine_folder(folder, locks, error)) return fail(err, error);
  plat::MachineSettings settings;
  if (!prepare_machine_folder(folder, programs, settings, error)) return fail(err, error);
  // A document is on the disk before its save is answered on the screen;
  // the commits of a run that answers nothing on the way share the flushes.
  settings.keep_commits_for_answer = true;
  if (!lock_drive_folders(settings, locks, error)) return fail(err, error);
  std::unique_ptr<std::ofstream> screens;
  if (o.screens) {
    screens = std::make_unique<std::ofstream>(*o.screens, std::ios::binary | std::ios::trunc);
    if (!*screens) return fail(err, "cannot write screens file " + o.screens->string());
  }

  // A benchmark's file for what the session asked of the host (above).
  const char* host_counts = env("INVCTL_HOST_COUNTS");
  try {
    uint64_t input_polls = 0;
    const int status = keys ? run_headless(settings, programs, *keys, screens.get(), out, err)
                            : run_terminal(settings, programs, out, err, term_name(env), &input_polls);
    if (host_counts != nullptr && *host_counts != '\0') write_host_counts(host_counts, input_polls);
    return status;
  } catch (const std::bad_alloc&) {
    // The terminal is itself again by now; what was answered as saved is
    // on the disk, what was not is dropped as a kill drops it.
    err << "invctl: out of memory: the host would not give the session the memory it needs "
           "(a memory limit, ulimit -v or -d, may be set too low); work not yet answered on the "
           "screen was not saved\n";
    return 1;
  } catch (const std::exception& e) {
    err << "invctl: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace app
