// Command 31 run by the real queue runner: it chains C03PLD, the posting
// runs through C03SEQ and C03GLP and comes back, and the queue runner drops
// the work area (block 5) before the next command starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/status_file.h"
#include "period_end_company.h"
#include "tests/shell/queue_session_fixture.h"

namespace {

using shell_test::QueueSessionTest;

class PostLedgerQueue : public QueueSessionTest {};

TEST_F(PostLedgerQueue, PostLedgerRunsItsThreeProgramsAndTheQueueGoesOn) {
  stand_in("JRP");
  menu_stand_in({{2, 31, 0}, {1, 23, 0}});
  boot("");
  plat::Runtime rt(hm->machine(), "TEST");
  const posting_test::SampleCompany company = posting_test::write_sample_company(rt, "C:I-ACME", 1);
  // A journal of one general-journal entry in place of the sample's.
  common::StatusFile status = common::read_status_file(rt, "C:I-ACME");
  namespace cell = common::status_cell;
  for (int c : {cell::journal_records_used, cell::journal_detail_count, cell::journal_entry_count})
    status.cell(c) = 0;
  common::create_journal_file(rt, "C:I-ACME");
  ASSERT_EQ(common::open_journal_file(rt, "C:I-ACME"), 0);
  ASSERT_TRUE(common::write_journal_entry(
      rt,
      common::JournalEntryBuffer{
          common::JournalKind::general_journal, 870610, "58", {{1010, 0, -2500}, {1300, 0, 2500}}, ""},
      status));
  rt.close_all();
  common::write_status_file(rt, "C:I-ACME", status);
  rt.close_all();

  run();
  for (const char* p : {"C03PLD", "C03SEQ", "C03GLP"}) EXPECT_EQ(starts_of(p), 1) << p;
  EXPECT_EQ(commands_run(), std::vector<std::string>{"C03JRP"});
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.front().block_count, 4);  // block 5 is gone

  plat::Runtime check(hm->machine(), "TEST");
  EXPECT_EQ(common::read_status_file(check, "C:I-ACME").cell(cell::journal_state), 2);
  common::open_ledger_file(check, "C:I-ACME");
  EXPECT_EQ(common::read_ledger_record_at(check, company.gl.at(1010).record).period_amount, -2500);
  EXPECT_EQ(common::read_ledger_record_at(check, company.gl.at(1300).record).period_amount, 2500);
  EXPECT_EQ(common::read_ledger_record_at(check, company.gl.at(1200).record).period_amount, 0);
  check.close_all();
}

}  // namespace
