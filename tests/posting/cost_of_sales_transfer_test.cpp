// The cost-of-sales transfer: the entry built from the department sums, and
// C03PLD on the machine, including a full disk while it writes the entry.
#include "posting/cost_of_sales_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "post_ledger_company.h"

namespace {

using namespace posting_test;
using common::JournalLine;

// Departments are numbered from 1 while the array starts at 0, so {3, 2500} lands in element 2.
// Departments not listed stay 0, and one listed twice keeps its last sum.
common::DepartmentCosts sums(std::initializer_list<std::pair<int, double>> by_department) {
  common::DepartmentCosts c{};
  for (const auto& [d, x] : by_department) c[size_t(d - 1)] = x;
  return c;
}

// Departments 1, 3 and 5 have accounts here; department 2 has none, so its 700 joins department
// 1's 100 to make the 800 line. The inventory line comes first and carries the total with its sign
// reversed, which makes the lines of an entry sum to 0.
TEST(CostOfSalesEntry, LinesFollowTheDepartmentsAndTheirAccounts) {
  namespace cn = common::config_number;
  common::CompanyConfig config = common::new_company_config("T");
  config.numbers[cn::inventory_account] = inventory;
  config.numbers[cn::department_cost_of_sales_account(1)] = cost_1;
  config.numbers[cn::department_cost_of_sales_account(3)] = cost_3;
  config.numbers[cn::department_cost_of_sales_account(5)] = cost_5;
  const struct {
    const char* name;
    common::DepartmentCosts costs;
    std::vector<JournalLine> lines;  // empty: no entry
  } cases[] = {
      {"departments 3 and 5",
       sums({{3, 2500}, {5, 400}}),
       {{inventory, 0, -2900}, {cost_3, 0, 2500}, {cost_5, 0, 400}}},
      {"a department without account goes to department 1",
       sums({{1, 100}, {2, 700}, {3, 50}}),
       {{inventory, 0, -850}, {cost_1, 0, 800}, {cost_3, 0, 50}}},
      {"sums that cancel leave out the inventory line",
       sums({{3, 1200}, {5, -1200}}),
       {{cost_3, 0, 1200}, {cost_5, 0, -1200}}},
      {"a negative sum is a credit", sums({{5, -300}}), {{inventory, 0, 300}, {cost_5, 0, -300}}},
      {"all sums 0", sums({}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = posting::cost_of_sales_entry(config, c.costs, 870630, 18);
    if (c.lines.empty()) {
      EXPECT_FALSE(e.has_value());
      continue;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->lines, c.lines);
    EXPECT_EQ(e->kind, common::JournalKind::general_journal);
    EXPECT_EQ(e->reference, "18");
    EXPECT_EQ(e->text, std::string("Inventory To Cost Of Sales Transfer") + separator);
    // An entry takes one record per line and four more, so the four-line transfer of the run below
    // takes 1 + 4 + 3 = 8 records.
    EXPECT_EQ(common::journal_entry_records(*e), 1 + int(c.lines.size()) + 3);
  }

  // No inventory account, or a sum with no account to go to: no transfer.
  common::CompanyConfig no_inventory = config;
  // Account number 0 means that no account is set.
  no_inventory.numbers[cn::inventory_account] = 0;
  EXPECT_FALSE(posting::cost_of_sales_entry(no_inventory, sums({{3, 100}}), 870630, 18));
  common::CompanyConfig no_department_1 = config;
  no_department_1.numbers[cn::department_cost_of_sales_account(1)] = 0;
  // Department 2 has to fall back on department 1, which now has no account either. The whole
  // entry is refused, although department 3 could have been charged; a partial transfer would
  // clear sums that were not posted. The next check shows that a missing department 1 does no harm
  // when nothing falls back on it.
  EXPECT_FALSE(posting::cost_of_sales_entry(no_department_1, sums({{2, 100}, {3, 100}}), 870630, 18));
  EXPECT_TRUE(posting::cost_of_sales_entry(no_department_1, sums({{3, 100}}), 870630, 18));
}

// Runs the posting on the machine and reads the results back from the data drive. The helpers open
// a runtime of their own for each call, so they see the files as they stand at that moment, also
// from inside an at_start hook.
class CostOfSalesTransferRun : public PostLedgerTest {
 protected:
  // Counted from the entries the test set up, not from the journal file, so the result stays the
  // size without the transfer even after a posting has appended it.
  int records_before() const {
    int n = 0;
    for (const auto& e : journal) n += common::journal_entry_records(e);
    return n;
  }
  common::StatusFile status() {
    plat::Runtime rt(hm->machine(), "TEST");
    return common::read_status_file(rt, prefix);
  }
  // Every file of the data drive, by extension.
  std::map<std::string, std::vector<uint8_t>> all_files() const {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const char* ext : {".CNF", ".P", ".S", ".L", ".X", ".J", ".M"}) out[ext] = file(ext);
    return out;
  }
  // Filled by an at_start hook when C03PLD starts, after the earlier programs have made their own
  // changes. A comparison with it therefore shows what happened from C03PLD on.
  std::map<std::string, std::vector<uint8_t>> files_at_pld;
  common::DepartmentCosts costs_now() {
    plat::Runtime rt(hm->machine(), "TEST");
    common::open_cost_file(rt, prefix);
    const common::DepartmentCosts c = common::read_department_costs(rt);
    rt.close_all();
    return c;
  }
};

TEST_F(CostOfSalesTransferRun, TheTransferIsWrittenAfterTheJournalAndTheSumsCleared) {
  // The expected cost file is built from the set-up values, not read from the disk. Its first 80
  // bytes are cut off because the sums there are meant to change; the rest has to come through the
  // posting byte for byte.
  const std::vector<uint8_t> cost_file_records_11_on = [&] {
    common::CostAccumulator c;
    c.departments = costs;
    c.completed_orders = {"PO-1001 "};
    auto b = common::cost_accumulator_bytes(c);
    return std::vector<uint8_t>(b.begin() + 80, b.end());
  }();
  start();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03IDX", "C03PLD", "C03SEQ", "C03GLP",
                                            "C03QRN"}));

  // The inventory credit balances the three charges: 6000 + 2500 + 400 = 8900. Entry 18 follows
  // the 17 that the status file holds when there is no transfer.
  const common::JournalEntryBuffer transfer{
      common::JournalKind::general_journal,
      870630,
      "18",
      {{inventory, 0, -8900}, {cost_1, 0, 6000}, {cost_3, 0, 2500}, {cost_5, 0, 400}},
      std::string("Inventory To Cost Of Sales Transfer") + separator};
  std::vector<uint8_t> expected;
  for (const auto& r : common::encode_journal_entry(transfer))
    expected.insert(expected.end(), r.begin(), r.end());
  const std::vector<uint8_t> j = file(".J");
  // The transfer must start directly behind the existing records and end the file: the size check
  // rules out a gap or padding, and the byte comparison then covers the whole tail.
  const size_t at = size_t(records_before()) * common::journal_record_length;
  ASSERT_EQ(j.size(), at + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(j.begin() + std::ptrdiff_t(at), j.end()), expected);

  namespace cell = common::status_cell;
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_journal_entry_number), 18);
  // The counters must agree with what was appended: 8 records, and 4 detail lines on top of the 10
  // already there.
  EXPECT_EQ(s.cell(cell::journal_records_used), float(records_before() + 8));
  EXPECT_EQ(s.cell(cell::journal_detail_count), 10 + 4);
  EXPECT_EQ(s.cell(cell::journal_entry_count), 6);
  EXPECT_EQ(costs_now(), common::DepartmentCosts{});
  // The completed purchase orders behind the sums are left alone.
  const std::vector<uint8_t> m = file(".M");
  EXPECT_EQ(std::vector<uint8_t>(m.begin() + 80, m.end()), cost_file_records_11_on);
}

