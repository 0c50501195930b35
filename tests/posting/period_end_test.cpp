// C03PCL on the headless machine with the real launcher: End-of-Period (41)
// and End-of-Year (42) on a company built here, checked file by file and
// byte by byte; the screens, the program disk request and the chain back to
// the queue runner; a write-protected, a full and a failing data disk, a
// damaged item index and the remains of an interrupted roll, none of which
// may leave the company half rolled.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/memory_image.h"
#include "common/period_end_files.h"
#include "common/program_fixture.h"
#include "launcher/shared_memory.h"
#include "launcher/system_block.h"
#include "period_end_company.h"
#include "platform/runtime_machine.h"
#include "posting/programs.h"

namespace {

using common_test::ProgramTest;
using common_test::TestProgram;
using posting_test::Bytes;
using posting_test::Files;
using posting_test::SampleCompany;

constexpr std::string_view prefix = "B:I-ACME01";
constexpr int index_block_size = 4 * 8000 + 4;
const std::vector<int> sample_starts = {1, 24, 25, 25, 25, 25, 25, 25};

class PeriodEndProgram : public ProgramTest {
 protected:
  struct Options {
    bool load_index = true;    // the queue runner loaded block 4
    bool program_disk = true;  // C03PLD.EXE on the program drive
    bool run_queue = false;    // the queue runner stand-in runs a queued 41 or 42
    float journal_state = 2;
  };

  // A session for `command` with the sample company on B: (a diskette).
  void start(int command, std::string_view keys, Options options) {
    launcher.reset();
    road.clear();
    shots.clear();
    arrivals.clear();
    setup.current = {2, uint8_t(command), 0};
    setup.queue = queue;
    posting::register_programs(table);
    add("C03SET", [](TestProgram& p) {
      const launcher::SystemBlock sb = p.system_block();
      sb.set_drive_type('C', launcher::DriveType::fixed);
      sb.set_drive_type('B', launcher::DriveType::removable);
      p.session().set_company_code("ACME01");
      p.session().set_index_capacity(8000);
      // The module's memory, as the queue runner's first run asks for it.
      p.hand_over_to_launcher(1, "C03SE2.EXE", "", 38401);
    });
    add("C03SE2", [load = options.load_index](TestProgram& p) {
      if (load) {
        auto a = launcher::LauncherArea::find(plat::machine_of(p.rt()).memory());
        launcher::SharedMemory memory(*a);
        memory.allocate_block(4, index_block_size);
        common::load_memory_image(
            p.rt(), 1, std::string(prefix) + ".XX",
            common::MemoryTarget{a->segment(), memory.block_address(4), index_block_size});
        p.session().set_index_loaded(1);
      }
      p.chain_to_program("PCL");
    });
    add("C03QRN", [this, run_queue = options.run_queue](TestProgram& p) {
      arrivals.push_back(shot());
      const launcher::SessionBlock s = p.session();
      first_queued_command = s.queued(0).command_number;
      const int next = s.queued(0).command_number;
      if (run_queue && (next == 41 || next == 42)) {
        // The queue runner's shift: the next command becomes current.
        s.set_current_command(s.queued(0));
        for (int i = 0; i < 13; ++i) s.set_queued(i, s.queued(i + 1));
        s.set_queued(13, {});
        p.chain_to_program("PCL");
      }
      p.hand_over_to_launcher(0, "", "", 0);
    });
    add("C03PLD", {});  // never started: its file stands for the program disk
    boot("C03SET", keys,
         options.program_disk ? std::vector<std::string>{} : std::vector<std::string>{"C03PLD"});
    hm->add_drive('B', plat::DriveKind::removable);
    plat::Runtime rt(hm->machine(), "TEST");
    company = posting_test::write_sample_company(rt, prefix, options.journal_state);
    rt.close_all();
    faults().writes_seen = 0;
  }

