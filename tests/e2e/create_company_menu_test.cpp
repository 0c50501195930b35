// Create Company and Change Company Code the way a user reaches them: a new
// installation, the module menu, menu 2, command 71 (then 74), run through
// the queue runner by the real launcher.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "launcher/launcher.h"
#include "maintenance/new_company_files.h"
#include "platform/headless.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The release tag of the module's shipped system file.
constexpr std::string_view shipped_release_tag = "860213";

class MenuSession : public ::testing::Test {
 protected:
  MenuSession() {
    hm = std::make_unique<plat::HeadlessMachine>(table);
    app::install_program_drive(hm->dos(), 'C', table);
    hm->machine().keyboard().set_before_wait([this] { screens.push_back(hm->screen()); });
  }

  // Types the keys and runs until the script is used up at a key wait.
  void run(std::string_view keys) {
    screens.clear();
    hm->type(keys);
    launcher = std::make_unique<launcher::Launcher>(hm->machine());
    try {
      launcher->run({});
    } catch (const plat::ScriptExhausted&) {
    }
  }
  bool shown(std::string_view text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::map<std::string, Bytes> company_files(std::string_view code) {
    std::map<std::string, Bytes> out;
    for (const auto& f : hm->dos().find("C:I-" + std::string(code) + ".*"))
      out[f.name.substr(f.name.find('.'))] = hm->dos().read_all("C:" + f.name);
    return out;
  }

  plat::ProgramTable table = app::make_program_table();
  std::unique_ptr<plat::HeadlessMachine> hm;
  std::unique_ptr<launcher::Launcher> launcher;
  std::vector<std::string> screens;
};

std::map<std::string, Bytes> expected_files() {
  return maintenance_test::new_company_files(shipped_release_tag);
}

TEST_F(MenuSession, Command71CreatesTheCompany) {
  // Menu 2 ("5" on a fixed disk), command 71 runs at once: it must be alone.
  run("5<Enter>71<Enter>ACME01<Enter>Y<Enter>");
  EXPECT_TRUE(shown("I/C - Create Company"));
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.back().find("Menu 2 - Posting and  Maintenance"), std::string::npos);
  EXPECT_NE(screens.back().find("Company Code: ACME01"), std::string::npos);

  std::map<std::string, Bytes> got = company_files("ACME01");
  ASSERT_TRUE(got.count(".ADD"));
  EXPECT_EQ(got[".ADD"].size(), 90u);
  EXPECT_EQ(Bytes(got[".ADD"].begin(), got[".ADD"].begin() + 4), (Bytes{1, 0, 0, 0}));
  got.erase(".ADD");
  EXPECT_EQ(got, expected_files());
}

TEST_F(MenuSession, CreatingItAgainIsRefusedAndCommand74RenamesIt) {
  run("5<Enter>71<Enter>ACME01<Enter>Y<Enter>"     // create
      "71<Enter>ACME01<Enter> <F1>"                // again: refused, F1 leaves
      "74<Enter>GO<Enter>ACME02<Enter>Y<Enter>");  // change the code
  EXPECT_TRUE(shown("Error: Company ACME01 Already Exists On Data Disk"));
  EXPECT_TRUE(shown("Old Company Code : ACME01"));
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.back().find("Company Code: ACME02"), std::string::npos);
  EXPECT_TRUE(company_files("ACME01").empty());
  std::map<std::string, Bytes> got = company_files("ACME02");
  got.erase(".ADD");
  EXPECT_EQ(got, expected_files());
}

}  // namespace
