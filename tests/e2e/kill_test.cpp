// The real invctl binary killed at random moments (SIGTERM and SIGHUP, as a
// closed terminal sends it) while it adds accounts in Edit Accounts and
// while it posts the ledger. After every kill the next session opens the
// company and runs a command on it without an error, and leaves no scratch
// copy or log behind. The moments come from a fixed seed; the normal test
// run kills a few dozen times, INVCTL_FULL_SWEEP=1 (`make sweep`) a few
// hundred.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/record_access.h"
#include "e2e/receiving_machine.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "support/invctl_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::write_text;

const std::string company_and_dates = e2e_test::company_and_dates();

class KillTest : public ::testing::Test {
 protected:
  KillTest() { e2e_test::install_receiving_machine(machine_, app::make_program_table()); }

  // Starts invctl on the machine folder with `keys`; its pid.
  pid_t start(const std::string& keys, const fs::path& screens) {
    const fs::path key_file = dir_ / "keys.txt";
    write_text(key_file, keys);
    const std::vector<std::string> args = {INVCTL_BINARY,     "--machine", machine_.string(), "--keys",
                                           key_file.string(), "--screens", screens.string()};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // Runs a whole session; returns its screens.
  std::string session(const std::string& keys) {
    const fs::path screens = dir_ / "screens.txt";
    fs::remove(screens);
    const pid_t pid = start(keys, screens);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return read_text(screens);
  }
  // Starts a session and kills it after `delay`.
  void killed(const std::string& keys, std::chrono::microseconds delay, int signal) {
    const pid_t pid = start(keys, dir_ / "killed.txt");
    std::this_thread::sleep_for(delay);
    ::kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  void kill_at_random(const std::string& road, int runs) {
    // How long the road takes, to spread the kills over it.
    const std::string ledger_before = read_text(machine_ / "C" / "I-ACME01.L");
    const std::string status_before = read_text(machine_ / "C" / "I-ACME01.S");
    const auto t0 = std::chrono::steady_clock::now();
    const std::string clean = session(road);
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    // The road did its work when it was not killed.
    ASSERT_TRUE(read_text(machine_ / "C" / "I-ACME01.L") != ledger_before ||
                read_text(machine_ / "C" / "I-ACME01.S") != status_before)
        << clean.substr(clean.size() > 3000 ? clean.size() - 3000 : 0);
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int64_t> moment(0, std::max<int64_t>(1, span.count()));
    const std::string check = company_and_dates + "14<Enter>1<Enter><F1>";
    for (int run = 0; run < runs; ++run) {
      const int signal = run % 2 == 0 ? SIGTERM : SIGHUP;
      const auto delay = std::chrono::microseconds(moment(random));
      SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay.count()) + " us");
      killed(road, delay, signal);
      // The next session opens the company and runs a command on it.
      const std::string screens = session(check);
      ASSERT_NE(screens.find("I/C - Enter General Journal: (C) ACME01"), std::string::npos) << screens;
      ASSERT_EQ(screens.find("Terminal error"), std::string::npos) << screens;
      for (const auto& e : fs::directory_iterator(machine_ / "C"))
        ASSERT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }
  }

  int runs() const {
    const char* v = std::getenv("INVCTL_FULL_SWEEP");
    return v != nullptr && std::string_view(v) == "1" ? 150 : 12;
  }

  test_support::ScratchFolder scratch_{"invctl-kill-"};
  fs::path dir_ = scratch_.path();
  fs::path machine_ = dir_ / "machine";
};

TEST_F(KillTest, EditAccountsAddsKilledAnywhereLeaveACompanyThatOpens) {
  std::string road = company_and_dates + "5<Enter>72<Enter>1<Enter>1<Enter>3<Enter>";
  for (int k = 0; k < 6; ++k)
    road += std::to_string(1500 + k) + "<Enter>Account " + std::to_string(k) + "<Enter>Y<Enter>";
  road += "<F1><F1><F1>";
  kill_at_random(road, runs());
}

TEST_F(KillTest, PostLedgerKilledAnywhereLeavesACompanyThatOpens) {
  // A receipt gives the posting something to post; then the posting is killed.
  session(company_and_dates +
          "12<Enter>1<Enter><Enter><Enter><Enter><Enter>2<Enter><Enter>Y<Enter>INV-77<Enter>" +
          "<Enter><Enter><Enter><Enter><Enter>4<Enter>2<Enter><Enter><Enter><Enter><F1><Enter>12.50<Enter>" +
          "<Enter><Enter><Enter>Y<Enter><F1>");
  kill_at_random(
      company_and_dates + "6<Enter>3<Enter>5<Enter>31<Enter>1<Enter><Enter>" + std::string(20, ' '), runs());
}

}  // namespace
