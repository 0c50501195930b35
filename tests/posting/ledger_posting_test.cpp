// C03GLP at the end of command 31: the ledger records after posting (byte
// for byte), the printed I/C General Ledger against the golden text of its
// page layout, the status cells, a repeated posting, the operator keys,
// and a full disk in the middle of the ledger.
#include "posting/ledger_posting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "common/decoded_files.h"
#include "post_ledger_company.h"

namespace {

using namespace posting_test;

// One report line a row, each ended by "|" so that trailing blanks show.
// Printed, every line but a blank one carries the left margin: one blank
// while session byte 43 is below 6.
std::string printed(std::string_view golden, std::string_view margin = " ") {
  std::string out;
  size_t from = golden.front() == '\n' ? 1 : 0;
  while (from < golden.size()) {
    const size_t bar = golden.find("|\n", from);
    const std::string line(golden.substr(from, bar - from));
    out += (line.empty() ? "" : std::string(margin)) + line + "\r\n";
    from = bar + 2;
  }
  return out;
}

// 1        10        20        30        40        50        60        70
// ---------+---------+---------+---------+---------+---------+---------+--
constexpr std::string_view general_ledger = R"(
                             ACME SUPPLY CO|
                          I/C - General Ledger|
|
As Of 06/30/87                                                  Page 1|
|
Acct                                   Balance      Current|
 No   Account Name          Folio      Forward      Period       Balance|
------------------------------------------------------------------------|
|
|
1100  Cash                            1,000.00 |
      JE # 17                 GJ                     450.00-|
      Checks For Month        CD                        .00 |
      Receipts For Month      CR                      15.00 |
      Sales Summary           IR                     159.00 |
                                                                 724.00 |
|
1200  Accounts Receivable               250.00 |
      Cole Paints             CR 06/05/87             15.00-|
      Sales Summary           IR                      21.20 |
                                                                 256.20 |
|
1300  Inventory                       5,000.00 |
      JE # 18                 GJ                      89.00-|
      Mdse. Purch. Summary    MP                     125.00 |
                                                               5,036.00 |
|
1500  Equipment                         200.00                   200.00 |
|
2100  Accounts Payable                  300.00-|
      Mdse. Purch. Summary    MP                     132.50-|
                                                                 432.50-|
|
2300  Sales Tax Payable                    .00 |
      Sales Summary           IR                      10.20-|
                                                                  10.20-|
|
3100  Capital                         6,150.00-|
      Period Net Income (CR) or Loss (DR)            376.50 |
                                                               5,773.50-|
|
4100  Sales - Hardware                     .00 |
      Sales Summary           IR                     120.00-|
                                                                 120.00-|
|
4200  Sales - Paint                        .00 |
      Sales Summary           IR                      50.00-|
                                                                  50.00-|
|
5010  Cost of Sales - Hardware             .00 |
      JE # 18                 GJ                      60.00 |
                                                                  60.00 |
|
5030  Cost of Sales - Paint                .00 |
      JE # 18                 GJ                      25.00 |
                                                                  25.00 |
|
5050  Cost of Sales - Tools                .00 |
      JE # 18                 GJ                       4.00 |
                                                                   4.00 |
|
5100  Freight In                           .00 |
      Invoice # V-3381        MP                       7.50 |
                                                                   7.50 |
|
6100  Rent                                 .00 |
      JE # 17                 GJ                     450.00 |
                                                                 450.00 |
|
9999  Income Transfer                      .00 |
      Period Net Income (DR) or Loss (CR)            376.50-|
                                                                 376.50-|
                                     ---------    ---------    --------|
      Totals                               .00          .00         .00 |
                                     =========    =========    ========|
)";

// The period amounts the journal and the transfer give, in cents.
const std::map<int, double> period_amounts = {
    {cash, -27600},   {receivable, 620},        {inventory, 3600},    {payable, -13250}, {sales_tax, -1020},
    {capital, 37650}, {hardware_sales, -12000}, {paint_sales, -5000}, {cost_1, 6000},    {cost_3, 2500},
    {cost_5, 400},    {freight, 750},           {rent, 45000},        {9999, -37650},
};

class LedgerPostingRun : public PostLedgerTest {
 protected:
  LedgerPostingRun() { printer.lines_per_page = 90; }

