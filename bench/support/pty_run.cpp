/*
 * Starts a program on a pseudo-terminal and plays the person at the keyboard through its master
 * side. The constructor starts the child; type, wait_for and finish all read through read_some,
 * which gathers the output in output_, so the program does not stall on a full terminal while one
 * of them runs. finish reaps the child and is meant to be called once, at the end; without it the
 * destructor kills the child.
 */
#include "bench/support/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace bench_support {

PtyRun::PtyRun(const std::vector<std::string>& args, const std::vector<std::string>& env, int rows,
               int columns) {
  std::vector<std::string> environment = env;  // the names given first, so that they are the ones looked up
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  // Pointers are taken only after the vector has stopped growing; a reallocation would move the
  // strings and leave them dangling.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = args;
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // O_CLOEXEC keeps the master out of the child, which would otherwise hold its own terminal open
  // after this side closes.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    fail(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  const std::string terminal = ::ptsname(master_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Spawned, not forked: the child's start costs what a shell's would, not
  // a copy of this process's page tables, and its CPU is invctl's alone. In
  // a session of its own the terminal opened first becomes its controlling
  // terminal, as a terminal window's shell has it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order they are added, after the new session is set up: descriptor 0 must be
  // open before it is copied to 1 and 2.
  posix_spawn_file_actions_addopen(&actions, 0, terminal.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  start_ = std::chrono::steady_clock::now();
  const int failed = ::posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) fail("cannot start " + args[0] + ": " + std::strerror(failed));
}

PtyRun::~PtyRun() {
  // The test for pid_ > 0 matters: kill with -1 would signal every process this user may signal.
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyRun::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      read_some(1);  // the program may be waiting for its output to be read
      continue;
    }
    if (n < 0) fail(std::string("cannot type into the pseudo-terminal: ") + std::strerror(errno));
    bytes.remove_prefix(size_t(n));
  }
}

bool PtyRun::read_some(int ms) {
  pollfd p{master_, POLLIN, 0};
  // A timeout counts as still running. A hangup is reported by poll unasked, so the read below is
  // reached and finds the end.
  if (::poll(&p, 1, ms) <= 0) return true;
  char buffer[65536];
  // Reads until EAGAIN, which relies on the master being non-blocking; otherwise the read would
  // hang once the terminal is empty.
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // EIO: the program's side is closed
  }
}

bool PtyRun::wait_for(std::string_view text, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The search restarts at the mark each time, so a text split over two reads is still found.
  while (output_.find(text, mark_) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    // The last read may have brought the text along with the end, so it is searched once more.
    if (!read_some(10)) return output_.find(text, mark_) != std::string::npos;
  }
  return true;
}

ChildRun PtyRun::finish(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  ChildRun r;
  int status = 0;
  rusage usage{};
  for (;;) {
    const bool open = read_some(1);
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      ::wait4(pid_, &status, 0, &usage);
      status = -1;
      break;
    }
    // With the terminal closed read_some returns at once; the pause keeps the loop from spinning
    // until the child can be reaped.
    if (!open) ::usleep(200);
  }
  // From here the pid may belong to another process, so the destructor must not signal it.
  ended_ = true;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string PtyRun::tail() const { return output_.substr(output_.size() > 400 ? output_.size() - 400 : 0); }

}  // namespace bench_support