TEST_F(CostOfSalesTransferRun, NothingToTransferLeavesTheJournalAndTheStatusCounters) {
  const struct {
    const char* name;
    common::DepartmentCosts costs;
    bool inventory_set;
  } cases[] = {{"all sums 0", common::DepartmentCosts{}, true}, {"no inventory account", costs, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table copied the fixture's costs when it was built, so setting them to zero in the first
    // round does not spoil the second.
    costs = c.costs;
    // The hook is called as each program starts. Removing the account just before C03PLD lets the
    // programs ahead of it run with the normal configuration.
    at_start = [&](const std::string& n) {
      if (n != "C03PLD" || c.inventory_set) return;
      plat::Runtime rt(hm->machine(), "TEST");
      common::CompanyConfig config = configuration();
      config.numbers[common::config_number::inventory_account] = 0;
      common::write_configuration_file(rt, prefix, config);
    };
    start();
    EXPECT_EQ(file(".J").size(), size_t(records_before()) * common::journal_record_length);
    EXPECT_EQ(status().cell(common::status_cell::last_journal_entry_number), 17);
    // Without an inventory account the sums must stay in the cost file, since no entry has taken
    // them over; the posting itself still runs to its end.
    EXPECT_EQ(costs_now(), c.costs);
    EXPECT_TRUE(at_qrn.reached);
  }
}

TEST_F(CostOfSalesTransferRun, AFullDiskStopsThePostingWithNothingWrittenAndTheNextOneWritesTheSameTransfer) {
  at_start = [this](const std::string& n) {
    if (n != "C03PLD") return;
    files_at_pld = all_files();
    // writes_seen is a running count, so adding 2 makes the second write from this point fail,
    // early in C03PLD's work.
    drive_b().faults.fail_nth_write = drive_b().faults.writes_seen + 2;
  };
  start("<Enter>");
  // The posting stops on the message instead of going on without the
  // transfer; the journal stays unposted and the queue is ended.
  EXPECT_TRUE(shown(" Error: Data Disk is Full"));
  EXPECT_EQ(std::count(road.begin(), road.end(), "C03SEQ"), 0);
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_EQ(at_qrn.first_queued_command, 0);
  EXPECT_EQ(status().cell(common::status_cell::last_journal_entry_number), 17);
  EXPECT_EQ(status().cell(common::status_cell::journal_records_used), float(records_before()));
  EXPECT_EQ(status().cell(common::status_cell::journal_state), 1);
  EXPECT_EQ(costs_now(), costs);
  // The journal file is not in this list; for it, the counters and the state checked above tell
  // that no entry was added.
  for (const char* ext : {".S", ".M", ".L"}) EXPECT_EQ(file(ext), files_at_pld.at(ext)) << ext;

  // The next posting transfers the same sums under the same number.
  at_start = {};
  // Both the hook and the fault must be reset before the retry: the hook would otherwise arm a new
  // failure when C03PLD starts again.
  drive_b().faults = {};
  // Carries on with the disk as the failed run left it, which is the point of the retry. The
  // ledger and status bytes are kept, to be compared with those of an undisturbed run.
  start_again();
  const std::vector<uint8_t> ledger_after_retry = file(".L");
  const std::vector<uint8_t> status_after_retry = file(".S");
  EXPECT_EQ(status().cell(common::status_cell::last_journal_entry_number), 18);
  EXPECT_EQ(costs_now(), common::DepartmentCosts{});

  start();  // the same company posted without a fault
  EXPECT_EQ(file(".L"), ledger_after_retry);
  EXPECT_EQ(file(".S"), status_after_retry);
}

// A first run without a fault measures how many writes C03PLD makes. The second run fails the last
// of them, which shows whether the earlier writes are taken back, and the rest of the test posts
// again from what is left on the disk.
TEST_F(CostOfSalesTransferRun, TheTransferIsWrittenWholeOrNotAtAllAndNeverTwice) {
  // The writes of C03PLD alone; its last one clears the sums.
  int at_pld = 0, pld_writes = 0;
  at_start = [&](const std::string& n) {
    if (n == "C03PLD") at_pld = drive_b().faults.writes_seen;
    // C03SEQ starts right after C03PLD, so the difference between the two readings is C03PLD's
    // share of the writes.
    if (n == "C03SEQ") pld_writes = drive_b().faults.writes_seen - at_pld;
  };
  start();
  const std::vector<uint8_t> journal_once = file(".J");
  // The transfer alone fills 8 records and the sums still have to be cleared, so fewer than 9
  // writes would mean that the measurement had gone wrong.
  ASSERT_GT(pld_writes, 8);

  // Stopped at its last write, the transfer leaves nothing behind.
  at_start = [&](const std::string& n) {
    // The count measured in the first run holds here because start() sets up the same company, so
    // C03PLD repeats the same writes.
    if (n == "C03PLD") drive_b().faults.fail_nth_write = drive_b().faults.writes_seen + pld_writes;
  };
  start("<Enter>");
  EXPECT_TRUE(shown("Terminal error  61 "));
  EXPECT_EQ(status().cell(common::status_cell::last_journal_entry_number), 17);
  // The file length is checked as well as the counter, because records left behind the counted end
  // would not show in the status file.
  EXPECT_EQ(file(".J").size(), size_t(records_before()) * common::journal_record_length);
  EXPECT_EQ(costs_now(), costs);
  at_start = {};
  drive_b().faults = {};
  start_again();
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_EQ(file(".J"), journal_once);
  EXPECT_EQ(costs_now(), common::DepartmentCosts{});

  // A company that a posting of the earlier version left with the transfer
  // on record and the sums not cleared: the next posting only clears them.
  {
    // The inner block ends this runtime before the next posting starts. Writing the old sums back
    // while entry 18 stays in the journal rebuilds the state described above.
    plat::Runtime rt(hm->machine(), "TEST");
    common::open_cost_file(rt, prefix);
    common::write_department_costs(rt, costs);
    rt.close_all();
  }
  start_again();
  EXPECT_TRUE(at_qrn.reached);
  // Still 18, and the journal is byte for byte the same: a second transfer of the same sums would
  // have been entry 19 and would charge cost of sales twice.
  EXPECT_EQ(status().cell(common::status_cell::last_journal_entry_number), 18);
  EXPECT_EQ(costs_now(), common::DepartmentCosts{});
  EXPECT_EQ(file(".J"), journal_once);
}

TEST_F(CostOfSalesTransferRun, AnAccountThePostingNeedsThatIsNotInTheLedgerRefusesItBeforeAnythingIsWritten) {
  namespace cn = common::config_number;
  // Each case names an account of the configuration or the prompt file
  // that the ledger does not hold.
  const struct {
    const char* name;
    // Each change receives both the configuration and the prompt accounts, as the missing account
    // may come from either, and replaces one number with one the ledger lacks.
    std::function<void(common::CompanyConfig&, common::PromptAccounts&)> change;
    int missing;
  } cases[] = {
      {"capital", [](auto& c, auto&) { c.numbers[cn::capital_income_account] = 3200; }, 3200},
      {"receivable", [](auto& c, auto&) { c.numbers[cn::receivable_account] = 1210; }, 1210},
      {"cash", [](auto& c, auto&) { c.numbers[cn::cash_account] = 1110; }, 1110},
      {"payable", [](auto& c, auto&) { c.numbers[cn::payable_account] = 2110; }, 2110},
      {"inventory", [](auto& c, auto&) { c.numbers[cn::inventory_account] = 1310; }, 1310},
      {"sales tax", [](auto& c, auto&) { c.numbers[cn::sales_tax_account] = 2310; }, 2310},
      {"purchase prompt", [](auto&, auto& p) { p.purchase_prompt_account(2) = 5200; }, 5200},
      {"department sales", [](auto&, auto& p) { p.department_sales_account(3) = 4300; }, 4300},
      {"department cost of sales",
       [](auto& c, auto&) { c.numbers[cn::department_cost_of_sales_account(3)] = 5035; }, 5035},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    at_start = [&](const std::string& n) {
      if (n != "C03PLD") return;
      plat::Runtime rt(hm->machine(), "TEST");
      common::CompanyConfig config = configuration();
      common::PromptAccounts p = prompts();
      c.change(config, p);
      common::write_configuration_file(rt, prefix, config);
      common::write_prompt_accounts_file(rt, prefix, p);
      // The snapshot is taken after the changed files are written, so the test's own edits do not
      // count as differences later.
      files_at_pld = all_files();
    };
    start("<Enter>");
    EXPECT_TRUE(shown(" Error: Account " + std::to_string(c.missing) + " Not Found"));
    EXPECT_EQ(std::count(road.begin(), road.end(), "C03SEQ"), 0);
    EXPECT_TRUE(at_qrn.reached);
    EXPECT_EQ(at_qrn.first_queued_command, 0);  // the queue is ended
    EXPECT_EQ(all_files(), files_at_pld);       // every file as it was
    EXPECT_EQ(status().cell(common::status_cell::journal_state), 1);
  }
}

TEST_F(CostOfSalesTransferRun, ATransferThatDoesNotFitUnderTheRecordLimitStopsThePostingUnposted) {
  // The transfer takes 8 records: with 32759 in use it fits, with 32760
  // the journal is full.
  for (const int used : {32760, 32759}) {
    // Record counts end at 32767, the largest signed 16-bit number: 32759 + 8 reaches it exactly
    // and is allowed, while 32760 + 8 = 32768 is one too many.
    SCOPED_TRACE(used);
    at_start = [&](const std::string& n) {
      if (n != "C03PLD") return;
      std::vector<uint8_t> j = file(".J");
      // The file is padded with zero records up to the count that goes into the status file, so
      // that length and counter agree. The entries themselves stay as they were.
      j.resize(size_t(used) * common::journal_record_length, 0);
      hm->dos().write_all(std::string(prefix) + ".J", j);
      plat::Runtime rt(hm->machine(), "TEST");
      common::StatusFile s = common::read_status_file(rt, prefix);
      s.cell(common::status_cell::journal_records_used) = float(used);
      common::write_status_file(rt, prefix, s);
      files_at_pld = all_files();
    };
    start("<Enter>");
    if (used == 32760) {
      EXPECT_TRUE(shown(" Error: Journal is Full"));
      EXPECT_EQ(std::count(road.begin(), road.end(), "C03SEQ"), 0);
      EXPECT_EQ(at_qrn.first_queued_command, 0);
      EXPECT_EQ(all_files(), files_at_pld);
    } else {
      EXPECT_FALSE(shown("Journal is Full"));
      EXPECT_EQ(status().cell(common::status_cell::journal_records_used), 32767);
      EXPECT_EQ(costs_now(), common::DepartmentCosts{});
    }
  }
}

}  // namespace