  // The ledger file as it must be after posting: every record as written
  // for the company, the G/L accounts with their period amounts.
  std::vector<uint8_t> posted_ledger() const {
    std::map<int, common::LedgerRecord> by_record;
    int r = 1;
    for (common::LedgerRecord l : common::initial_ledger()) {
      if (period_amounts.count(int(l.number)) && l.number == std::floor(l.number))
        l.period_amount = period_amounts.at(int(l.number));
      by_record[r++] = l;
    }
    for (const auto& [a, rec] : records) {
      common::LedgerRecord l;
      l.class_or_address = int16_t(a.section == 0 ? common::account_class(a.number) : 0);
      l.number = a.number;
      l.name = a.name;
      l.balance_forward = a.balance_forward;
      if (a.section == 0 && period_amounts.count(a.number)) l.period_amount = period_amounts.at(a.number);
      by_record[rec] = l;
    }
    std::vector<uint8_t> out;
    for (const auto& [n, l] : by_record) {
      EXPECT_EQ(out.size(), size_t(n - 1) * common::ledger_record_length);
      const auto b = common::encode_ledger_record(l);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
  common::StatusFile status() {
    plat::Runtime rt(hm->machine(), "TEST");
    return common::read_status_file(rt, prefix);
  }
};

TEST_F(LedgerPostingRun, TheLedgerIsPostedPrintedAndMarkedPosted) {
  start();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03IDX", "C03PLD", "C03SEQ", "C03GLP",
                                            "C03QRN"}));
  EXPECT_EQ(printer_output(), "\f" + printed(general_ledger) + "\f");
  EXPECT_EQ(file(".L"), posted_ledger());
  namespace cell = common::status_cell;
  const common::StatusFile s = status();
  EXPECT_EQ(s.cell(cell::last_posting_date), 870630);
  EXPECT_EQ(s.cell(cell::journal_state), 2);
  EXPECT_EQ(at_qrn.first_queued_command, 51);
}

TEST_F(LedgerPostingRun, TheLeftMarginIsTheEnginesOwn) {
  // Session byte 43: one blank below 6, the byte less 4 from 6 on.
  for (const auto& [byte_43, margin] : {std::pair{0, 1}, {5, 1}, {6, 2}, {10, 6}}) {
    SCOPED_TRACE(byte_43);
    printer.left_margin = byte_43;
    start();
    EXPECT_EQ(printer_output(), "\f" + printed(general_ledger, std::string(size_t(margin), ' ')) + "\f");
  }
}

TEST_F(LedgerPostingRun, PostingAgainWritesTheSameLedgerAndPrintsTheSameReport) {
  start();
  const std::vector<uint8_t> ledger = file(".L");
  start_again();
  EXPECT_EQ(file(".L"), ledger);
  EXPECT_EQ(printer_output(), "\f" + printed(general_ledger) + "\f");
  EXPECT_EQ(status().cell(common::status_cell::last_journal_entry_number), 18);  // no second transfer
}

// The sort phase keeps each entry's folio for the journal it leaves; the
// ledger posting takes them only for the very bytes it reads. With nothing
// kept, or with folios kept for a journal one byte away from it, the
// ledger posting reads the entries itself and prints the same ledger.
TEST_F(LedgerPostingRun, KeptFoliosAreTakenOnlyForTheVeryJournalRead) {
  const std::string journal = std::string(prefix) + ".J";
  for (const bool other_bytes : {false, true}) {
    SCOPED_TRACE(other_bytes ? "folios kept for other bytes" : "nothing kept");
    at_start = [&](const std::string& program) {
      if (program != "C03GLP") return;
      plat::Runtime rt(hm->machine(), "TEST");
      std::vector<uint8_t> bytes = file(".J");
      if (!other_bytes) {
        common::keep_decoded(rt, journal, {}, std::make_shared<const posting::PostedEntries>(0));
        return;
      }
      // Folios that would show wherever they were printed.
      const int records = int(bytes.size() / common::journal_record_length);
      auto wrong = std::make_shared<posting::PostedEntries>(records);
      common::JournalEntryBuffer entry;
      entry.reference = "WRONG";
      entry.lines.resize(common::journal_max_lines);
      for (int head = 1; head <= records; ++head) wrong->add(entry, head);
      bytes.back() ^= 1;
      common::keep_decoded<posting::PostedEntries>(rt, journal, bytes, wrong);
    };
    start();
    EXPECT_EQ(printer_output(), "\f" + printed(general_ledger) + "\f");
    EXPECT_EQ(file(".L"), posted_ledger());
  }
}

