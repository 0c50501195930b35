// The real invctl in a real terminal: tmux runs it on a new machine folder
// and hands back what the pane shows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host_needs.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

class InvctlInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    INVCTL_NEED_PROGRAM("tmux");
    folder_ = fs::temp_directory_path() /
              ("invctl-tmux-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    session_.kill();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // Starts invctl on the test's machine folder under `term` in an 80x25 pane
  // and waits for the module menu's command field.
  void start_at_the_menu(const std::string& term) {
    const std::string command = "env TERM=" + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                                std::string(INVCTL_BINARY) + " --machine " + folder_.string() +
                                "; echo exit=$?; sleep 60";
    ASSERT_EQ(session_.start(80, 25, command), "") << "tmux could not start invctl";
    ASSERT_TRUE(wait_for_text(command_prompt)) << session_.screen();
  }

  bool wait_for_text(const std::string& text) {
    const auto ready = [&](const std::string& s) { return s.find(text) != std::string::npos; };
    return ready(session_.poll(ready));
  }

  // What the command field shows (after the prompt, blanks removed).
  std::string command_field() {
    const std::string shown = session_.screen();
    const size_t at = shown.find(command_prompt);
    if (at == std::string::npos) return "?";
    std::string field;
    for (size_t i = at + command_prompt.size(); i < shown.size() && shown[i] != '\n'; ++i)
      if (shown[i] != ' ') field += shown[i];
    return field;
  }

  static inline const std::string command_prompt = "Enter Command Number ==>";
  // A server of its own for every test, so that none starts while the one
  // before is still going down.
  static std::string socket_name() {
    static int count = 0;
    return "invctl-start-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
  }
  // Home and End are keys of their own whatever TERM says: they never put
  // the "1" and "4" of tmux's ESC [ 1 ~ and ESC [ 4 ~ into a field.
  void home_and_end_move_nothing_into_a_field(const std::string& term) {
    start_at_the_menu(term);
    session_.tmux("send-keys Home End Home End 2");
    const auto typed = [&](const std::string&) { return command_field() != ""; };
    session_.poll(typed);
    EXPECT_EQ(command_field(), "2") << session_.screen();
  }
  test_support::TmuxSession session_{socket_name()};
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
  const std::string shown = session_.poll(ready);
  const bool reached = ready(shown);
  ASSERT_TRUE(reached) << shown;
  // The machine folder was installed with the drive configuration and the
  // module's system file.
  EXPECT_TRUE(fs::exists(folder_ / "C" / "C00SYCNF.ZEB"));
  EXPECT_TRUE(fs::exists(folder_ / "C" / "C03SYCNF.ZEB"));
  EXPECT_EQ(shown.find("invctl:"), std::string::npos) << shown;
}

TEST_F(InvctlInTmux, HomeAndEndMoveNothingIntoAFieldUnderXterm256color) {
  home_and_end_move_nothing_into_a_field("xterm-256color");
}
TEST_F(InvctlInTmux, HomeAndEndMoveNothingIntoAFieldUnderScreen) {
  home_and_end_move_nothing_into_a_field("screen");
}

// A terminal made smaller than 80x25 shows the one-line notice instead of a
// cut screen; made big again, the whole screen is back.
TEST_F(InvctlInTmux, ASmallTerminalShowsTheNoticeAndTheScreenComesBackWhole) {
  start_at_the_menu("tmux-256color");
  session_.tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(wait_for_text("invctl needs an 80x25 terminal")) << session_.screen();
  EXPECT_EQ(session_.screen().find("Menu 1"), std::string::npos) << session_.screen();
  session_.tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(wait_for_text(command_prompt)) << session_.screen();
  const std::string shown = session_.screen();
  EXPECT_EQ(shown.find("invctl needs"), std::string::npos) << shown;
  for (const char* row : {"ZEB Inventory Control", "Menu 1 - Data Entry and Printing", "1 Run Queue",
                          "63 Print Daily Invoices", "Command Queue: Empty"})
    EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;
  // And it still takes keys.
  session_.tmux("send-keys 2");
  const auto typed = [&](const std::string&) { return command_field() == "2"; };
  session_.poll(typed);
  EXPECT_EQ(command_field(), "2") << session_.screen();
}