  void failure_at_each_write(int part, int parts);
  plat::DriveFaults& faults() { return hm->dos().drive('B')->faults; }
  Files files_on_b() {
    Files out;
    for (const auto& f : hm->dos().find("B:*.*")) out[f.name] = hm->dos().read_all("B:" + f.name);
    return out;
  }
  Bytes file(std::string_view extension) {
    return hm->dos().read_all(std::string(prefix) + std::string(extension));
  }

  // ---- what the rolls make of the sample company ----

  std::vector<posting_test::SampleAccount> gl(std::initializer_list<double> numbers) const {
    std::vector<posting_test::SampleAccount> out;
    for (double n : numbers) out.push_back(company.gl.at(n));
    return out;
  }
  // End-of-Period: every account of 1000 and above gets its period amount
  // into its balance forward (nearest cent, halves up).
  Files after_period(const Files& before) const {
    std::vector<posting_test::SampleAccount> rolled = gl({1010, 1200, 1300, 2010, 4010, 5010, 9999});
    for (auto& a : rolled) {
      a.value.balance_forward = std::floor(a.value.balance_forward + a.value.period_amount + 0.5);
      a.value.period_amount = 0;
    }
    Files after = before;
    after["I-ACME01.L"] = posting_test::ledger_with(before.at("I-ACME01.L"), rolled);
    std::map<int, common::Item> items = {{1, company.items.at(1)}, {3, company.items.at(3)}};
    for (auto& [r, it] : items) {
      it.a.units_sold_ptd = 0;
      it.b.cost_of_sales_ptd = 0;
      it.b.sales_ptd = 0;
    }
    after["I-ACME01.INV"] = posting_test::items_with(before.at("I-ACME01.INV"), items);
    settle_period_files(after);
    return after;
  }
  // End-of-Year after an End-of-Period: income and expense accounts
  // (9999 is income) are cleared with their first chain word, and the
  // items' year figures too.
  Files after_year(const Files& before) const {
    std::vector<posting_test::SampleAccount> cleared = gl({4010, 5010, 9999});
    for (auto& a : cleared) {
      a.value.balance_forward = 0;
      a.value.period_amount = 0;
      a.value.aux_1 = 0;
    }
    Files after = before;
    after["I-ACME01.L"] = posting_test::ledger_with(before.at("I-ACME01.L"), cleared);
    std::map<int, common::Item> items = {{1, company.items.at(1)}, {3, company.items.at(3)}};
    for (auto& [r, it] : items) {
      it.a.units_sold_ptd = 0;
      it.a.units_sold_ytd = 0;
      it.b.cost_of_sales_ptd = 0;
      it.b.sales_ptd = 0;
      it.b.cost_of_sales_ytd = 0;
      it.b.sales_ytd = 0;
    }
    after["I-ACME01.INV"] = posting_test::items_with(before.at("I-ACME01.INV"), items);
    settle_period_files(after);
    return after;
  }
  // Both: an empty journal, no daily invoices, fresh cost accumulators and
  // the period cells of the status file at 0.
  static void settle_period_files(Files& after) {
    after["I-ACME01.J"] = {};
    after.erase("I-ACME01.VO");
    after["I-ACME01.M"] = posting_test::fresh_cost_file();
    after["I-ACME01.S"] = posting_test::status_text({{2, " 57 "},
                                                     {4, " 1043 "},
                                                     {5, " 870615 "},
                                                     {11, " 1 "},
                                                     {12, " 3 "},
                                                     {13, " 1 "},
                                                     {15, " 1 "},
                                                     {16, " 3 "},
                                                     {17, " 6 "},
                                                     {18, " 8000.01 "},
                                                     {19, " 1 "},
                                                     {20, " 1 "},
                                                     {21, " 7 "},
                                                     {22, " 2 "}},
                                                    sample_starts);
  }

  std::vector<launcher::QueueEntry> queue = {{1, 21, 0}};
  SampleCompany company;
  std::vector<common_test::Shot> arrivals;  // the screen as the queue runner found it
  int first_queued_command = -1;
};

void expect_same_files(const Files& got, const Files& want) {
  for (const auto& [name, bytes] : want) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(got.count(name));
    EXPECT_EQ(got.at(name), bytes);
  }
  for (const auto& [name, bytes] : got) EXPECT_TRUE(want.count(name)) << "left behind: " << name;
}

