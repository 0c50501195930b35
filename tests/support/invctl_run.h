// Running the real invctl binary from a test: a scratch folder of its own,
// shell quoting, the headless command line, the files it leaves and a test
// of sessions on one machine folder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Waits until `ready` holds for the text of `file`, reading it again every
// few milliseconds; false when `guard` has passed first. The guard only
// keeps a broken run from hanging: the state comes long before it on any
// machine, however loaded.
inline bool wait_for_file(const std::filesystem::path& file,
                          const std::function<bool(const std::string&)>& ready,
                          std::chrono::seconds guard = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!ready(read_text(file))) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// `s` in single quotes for the shell.
inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The exit status of a std::system() result; -1 when the command did not exit.
inline int exit_status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// A new folder under the temporary directory, named `prefix` + process +
// counter + clock, removed with everything in it at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#ifdef INVCTL_BINARY
// Starts invctl with `args` (what follows the command's name), reading
// nothing, its output dropped and its errors written to `errors`; its pid.
inline pid_t spawn_invctl(const std::vector<std::string>& args,
                          const std::filesystem::path& errors = "/dev/null") {
  std::vector<std::string> all = {INVCTL_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The command that runs invctl headless on `machine` with the key script
// `keys`, every screen at a key wait written to `screens`, stdin from
// /dev/null; the caller adds where stdout and stderr go.
inline std::string headless_invctl_command(const std::filesystem::path& machine,
                                           const std::filesystem::path& keys,
                                           const std::filesystem::path& screens) {
  return quoted(INVCTL_BINARY) + " --machine " + quoted(machine.string()) + " --keys " +
         quoted(keys.string()) + " --screens " + quoted(screens.string()) + " </dev/null";
}

// A test of headless invctl sessions on a machine folder in a scratch folder
// of its own: each session types its own key file and leaves its own screens
// file, and must exit with status 0.
class InvctlSessionTest : public ::testing::Test {
 protected:
  explicit InvctlSessionTest(std::string_view scratch_prefix) : scratch_(scratch_prefix) {}

  // One session with `keys`; every screen it showed at a key wait.
  std::string session(const std::string& keys) {
    ++sessions_;
    const std::filesystem::path key_file = dir_ / ("keys" + std::to_string(sessions_) + ".txt");
    const std::filesystem::path screens = dir_ / ("screens" + std::to_string(sessions_) + ".txt");
    write_text(key_file, keys);
    const std::string cmd = headless_invctl_command(machine_, key_file, screens) + " >" +
                            quoted((dir_ / "stdout").string()) + " 2>" + quoted((dir_ / "stderr").string());
    EXPECT_EQ(exit_status(std::system(cmd.c_str())), 0) << read_text(dir_ / "stderr");
    return read_text(screens);
  }
  // A file of company ACME01 on drive C.
  std::string company_file(const std::string& extension) const {
    return read_text(machine_ / "C" / ("I-ACME01" + extension));
  }

  ScratchFolder scratch_;
  std::filesystem::path dir_ = scratch_.path();
  std::filesystem::path machine_ = dir_ / "machine";
  int sessions_ = 0;
};
#endif

}  // namespace test_support