// A headless run beside a live session on the same machine folder is
// refused with one line before it shows or writes anything; the live
// session goes on as before.
TEST_F(InvctlInTmux, AHeadlessRunBesideALiveSessionIsRefused) {
  start_at_the_menu("tmux-256color");
  const fs::path keys = folder_.string() + "-keys.txt";
  std::FILE* f = std::fopen(keys.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("5<Enter>71<Enter>ACME02<Enter>Y<Enter>", f);
  std::fclose(f);
  const fs::path errors = folder_.string() + "-errors.txt";
  const std::string command = std::string(INVCTL_BINARY) + " --machine " + folder_.string() + " --keys " +
                              keys.string() + " >/dev/null 2>" + errors.string();
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  std::FILE* e = std::fopen(errors.c_str(), "r");
  ASSERT_NE(e, nullptr);
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, e) != nullptr;
  std::fclose(e);
  EXPECT_TRUE(read);
  EXPECT_NE(std::string(line).find(folder_.string() + " is in use by another invctl session"),
            std::string::npos)
      << line;
  fs::remove(keys);
  fs::remove(errors);
  for (const auto& entry : fs::directory_iterator(folder_ / "C"))
    EXPECT_FALSE(entry.path().filename().string().starts_with("I-ACME02")) << entry.path();
  session_.tmux("send-keys 2");
  const auto typed = [&](const std::string&) { return command_field() == "2"; };
  session_.poll(typed);
  EXPECT_EQ(command_field(), "2") << session_.screen();
}

// Keys typed while the notice hides the screen are dropped: a command number
// and Enter typed at 70x20 leave the menu's field and queue as they were.
TEST_F(InvctlInTmux, KeysTypedWhileTheTerminalIsTooSmallChangeNothing) {
  start_at_the_menu("tmux-256color");
  session_.tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(wait_for_text("invctl needs an 80x25 terminal")) << session_.screen();
  // The keys are read while the terminal is still small (invctl has read
  // their four bytes) before it is made big again: a key is judged at the
  // size the program knows when it reads it.
  const auto bytes_read = [&] { return test_support::bytes_read_by(INVCTL_BINARY, folder_.string()); };
  const long long before = bytes_read();
  ASSERT_GE(before, 0) << "invctl is not running";
  session_.tmux("send-keys 2 5 Enter 2");
  const auto all_read = [&](const std::string&) { return bytes_read() >= before + 4; };
  session_.poll(all_read);
  ASSERT_GE(bytes_read(), before + 4) << "invctl never read the keys";
  EXPECT_NE(session_.screen().find("invctl needs an 80x25 terminal"), std::string::npos) << session_.screen();
  session_.tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(wait_for_text(command_prompt)) << session_.screen();
  const std::string shown = session_.screen();
  EXPECT_EQ(command_field(), "") << shown;
  EXPECT_NE(shown.find("Command Queue: Empty"), std::string::npos) << shown;
  // Keys typed at the full size are taken again.
  session_.tmux("send-keys 2");
  const auto typed = [&](const std::string&) { return command_field() == "2"; };
  session_.poll(typed);
  EXPECT_EQ(command_field(), "2") << session_.screen();
}

// A report on the screen in a real terminal, where a printing program looks
// for the operator's keys every few milliseconds rather than before every
// line: S stops it where it stands (the notice shows and the screen stands
// still), G lets it go on, Q ends it: the menu is back at once, where the
// whole report at its pace on the screen takes some ten seconds.
TEST_F(InvctlInTmux, TheOperatorKeysStopResumeAndEndAReportOnTheScreen) {
  // A company with its accounts, made headless by the year's first steps.
  for (const char* step : {"01-create-company", "02-customers-vendors-items"}) {
    const std::string command = std::string(INVCTL_BINARY) + " --machine " + folder_.string() + " --keys " +
                                INVCTL_SOURCE_DIR + "/tests/e2e/year/" + step + ".keys >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << step;
  }
  start_at_the_menu("tmux-256color");
  // Sign in, menu 2, the trial balance on the screen, run the queue.
  session_.tmux(
      "send-keys 4 Enter Enter ACME01 Enter SECRET Enter 01/05/26 Enter 01/06/26 Enter 5 Enter 33 Enter 1 "
      "Enter");
  ASSERT_TRUE(wait_for_text("RETURN")) << session_.screen();
  session_.tmux("send-keys Enter");
  ASSERT_TRUE(wait_for_text("Trial  Balance")) << session_.screen();
  session_.tmux("send-keys S");
  ASSERT_TRUE(wait_for_text("==>STOPPED<==")) << session_.screen();
  const std::string stopped = session_.screen();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(session_.screen(), stopped);
  session_.tmux("send-keys G");
  const auto going = [](const std::string& s) { return s.find("==>STOPPED<==") == std::string::npos; };
  EXPECT_TRUE(going(session_.poll(going, std::chrono::seconds(10)))) << session_.screen();
  session_.tmux("send-keys Q");
  const auto at_the_menu = [](const std::string& s) { return s.find(command_prompt) != std::string::npos; };
  EXPECT_TRUE(at_the_menu(session_.poll(at_the_menu, std::chrono::seconds(5)))) << session_.screen();
}

}  // namespace