TEST_F(LedgerPostingRun, AnOddCompanyNameAndAShortPageGiveTheOtherTitleAndASecondPage) {
  company_name = "ACME SUPPLY C";
  printer.lines_per_page = 66;
  start();
  const std::string out = printer_output();
  EXPECT_NE(out.find(std::string(30, ' ') + "ACME SUPPLY C\r\n" + std::string(26, ' ') +
                     "I/C - General  Ledger\r\n"),
            std::string::npos);
  const size_t page_2 = out.find("Page 2\r\n");
  ASSERT_NE(page_2, std::string::npos);
  // 66 lines less the 6 at the foot: 5100 would start on line 61 of 60, so
  // the page breaks before its blank line, after 5050's new balance.
  const size_t heading_2 = out.rfind('\f', page_2);
  EXPECT_EQ(out.substr(heading_2 - 7, 7), "4.00 \r\n");
  EXPECT_EQ(file(".L"), posted_ledger());
}

// The printed lines page by page: a form feed ends a page, and so does its
// last line when the page is full.
std::vector<std::vector<std::string>> pages_of(const std::string& out, int lines_per_page) {
  std::vector<std::vector<std::string>> pages(1);
  size_t at = 0;
  while (at < out.size()) {
    if (out[at] == '\f') {
      if (!pages.back().empty()) pages.emplace_back();
      ++at;
      continue;
    }
    const size_t end = out.find("\r\n", at);
    pages.back().push_back(out.substr(at, end - at));
    at = end + 2;
    if (int(pages.back().size()) == lines_per_page) pages.emplace_back();
  }
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

TEST_F(LedgerPostingRun, PagesRunToThePageLengthWithTheAccountLineAndItsFirstLineTogether) {
  // The general ledger above, line n of page 1 being golden line n: the
  // page length is the lines per page less the 6 kept free at the foot; an
  // account starts a new page when its line count + 1 reaches the page
  // length, a posted line (and the new balance) when the count has passed
  // it, the totals when the count + 3 reaches it. Every page but the last
  // is ended by its length or a form feed.
  const std::vector<std::string> golden = pages_of(printed(general_ledger), 1000).at(0);
  const size_t heading_lines = 9;
  const struct {
    int lines_per_page;
    size_t page_1_lines;       // golden lines on page 1
    std::string_view resumes;  // the first golden line of page 2 after its heading
  } cases[] = {
      {72, 64, ""},  // page length 66: 6100 would start on line 65
      {69, 63,
       "                                                                   7.50 "},         // 63: the balance
      {68, 60, ""},                                                                         // 62: 5100 on 61
      {82, 72, "                                     ---------    ---------    --------"},  // 76: the totals
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines_per_page);
    printer.lines_per_page = c.lines_per_page;
    start();
    const auto pages = pages_of(printer_output(), c.lines_per_page);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0],
              std::vector<std::string>(golden.begin(), golden.begin() + std::ptrdiff_t(c.page_1_lines)));
    std::vector<std::string> heading_2(golden.begin(), golden.begin() + heading_lines);
    heading_2[3].replace(heading_2[3].find("Page 1"), 6, "Page 2");
    ASSERT_GT(pages[1].size(), heading_lines);
    EXPECT_EQ(std::vector<std::string>(pages[1].begin(), pages[1].begin() + heading_lines), heading_2);
    const std::string resumes = c.resumes.empty() ? std::string() : " " + std::string(c.resumes);
    EXPECT_EQ(pages[1][heading_lines], resumes);
    EXPECT_EQ(pages[1].size(), heading_lines + golden.size() - c.page_1_lines);
  }
}

