// End-of-Period and End-of-Year queued together and run by the real queue
// runner: it checks each command's pre-conditions, loads the item index into
// block 4 and chains C03PCL, which rolls the company and chains back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/status_file.h"
#include "period_end_company.h"
#include "tests/shell/queue_session_fixture.h"

namespace {

using launcher::QueueEntry;
using shell_test::QueueSessionTest;

class PeriodEndQueue : public QueueSessionTest {
 protected:
  // The sample company; its cost of sales transferred unless `costs_waiting`.
  void prepare(std::vector<QueueEntry> queue, float journal_state, bool costs_waiting = false,
               bool real_posting = false) {
    if (!real_posting) stand_in("PLD");  // its file stands for the program disk; never started
    stand_in("JRP");
    menu_stand_in(std::move(queue));
    boot("<Enter>");
    plat::Runtime rt(hm->machine(), "TEST");
    company = posting_test::write_sample_company(rt, "C:I-ACME", journal_state);
    if (!costs_waiting) {
      common::open_cost_file(rt, "C:I-ACME");
      common::write_department_costs(rt, common::DepartmentCosts{});
    }
    rt.close_all();
  }
  std::map<std::string, std::vector<uint8_t>> company_files() const {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const char* ext : {".S", ".L", ".INV", ".J", ".M", ".VO", ".CNF", ".X", ".XX"})
      if (hm->dos().exists(std::string("C:I-ACME") + ext))
        out[ext] = hm->dos().read_all(std::string("C:I-ACME") + ext);
    return out;
  }
  // Cost of sales waiting in the accumulators: the command is refused with
  // its message, nothing changes and the rest of the queue is dropped.
  void expect_refused_over_waiting_costs(uint8_t command, float journal_state) {
    prepare({{2, command, 0}, {1, 23, 0}}, journal_state, true);
    const auto before = company_files();
    run();
    EXPECT_EQ(runs_of_pcl(), 0);
    EXPECT_TRUE(commands_run().empty());
    bool refused = false;
    for (const auto& shot : shots)
      for (const std::string& row : shot.rows)
        refused = refused || row.find("Post Ledger Before End of Period") != std::string::npos;
    EXPECT_TRUE(refused);
    EXPECT_EQ(company_files(), before);
  }

  int runs_of_pcl() const { return int(std::count(road.begin(), road.end(), "C03PCL")); }

  posting_test::SampleCompany company;
};

TEST_F(PeriodEndQueue, PeriodAndYearEndRunOneAfterTheOther) {
  prepare({{2, 41, 0}, {2, 42, 0}, {1, 23, 0}}, 2);
  run();
  EXPECT_EQ(runs_of_pcl(), 2);
  EXPECT_EQ(commands_run(), std::vector<std::string>{"C03JRP"});  // the queue went on
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.back().program, "C03MNU");

  plat::Runtime rt(hm->machine(), "TEST");
  const common::StatusFile status = common::read_status_file(rt, "C:I-ACME");
  EXPECT_EQ(status.cell(common::status_cell::journal_state), 0);
  EXPECT_EQ(status.cell(common::status_cell::journal_records_used), 0);
  common::open_ledger_file(rt, "C:I-ACME");
  const common::LedgerRecord cash = common::read_ledger_record_at(rt, company.gl.at(1010).record);
  EXPECT_EQ(cash.balance_forward, 6000);
  EXPECT_EQ(cash.period_amount, 0);
  const common::LedgerRecord sales = common::read_ledger_record_at(rt, company.gl.at(4010).record);
  EXPECT_EQ(sales.balance_forward, 0);
  EXPECT_EQ(sales.period_amount, 0);
  common::open_item_file(rt, "C:I-ACME");
  const common::Item item = common::read_item_at(rt, 1);
  EXPECT_EQ(item.a.units_sold_ptd, 0);
  EXPECT_EQ(item.a.units_sold_ytd, 0);
  rt.close_all();
  EXPECT_FALSE(hm->dos().exists("C:I-ACME.VO"));
}

TEST_F(PeriodEndQueue, YearEndBeforeThePeriodEndIsRefusedAndNothingIsRolled) {
  prepare({{2, 42, 0}, {2, 41, 0}}, 2);
  const auto before = hm->dos().read_all("C:I-ACME.L");
  run();
  EXPECT_EQ(runs_of_pcl(), 0);
  EXPECT_EQ(hm->dos().read_all("C:I-ACME.L"), before);
}

}  // namespace

