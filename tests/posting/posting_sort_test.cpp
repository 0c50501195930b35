// The sort phase: the summary table, the chains of the journal lines, the
// work area's layout, and block 5 with its fall-back into the company files
// when the shared memory cannot hold the chains.
#include "posting/posting_sort.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "post_ledger_company.h"
#include "posting/ledger_posting.h"

namespace {

using namespace posting_test;
using common::JournalKind;
using posting::SummaryKind;

// A ledger index of the sample accounts (positions in number order per
// section) with its section starts.
struct SampleIndex {
  common::LedgerIndex index = common::new_company_ledger_index();
  common::StatusFile status = common::new_company_status(870601);
  SampleIndex() {
    for (const Account& a : sample_accounts())
      test_support::insert_ledger_account(index, status.section_start, a.section, a.number);
  }
  int position(int section, int number) const {
    return common::find_account(index, status.section_start, section, number);
  }
};

class PostingSortTest : public PostLedgerTest {};

TEST_F(PostingSortTest, TheSummaryTableHasItsGroupsThenTheSevenFixedEntries) {
  const posting::SummaryTable t = posting::build_summary_table(configuration(), prompts());
  const std::vector<posting::SummaryEntry> expected = {
      {hardware_sales, SummaryKind::sales, 0}, {paint_sales, SummaryKind::sales, 0},
      {sales_tax, SummaryKind::sales, 0},      {inventory, SummaryKind::purchases, 0},
      {cash, SummaryKind::checks, 0},          {cash, SummaryKind::receipts, 0},
      {payable, SummaryKind::purchases, 0},    {receivable, SummaryKind::sales, 0},
      {cash, SummaryKind::sales, 0},           {capital, SummaryKind::net_income, 0},
      {9999, SummaryKind::income_transfer, 0},
  };
  EXPECT_EQ(t.entries, expected);
  EXPECT_EQ(t.sales_count, 3);
  EXPECT_EQ(t.purchase_count, 1);
}

TEST_F(PostingSortTest, EachKindOfLineGoesToItsSummariesAndChains) {
  namespace sec = common::ledger_section;
  const SampleIndex x;
  int records = 0;
  std::vector<int> heads;
  for (const auto& e : journal) {
    heads.push_back(records + 1);
    records += common::journal_entry_records(e);
  }
  posting::PostingSort sort(configuration(), prompts(), x.index, x.status.section_start, records);
  for (size_t i = 0; i < journal.size(); ++i) sort.add_entry(journal[i], heads[i]);

  const auto amount = [&](size_t i) { return sort.summaries().entries[i].amount; };
  EXPECT_EQ(amount(0), -12000);  // hardware sales, cash and credit
  EXPECT_EQ(amount(1), -5000);
  EXPECT_EQ(amount(2), -1020);   // sales tax
  EXPECT_EQ(amount(3), 12500);   // inventory purchased
  EXPECT_EQ(amount(4), 0);       // checks
  EXPECT_EQ(amount(5), 1500);    // receipts
  EXPECT_EQ(amount(6), -13250);  // payable
  EXPECT_EQ(amount(7), 2120);    // receivable: the invoice of customer 12
  EXPECT_EQ(amount(8), 15900);   // cash sales
  EXPECT_EQ(amount(9), 28750);   // income and expense lines: sales, freight, rent
  EXPECT_EQ(amount(10), -28750);

  // The chain of each account, customer and vendor, in journal order.
  const auto chain = [&](int section, int number, posting::ChainKind kind) {
    std::vector<int> out;
    const int p = x.position(section, number);
    for (int r = sort.first()[size_t(p)]; r != 0; r = sort.links()[size_t(r)][kind]) out.push_back(r);
    if (!out.empty()) {
      EXPECT_EQ(sort.last()[size_t(p)], out.back());
    }
    return out;
  };
  using V = std::vector<int>;
  EXPECT_EQ(chain(sec::gl_accounts, hardware_sales, posting::account_chain), V{});  // sales group: no chain
  EXPECT_EQ(chain(sec::gl_accounts, sales_tax, posting::account_chain), V{});
  EXPECT_EQ(chain(sec::gl_accounts, receivable, posting::account_chain), V{heads[2] + 1});
  EXPECT_EQ(chain(sec::gl_accounts, freight, posting::account_chain), V{heads[3] + 1});
  EXPECT_EQ(chain(sec::gl_accounts, inventory, posting::account_chain), V{});  // purchase group
  EXPECT_EQ(chain(sec::gl_accounts, cash, posting::account_chain), V{heads[4] + 2});
  EXPECT_EQ(chain(sec::gl_accounts, rent, posting::account_chain), V{heads[4] + 1});
  EXPECT_EQ(chain(sec::customers, 12, posting::subsidiary_chain),
            (V{heads[1] + 1, heads[1] + 2, heads[2] + 1}));
  EXPECT_EQ(chain(sec::customers, 101, posting::subsidiary_chain), V{});
  EXPECT_EQ(chain(sec::vendors, 7, posting::subsidiary_chain), (V{heads[3] + 1, heads[3] + 2}));
}

TEST_F(PostingSortTest, ALineThePostingCannotPlaceStopsItAsADamagedJournal) {
  const SampleIndex x;
  using K = JournalKind;
  // An account, customer or vendor that is not there is named, with the
  // journal record of its line (the head is record 3 here).
  const struct {
    const char* name;
    common::JournalEntryBuffer e;
    std::string complaint;
  } cases[] = {
      {"unknown account", entry(K::general_journal, 870601, "1", {{rent, 0, -5}, {1999, 0, 5}}),
       "Journal Record 5: Account 1999 Not Found"},
      {"unknown customer", entry(K::invoice_register, 870601, "1", {{hardware_sales, 55, -5}}),
       "Journal Record 4: Customer 55 Not Found"},
      {"unknown vendor", entry(K::merchandise_purchased, 870601, "1", {{freight, 7, 5}, {freight, 8, 5}}),
       "Journal Record 5: Vendor 8 Not Found"},
      {"unknown receivable customer", entry(K::cash_receipts, 870601, "1", {{receivable, 13, -5}}),
       "Journal Record 4: Customer 13 Not Found"},
      {"customer on a plain account", entry(K::general_journal, 870601, "1", {{rent, 12, 5}}), ""},
      {"kind 5", entry(K::kind_5, 870601, "1", {{rent, 0, 5}}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    posting::PostingSort sort(configuration(), prompts(), x.index, x.status.section_start, 10);
    std::string complaint;
    sort.set_complaint([&](const std::string& text) { complaint = text; });
    try {
      sort.add_entry(c.e, 3);
      ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
      EXPECT_EQ(e.code, common::damaged_file_error);
    }
    EXPECT_EQ(complaint, c.complaint);
  }
}

TEST_F(PostingSortTest, TheWorkAreaReadsBackAsWritten) {
  posting::PostingWorkArea a;
  a.summaries = {{1100, SummaryKind::receipts, -1234.0}, {9999, SummaryKind::income_transfer, 5}};
  a.heads = {0, 7, 0};
  a.links = {{0, 0}, {0, 0}, {5, 0}, {0, 9}};
  const std::vector<uint8_t> bytes = posting::encode_work_area(a);
  ASSERT_EQ(bytes.size(), size_t(posting::work_area_size(2, 2, 3, posting::LinkMode::work_area)));
  EXPECT_EQ(bytes.size(), 2u + 22 + 4 + 12);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 0x4C);  // 1100 low byte first
  EXPECT_EQ(bytes[3], 0x04);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(posting::decode_work_area(bytes, 3, 3), a);

  a.mode = posting::LinkMode::company_files;
  a.heads.clear();
  a.links.clear();
  const std::vector<uint8_t> short_form = posting::encode_work_area(a);
  EXPECT_EQ(short_form.size(), 24u);
  EXPECT_EQ(posting::decode_work_area(short_form, 3, 3), a);
  // A work area shorter than its count says is refused.
  EXPECT_THROW(posting::decode_work_area(std::span(bytes).first(20), 3, 3), plat::RuntimeError);
}

// ---- block 5 on the machine ----

class SortPhaseRun : public PostLedgerTest {
 protected:
  posting::PostingWorkArea work_area() {
    plat::Runtime rt(hm->machine(), "TEST");
    const common::StatusFile s = common::read_status_file(rt, prefix);
    return posting::decode_work_area(at_qrn.block_5, s.section_start[posting::chained_sections_end],
                                     int(s.cell(common::status_cell::journal_records_used)));
  }
  std::vector<common::LedgerRecord> ledger_records() {
    std::vector<common::LedgerRecord> out;
    const std::vector<uint8_t> l = file(".L");
    for (size_t at = 0; at + common::ledger_record_length <= l.size(); at += common::ledger_record_length)
      out.push_back(common::decode_ledger_record(std::span(l).subspan(at, common::ledger_record_length)));
    return out;
  }
};

TEST_F(SortPhaseRun, AnUnknownAccountInTheJournalIsNamedAboveTheTerminalError) {
  // Account 1999 on the second line of the third entry: heads at 1, 6, 10.
  journal[2].lines.push_back({1999, 0, 0.5});
  journal[2].lines.front().amount -= 0.5;
  const int head_3 =
      1 + common::journal_entry_records(journal[0]) + common::journal_entry_records(journal[1]);
  start();
  ASSERT_FALSE(shots.empty());
  const std::vector<std::string>& rows = shots.back().rows;
  const auto row_with = [&](std::string_view text) {
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].find(text) != std::string::npos) return int(r);
    return -1;
  };
  // On the message row, below the terminal-error message that waits for
  // Enter; nothing is posted.
  const int named = row_with(" Journal Record " + std::to_string(head_3 + 2) + ": Account 1999 Not Found");
  const int terminal_error = row_with("of program  331.1");
  EXPECT_GT(named, terminal_error);
  EXPECT_GE(terminal_error, 19);
  EXPECT_FALSE(at_qrn.reached);
  plat::Runtime rt(hm->machine(), "TEST");
  EXPECT_EQ(common::read_status_file(rt, prefix).cell(common::status_cell::journal_state), 1);
}

