// invctl in a real terminal on a machine folder whose program drive has no
// start-up program: the launcher's boot error stays readable in the
// terminal once the screen is given back, and invctl ends with status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/install.h"
#include "app/program_table.h"

namespace {

namespace fs = std::filesystem;

std::string run_shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

class BootErrorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    folder_ = fs::temp_directory_path() /
              ("invctl-boot-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    if (started_) tmux("kill-server");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string tmux(const std::string& args) { return run_shell("tmux -L " + socket_ + " " + args); }

  std::string socket_ = "invctl-boot-" + std::to_string(::getpid());
  fs::path folder_;
  bool started_ = false;
};

TEST_F(BootErrorInTmux, AMissingStartUpProgramLeavesBootError02AndStatus0) {
  std::string error;
  ASSERT_TRUE(app::install_machine(folder_, app::make_program_table(), error)) << error;
  ASSERT_TRUE(fs::remove(folder_ / "C" / "C00INIT.EXE"));

  const std::string command = "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                              std::string(INVCTL_BINARY) + " --machine " + folder_.string() +
                              "; echo exit=$?; sleep 60";
  const std::string out = tmux(
      "-f /dev/null start-server \\; set -g status off \\; new-session -d -x 80 -y 25 '" + command + "'");
  started_ = true;
  ASSERT_EQ(out, "") << "tmux could not start invctl";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string shown;
  while (shown.find("exit=") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown = tmux("capture-pane -p");
  }
  // The message on a line of its own (CR LF before and after), then the status.
  EXPECT_NE(shown.find("\nZEB BOOT ERROR 02\nexit=0"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("invctl:"), std::string::npos) << shown;
}

}  // namespace