TEST_F(LedgerPostingRun, TheFootOfEveryPageStaysFree) {
  // The page ends at the report engine's page limit: the lines per page
  // less the page-foot lines (session bytes 42 and 36). No page holds more
  // lines than that, and the pages together hold the golden ledger's lines
  // once each, every page after the first behind its own heading.
  const std::vector<std::string> golden = pages_of(printed(general_ledger), 1000).at(0);
  const size_t heading_lines = 9;
  const struct {
    int lines_per_page;
    int page_foot_lines;
    std::vector<size_t> page_lines;  // the lines printed on each page
  } cases[] = {
      {66, 6, {60, 24}},      // 5050's new balance is line 60 of 60
      {40, 4, {36, 36, 21}},  // 2300's new balance is line 36 of 36
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines_per_page) + "/" + std::to_string(c.page_foot_lines));
    printer.lines_per_page = c.lines_per_page;
    printer.page_foot_lines = c.page_foot_lines;
    start();
    const auto pages = pages_of(printer_output(), c.lines_per_page);
    std::vector<size_t> page_lines;
    for (const auto& page : pages) page_lines.push_back(page.size());
    EXPECT_EQ(page_lines, c.page_lines);
    std::vector<std::string> body;
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      EXPECT_LE(int(pages[p].size()), c.lines_per_page - c.page_foot_lines);
      ASSERT_GT(pages[p].size(), heading_lines);
      EXPECT_NE(pages[p][3].find("Page " + std::to_string(p + 1)), std::string::npos);
      // A page after the first may start with the blank line before an account.
      size_t from = heading_lines;
      if (p > 0 && pages[p][from].empty()) ++from;
      body.insert(body.end(), pages[p].begin() + std::ptrdiff_t(from), pages[p].end());
    }
    std::vector<std::string> golden_body(golden.begin() + std::ptrdiff_t(heading_lines), golden.end());
    std::erase(golden_body, std::string());
    std::erase(body, std::string());
    EXPECT_EQ(body, golden_body);
  }
}

TEST_F(LedgerPostingRun, AccountsWithoutLinesArePrintedByTheirBalance) {
  // Without the freight line, 5100 has neither lines nor a balance: not
  // printed, but its record is still written (period 0). Without the
  // receipt, customer 12's invoice remains and 1200 keeps its lines.
  journal.erase(journal.begin() + 3);
  start();
  const std::string out = printer_output();
  EXPECT_EQ(out.find("Freight In"), std::string::npos);
  // 2100 now has only its payable summary of 0: a summary line is printed
  // even when its amount is 0.
  EXPECT_NE(out.find(" 2100  Accounts Payable                  300.00-\r\n"
                     "       Mdse. Purch. Summary    MP                        .00 \r\n"),
            std::string::npos);
  // An account with a balance forward and nothing posted: one line.
  EXPECT_NE(
      out.find("\r\n\r\n 1500  Equipment                         200.00                   200.00 \r\n\r\n"),
      std::string::npos);
  // One with neither is not printed.
  EXPECT_EQ(out.find("Land"), std::string::npos);
}

TEST_F(LedgerPostingRun, TheOperatorEndsTheReportAndTheJournalStaysUnposted) {
  const struct {
    char key;
    int queued_after;
  } cases[] = {{'Q', 51}, {'F', 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    at_start = [this, key = c.key](const std::string& n) {
      if (n == "C03GLP") hm->machine().keyboard().type(plat::char_key(uint8_t(key)));
    };
    start();
    EXPECT_TRUE(at_qrn.reached);
    EXPECT_NE(printer_output().find(" ** TERMINATED BY OPERATOR **"), std::string::npos);
    EXPECT_EQ(status().cell(common::status_cell::journal_state), 1);
    EXPECT_EQ(status().cell(common::status_cell::last_posting_date), 870601);
    EXPECT_EQ(at_qrn.first_queued_command, c.queued_after);
    EXPECT_EQ(at_qrn.session_byte_266, 0);
    // The next posting puts everything right.
    at_start = {};
    start_again();
    EXPECT_EQ(file(".L"), posted_ledger());
    EXPECT_EQ(status().cell(common::status_cell::journal_state), 2);
  }
}

TEST_F(LedgerPostingRun, AFullDiskInTheMiddleOfTheLedgerLeavesItUnpostedAndPostingAgainMendsIt) {
  at_start = [this](const std::string& n) {
    if (n == "C03GLP") drive_b().faults.fail_nth_write = drive_b().faults.writes_seen + 3;
  };
  start();
  // The terminal-error message waits for a key with two accounts rewritten.
  EXPECT_FALSE(at_qrn.reached);
  EXPECT_TRUE(shown("331.2"));
  EXPECT_NE(file(".L"), posted_ledger());
  EXPECT_EQ(status().cell(common::status_cell::journal_state), 1);

  at_start = {};
  drive_b().faults = {};
  start_again();
  EXPECT_EQ(file(".L"), posted_ledger());
  EXPECT_EQ(status().cell(common::status_cell::journal_state), 2);
  EXPECT_EQ(status().cell(common::status_cell::last_journal_entry_number), 18);
}

}  // namespace