TEST_F(PeriodEndProgram, EndOfPeriodRollsThePeriodIntoTheBalancesForward) {
  start(41, "", {});
  const Files before = files_on_b();
  ASSERT_TRUE(before.count("I-ACME01.VO"));
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03SE2", "C03PCL", "C03QRN"}));
  EXPECT_EQ(first_queued_command, 21);  // the queue goes on
  expect_same_files(files_on_b(), after_period(before));

  // The cases of the roll, spelled out: 100.00 less 40.00 leaves 60.00;
  // -10.5 cents round half up to -10; the customer keeps its amounts.
  plat::Runtime rt(hm->machine(), "TEST");
  common::open_ledger_file(rt, prefix);
  EXPECT_EQ(common::read_ledger_record_at(rt, company.gl.at(1010).record).balance_forward, 6000);
  EXPECT_EQ(common::read_ledger_record_at(rt, company.gl.at(1300).record).balance_forward, -10);
  EXPECT_EQ(common::read_ledger_record_at(rt, company.customer.record), company.customer.value);
  common::open_item_file(rt, prefix);
  const common::Item item = common::read_item_at(rt, 1);
  EXPECT_EQ(item.a.units_sold_ptd, 0);
  EXPECT_EQ(item.a.units_sold_ytd, 140);
  rt.close_all();

  // The screen the program leaves: its title over a cleared screen.
  ASSERT_EQ(arrivals.size(), 1u);
  const common_test::Shot& s = arrivals[0];
  EXPECT_EQ(s.row(1).substr(19, 42), "I/C - End-of-Period Processing: (B) ACME01");
  EXPECT_EQ(s.row(0).substr(31, 17), "Inventory Control");
  EXPECT_EQ(s.row(0).substr(72), " 2.41");  // rows come without trailing blanks
  EXPECT_EQ(s.attr(0, 73), common_test::inverse_attr);
  for (int r = 3; r < 24; ++r) EXPECT_EQ(s.row(r), "") << r;
  EXPECT_TRUE(shots.empty());  // no dialogue at all
}

TEST_F(PeriodEndProgram, EndOfPeriodWithNothingPostedSinceTheLastOneKeepsEveryBalance) {
  // Run twice: the second run finds journal state 0 and changes nothing.
  queue = {{2, 41, 0}};
  start(41, "", {.run_queue = true});
  const Files before = files_on_b();
  run();
  ASSERT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03SE2", "C03PCL", "C03QRN", "C03PCL",
                                            "C03QRN"}));
  expect_same_files(files_on_b(), after_period(before));

  // With journal state 0 the period amount counts as nothing: the balance
  // forward is only brought to whole cents.
  start(41, "", {.journal_state = 0});
  const Files unposted = files_on_b();
  run();
  Files want = after_period(unposted);
  std::vector<posting_test::SampleAccount> kept = gl({1010, 1200, 1300, 2010, 4010, 5010, 9999});
  for (auto& a : kept) {
    a.value.balance_forward = std::floor(a.value.balance_forward + 0.5);
    a.value.period_amount = 0;
  }
  want["I-ACME01.L"] = posting_test::ledger_with(unposted.at("I-ACME01.L"), kept);
  expect_same_files(files_on_b(), want);
}

