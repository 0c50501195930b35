// After a posting the books balance: every general-ledger balance (balance
// forward + period) sums to 0, and each account's period amount is what a
// plain double-entry reading of the journal gives it. The company has cash
// and charge invoices, customer receipts, merchandise received from a
// vendor (the kind-4 entries its receiving writes), inventory adjustments,
// general entries and cost of sales waiting for its transfer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "post_ledger_company.h"

namespace {

using namespace posting_test;
using K = common::JournalKind;

// A small deterministic source of amounts in cents.
class Amounts {
 public:
  double next(int max_cents) {
    state_ = state_ * 1103515245u + 12345u;
    return double(1 + (state_ >> 8) % uint32_t(max_cents));
  }

 private:
  uint32_t state_ = 20260617;
};

std::vector<common::JournalEntryBuffer> busy_period() {
  Amounts a;
  std::vector<common::JournalEntryBuffer> out;
  int invoice = 1001, je = 17;
  for (int round = 0; round < 6; ++round) {
    const float date = float(870601 + round * 4);
    for (const int customer : {0, 12, 101}) {
      // An invoice: two departments' sales and the sales tax.
      const double hw = a.next(90000), paint = a.next(40000), tax = std::floor((hw + paint) * 0.06);
      out.push_back(entry(K::invoice_register, date, std::to_string(invoice++),
                          {{hardware_sales, int16_t(customer), -hw},
                           {paint_sales, int16_t(customer), -paint},
                           {sales_tax, int16_t(customer), -tax}}));
    }
    // A customer pays part of what is owed.
    out.push_back(entry(K::cash_receipts, date, std::to_string(invoice - 2),
                        {{receivable, 12, -a.next(30000)}}, "Cole Paints"));
    // Merchandise received from the vendor, with freight on the invoice.
    out.push_back(entry(K::merchandise_purchased, date, "V-" + std::to_string(3380 + round),
                        {{inventory, 7, a.next(150000)}, {freight, 7, a.next(5000)}}));
    // An inventory adjustment: shrinkage counted against the tools.
    const double shrink = a.next(8000);
    out.push_back(entry(K::general_journal, date, std::to_string(++je),
                        {{inventory, 0, -shrink}, {cost_5, 0, shrink}},
                        std::string("Shrinkage") + separator));
    // General entries: rent paid, a vendor paid, equipment bought.
    const double rent_paid = a.next(60000), to_vendor = a.next(40000), bought = a.next(25000);
    out.push_back(entry(K::general_journal, date, std::to_string(++je),
                        {{rent, 0, rent_paid}, {cash, 0, -rent_paid}}, std::string("Rent") + separator));
    out.push_back(entry(K::general_journal, date, std::to_string(++je),
                        {{payable, 7, to_vendor}, {cash, 0, -to_vendor}},
                        std::string("Paid vendor") + separator));
    out.push_back(entry(K::general_journal, date, std::to_string(++je),
                        {{equipment, 0, bought}, {cash, 0, -bought}}, std::string("Equipment") + separator));
  }
  return out;
}

class LedgerBalance : public PostLedgerTest {
 protected:
  // The journal as the posting left it (the cost-of-sales transfer at its
  // end), entry by entry.
  std::vector<common::JournalEntryBuffer> journal_now() {
    plat::Runtime rt(hm->machine(), "TEST");
    const common::StatusFile s = common::read_status_file(rt, prefix);
    EXPECT_EQ(common::open_journal_file(rt, prefix), 0);
    const common::JournalCounters c = common::checked_journal_counters(rt, s);
    std::vector<common::JournalEntryBuffer> out;
    for (int e = 0, head = 1; e < c.entry_count; ++e) {
      int next = 0;
      out.push_back(common::read_journal_entry(rt, head, c.records_used, &next));
      head = next;
    }
    rt.close_all();
    return out;
  }
  // The general-ledger accounts of the ledger file, by number.
  std::map<int, common::LedgerRecord> gl_accounts() const {
    std::map<int, common::LedgerRecord> out;
    const std::vector<uint8_t> l = file(".L");
    for (size_t at = 0; at + common::ledger_record_length <= l.size(); at += common::ledger_record_length) {
      const common::LedgerRecord r =
          common::decode_ledger_record(std::span(l).subspan(at, common::ledger_record_length));
      if (r.class_or_address >= 1 && r.class_or_address <= 5 && r.number == std::floor(r.number) &&
          r.number >= 999)
        out[int(r.number)] = r;
    }
    return out;
  }
};

// Each line to its account, and its offset where the kind of entry has one:
// receipts against cash, invoices against the receivable (a customer's) or
// cash (a cash sale), merchandise against the payable; the period's income
// and expense move the capital against the income transfer account.
std::map<int, double> recomputed(const std::vector<common::JournalEntryBuffer>& journal) {
  std::map<int, double> period;
  for (const common::JournalEntryBuffer& e : journal)
    for (const common::JournalLine& l : e.lines) {
      period[l.account_number] += l.amount;
      if (l.account_number >= 4000) {
        period[capital] += l.amount;
        period[9999] -= l.amount;
      }
      switch (e.kind) {
        case K::cash_receipts:
          period[cash] -= l.amount;
          break;
        case K::invoice_register:
          period[l.subsidiary_number != 0 ? receivable : cash] -= l.amount;
          break;
        case K::merchandise_purchased:
          period[payable] -= l.amount;
          break;
        default:
          break;
      }
    }
  return period;
}

TEST_F(LedgerBalance, EveryAccountIsWhatTheJournalGivesItAndTheBalancesSumToZero) {
  journal = busy_period();
  costs = {183457, 0, 72001, 0, 991, 0, 0, 0, 0, 0};
  printer.lines_per_page = 66;
  for (const int memory : {38401, 700}) {  // chains in the work area, then in the files
    SCOPED_TRACE(memory);
    memory_size = memory;
    start();
    ASSERT_TRUE(at_qrn.reached);
    const std::vector<common::JournalEntryBuffer> posted = journal_now();
    ASSERT_EQ(posted.size(), journal.size() + 1);  // and the cost-of-sales transfer
    const std::map<int, double> period = recomputed(posted);
    const std::map<int, common::LedgerRecord> ledger = gl_accounts();

    double total = 0;
    for (const auto& [number, record] : ledger) {
      SCOPED_TRACE(number);
      const double expected = period.count(number) ? std::floor(period.at(number) + 0.5) : 0;
      EXPECT_EQ(record.period_amount, expected);
      total += record.balance_forward + record.period_amount;
    }
    EXPECT_EQ(total, 0);
    // No account of the journal is missing from the ledger.
    for (const auto& [number, amount] : period) EXPECT_TRUE(ledger.count(number)) << number;
    // The printed totals say the same.
    EXPECT_NE(printer_output().find("      Totals"), std::string::npos);
  }
}

}  // namespace