TEST_F(SortPhaseRun, AnAmountForAnAccountThatIsNotSetStopsThePostingBeforeTheLedger) {
  // Without a capital account the period's net income has nowhere to go.
  at_start = [this](const std::string& n) {
    if (n != "C03PLD") return;
    plat::Runtime rt(hm->machine(), "TEST");
    common::CompanyConfig config = configuration();
    config.numbers[common::config_number::capital_income_account] = 0;
    common::write_configuration_file(rt, prefix, config);
  };
  // The sort polls the keyboard once an entry; the keys left over answer
  // the message.
  start("<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>");
  EXPECT_TRUE(shown(" Error: Account 0 Not Found"));
  EXPECT_EQ(std::count(road.begin(), road.end(), "C03GLP"), 0);
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_EQ(at_qrn.first_queued_command, 0);
  plat::Runtime rt(hm->machine(), "TEST");
  EXPECT_EQ(common::read_status_file(rt, prefix).cell(common::status_cell::journal_state), 1);
}

TEST_F(SortPhaseRun, TheChainsFitInBlock5) {
  start();
  ASSERT_TRUE(at_qrn.reached);
  EXPECT_EQ(at_qrn.block_count, 5);
  EXPECT_EQ(at_qrn.session_byte_266, 0);
  const posting::PostingWorkArea a = work_area();
  EXPECT_EQ(a.mode, posting::LinkMode::work_area);
  EXPECT_EQ(a.summaries.size(), 11u);
  // The block holds exactly the work area.
  plat::Runtime rt(hm->machine(), "TEST");
  const common::StatusFile s = common::read_status_file(rt, prefix);
  EXPECT_EQ(at_qrn.block_5.size(), size_t(posting::work_area_size(11, s.section_start[4] - 1, int(s.cell(7)),
                                                                  posting::LinkMode::work_area)));
  // The chains live in the block: the journal details keep links of 0.
  common::open_journal_file(rt, prefix);
  for (int r = 1; r <= int(s.cell(7)); ++r) {
    const auto bytes = rt.get(common::slot::sequential, r);
    if (common::journal_record_type(bytes[0]) != common::JournalRecordType::detail) continue;
    const auto d = common::decode_journal_detail(bytes);
    EXPECT_EQ(d.account_chain_link, 0);
    EXPECT_EQ(d.subsidiary_chain_link, 0);
  }
  rt.close_all();
}