TEST_F(PeriodEndProgram, EndOfPeriodThenEndOfYearInOneQueue) {
  queue = {{2, 42, 0}, {1, 21, 0}};
  start(41, "", {.run_queue = true});
  const Files before = files_on_b();
  run();
  ASSERT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03SE2", "C03PCL", "C03QRN", "C03PCL",
                                            "C03QRN"}));
  const Files want = after_year(after_period(before));
  expect_same_files(files_on_b(), want);

  // What the year end did on its own: income -5120.00 and expense to 0,
  // the asset accounts as the period end left them.
  plat::Runtime rt(hm->machine(), "TEST");
  common::open_ledger_file(rt, prefix);
  const common::LedgerRecord sales = common::read_ledger_record_at(rt, company.gl.at(4010).record);
  EXPECT_EQ(sales.balance_forward, 0);
  EXPECT_EQ(sales.aux_1, 0);
  EXPECT_EQ(sales.aux_2, 19);
  EXPECT_EQ(common::read_ledger_record_at(rt, company.gl.at(1010).record).balance_forward, 6000);
  EXPECT_EQ(common::read_ledger_record_at(rt, company.gl.at(3999.5).record), company.gl.at(3999.5).value);
  common::open_item_file(rt, prefix);
  const common::Item item = common::read_item_at(rt, 1);
  EXPECT_EQ(item.a.units_sold_ytd, 0);
  EXPECT_EQ(item.b.sales_ytd, 0);
  EXPECT_EQ(common::read_item_at(rt, 5), company.items.at(5));  // the freed slot is no item
  rt.close_all();

  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[1].row(1).substr(20, 40), "I/C - End-of-Year Processing: (B) ACME01");
  EXPECT_EQ(arrivals[1].row(0).substr(72), " 2.42");
  EXPECT_EQ(first_queued_command, 21);
}

TEST_F(PeriodEndProgram, TheProgramDiskIsAskedForUntilItIsThere) {
  start(41, "x<BS><Enter>", {.program_disk = false});
  // The disk goes in while the request waits for its second key: a key
  // other than Enter only shows the request again, Enter finds the disk.
  int waits = 0;
  hm->machine().keyboard().set_before_wait([this, &waits] {
    shots.push_back(shot());
    if (++waits == 2) hm->dos().write_all("C:C03PLD.EXE", Bytes{'x'});
  });
  const Files before = files_on_b();
  run();
  EXPECT_EQ(road.back(), "C03QRN");
  ASSERT_EQ(shots.size(), 3u);
  const std::vector<std::string> request = {"Please  insure   that   your",
                                            "Inventory Control Posting",
                                            "and Maintenance disk is in",
                                            "drive C.",
                                            "",
                                            "  When ready press  RETURN"};
  for (const common_test::Shot& s : shots) {
    for (size_t i = 0; i < request.size(); ++i)
      EXPECT_EQ(s.row(12 + int(i)), request[i].empty() ? "" : std::string(26, ' ') + request[i]) << i;
    EXPECT_EQ(s.attr(17, 45), common_test::inverse_attr);  // the Enter-key name
    EXPECT_EQ(s.attr(17, 44), common_test::normal_attr);
    EXPECT_EQ(s.row(5), "");
  }
  EXPECT_EQ(shots[1].beeps, shots[0].beeps + 1);  // "x" is refused
  // The roll was complete before the request.
  expect_same_files(files_on_b(), after_period(before));
}

// ---- failures: the company stays as it was ----

struct Failure {
  const char* name;
  std::function<void(plat::DriveFaults&)> fault;
  const char* shows;
  const char* also = "of program  341";
};

TEST_F(PeriodEndProgram, ADataDiskThatCannotTakeTheRollLeavesTheCompanyAsItWas) {
  // The bytes the rolled copies need: ledger, items, status and cost files.
  start(41, "", {});
  const Files before = files_on_b();
  const int64_t needed = int64_t(before.at("I-ACME01.L").size() + before.at("I-ACME01.INV").size() + 88 +
                                 after_period(before).at("I-ACME01.S").size());
  const Failure cases[] = {
      {"write protected", [](plat::DriveFaults& f) { f.write_protected = true; }, "Terminal error  70 ",
       "Data Disk Write Protected"},
      {"full", [](plat::DriveFaults& f) { f.full_after = 0; }, "Terminal error  61 "},
      {"full after the ledger",
       [&](plat::DriveFaults& f) { f.full_after = int64_t(before.at("I-ACME01.L").size()); },
       "Terminal error  61 "},
      {"full a byte short", [&](plat::DriveFaults& f) { f.full_after = needed - 1; }, "Terminal error  61 "},
      {"no room for a new file", [](plat::DriveFaults& f) { f.full_for_new_files = true; },
       "Terminal error  61 "},
      {"device error",
       [](plat::DriveFaults& f) {
         f.fail_nth_write = 40;
         f.fail_nth_write_code = 57;
       },
       "Terminal error  57 "},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    for (int command : {41, 42}) {
      SCOPED_TRACE(command);
      start(command, "<Enter>", {.journal_state = float(command == 41 ? 2 : 0)});
      const Files unchanged = files_on_b();
      c.fault(faults());
      run();
      EXPECT_TRUE(shown(c.shows));
      EXPECT_TRUE(shown(c.also));
      EXPECT_EQ(road.back(), "C03QRN");
      EXPECT_EQ(first_queued_command, 0);  // the rest of the queue is dropped
      faults() = plat::DriveFaults{};
      expect_same_files(files_on_b(), unchanged);
    }
  }
}

