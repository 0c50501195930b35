// A whole session on a new machine folder: the launcher starts C00INIT,
// the master menu starts the module, the queue runner sets the session up
// and hands over to the module menu; commands are queued and run, one of
// them without its program file; the menu comes back with an empty queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/install.h"
#include "tests/shell/queue_session_fixture.h"

namespace {

namespace fs = std::filesystem;
using launcher::QueueEntry;
using shell_test::Shot;

class QueueSessionEndToEnd : public shell_test::QueueSessionTest {
 protected:
  QueueSessionEndToEnd() {
    folder_ = fs::temp_directory_path() /
              ("invctl-queue-e2e-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(folder_);
  }
  ~QueueSessionEndToEnd() override {
    launcher.reset();
    hm.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Installs a new machine folder as invctl does and boots it.
  void boot_new_machine(std::string_view keys) {
    std::string error;
    plat::MachineSettings settings;
    ASSERT_TRUE(app::prepare_machine_folder(folder_, table, settings, error)) << error;
    boot(keys, settings);
  }

  fs::path folder_;
};

TEST_F(QueueSessionEndToEnd, QueueRunsAndTheMenuComesBack) {
  stand_ins({"SLE", "STK", "FST"});
  missing = {"C03JRP"};
  // One Enter for each "Command Not Implemented" and one to spare for a
  // confirmation on the way; the spare ends at the prompt.
  boot_new_machine("13<Enter>23<Enter>25.3<Enter>1<Enter><Enter><Enter>");
  write_company(2);
  run();

  // The menu as the user first sees it.
  ASSERT_FALSE(shots.empty());
  const Shot& menu = shots.front();
  EXPECT_EQ(menu.row(1).substr(24), "Inventory Control - Version C.13");
  EXPECT_EQ(menu.row(2).substr(24), "Menu 1 - Data Entry and Printing");
  EXPECT_EQ(menu.row(21).substr(12), "Command Queue: Empty");
  EXPECT_EQ(menu.row(23).substr(12), "Enter Command Number ==>");
  EXPECT_EQ(menu.row(19).substr(46), " Today's Date: 06/15/87");  // the machine's clock
  EXPECT_EQ(road.front(), "C00INIT");
  EXPECT_EQ(road.at(1), "C99GATE");
  EXPECT_EQ(road.at(2), "C03QRN");
  EXPECT_EQ(road.at(3), "C03MNU");

  // The queue runner listed the whole queue before the first command.
  ASSERT_EQ(commands_run(), (std::vector<std::string>{"C03SLE", "C03STK"}));
  const Shot& listing = started[0].screen;
  EXPECT_NE(listing.row(1).find("I/C - Enter Invoice Register"), std::string::npos);
  EXPECT_NE(listing.row(6).find("Print Invoice Register"), std::string::npos);
  EXPECT_NE(listing.row(7).find("Print Inventory By Description"), std::string::npos);
  EXPECT_EQ(started[1].current, (QueueEntry{1, 25, 3}));

  // 23 has no program: its own title, the message, and the queue goes on.
  const auto refusal = shot_with("Command Not Implemented");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->row(1).find("I/C - Print Invoice Register"), std::string::npos);
  EXPECT_NE(refusal->row(6).find("Print Inventory By Description"), std::string::npos);

  const Shot& back = shots.back();
  EXPECT_EQ(back.row(21).substr(12), "Command Queue: Empty");
  EXPECT_EQ(back.row(23).substr(12), "Enter Command Number ==>");
  EXPECT_EQ(starts_of("C03MNU"), 2);
}

}  // namespace
