// Create Company (71) and Change Company Code (74) the way a user runs them
// (the real launcher on a machine folder whose drive C holds company
// ACME01), stopped where a kill or a failing disk can stop them: at every
// step of the commit that writes the company, and with drive C failing from
// its Nth change on, whatever the change and with 61, 70 and 71. The next
// start (a new machine on the same folder) finds one whole company: the
// files of every company as before the command, or as one clean run leaves
// them; no scratch copy and no redo log; and the company opens under its
// code in the menu and runs a command.
//
// The normal test run fails the disk from an even sample of some 30
// changes of the session on; with INVCTL_FULL_SWEEP=1 (`make sweep`) from
// every one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/program_table.h"
#include "e2e/receiving_machine.h"
#include "launcher/launcher.h"
#include "platform/headless.h"
#include "platform/redo_log.h"
#include "support/before_or_after.h"
#include "support/company_invariants.h"
#include "support/invctl_run.h"
#include "support/sweep.h"

namespace {

namespace fs = std::filesystem;

using Folder = std::map<std::string, std::string>;  // host name -> bytes

struct Command {
  const char* name;
  const char* program;      // the program that writes the company
  std::string keys;         // from the module menu
  std::string before_code;  // the company the start opens when the command left nothing
  std::string after_code;   // the company the command leaves
  bool new_company;         // the command makes `after_code` a new company
};

const Command create_company{"create company", "C03CMP", "5<Enter>71<Enter>ACME02<Enter>Y<Enter>",
                             "ACME01",         "ACME02", true};
const Command change_code{"change company code",
                          "C03CMP",
                          e2e_test::company_and_dates() + "5<Enter>74<Enter>GO<Enter>ACME03<Enter>Y<Enter>",
                          "ACME01",
                          "ACME03",
                          false};

class CompanyCommit : public ::testing::Test {
 protected:
  CompanyCommit() { e2e_test::install_receiving_machine(machine_, programs_); }

  fs::path drive_c() const { return machine_ / "C"; }
  // The files of every company on drive C ("I-" + code), the printed
  // reports aside.
  Folder companies() const {
    Folder out;
    for (const auto& e : fs::directory_iterator(drive_c())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("I-") && !name.ends_with(".RPT")) out[name] = test_support::read_text(e.path());
    }
    return out;
  }
  // The codes of the companies whose configuration file is on drive C.
  std::set<std::string> codes(const Folder& f) const {
    std::set<std::string> out;
    for (const auto& [name, bytes] : f)
      if (name.ends_with(".CNF")) out.insert(name.substr(2, name.size() - 6));
    return out;
  }