// A failure at each write of a roll in turn (those of `part` of `parts`),
// each followed by a run without one; the parts run side by side.
void PeriodEndProgram::failure_at_each_write(int part, int parts) {
  // How many writes a whole roll takes, then a run failing at each of them.
  start(41, "", {});
  const Files before = files_on_b();
  run();
  const int writes = faults().writes_seen;
  ASSERT_GT(writes, 20);
  for (int n = 1 + (writes + 1) * part / parts; n <= (writes + 1) * (part + 1) / parts; ++n) {
    SCOPED_TRACE(n);
    start(41, "<Enter>", {});
    faults().fail_nth_write = n;
    run();
    faults().fail_nth_write = 0;
    const Files got = files_on_b();
    if (n <= writes) {
      EXPECT_TRUE(shown("Terminal error  61 "));
      expect_same_files(got, before);
      // The next run makes the one roll.
      start(41, "", {});
      for (const auto& [name, bytes] : got) hm->dos().write_all(name, bytes);
      run();
      expect_same_files(files_on_b(), after_period(before));
    } else {
      EXPECT_TRUE(shots.empty());
      expect_same_files(got, after_period(before));
    }
  }
}

TEST_F(PeriodEndProgram, AFailureAtAnyWriteLeavesTheCompanyAsItWas_1) { failure_at_each_write(0, 4); }
TEST_F(PeriodEndProgram, AFailureAtAnyWriteLeavesTheCompanyAsItWas_2) { failure_at_each_write(1, 4); }
TEST_F(PeriodEndProgram, AFailureAtAnyWriteLeavesTheCompanyAsItWas_3) { failure_at_each_write(2, 4); }
TEST_F(PeriodEndProgram, AFailureAtAnyWriteLeavesTheCompanyAsItWas_4) { failure_at_each_write(3, 4); }

TEST_F(PeriodEndProgram, AKillAtAnyStepOfTheCommitLeavesTheCompanyAsItWasOrRolledAtTheNextStart) {
  int killed = 0;
  for (int step = 1; step < 100; ++step) {
    SCOPED_TRACE("killed at commit step " + std::to_string(step));
    start(41, "", {});
    const Files before = files_on_b();
    hm->dos().stop_commit_at(step);
    try {
      run();
    } catch (const plat::CommitStopped& s) {
      EXPECT_EQ(s.step, step);
      ++killed;
      next_start({'B'});
      // Until the group's log is complete nothing is rolled; from then on
      // the start finishes the roll.
      expect_same_files(files_on_b(), step == 1 ? before : after_period(before));
      continue;
    }
    expect_same_files(files_on_b(), after_period(before));
    break;
  }
  EXPECT_GE(killed, 3);
}

