// The start of a session as a user meets it: the real invctl binary on a
// machine folder, headless with a key script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program_table.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;

using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

class StartOfSession : public ::testing::Test {
 protected:
  // Runs invctl headless on the machine folder with the key script; the
  // final screen comes back, every screen at a key wait lands in screens_.
  std::string invctl(const std::string& script) {
    write_text(dir_ / "keys.txt", script);
    const std::string cmd =
        test_support::headless_invctl_command(machine(), dir_ / "keys.txt", dir_ / "screens.txt") + " >" +
        quoted((dir_ / "out.txt").string()) + " 2>" + quoted((dir_ / "err.txt").string());
    status_ = test_support::exit_status(std::system(cmd.c_str()));
    screens_ = read_text(dir_ / "screens.txt");
    return read_text(dir_ / "out.txt");
  }
  fs::path machine() const { return dir_ / "machine"; }
  // What follows the module's start while its entry program is not built.
  static bool queue_runner_built() { return app::make_program_table().find("C03QRN") != nullptr; }

  test_support::ScratchFolder scratch_{"invctl-start-"};
  fs::path dir_ = scratch_.path();
  std::string screens_;
  int status_ = -1;
};

TEST_F(StartOfSession, ANewMachineFolderGoesStraightIntoTheModule) {
  const std::string out = invctl("");
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(read_text(machine() / "C" / "C00SYCNF.ZEB").substr(0, 20), "ZEB  Systems, Inc.\r\n");
  EXPECT_TRUE(fs::exists(machine() / "C" / "C03SYCNF.ZEB"));
  // No master menu: the one system on the fixed disk is started at once.
  EXPECT_EQ(screens_.find("Master Menu"), std::string::npos) << screens_;
  if (queue_runner_built()) {
    EXPECT_EQ(out.find("ZEB BOOT ERROR"), std::string::npos) << out;
  } else {
    EXPECT_NE(out.find("ZEB BOOT ERROR 02"), std::string::npos) << out;
  }
}

TEST_F(StartOfSession, WithoutDriveConfigurationTheDialogueWritesItAndTheModuleStarts) {
  invctl("");  // installs the machine folder
  ASSERT_TRUE(fs::remove(machine() / "C" / "C00SYCNF.ZEB"));
  const std::string out = invctl("<Enter><Enter>");
  EXPECT_EQ(status_, 0);

  // The master menu proposes the drive configuration ...
  const size_t menu = screens_.find("Master Menu");
  ASSERT_NE(menu, std::string::npos) << screens_;
  EXPECT_NE(screens_.find("Enter option number  2", menu), std::string::npos) << screens_;
  // ... whose dialogue proposes this machine's drives.
  const size_t dialogue = screens_.find("Drive  Configuration", menu);
  ASSERT_NE(dialogue, std::string::npos) << screens_;
  EXPECT_NE(screens_.find("Number of Drives:  2", dialogue), std::string::npos);
  EXPECT_NE(screens_.find("Drive  C    Fixed", dialogue), std::string::npos);
  EXPECT_NE(screens_.find("Drive  A    Removable", dialogue), std::string::npos);
  EXPECT_NE(screens_.find("Drive Configuration OK? (Y/N) Y", dialogue), std::string::npos);

  std::string expected = "ZEB  Systems, Inc.\r\n 0 \r\n";
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    expected += letter == 'A' ? " 1 \r\n" : letter == 'C' ? " 2 \r\n" : " 0 \r\n";
  EXPECT_EQ(read_text(machine() / "C" / "C00SYCNF.ZEB"), expected);

  // Then the module starts.
  if (queue_runner_built()) {
    EXPECT_EQ(out.find("ZEB BOOT ERROR"), std::string::npos) << out;
  } else {
    EXPECT_NE(out.find("ZEB BOOT ERROR 02"), std::string::npos) << out;
  }
}

}  // namespace