  // What a run stops at: the commit's step (stop_commit_at), or drive C's
  // Nth change and every one after it, with `code`.
  struct Stop {
    int commit_step = 0;
    int fail_from = 0;
    int code = 0;
  };
  struct Run {
    bool killed = false;
    int changes = 0;  // the changes drive C saw
  };
  // One session on the machine folder with `keys`, stopped at `stop`.
  Run run(const Command& c, const Stop& stop) {
    plat::HeadlessMachine hm(programs_, c.keys, {}, machine_);
    Run r;
    plat::DriveFaults& f = hm.dos().drive('C')->faults;
    f.fail_op = plat::FaultOp::any;
    f.fail_nth = stop.fail_from > 0 ? stop.fail_from : 1 << 30;  // counting, never failing
    f.fail_code = stop.code;
    f.keep_failing = true;
    // The kill is armed for the commit of the command's program only.
    hm.machine().set_program_listener(
        [&](const std::string& name) { hm.dos().stop_commit_at(name == c.program ? stop.commit_step : 0); });
    launcher::Launcher launcher(hm.machine());
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
    } catch (const plat::CommitStopped& s) {
      EXPECT_EQ(s.step, stop.commit_step);
      r.killed = true;
    }
    r.changes = f.ops_seen;
    return r;
  }

  // A clean run of `c`: the companies before and after it, and the run.
  struct Clean {
    Folder before, after;
    Run run;
  };

  // The next start after a run: drive C holds the companies as before the
  // command or as after it, whole, with nothing a run leaves on its way;
  // the company opens under its code and runs a command. The code of the
  // company the start finds ("" when neither).
  std::string expect_next_start_whole(const Command& c, const Clean& clean) {
    const std::string code = next_start_finds(c, clean);
    if (code.empty()) return code;
    // A new company holds every invariant; a company the command renamed
    // is compared byte for byte.
    const bool new_company = c.new_company && code == c.after_code;
    if (new_company) {
      SCOPED_TRACE("company " + code);
      test_support::CompanyInvariants(drive_c(), code).check();
    }
    const std::string keys = e2e_test::company_and_dates("12/17/26", code) + "14<Enter>1<Enter><F1>";
    plat::HeadlessMachine hm(programs_, keys, {}, machine_);
    std::string screens;
    hm.machine().keyboard().set_before_wait([&] { screens += hm.screen() + "\n"; });
    launcher::Launcher launcher(hm.machine());
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
    }
    // The queued command runs on the company: a new company's first asks
    // for its configuration.
    const std::string runs = new_company ? "been specified for company (C) " + code + "."
                                         : "I/C - Enter General Journal: (C) " + code;
    EXPECT_NE(screens.find(runs), std::string::npos) << screens;
    EXPECT_EQ(screens.find("Incorrect Data Disk"), std::string::npos) << screens;
    EXPECT_EQ(screens.find("Terminal error"), std::string::npos) << screens;
    return code;
  }

  // Mounts drive C as a new machine does and checks its files; the code of
  // the company `c` concerns as the start finds it ("" when the files are
  // neither as before nor as after the command).
  std::string next_start_finds(const Command& c, const Clean& clean) {
    { plat::HeadlessMachine mounted(programs_, {}, {}, machine_); }
    for (const auto& e : fs::directory_iterator(drive_c())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".~"), std::string::npos) << name << " left behind";
      EXPECT_NE(name, plat::redo_log_name) << "a redo log left behind";
    }
    const Folder now = companies();
    if (now == clean.before) return c.before_code;
    if (now == clean.after) return c.after_code;
    ADD_FAILURE() << "the companies are neither as before nor as after the command:"
                  << test_support::mixed_files(now, clean.before, clean.after);
    return {};
  }

  void restore(const Folder& f) {
    for (const auto& e : fs::directory_iterator(drive_c())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("I-") && !f.count(name)) fs::remove(e.path());
    }
    for (const auto& [name, bytes] : f) test_support::write_text(drive_c() / name, bytes);
  }

  Clean clean_run(const Command& c) {
    Clean clean;
    clean.before = companies();
    clean.run = run(c, Stop{});
    clean.after = companies();
    EXPECT_NE(clean.after, clean.before) << c.name << " changed nothing";
    EXPECT_EQ(codes(clean.after).count(c.after_code), 1u);
    EXPECT_GT(clean.run.changes, 0);
    restore(clean.before);
    return clean;
  }

  void kill_at_every_step(const Command& c) {
    const Clean clean = clean_run(c);
    int killed = 0;
    for (int step = 1; step < 100; ++step) {
      const std::string where = std::string(c.name) + ", killed at commit step " + std::to_string(step);
      SCOPED_TRACE(where);
      restore(clean.before);
      if (!run(c, {.commit_step = step}).killed) break;
      ++killed;
      // Until the log is complete the disk holds the company as before;
      // from then on the start finishes the command.
      EXPECT_EQ(expect_next_start_whole(c, clean), step == 1 ? c.before_code : c.after_code);
    }
    EXPECT_GE(killed, 3);
    restore(clean.before);
  }

  void fail_from_every_change(const Command& c) {
    const Clean clean = clean_run(c);
    int failed = 0;
    for (const int code : {61, 70, 71}) {
      for (const int n : test_support::sweep_of(clean.run.changes, 30)) {
        const std::string where = std::string(c.name) + ", drive C failing with " + std::to_string(code) +
                                  " from change " + std::to_string(n);
        SCOPED_TRACE(where);
        restore(clean.before);
        run(c, {.fail_from = n, .code = code});
        if (companies() != clean.after) ++failed;
        expect_next_start_whole(c, clean);
      }
    }
    EXPECT_GT(failed, 0);
    restore(clean.before);
  }

  const plat::ProgramTable programs_ = app::make_program_table();
  test_support::ScratchFolder scratch_{"invctl-company-commit-"};
  fs::path machine_ = scratch_.path() / "machine";
};

TEST_F(CompanyCommit, CreateCompanyKilledAtEveryStepOfItsCommit) { kill_at_every_step(create_company); }
TEST_F(CompanyCommit, ChangeCompanyCodeKilledAtEveryStepOfItsCommit) { kill_at_every_step(change_code); }
TEST_F(CompanyCommit, CreateCompanyOnADiskFailingFromAnyChangeOn) { fail_from_every_change(create_company); }
TEST_F(CompanyCommit, ChangeCompanyCodeOnADiskFailingFromAnyChangeOn) { fail_from_every_change(change_code); }

}  // namespace