// Removals that fail from the Nth on, whatever N: the roll's copies (the
// rolled files and the old files moved aside) never reach the disk, so no
// failed removal can leave one there, and the company is as before the roll
// or rolled whole.
TEST_F(PeriodEndProgram, RemovalsThatFailLeaveNoRolledOrOldCopyBehind) {
  start(41, "", {});
  const Files before = files_on_b();
  faults().fail_op = plat::FaultOp::remove;
  faults().fail_nth = 1 << 30;  // counting, never failing
  run();
  const int removals = faults().ops_seen;
  ASSERT_GT(removals, 0);
  const common::PeriodEndNames names = common::period_end_names("B:", "ACME01");
  for (const int code :
       {plat::err::device_io_error, plat::err::permission_denied, plat::err::disk_not_ready}) {
    for (int n = 1; n <= removals; ++n) {
      SCOPED_TRACE("removal " + std::to_string(n) + " on fails with " + std::to_string(code));
      start(41, "<Enter>", {});
      faults().fail_op = plat::FaultOp::remove;
      faults().fail_nth = n;
      faults().fail_code = code;
      faults().keep_failing = true;
      run();
      EXPECT_TRUE(shown("Terminal error  " + std::to_string(code) + " "));
      next_start({'B'});
      for (const std::string& copies : {names.rolled, names.backup})
        for (const plat::FoundFile& f : hm->dos().find(copies + ".*"))
          ADD_FAILURE() << f.name << " left behind";
      const Files got = files_on_b();
      if (got != before) expect_same_files(got, after_period(before));
    }
  }
}

TEST_F(PeriodEndProgram, ASwapThatFailsPutsTheOldFilesBack) {
  // A name the disk holds but DOS does not show (a folder) stops a rename:
  // first where an old file is to be moved aside (the status and ledger
  // files are aside already), then where the first rolled copy is to go in
  // (every old file is aside by then; this company has no journal file).
  struct Case {
    const char* name;
    const char* folder;
    bool without_journal;
  } cases[] = {
      {"moving aside", "I#ACME01.INV", false},
      {"moving in", "I-ACME01.J", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(41, "<Enter>", {});
    if (c.without_journal) hm->dos().remove(std::string(prefix) + ".J");
    std::filesystem::create_directory(hm->drive_folder('B') / c.folder);
    const Files unchanged = files_on_b();
    run();
    EXPECT_TRUE(shown("Terminal error  58 "));
    EXPECT_EQ(first_queued_command, 0);
    expect_same_files(files_on_b(), unchanged);
  }
}

TEST_F(PeriodEndProgram, ADamagedItemIndexStopsTheRollBeforeAnythingChanges) {
  struct Case {
    const char* name;
    Options options;
    bool cut_item_file = false;
  } cases[] = {
      // Item 7's record B lies beyond the item file.
      {"record past the file", {}, true},
      {"no index block", {.load_index = false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(41, "<Enter>", c.options);
    if (c.cut_item_file) {
      Bytes inv = file(".INV");
      inv.resize(3 * 73);
      hm->dos().write_all(std::string(prefix) + ".INV", inv);
    }
    const Files unchanged = files_on_b();
    run();
    EXPECT_TRUE(shown("Terminal error  63 "));
    EXPECT_EQ(road.back(), "C03QRN");
    expect_same_files(files_on_b(), unchanged);
  }
}

TEST_F(PeriodEndProgram, TheRemainsOfAnInterruptedRollAreUndoneFirst) {
  start(41, "", {});
  const Files before = files_on_b();
  // A roll stopped during its swap: every old file moved aside, the rolled
  // journal and cost file already moved in, the other copies still waiting.
  for (const char* ext : {".S", ".L", ".INV", ".M", ".J", ".VO"})
    hm->dos().rename(std::string("B:I-ACME01") + ext, std::string("B:I#ACME01") + ext);
  for (const char* name : {"B:I-ACME01.J", "B:I-ACME01.M", "B:I!ACME01.INV", "B:I!ACME01.L", "B:I!ACME01.S"})
    hm->dos().write_all(name, Bytes(40, 0x66));
  run();
  expect_same_files(files_on_b(), after_period(before));

  // A finished roll whose old files could not be removed: they go.
  start(41, "", {});
  const Files second = files_on_b();
  hm->dos().write_all("B:I#ACME01.L", Bytes(51, 1));
  hm->dos().write_all("B:I!ACME01.S", Bytes(5, 2));
  run();
  expect_same_files(files_on_b(), after_period(second));
}

}  // namespace
