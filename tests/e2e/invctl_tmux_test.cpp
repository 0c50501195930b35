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

#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

class InvctlInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    folder_ = fs::temp_directory_path() /
              ("invctl-tmux-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    session_.kill();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  test_support::TmuxSession session_{"invctl-start-" + std::to_string(::getpid())};
  fs::path folder_;
};

TEST_F(InvctlInTmux, ANewMachineFolderReachesTheMasterMenuOrTheModule) {
  // The pane stays a while after invctl ends, so that what it left can be read.
  const std::string command = "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                              std::string(INVCTL_BINARY) + " --machine " + folder_.string() +
                              "; echo exit=$?; sleep 60";
  ASSERT_EQ(session_.start(80, 25, command), "") << "tmux could not start invctl";

  const auto ready = [](const std::string& s) {
    return s.find("Master Menu") != std::string::npos || s.find("Inventory Control") != std::string::npos ||
           s.find("ZEB BOOT ERROR 02") != std::string::npos;
  };
  const std::string shown = session_.poll(ready, std::chrono::seconds(15));
  const bool reached = ready(shown);
  ASSERT_TRUE(reached) << shown;
  // The machine folder was installed with the drive configuration and the
  // module's system file.
  EXPECT_TRUE(fs::exists(folder_ / "C" / "C00SYCNF.ZEB"));
  EXPECT_TRUE(fs::exists(folder_ / "C" / "C03SYCNF.ZEB"));
  EXPECT_EQ(shown.find("invctl:"), std::string::npos) << shown;
}

}  // namespace