namespace {

TEST_F(CostOfSalesTransferRun, EachStepOfThePostingShowsItsTitle) {
  // The screen each program leaves behind, taken as the next one starts.
  std::map<std::string, std::vector<std::string>> left;
  // The rows are stored under the name of the program that is starting, but show the work of the
  // one before it: the screen of C03PLD is found under C03SEQ.
  at_start = [&](const std::string& n) {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(hm->row(r));
    left[n] = rows;
  };
  start();
  // Gives the padding for a title centred on 80 columns, with the fraction cut off. The 30
  // characters of the title below get 40 - 15 = 25 blanks; a title of 31 would get 24.
  const auto centred = [](std::string_view text) {
    return std::string(size_t(40 - double(text.size()) / 2.0 - 0.5 + 0.5), ' ') + std::string(text);
  };
  const std::vector<std::string>& after_pld = left.at("C03SEQ");
  // Trailing blanks are trimmed before comparing. On a blank row find_last_not_of gives npos,
  // which the + 1 turns into 0, so the comparison fails on an empty string instead of throwing.
  EXPECT_EQ(after_pld[1].substr(0, after_pld[1].find_last_not_of(' ') + 1),
            centred("I/C - Post  Ledger: (B) ACME01"));
  EXPECT_GT(after_pld[0].find(" 2.31"), size_t(60));
  // Needed beside the column check, because npos is also greater than 60 and a missing text would
  // pass there.
  EXPECT_NE(after_pld[0].find(" 2.31"), std::string::npos);
  const std::vector<std::string>& after_seq = left.at("C03GLP");
  EXPECT_NE(after_seq[1].find("I/C - Post Ledger - Sort Phase: (B) ACME01"), std::string::npos);
  // The text is 22 characters long and must stand at column 28 counted from 0, so this checks its
  // place as well as its wording.
  EXPECT_EQ(after_seq[2].substr(28, 22), "'As-Of' Date: 06/30/87");
  const std::vector<std::string>& after_glp = left.at("C03QRN");
  EXPECT_NE(after_glp[1].find("I/C - Posting General Ledger: (B) ACME01"), std::string::npos);
}

}  // namespace
