// A program run in a real terminal: a tmux server of its own (its own socket)
// with one pane, keys typed into it and the pane's text read back.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

// Runs `command` in a shell and returns what it wrote (stderr too).
inline std::string run_shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The bytes the running process whose command line is `program` followed
// by, among its arguments, `argument` has read so far, from its terminal
// as from any file (rchar of /proc/PID/io); -1 when no such process runs.
inline long long bytes_read_by(const std::string& program, const std::string& argument) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(cmdline, a, '\0');) args.push_back(a);
    if (args.empty() || args[0] != program || std::find(args.begin(), args.end(), argument) == args.end())
      continue;
    std::ifstream io(entry.path() / "io");
    for (std::string line; std::getline(io, line);)
      if (line.starts_with("rchar: ")) return std::stoll(line.substr(7));
  }
  return -1;
}

class TmuxSession {
 public:
  // `socket` names the server; `prefix` goes before every tmux command
  // (for example "env LC_ALL=C.UTF-8 ").
  explicit TmuxSession(std::string socket, std::string prefix = "")
      : socket_(std::move(socket)), prefix_(std::move(prefix)) {}
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession() { kill(); }

  std::string tmux(const std::string& args) { return run_shell(prefix_ + "tmux -L " + socket_ + " " + args); }

  // Starts `command` in a detached pane of the given size; returns what tmux
  // said, empty when it started.
  std::string start(int width, int height, const std::string& command) {
    const std::string out =
        tmux("-f /dev/null start-server \\; set -g status off \\; new-session -d -x " +
             std::to_string(width) + " -y " + std::to_string(height) + " '" + command + "'");
    started_ = true;
    return out;
  }

  // Ends the server (and the pane's program) if it was started.
  void kill() {
    if (started_) tmux("kill-server");
    started_ = false;
  }

  std::string screen() { return tmux("capture-pane -p"); }

  // Reads the pane until `ready` holds for it, and returns what it showed
  // last. `guard` only keeps a run that hangs from hanging the test: on any
  // machine, however loaded, the state comes long before.
  std::string poll(const std::function<bool(const std::string&)>& ready,
                   std::chrono::milliseconds guard = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    std::string shown;
    while (std::chrono::steady_clock::now() < deadline) {
      shown = screen();
      if (ready(shown)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return shown;
  }

 private:
  std::string socket_;
  std::string prefix_;
  bool started_ = false;
};

}  // namespace test_support
