// End-of-Period and End-of-Year queued together and run by the real queue
// runner: it checks each command's pre-conditions, loads the item index into
// block 4 and chains C03PCL, which rolls the company and chains back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/status_file.h"
#include "period_end_company.h"
#include "tests/shell/queue_session_fixture.h"

namespace {

using launcher::QueueEntry;
using shell_test::QueueSessionTest;

class PeriodEndQueue : public QueueSessionTest {
 protected:
  void prepare(std::vector<QueueEntry> queue, float journal_state) {
    stand_in("PLD");  // its file stands for the program disk; never started
    stand_in("JRP");
    menu_stand_in(std::move(queue));
    boot("");
    plat::Runtime rt(hm->machine(), "TEST");
    company = posting_test::write_sample_company(rt, "C:I-ACME", journal_state);
    rt.close_all();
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
