// The fault sweep: each main road of the module run on a company whose disk
// fails at the Nth change (any kind of operation, with 61, 70 and 71),
// then run again without a fault. Whatever N, the company is never left
// with a scratch copy, an unfinished log or a file cut inside a record, and
// the road run again ends with the company exactly as one clean run leaves
// it: every document there once, none half there.
//
// The normal test run tries a fixed sample of N per road; with
// INVCTL_FULL_SWEEP=1 (`make sweep`, run by CI) every N up to the last
// change the road makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/record_access.h"
#include "e2e/receiving_machine.h"
#include "launcher/launcher.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;

using Folder = std::map<std::string, std::string>;  // host name -> bytes

const std::string company_and_dates = e2e_test::company_and_dates();

struct Road {
  const char* name;
  std::string keys;
};

// The roads, each from the module menu with the company chosen.
std::vector<Road> roads() {
  return {
      {"journal entry", company_and_dates +
                            "14<Enter>1<Enter>1300<Enter>10<Enter>2100<Enter>10-<Enter><Enter>" +
                            "Count<Enter><Enter>Y<Enter><F1>"},
      {"receipt",
       company_and_dates + "12<Enter>1<Enter><Enter><Enter><Enter><Enter>2<Enter><Enter>Y<Enter>" +
           "INV-77<Enter><Enter><Enter><Enter><Enter><Enter>4<Enter>2<Enter><Enter><Enter><Enter>" +
           "<F1><Enter>12.50<Enter><Enter><Enter><Enter>Y<Enter><F1>"},
      {"post ledger",
       company_and_dates + "6<Enter>3<Enter>5<Enter>31<Enter>1<Enter><Enter>" + std::string(20, ' ')},
      {"create company", "5<Enter>71<Enter>ACME02<Enter>Y<Enter>"},
      {"edit accounts adds", company_and_dates +
                                 "5<Enter>72<Enter>1<Enter>1<Enter>3<Enter>1500<Enter>Extra<Enter>" +
                                 "Y<Enter>1510<Enter>More<Enter>Y<Enter><F1><F1><F1>"},
      {"change company code", company_and_dates + "5<Enter>74<Enter>GO<Enter>ACME03<Enter>Y<Enter>"},
  };
}

bool full_sweep() {
  const char* v = std::getenv("INVCTL_FULL_SWEEP");
  return v != nullptr && std::string_view(v) == "1";
}

class FaultSweep : public ::testing::Test {
 protected:
  FaultSweep() { e2e_test::install_receiving_machine(machine_, programs_); }

  fs::path drive_c() const { return machine_ / "C"; }
  // The company files of drive C (the printed report aside; the disk tests'
  // probe files are no part of a company).
  Folder data() const {
    Folder out;
    for (const auto& e : fs::directory_iterator(drive_c())) {
      const std::string name = e.path().filename().string();
      if (!name.starts_with("I-") || name.ends_with(".RPT")) continue;
      out[name] = test_support::read_text(e.path());
    }
    return out;
  }
  void restore(const Folder& f) {
    for (const auto& e : fs::directory_iterator(drive_c())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("I-") && !f.count(name)) fs::remove(e.path());
    }
    for (const auto& [name, bytes] : f) test_support::write_text(drive_c() / name, bytes);
  }

  // One session on the machine folder; `arm` sets the drive's faults once
  // the launcher has started. Returns every screen at a key wait, and how
  // many changes the disk saw.
  struct Run {
    std::string screens;
    int changes = 0;
  };
  Run run(const std::string& keys, int fail_nth = 0, int code = 0) {
    plat::HeadlessMachine hm(programs_, keys, {}, machine_);
    Run r;
    hm.machine().keyboard().set_before_wait([&] { r.screens += hm.screen() + "\n"; });
    plat::DriveFaults& f = hm.dos().drive('C')->faults;
    f.fail_op = plat::FaultOp::any;
    f.fail_nth = fail_nth > 0 ? fail_nth : 1 << 30;  // counting, never failing
    f.fail_code = code;
    launcher::Launcher launcher(hm.machine());
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
    }
    r.changes = f.ops_seen;
    return r;
  }

  // What the company must never hold, whatever stopped a road.
  void expect_whole(const std::string& where) {
    for (const auto& e : fs::directory_iterator(drive_c())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".~"), std::string::npos) << where << ": " << name << " left behind";
    }
    // The journal holds whole 17-byte records.
    for (const auto& [name, bytes] : data()) {
      if (name.ends_with(".J")) {
        EXPECT_EQ(bytes.size() % 17, 0u) << where << ": " << name;
      }
    }
  }

  void sweep(const Road& road) {
    SCOPED_TRACE(road.name);
    const Folder before = data();
    const Run clean = run(road.keys);
    ASSERT_EQ(clean.screens.find("Terminal error"), std::string::npos) << clean.screens;
    const Folder after = data();
    ASSERT_TRUE(after != before) << "the road changed nothing:\n"
                                 << clean.screens.substr(
                                        clean.screens.size() > 4000 ? clean.screens.size() - 4000 : 0);
    ASSERT_GT(clean.changes, 0);

    std::vector<int> ns;
    if (full_sweep()) {
      for (int n = 1; n <= clean.changes; ++n) ns.push_back(n);
    } else {
      for (int n : {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233})
        if (n <= clean.changes) ns.push_back(n);
      ns.push_back(clean.changes);
    }
    for (const int code : {61, 70, 71}) {
      for (const int n : ns) {
        const std::string where =
            std::string(road.name) + ", change " + std::to_string(n) + " fails with " + std::to_string(code);
        SCOPED_TRACE(where);
        restore(before);
        run(road.keys, n, code);
        expect_whole(where);
        if (data() == after) continue;  // the fault came after the road's last document
        // Run again without a fault: the road completes, once.
        const Run again = run(road.keys);
        expect_whole(where + ", run again");
        EXPECT_EQ(again.screens.find("Terminal error"), std::string::npos) << again.screens.substr(
            again.screens.find("Terminal error") > 3000 ? again.screens.find("Terminal error") - 3000 : 0,
            4000);
        const Folder now = data();
        for (const auto& [name, bytes] : after) {
          const auto it = now.find(name);
          if (it == now.end())
            ADD_FAILURE() << name << " missing after the road ran again";
          else
            EXPECT_EQ(it->second == bytes, true) << name << " differs from one clean run";
        }
        for (const auto& [name, bytes] : now)
          EXPECT_TRUE(after.count(name)) << name << " left over after the road ran again";
      }
    }
    restore(before);
  }

  const plat::ProgramTable programs_ = app::make_program_table();
  test_support::ScratchFolder scratch_{"invctl-fault-sweep-"};
  fs::path machine_ = scratch_.path() / "machine";
};

TEST_F(FaultSweep, JournalEntry) { sweep(roads()[0]); }
TEST_F(FaultSweep, Receipt) { sweep(roads()[1]); }
TEST_F(FaultSweep, PostLedger) { sweep(roads()[2]); }
TEST_F(FaultSweep, CreateCompany) { sweep(roads()[3]); }
TEST_F(FaultSweep, ChangeCompanyCode) { sweep(roads()[5]); }
TEST_F(FaultSweep, EditAccountsAdds) { sweep(roads()[4]); }

}  // namespace
