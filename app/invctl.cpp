#include "app/invctl.h"

#include <unistd.h>

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <system_error>

#include "app/install.h"
#include "app/program_table.h"
#include "app/session.h"
#include "platform/host_files.h"
#include "platform/redo_log.h"
#include "platform/session_lock.h"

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

// A drive that holds the redo log of an earlier session's unfinished work
// but cannot be written now (read-only or not ready in machine.cfg) keeps
// the log untouched, and nothing on it is opened (plat::Dos): the session
// says so before it starts.
std::string unfinished_work_notice(const plat::MachineSettings& settings) {
  std::string notice;
  for (const plat::Drive& d : settings.drives) {
    if (!d.faults.write_protected && !d.faults.not_ready) continue;
    if (!plat::RedoLog::found_in(d.folder)) continue;
    notice += "invctl: drive " + std::string(1, d.letter) + ": (" + d.folder.string() +
              ") holds unfinished work of an earlier session and cannot be written (" +
              (d.faults.write_protected ? "read-only" : "not-ready") +
              " in machine.cfg); no company on it is opened until a session can write it\n";
  }
  return notice;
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
  if (const std::string notice = unfinished_work_notice(settings); !notice.empty()) {
    err << notice;
    err.flush();
    // In a terminal the screen is about to take its place: it is read first.
    if (!o.keys && ::isatty(STDIN_FILENO) != 0) {
      err << "invctl: press Enter to go on\n";
      std::string line;
      std::getline(std::cin, line);
    }
  }
  std::unique_ptr<std::ofstream> screens;
  if (o.screens) {
    screens = std::make_unique<std::ofstream>(*o.screens, std::ios::binary | std::ios::trunc);
    if (!*screens) return fail(err, "cannot write screens file " + o.screens->string());
  }

  // A benchmark's file for what the session asked of the host (above).
  const char* host_counts = env("INVCTL_HOST_COUNTS");
  try {
    uint64_t input_polls = 0;
    const int status = o.keys ? run_headless(settings, programs, key_script, screens.get(), out)
                              : run_terminal(settings, programs, out, err, &input_polls);
    if (host_counts != nullptr && *host_counts != '\0') write_host_counts(host_counts, input_polls);
    return status;
  } catch (const std::exception& e) {
    err << "invctl: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace app
