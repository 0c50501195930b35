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

#include "app/install.h"
#include "app/program_table.h"
#include "support/host_needs.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

class BootErrorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    INVCTL_NEED_PROGRAM("tmux");
    folder_ = fs::temp_directory_path() /
              ("invctl-boot-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    session_.kill();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  test_support::TmuxSession session_{"invctl-boot-" + std::to_string(::getpid())};
  fs::path folder_;
};

TEST_F(BootErrorInTmux, AMissingStartUpProgramLeavesBootError02AndStatus0) {
  std::string error;
  ASSERT_TRUE(app::install_machine(folder_, app::make_program_table(), error)) << error;
  ASSERT_TRUE(fs::remove(folder_ / "C" / "C00INIT.EXE"));

  const std::string command = "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                              std::string(INVCTL_BINARY) + " --machine " + folder_.string() +
                              "; echo exit=$?; sleep 60";
  ASSERT_EQ(session_.start(80, 25, command), "") << "tmux could not start invctl";

  const std::string shown =
      session_.poll([](const std::string& s) { return s.find("exit=") != std::string::npos; });
  // The message on a line of its own (CR LF before and after), then the status.
  EXPECT_NE(shown.find("\nZEB BOOT ERROR 02\nexit=0"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("invctl:"), std::string::npos) << shown;
}

}  // namespace
