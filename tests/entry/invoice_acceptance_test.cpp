// C03SLE: what an accepted invoice may sell, the cents it books, the
// backorders it takes and leaves, the accounts it posts to, and a write
// failing anywhere in its posting. Each case is typed through the real
// launcher on the small company of the invoice fixture.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/amount.h"
#include "common/cost_layers.h"
#include "invoice_entry_fixture.h"

namespace {

using invoice_test::backorder_list;
using invoice_test::cost_accumulators;
using invoice_test::InvoiceEntryTest;
using invoice_test::make_item;
using invoice_test::with_backorders;
namespace cell = common::status_cell;
namespace it = invoice_test;

constexpr float march_15_86 = 860315;

// Ends a cash sale whose lines are typed: F1 and Y at the summary, the tax
// kept, accepted, not saved; then the hand-in (print) or the end (F1).
const std::string accept_cash_and_print = "<F1><Enter><Enter>Y<Enter>N<Enter>Y<Enter>";
const std::string accept_cash_and_end = "<F1><Enter><Enter>Y<Enter>N<Enter><F1>";

common::JournalEntryBuffer sales_entry(std::vector<std::pair<int, double>> lines, int customer) {
  common::JournalEntryBuffer e;
  e.kind = common::JournalKind::invoice_register;
  e.date = march_15_86;
  e.reference = "42";
  for (const auto& [account, amount] : lines)
    e.lines.push_back(common::JournalLine{int16_t(account), int16_t(customer), amount, 0, 0});
  return e;
}

// ---- money: one rounding for the lines, the totals, the journal and the form

TEST_F(InvoiceEntryTest, TheRunningTotalTheDepartmentsTheJournalAndTheFormAgreeToTheCent) {
  struct Case {
    const char* name;
    std::string tax_percent;
    std::string lines;  // typed lines of a cash sale
    std::vector<std::pair<int, double>> journal;
    double running_total;
    double tax;
  };
  const std::vector<Case> cases = {
      // 3 x 1.50 less 1 % is 445.5: 4.46 on the screen and in the books.
      {"3 x 1.50 at 1 %",
       "0",
       "1<Enter>3<Enter>1.50<Enter>1.00<Enter><Enter>",
       {{it::sales_1, -446}},
       446,
       0},
      // .45 less 30 % is 31.5: .32.
      {"30 % off .45", "0", "1<Enter>1<Enter>.45<Enter>30.00<Enter><Enter>", {{it::sales_1, -32}}, 32, 0},
      // 7.25 % of 2.00 is 14.5 on each of two lines: .15 + .15.
      {"7.25 % tax",
       "7.25",
       "1<Enter>1<Enter>2.00<Enter><Enter><Enter>2<Enter>1<Enter>2.00<Enter><Enter><Enter>",
       {{it::sales_1, -200}, {it::sales_2, -200}, {it::sales_tax, -30}},
       430,
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    company.tax_percent = c.tax_percent;
    start("1<Enter>CASH<Enter><Enter>" + c.lines + accept_cash_and_print);
    run();
    EXPECT_EQ(file(".J"), journal_bytes({sales_entry(c.journal, 0)}));
    std::string total = common::amount_text(c.running_total);
    total.pop_back();  // the sign column of a positive amount
    EXPECT_TRUE(shown("Total Invoice       " + total));
    // The form gets the tax and minus the invoice total as the amount paid:
    // the same cents as the journal's sales and tax.
    double booked = 0;
    for (const auto& line : c.journal) booked += line.second;
    EXPECT_EQ(hand_in.amount_tendered, booked);
    EXPECT_EQ(hand_in.sales_tax, c.tax);
    EXPECT_EQ(hand_in.discount, c.name == std::string("3 x 1.50 at 1 %") ? -4
                                : c.name == std::string("30 % off .45")  ? -13
                                                                         : 0);
  }
}

TEST_F(InvoiceEntryTest, AReturnRoundsItsHalfCentUpLikeASale) {
  company.print_destination = 0;
  company.tax_percent = "0";
  // 3 x 1.50 less 1 % returned: -445.5 is -445, a debit of 4.45.
  start("1<Enter>CASH<Enter><Enter>1<Enter>3-<Enter>1.50<Enter>1.00<Enter><Enter>" + accept_cash_and_end);
  run();
  EXPECT_EQ(file(".J"), journal_bytes({sales_entry({{it::sales_1, 445}}, 0)}));
  EXPECT_EQ(item_at(1).a.layer_qty, (std::array<double, 3>{9, 4, 0}));
}

// ---- available quantity: the branch, but never more than the layers hold

TEST_F(InvoiceEntryTest, ALineSellsNoMoreThanTheLayersHoldWhateverTheBranchSays) {
  company.print_destination = 0;
  company.branch_count = 2;
  // 2 in the layers, 5 at branch 1: 2 are sold and 3 backordered.
  company.items[2] = {3, "Gizmo", 1, {2, 0, 0}, {100, 0, 0}, {5, 1}};
  start(
      "1<Enter>5<Enter><Enter>3<Enter>5<Enter><Enter><Enter><Enter>"
      "<F1><Enter><Enter><Enter>Y<Enter>Y<Enter>N<Enter><F1>");
  run();
  EXPECT_TRUE(shown("Qty On Hand---->2"));
  EXPECT_EQ(file(".J"),
            journal_bytes({sales_entry({{it::sales_1, -500}, {it::sales_tax, -25}}, it::customer)}));
  const common::Item gizmo = item_at(5);
  EXPECT_EQ(gizmo.a.layer_qty, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(gizmo.b.branch_qty[0], 3);
  EXPECT_EQ(gizmo.b.cost_of_sales_ptd, 200);
  EXPECT_EQ(gizmo.a.units_sold_ptd, 2);
  EXPECT_EQ(gizmo.b.qty_on_backorder, 3);
  EXPECT_EQ(cost_accumulators(*hm)[0], 200);
  EXPECT_EQ(backorder_list(*hm, 1).entry(1), (common::BackorderEntry{10, 6, 3}));
}

TEST_F(InvoiceEntryTest, AnAverageCostItemWithEmptyLayersSellsNothing) {
  company.print_destination = 0;
  company.option_bits = " 128";
  company.branch_count = 1;
  company.items[2] = {3, "Gizmo", 1, {0, 0, 0}, {80, 0, 0}, {3}};
  start("1<Enter>CASH<Enter><Enter>3<Enter>3<Enter><Enter><Enter><Enter>" + accept_cash_and_end);
  run();
  EXPECT_TRUE(shown("Qty On Hand---->0"));
  EXPECT_TRUE(file(".J").empty());
  const common::Item gizmo = item_at(5);
  EXPECT_EQ(gizmo.a.units_sold_ptd, 0);
  EXPECT_EQ(gizmo.b.cost_of_sales_ptd, 0);
  EXPECT_EQ(gizmo.b.branch_qty[0], 3);
  EXPECT_EQ(cost_accumulators(*hm), common::DepartmentCosts{});
}

// ---- backorders

TEST_F(InvoiceEntryTest, CollectedBackordersStayOnFileWhenTheInvoiceIsFlushed) {
  company.print_destination = 0;
  with_runtime = with_backorders({{10, 2, 4}, {10, 6, 1}, {18, 4, 3}}, {{1, 6}});
  start("2<Enter><Enter>Y<Enter><Enter><F2>Y<Enter><F1>");
  run();
  EXPECT_TRUE(shown("Return to option menu?"));
  ASSERT_TRUE(reached_queue_runner);
  EXPECT_TRUE(file(".J").empty());
  EXPECT_EQ(status().cell(cell::backorder_count), 3);
  const common::BackorderList list = backorder_list(*hm, 3);
  EXPECT_EQ(list.entry(1), (common::BackorderEntry{10, 2, 4}));
  EXPECT_EQ(list.entry(2), (common::BackorderEntry{10, 6, 1}));
  EXPECT_EQ(list.entry(3), (common::BackorderEntry{18, 4, 3}));
  EXPECT_EQ(item_at(1).b.qty_on_backorder, 6);
}

TEST_F(InvoiceEntryTest, TheItemsOwedQuantityGrowsOnlyByWhatTheListTakes) {
  company.print_destination = 0;
  struct Case {
    const char* name;
    std::vector<common::BackorderEntry> list;
    double owed_before;
    double owed_after;
    bool limit;
    const char* after_backorders;
  };
  // Customer 5 orders 1000 gadgets of which 10 are there.
  std::vector<common::BackorderEntry> full;
  for (int c = 1; c <= common::backorder_capacity; ++c) full.push_back({int16_t(2 * (100 + c)), 4, 1});
  for (const Case& c : {
           // The entry stops at 32,500: the item's figure grows by 500, not 990.
           Case{"the 32,500 cap", {{10, 4, 32000}}, 32000, 32500, false, "N<Enter><F1>"},
           // A refused recording changes nothing.
           Case{"a full list", full, 200, 200, true, " N<Enter><F1>"},
       }) {
    SCOPED_TRACE(c.name);
    with_runtime = with_backorders(c.list, {{3, c.owed_before}});
    start(
        "1<Enter>5<Enter><Enter>2<Enter>1000<Enter><Enter><Enter><Enter>"
        "<F1><Enter><Enter><Enter>Y<Enter>Y<Enter>" +
        std::string(c.after_backorders));
    run();
    EXPECT_EQ(shown("Backorder Limit Exceeded"), c.limit);
    EXPECT_EQ(item_at(3).b.qty_on_backorder, c.owed_after);
    EXPECT_EQ(item_at(3).a.layer_qty, (std::array<double, 3>{0, 0, 0}));
    const int count = int(status().cell(cell::backorder_count));
    EXPECT_EQ(count, int(c.list.size()));
    double listed = 0;
    const common::BackorderList list = backorder_list(*hm, count);
    for (int i = 1; i <= count; ++i)
      if (list.entry(i).item_key == 4) listed += list.entry(i).backorder_quantity;
    EXPECT_EQ(listed, c.owed_after);
  }
}

// ---- accounts not in the ledger

TEST_F(InvoiceEntryTest, AnAccountNotInTheLedgerIsNamedAndNothingIsWritten) {
  company.print_destination = 0;
  struct Case {
    const char* name;
    int missing;
    std::string invoice;  // up to the acceptance
  };
  const std::string gadget_cash =
      "1<Enter>CASH<Enter><Enter>2<Enter>1<Enter><Enter><Enter><Enter><F1><Enter><Enter>";
  for (const Case& c : {
           Case{"a department's sales account", it::sales_2, gadget_cash},
           Case{"the sales tax account", it::sales_tax, gadget_cash},
           Case{"the cash account of a cash sale", it::cash, gadget_cash},
           Case{"the receivable account", it::receivable,
                "1<Enter>5<Enter><Enter>1<Enter>1<Enter><Enter><Enter><Enter><F1><Enter><Enter><Enter>"},
           Case{"a department's cost-of-sales account", it::cost_of_sales_1,
                "1<Enter>CASH<Enter><Enter>1<Enter>1<Enter><Enter><Enter><Enter><F1><Enter><Enter>"},
       }) {
    SCOPED_TRACE(c.name);
    company.missing_accounts = {c.missing};
    company.config_numbers = {
        {common::config_number::department_cost_of_sales_account(1), it::cost_of_sales_1}};
    start(c.invoice + "Y<Enter> <F1>");
    run();
    EXPECT_TRUE(shown("Account " + std::to_string(c.missing) + " Not In Ledger"));
    EXPECT_TRUE(file(".J").empty());
    EXPECT_EQ(status().cell(cell::last_invoice_number), 41);
    EXPECT_EQ(item_at(1), make_item(company.items[0]));
    EXPECT_EQ(item_at(3), make_item(company.items[1]));
    EXPECT_EQ(cost_accumulators(*hm), common::DepartmentCosts{});
    ASSERT_TRUE(reached_queue_runner);
  }
}

// ---- a write failing anywhere in the posting

// A customer invoice that writes everything an invoice can: backorders
// collected (4 widgets) and recorded (the gadgets short), the journal's
// sales and receipt entries, the items, the accumulators and the status,
// and then its copy behind the day's first invoice in the daily invoice
// file.
class InvoicePostingFaults : public InvoiceEntryTest {
 protected:
  using Files = std::map<std::string_view, std::vector<uint8_t>>;
  static constexpr std::array<std::string_view, 6> company_files = {".INV", ".M", ".BO", ".S", ".J", ".VO"};

  Files files() {
    Files out;
    for (std::string_view e : company_files) out[e] = file(e);
    // Journal records beyond the records in use are free.
    const auto used = size_t(status().cell(cell::journal_records_used));
    out[".J"].resize(std::min(out[".J"].size(), used * common::journal_record_length));
    return out;
  }

  // Drive B: as the next start finds it after the process was killed.
  void remount() {
    const plat::Drive b = *hm->dos().drive('B');
    hm->dos().remove_drive('B');
    hm->dos().add_drive(b);
  }

  // The step of the commit at which the process is killed (0: none).
  int commit_stop = 0;

  // Runs the invoice, saved or not, with the nth operation on drive B
  // failing (0: none); true when the fault was met. `before` receives the
  // files as the run found them.
  bool run_with_fault(int nth, bool save, Files& before) {
    company.print_destination = 0;
    const auto backorders = with_backorders({{10, 2, 4}, {18, 4, 3}}, {{1, 6}, {3, 3}});
    with_runtime = [backorders](plat::Runtime& rt) {
      backorders(rt);
      common::DailyInvoiceRecord first;
      first.invoice_number = "41";
      first.date = "03/15/86";
      first.lines = {{1, 1, 1, 250}};
      common::append_daily_invoice(rt, it::prefix, first, 0);
      common::StatusFile s = common::read_status_file(rt, it::prefix);
      s.cell(cell::daily_invoice_count) = 1;
      common::write_status_file(rt, it::prefix, s);
    };
    after_setup = [this, nth, &before] {
      before.clear();
      for (std::string_view e : company_files)
        before[e] = hm->dos().read_all(std::string(it::prefix) + std::string(e));
      before[".J"].clear();
      plat::DriveFaults& f = hm->dos().drive('B')->faults;
      f.fail_op = plat::FaultOp::write;
      f.ops_seen = 0;
      f.fail_nth = nth;
      hm->dos().stop_commit_at(commit_stop);
    };
    // The 4 widgets collected from the backorders confirmed as they stand,
    // then 12 gadgets.
    start(std::string("2<Enter><Enter>Y<Enter><Enter>"
                      "<Enter><Enter><Enter><Enter>"
                      "2<Enter>12<Enter><Enter><Enter><Enter>"
                      "<F1><Enter><Enter>5.00<Enter>Y<Enter>Y<Enter>") +
          (save ? "Y" : "N") + "<Enter><F1>");
    run();
    return shown("Disk Capacity Exceeded");
  }
};

TEST_F(InvoicePostingFaults, AFailedWriteAnywhereLeavesTheCompanyWithoutTheInvoiceOrWithAllOfIt) {
  Files initial;
  ASSERT_FALSE(run_with_fault(0, false, initial));
  const Files posted = files();
  // The invoice as posted: 4 widgets and 10 gadgets, 2 gadgets owed again.
  EXPECT_EQ(status().cell(cell::backorder_count), 2);
  EXPECT_EQ(item_at(1).b.qty_on_backorder, 2);
  EXPECT_EQ(item_at(3).b.qty_on_backorder, 5);
  EXPECT_EQ(status().cell(cell::journal_entry_count), 2);
  ASSERT_FALSE(run_with_fault(0, true, initial));
  const Files saved = files();
  EXPECT_EQ(status().cell(cell::daily_invoice_count), 2);
  EXPECT_NE(posted, initial);
  EXPECT_NE(saved, posted);

  int faults = 0;
  for (int nth = 1; nth < 200; ++nth) {
    SCOPED_TRACE("write " + std::to_string(nth));
    if (!run_with_fault(nth, true, initial)) {
      EXPECT_EQ(files(), saved);
      break;
    }
    // Before the invoice, or the invoice whole without its copy (the copy
    // is saved after the posting, on the user's answer); a fault after the
    // invoice is no longer the invoice's.
    const Files left = files();
    if (left == saved) break;
    ++faults;
    ASSERT_TRUE(reached_queue_runner);
    if (left == initial || left == posted) continue;
    for (std::string_view e : company_files)
      ADD_FAILURE() << e << (left.at(e) == initial.at(e) ? " as before" : " changed")
                    << (left.at(e) == posted.at(e) ? ", as posted" : ", not as posted");
  }
  EXPECT_GE(faults, 6);
}

TEST_F(InvoicePostingFaults, AKillAtAnyStepOfTheCommitLeavesTheInvoiceWholeOrNotThereAtTheNextStart) {
  Files initial;
  ASSERT_FALSE(run_with_fault(0, true, initial));
  const Files saved = files();
  int stopped = 0;
  for (int step = 1; step < 50; ++step) {
    SCOPED_TRACE("commit step " + std::to_string(step));
    commit_stop = step;
    bool killed = false;
    try {
      run_with_fault(0, true, initial);
    } catch (const plat::CommitStopped&) {
      killed = true;
    }
    if (!killed) {
      EXPECT_EQ(files(), saved);
      break;
    }
    ++stopped;
    remount();
    // Until the log is complete nothing is written; from then on the next
    // start finishes the invoice.
    EXPECT_EQ(files(), step == 1 ? initial : saved);
  }
  EXPECT_GE(stopped, 3);
}

}  // namespace