TEST_F(SortPhaseRun, WithoutRoomTheChainsGoIntoTheFilesAndThePostingIsTheSame) {
  start();
  const std::vector<common::LedgerRecord> in_block = ledger_records();
  const std::string report_in_block = printer_output();

  memory_size = 700;
  start();
  ASSERT_TRUE(at_qrn.reached);
  const posting::PostingWorkArea a = work_area();
  ASSERT_EQ(a.mode, posting::LinkMode::company_files);
  EXPECT_EQ(at_qrn.block_5.size(), 2u + 11 * 11);
  EXPECT_EQ(printer_output(), report_in_block);

  // The same amounts; the records carry the first and last detail of
  // their chains.
  const std::vector<common::LedgerRecord> in_files = ledger_records();
  ASSERT_EQ(in_files.size(), in_block.size());
  int records = 0;
  std::vector<int> heads;
  for (const auto& e : journal) {
    heads.push_back(records + 1);
    records += common::journal_entry_records(e);
  }
  for (size_t i = 0; i < in_files.size(); ++i) {
    SCOPED_TRACE(in_files[i].number);
    common::LedgerRecord expected = in_block[i];
    if (in_files[i].number == 12 && in_files[i].class_or_address == 0) {
      expected.aux_1 = int16_t(heads[1] + 1);
      expected.aux_2 = int16_t(heads[2] + 1);
    } else if (in_files[i].number == cash) {
      expected.aux_1 = expected.aux_2 = int16_t(heads[4] + 2);
    }
    if (in_files[i].number == 12 || in_files[i].number == cash) {
      EXPECT_EQ(in_files[i], expected);
    }
    EXPECT_EQ(in_files[i].period_amount, in_block[i].period_amount);
    EXPECT_EQ(in_files[i].balance_forward, in_block[i].balance_forward);
  }
  // Customer 12's chain through the journal details.
  plat::Runtime rt(hm->machine(), "TEST");
  common::open_journal_file(rt, prefix);
  const auto detail = [&](int r) {
    return common::decode_journal_detail(rt.get(common::slot::sequential, r));
  };
  EXPECT_EQ(detail(heads[1] + 1).subsidiary_chain_link, heads[1] + 2);
  EXPECT_EQ(detail(heads[1] + 2).subsidiary_chain_link, heads[2] + 1);
  EXPECT_EQ(detail(heads[2] + 1).subsidiary_chain_link, 0);
  EXPECT_EQ(detail(heads[3] + 1).subsidiary_chain_link, heads[3] + 2);
  rt.close_all();

  // Posting again over the links of this posting gives the same ledger.
  const std::vector<uint8_t> ledger = file(".L");
  start_again();
  EXPECT_EQ(file(".L"), ledger);
  EXPECT_EQ(printer_output(), report_in_block);
}