namespace {

TEST_F(PeriodEndQueue, CostOfSalesNotYetTransferredRefusesThePeriodEnd) {
  expect_refused_over_waiting_costs(41, 2);
}

TEST_F(PeriodEndQueue, CostOfSalesNotYetTransferredRefusesTheYearEnd) {
  expect_refused_over_waiting_costs(42, 0);
}

TEST_F(PeriodEndQueue, PostLedgerTransfersTheWaitingCostOfSalesWithNothingElsePendingAndThePeriodEnds) {
  // After a period end (empty journal, state 0) the accumulators hold the
  // cost of two departments.
  prepare({{2, 31, 0}, {2, 41, 0}}, 0, true, true);
  {
    plat::Runtime rt(hm->machine(), "TEST");
    namespace cn = common::config_number;
    common::CompanyConfig config;
    common::read_configuration_file(rt, "C:I-ACME", config);
    config.numbers[cn::inventory_account] = 1200;
    config.numbers[cn::department_cost_of_sales_account(1)] = 5010;
    config.numbers[cn::capital_income_account] = 1300;  // takes the net income
    common::write_configuration_file(rt, "C:I-ACME", config);
    common::create_journal_file(rt, "C:I-ACME");
    common::StatusFile status = common::read_status_file(rt, "C:I-ACME");
    namespace cell = common::status_cell;
    for (int c : {cell::journal_records_used, cell::journal_detail_count, cell::journal_entry_count})
      status.cell(c) = 0;
    common::write_status_file(rt, "C:I-ACME", status);
    rt.close_all();
  }
  run();
  for (const char* p : {"C03PLD", "C03SEQ", "C03GLP"}) EXPECT_EQ(starts_of(p), 1) << p;
  EXPECT_EQ(runs_of_pcl(), 1);

  plat::Runtime rt(hm->machine(), "TEST");
  common::open_ledger_file(rt, "C:I-ACME");
  // Departments 2 and 10 have no account of their own: department 1's.
  const common::LedgerRecord inventory = common::read_ledger_record_at(rt, company.gl.at(1200).record);
  EXPECT_EQ(inventory.balance_forward, 250000 - 3576);
  EXPECT_EQ(inventory.period_amount, 0);
  const common::LedgerRecord cost = common::read_ledger_record_at(rt, company.gl.at(5010).record);
  EXPECT_EQ(cost.balance_forward, 300000 + 3576);
  rt.close_all();
  common::open_cost_file(rt, "C:I-ACME");
  EXPECT_EQ(common::read_department_costs(rt), common::DepartmentCosts{});
  rt.close_all();
}

}  // namespace

namespace {

// A period roll stopped between its renames (by a power failure, say) left
// the company without its status file. The next start of the company puts
// it back, whatever the stage the swap or an earlier repair had reached.
TEST_F(PeriodEndQueue, ARollStoppedBetweenItsRenamesIsUndoneBeforeTheNextCommand) {
  prepare({{1, 23, 0}}, 2);
  const auto before = company_files();
  const std::string own = "C:I-ACME", aside = "C:I#ACME", rolled = "C:I!ACME";
  // Every old file aside; the rolled journal and cost file already in, the
  // other copies still waiting under their own names.
  for (const char* ext : {".S", ".L", ".INV", ".M", ".J", ".VO"}) hm->dos().rename(own + ext, aside + ext);
  for (const char* ext : {".J", ".M"}) hm->dos().write_all(own + ext, std::vector<uint8_t>(17, 0x66));
  for (const char* ext : {".INV", ".L", ".S"})
    hm->dos().write_all(rolled + ext, std::vector<uint8_t>(9, 0x77));
  run();
  EXPECT_EQ(commands_run(), std::vector<std::string>{"C03JRP"});
  EXPECT_EQ(company_files(), before);
  for (const char* ext : {".S", ".L", ".INV", ".M", ".J", ".VO"}) {
    EXPECT_FALSE(hm->dos().exists(aside + ext)) << ext;
    EXPECT_FALSE(hm->dos().exists(rolled + ext)) << ext;
  }
}

TEST_F(PeriodEndQueue, ARepairStoppedInItsTurnIsTakenUpAgain) {
  prepare({{2, 41, 0}}, 2);
  const auto before = company_files();
  // The status file comes back last: a repair that had put back the daily
  // invoices, the journal and the cost file leaves the status file aside.
  for (const char* ext : {".S", ".L", ".INV"})
    hm->dos().rename(std::string("C:I-ACME") + ext, std::string("C:I#ACME") + ext);
  hm->dos().write_all("C:I-ACME.L", std::vector<uint8_t>(51, 0x66));
  run();
  // The company is whole again, and the End-of-Period then runs on it.
  EXPECT_EQ(runs_of_pcl(), 1);
  plat::Runtime rt(hm->machine(), "TEST");
  common::open_ledger_file(rt, "C:I-ACME");
  EXPECT_EQ(common::read_ledger_record_at(rt, company.gl.at(1010).record).balance_forward, 6000);
  rt.close_all();
  EXPECT_NE(company_files().at(".L"), before.at(".L"));
  EXPECT_FALSE(hm->dos().exists("C:I#ACME.S"));
}

}  // namespace
