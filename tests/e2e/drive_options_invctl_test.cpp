// The disk messages a user meets, reached through the real invctl binary by
// the drive options of machine.cfg: a write-protected data disk, and a disk
// with 1 KiB free on which Create Company runs out of room and leaves
// nothing of the new company behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

class DriveOptionsSession : public test_support::InvctlSessionTest {
 protected:
  DriveOptionsSession() : InvctlSessionTest("invctl-drive-options-") {}

  // Drive C's line of machine.cfg, with `options` after its folder.
  void mount_c_with(const std::string& options) {
    std::string cfg = read_text(machine_ / "machine.cfg");
    const std::size_t at = cfg.find("drive C fixed C");
    ASSERT_NE(at, std::string::npos) << cfg;
    const std::size_t end = cfg.find('\n', at);
    cfg.replace(at, end - at, "drive C fixed C" + (options.empty() ? "" : " " + options));
    write_text(machine_ / "machine.cfg", cfg);
  }
  // The host files of drive C whose names start with `prefix`.
  std::map<std::string, std::string> files(const std::string& prefix) const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(machine_ / "C")) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) out[name] = read_text(e.path());
    }
    return out;
  }
};

TEST_F(DriveOptionsSession, AWriteProtectedDiskAndAFullDiskShowTheirMessagesAndChangeNothing) {
  const std::string create_acme01 = "5<Enter>71<Enter>ACME01<Enter>Y<Enter>";
  session(create_acme01);
  const auto acme01 = files("I-ACME01.");
  ASSERT_FALSE(acme01.empty());

  // A write-protected diskette: the run-queue check refuses Edit Accounts.
  mount_c_with("read-only");
  const std::string protected_screens = session("5<Enter>72<Enter>1<Enter>");
  EXPECT_NE(protected_screens.find("Error: Data Disk Write Protected"), std::string::npos)
      << protected_screens;
  EXPECT_EQ(files("I-ACME01."), acme01);

  // 1 KiB free: a second company does not fit, and nothing of it is left.
  mount_c_with("free=1K");
  const std::string full_screens = session("5<Enter>71<Enter>ACME02<Enter>Y<Enter>");
  EXPECT_NE(full_screens.find("Error: Disk Capacity Exceeded"), std::string::npos) << full_screens;
  EXPECT_TRUE(files("I-ACME02.").empty());
  EXPECT_EQ(files("I-ACME01."), acme01);
  for (const auto& e : fs::directory_iterator(machine_ / "C"))
    EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();

  // With the room back, the same command makes the company once.
  mount_c_with("");
  session("5<Enter>71<Enter>ACME02<Enter>Y<Enter>");
  EXPECT_EQ(files("I-ACME02.").size(), acme01.size());
}

}  // namespace