TEST_F(SortPhaseRun, WritingTheChainsIntoTheJournalChangesOnlyTheLinkWords) {
  // Amounts kept to the last bit of the file's 8-byte form, which the
  // run-time's doubles do not hold: the sort writes the links around them.
  memory_size = 700;
  std::vector<uint8_t> before;
  at_start = [&](const std::string& n) {
    if (n != "C03SEQ") return;
    before = file(".J");
    for (size_t at = 0; at + common::journal_record_length <= before.size();
         at += common::journal_record_length)
      if (common::journal_record_type(before[at]) == common::JournalRecordType::detail)
        before[at + common::journal_offset::amount] |= 0x05;
    hm->dos().write_all(std::string(prefix) + ".J", before);
  };
  start();
  ASSERT_TRUE(at_qrn.reached);
  ASSERT_EQ(work_area().mode, posting::LinkMode::company_files);
  const std::vector<uint8_t> after = file(".J");
  ASSERT_EQ(after.size(), before.size());
  int links = 0;
  for (size_t at = 0; at < after.size(); ++at) {
    const size_t in_record = at % common::journal_record_length;
    const bool link_byte =
        common::journal_record_type(after[at - in_record]) == common::JournalRecordType::detail &&
        in_record >= common::journal_offset::account_chain_link;
    if (link_byte)
      links += after[at] != before[at];
    else
      EXPECT_EQ(after[at], before[at]) << at;
  }
  EXPECT_GT(links, 0);
}

TEST_F(SortPhaseRun, TheOperatorEndsTheSortAndNothingIsPosted) {
  at_start = [this](const std::string& n) {
    if (n == "C03SEQ") hm->machine().keyboard().type(plat::char_key('Q'));
  };
  start();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03IDX", "C03PLD", "C03SEQ", "C03QRN"}));
  for (const common::LedgerRecord& r : ledger_records()) EXPECT_EQ(r.period_amount, 0) << r.number;
  EXPECT_EQ(printer_output(), "");
  plat::Runtime rt(hm->machine(), "TEST");
  EXPECT_EQ(common::read_status_file(rt, prefix).cell(common::status_cell::journal_state), 1);
  EXPECT_EQ(at_qrn.first_queued_command, 51);  // the queue goes on
}

TEST_F(SortPhaseRun, TheStatusLineShowsEachEntryAsAWholeLineWouldAtEveryStop) {
  // Fourteen entries in all, so that the count passes from one digit to two; the
  // operator stops the sort at entries 9, 10 and 12 (one key is polled an
  // entry) and goes on each time.
  for (int i = 0; i < 8; ++i) journal.push_back(journal.back());
  start("xxxxxxxxSGSGxSG");
  ASSERT_TRUE(at_qrn.reached);
  std::vector<std::string> seen;
  for (const auto& s : shots) {
    const std::string r = s.row(20);
    if (r.find("STATUS") == std::string::npos) continue;
    seen.push_back(r);
    for (size_t c = 2; c <= r.find_last_not_of(' '); ++c) EXPECT_EQ(s.attr(20, int(c)), s.attr(20, 2)) << c;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"   STATUS  9: 14", "   STATUS  10: 14", "   STATUS  12: 14"}));
}

}  // namespace
