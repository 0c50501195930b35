// The real invctl in a real terminal: tmux runs it on a new machine folder
// and hands back what the pane shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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

class InvctlInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    folder_ = fs::temp_directory_path() /
              ("invctl-tmux-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    if (started_) tmux("kill-server");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string tmux(const std::string& args) { return run_shell("tmux -L " + socket_ + " " + args); }
  std::string screen() { return tmux("capture-pane -p"); }

  std::string socket_ = "invctl-start-" + std::to_string(::getpid());
  fs::path folder_;
  bool started_ = false;
};

TEST_F(InvctlInTmux, ANewMachineFolderReachesTheMasterMenuOrTheModule) {
  // The pane stays a while after invctl ends, so that what it left can be read.
  const std::string command = "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                              std::string(INVCTL_BINARY) + " --machine " + folder_.string() +
                              "; echo exit=$?; sleep 60";
  const std::string out = tmux(
      "-f /dev/null start-server \\; set -g status off \\; new-session -d -x 80 -y 25 '" + command + "'");
  started_ = true;
  ASSERT_EQ(out, "") << "tmux could not start invctl";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string shown;
  bool reached = false;
  while (!reached && std::chrono::steady_clock::now() < deadline) {
    shown = screen();
    reached = shown.find("Master Menu") != std::string::npos ||
              shown.find("Inventory Control") != std::string::npos ||
              shown.find("ZEB BOOT ERROR 02") != std::string::npos;
    if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(reached) << shown;
  // The machine folder was installed with the drive configuration and the
  // module's system file.
  EXPECT_TRUE(fs::exists(folder_ / "C" / "C00SYCNF.ZEB"));
  EXPECT_TRUE(fs::exists(folder_ / "C" / "C03SYCNF.ZEB"));
  EXPECT_EQ(shown.find("invctl:"), std::string::npos) << shown;
}

}  // namespace
