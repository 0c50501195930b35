// A bookkeeping year walked through the keys alone: the real invctl binary on
// a new machine folder, one session per step of tests/e2e/year/NN-*.keys,
// each session typed as a user would type it. After every step the test
// checks what a bookkeeper would check: the screen's messages, the reports
// printed on disk (kept whole under tests/e2e/year/expected/), the trial
// balance against a recomputation from the documents entered, each item's
// stock on hand, on order and on backorder, the FIFO cost of sales, and the
// company files. A failure names the step whose session went wrong.
//
// The road: a company created and configured (01); customers, vendors and
// items (02); orders from the low-balance suggestions (03) received in part
// and in full (04-05); invoices with a backorder (06); Post Ledger (07);
// prompt accounts and branches (08); an order (09) received with a markup,
// freight and a branch distribution, price labels (10); the rest, the
// backorder collected, a credit memo (11); journal entries (12); the
// journals and listings (13) and the sales analysis (14); posting and the
// statements (15); transfers to general accounting and receivables (16); DIF
// and worksheet (17); End of Period (18); January 2027 (19) posted (20); End
// of Year (21).
//
// This is the picture of what the system does: read the key files in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/item_file.h"
#include "common/ledger_file.h"
#include "exchange/transfer_company.h"
#include "support/company_invariants.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::quoted;
using test_support::read_text;

const fs::path steps_folder = fs::path(INVCTL_SOURCE_DIR) / "tests" / "e2e" / "year";

// The items of the company's item file by number: records A and B in pairs
// (record 1 is the first A record), the live ones those with a number.
struct ItemState {
  std::string description;
  double on_hand, on_order, on_backorder, reorder_point;
  int department;
  double branch_1, branch_2;
  double cost_of_sales_ptd, cost_of_sales_ytd;
};
std::map<int, ItemState> items_of(const std::string& file) {
  std::map<int, ItemState> out;
  const size_t len = common::item_record_length;
  for (size_t at = 0; at + 2 * len <= file.size(); at += 2 * len) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + at;
    const common::ItemRecordA a = common::decode_item_a(std::span<const uint8_t>(p, len));
    const common::ItemRecordB b = common::decode_item_b(std::span<const uint8_t>(p + len, len));
    const int number = std::stoi(a.item_key.substr(0, 4));
    if (number == 0) continue;
    EXPECT_EQ(out.count(number), 0u) << "item " << number << " is stored twice";
    out[number] = {a.description,       a.quantity_on_hand(), b.qty_on_order,  b.qty_on_backorder,
                   a.reorder_point,     a.department(),       b.branch_qty[0], b.branch_qty[1],
                   b.cost_of_sales_ptd, b.cost_of_sales_ytd};
  }
  return out;
}

class YearWalk : public ::testing::Test {
 protected:
  // Runs the step's key file as one invctl session on the machine folder;
  // returns every screen shown at a key wait.
  std::string run_step(const std::string& step) {
    const fs::path keys = steps_folder / (step + ".keys");
    EXPECT_TRUE(fs::exists(keys)) << "step " << step << ": no key file " << keys;
    const fs::path screens = dir_ / (step + ".screens");
    const fs::path err = dir_ / (step + ".stderr");
    const std::string cmd = test_support::headless_invctl_command(machine_, keys, screens) + " >" +
                            quoted((dir_ / (step + ".stdout")).string()) + " 2>" + quoted(err.string());
    const int rc = test_support::exit_status(std::system(cmd.c_str()));
    EXPECT_EQ(rc, 0) << "step " << step << ": invctl ended with " << rc << ": " << read_text(err);
    expect_company_whole(step);
    return read_text(screens);
  }
  // What the company's files must hold after any session: no scratch file
  // left behind, whole records in the record files, the journal as long as
  // the status file counts it, one item per item index position, and every
  // invariant of support/company_invariants.h.
  void expect_company_whole(const std::string& step) const {
    const fs::path c = machine_ / "C";
    if (!fs::exists(c / "I-ACME01.S")) return;  // before the company exists
    for (const auto& e : fs::directory_iterator(c)) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".~"), std::string::npos) << "step " << step << ": " << name << " left behind";
    }
    const std::vector<double> status = numbers_of(company_file(".S"));
    ASSERT_GT(status.size(), 16u) << "step " << step << ": the status file is short";
    const size_t journal = company_file(".J").size();
    EXPECT_EQ(journal % 17, 0u) << "step " << step << ": the journal holds a broken record";
    EXPECT_EQ(journal / 17, size_t(status[7])) << "step " << step << ": journal records used";
    const std::string items = company_file(".INV");
    EXPECT_EQ(items.size() % (2 * common::item_record_length), 0u) << "step " << step << ": item records";
    EXPECT_EQ(items_of(items).size(), size_t(status[16]) - 1)
        << "step " << step << ": items against the index";
    EXPECT_EQ(company_file(".L").size() % 51, 0u) << "step " << step << ": ledger records";
    // The files loaded as the programs load them, every invariant checked.
    SCOPED_TRACE("step " + step + ": the company files' invariants");
    test_support::CompanyInvariants(c, "ACME01").check();
  }
  // The report file the step printed on disk (removed, so that each step's
  // report stands alone), compared whole with tests/e2e/year/expected/<step>.rpt.
  // Set INVCTL_YEAR_REGENERATE=1 to write the expected files anew on purpose
  // (then read the differences before committing them).
  std::string step_report(const std::string& step) {
    const fs::path rpt = machine_ / "C" / "I-ACME01.RPT";
    const std::string text = read_text(rpt);
    fs::remove(rpt);
    expect_as_kept(step, text, step + ".rpt");
    return text;
  }
  // `text`, a file the step made, compared whole with
  // tests/e2e/year/expected/<name> (written anew with INVCTL_YEAR_REGENERATE=1).
  static void expect_as_kept(const std::string& step, const std::string& text, const std::string& name) {
    const fs::path expected = steps_folder / "expected" / name;
    if (std::getenv("INVCTL_YEAR_REGENERATE") != nullptr) {
      fs::create_directories(expected.parent_path());
      test_support::write_text(expected, text);
    }
    EXPECT_TRUE(fs::exists(expected)) << "step " << step << ": no expected report " << expected;
    EXPECT_EQ(text, read_text(expected)) << "step " << step << ": the file made differs from " << expected;
  }
  std::string company_file(const std::string& ext) const {
    return read_text(machine_ / "C" / ("I-ACME01" + ext));
  }
  // Each item's stock on hand, on order and on backorder is what the
  // documents of the walk so far imply.
  struct Stock {
    double on_hand, on_order, on_backorder;
  };
  void expect_stock(const std::string& step, const std::map<int, Stock>& expected) {
    const std::map<int, ItemState> items = items_of(company_file(".INV"));
    for (const auto& [n, want] : expected) {
      ASSERT_TRUE(items.count(n)) << "step " << step << ": item " << n << " is gone";
      const ItemState& it = items.at(n);
      EXPECT_EQ(it.on_hand, want.on_hand) << "step " << step << ": item " << n << " on hand";
      EXPECT_EQ(it.on_order, want.on_order) << "step " << step << ": item " << n << " on order";
      EXPECT_EQ(it.on_backorder, want.on_backorder) << "step " << step << ": item " << n << " on backorder";
    }
  }
  // Each item's cost of sales for the period and the year, in cents.
  void expect_cost_of_sales(const std::string& step,
                            const std::map<int, std::pair<double, double>>& expected) {
    const std::map<int, ItemState> items = items_of(company_file(".INV"));
    for (const auto& [n, want] : expected) {
      ASSERT_TRUE(items.count(n)) << "step " << step << ": item " << n << " is gone";
      EXPECT_EQ(items.at(n).cost_of_sales_ptd, want.first)
          << "step " << step << ": item " << n << " period cost";
      EXPECT_EQ(items.at(n).cost_of_sales_ytd, want.second)
          << "step " << step << ": item " << n << " year cost";
    }
  }
  // The trial balance of `report` (its last one) balances and holds exactly
  // the accounts `expected` with their balances in cents (debit +, credit -).
  static void expect_trial_balance(const std::string& step, const std::string& report,
                                   const std::map<int, long>& expected) {
    const size_t at = report.rfind("Trial Balance");
    ASSERT_NE(at, std::string::npos) << "step " << step << ": no trial balance printed";
    std::map<int, long> got;
    long total = 0;
    bool total_seen = false;
    static const std::regex account(R"(^\s+(\d{4}) .*?\s([\d,]*\.\d\d)(-?)\s*$)");
    static const std::regex total_line(R"(^\s+Total\s+([\d,]*\.\d\d)(-?)\s*$)");
    std::istringstream in(report.substr(at));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::smatch m;
      const auto cents = [](std::string digits, const std::string& sign) {
        std::erase(digits, ',');
        std::erase(digits, '.');
        const long v = digits.empty() ? 0 : std::stol(digits);
        return sign == "-" ? -v : v;
      };
      if (std::regex_match(line, m, account)) {
        got[std::stoi(m[1])] = cents(m[2], m[3]);
      } else if (std::regex_match(line, m, total_line)) {
        total = cents(m[1], m[2]);
        total_seen = true;
      }
    }
    EXPECT_TRUE(total_seen) << "step " << step << ": the trial balance has no total";
    EXPECT_EQ(total, 0) << "step " << step << ": the trial balance does not balance";
    long sum = 0;
    for (const auto& [n, v] : got) sum += v;
    EXPECT_EQ(sum, 0) << "step " << step << ": the accounts of the trial balance do not add up to zero";
    for (const auto& [n, v] : expected)
      EXPECT_EQ(got.count(n) ? got.at(n) : -999999999L, v)
          << "step " << step << ": account " << n << " differs from the documents entered";
    EXPECT_EQ(got.size(), expected.size()) << "step " << step << ": other accounts on the trial balance";
  }
  // The screens of a step hold `text`; the message names the step.
  static void expect_shown(const std::string& step, const std::string& screens, const std::string& text) {
    EXPECT_NE(screens.find(text), std::string::npos)
        << "step " << step << ": the screens never showed \"" << text << "\"";
  }
  // No error message appeared in the step's session.
  static void expect_no_error(const std::string& step, const std::string& screens) {
    const size_t at = screens.find("Error");
    EXPECT_EQ(at, std::string::npos) << "step " << step << ": an error appeared: "
                                     << screens.substr(at == std::string::npos ? 0 : at, 80);
  }

  // The companies of the general-accounting and receivables modules that
  // the transfers of step 16 hand the journal to, on drive C under the
  // company code ACME01, as those modules keep them: configuration, status
  // file, ledger index and an empty journal. General accounting knows
  // every I/C G/L account and the two vendors (payables are not
  // transferred to their own module) and links receivables to 1100 and
  // payables to 2000; receivables knows the sales, tax and cash accounts
  // and the two customers, and keeps an invoice index.
  void write_target_companies() const {
    const fs::path c = machine_ / "C";
    std::vector<double> accounts;
    for (const auto& r : common::initial_ledger()) accounts.push_back(r.number);
    for (double a :
         {1000, 1100, 1200, 2000, 2100, 3900, 4000, 4100, 5000, 5100, 6100, 6200, 8000, 8100, 8500, 8600})
      accounts.push_back(a);
    std::sort(accounts.begin(), accounts.end());
    std::vector<std::pair<int, int>> ga_index;
    for (double a : accounts) ga_index.emplace_back(int(a * 2), int(ga_index.size()) + 1);
    const int accounts_end = int(ga_index.size()) + 1;
    ga_index.emplace_back(1 * 2, 1);
    ga_index.emplace_back(2 * 2, 2);
    std::string ga_cnf = "Acme Ledger\x14XXXXXX\x14R1\r\n";
    for (int i = 0; i <= 18; ++i)
      ga_cnf += transfer_test::numbers_text({i == 2 ? 1100.0 : i == 4 ? 2000.0 : 0.0});
    test_support::write_text(c / "G-ACME01.CNF", ga_cnf);
    write_bytes(c / "G-ACME01.X", transfer_test::index_image(ga_index));
    std::vector<double> ga_status = {9, 0, 100, 0, 0, 0, 0, 0, 0, 0};
    for (int start : {1, accounts_end, accounts_end, accounts_end + 2, accounts_end + 2, accounts_end + 2,
                      accounts_end + 2, accounts_end + 2})
      ga_status.push_back(start);
    test_support::write_text(c / "G-ACME01.S", transfer_test::numbers_text(ga_status));
    test_support::write_text(c / "G-ACME01.J", "");

    std::string ar_cnf = "Acme Receivables\x14XXXXXX\x14R1\r\n12 Main St\r\nSpringfield, IL\r\n62701\r\n\r\n";
    for (int i = 0; i <= 18; ++i) ar_cnf += transfer_test::numbers_text({i == 4 ? 1.0 : 0.0});
    test_support::write_text(c / "A-ACME01.CNF", ar_cnf);
    write_bytes(c / "A-ACME01.X",
                transfer_test::index_image({{1000, 1}, {2100, 2}, {4000, 3}, {4100, 4}, {1, 1}, {2, 2}}));
    std::vector<double> ar_status = {15};
    for (int cell = 1; cell <= 15; ++cell) ar_status.push_back(0);
    for (int start : {1, 5, 5, 5, 5, 7, 7}) ar_status.push_back(start);
    for (int total = 0; total < 5; ++total) ar_status.push_back(0);
    test_support::write_text(c / "A-ACME01.S", transfer_test::numbers_text(ar_status));
    test_support::write_text(c / "A-ACME01.J", "");
  }
  static void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    test_support::write_text(path, std::string(bytes.begin(), bytes.end()));
  }
  // The numbers of a sequential text file, in order.
  static std::vector<double> numbers_of(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    for (std::string token; in >> token;) out.push_back(std::stod(token));
    return out;
  }

  test_support::ScratchFolder scratch_{"invctl-year-walk-"};
  fs::path dir_ = scratch_.path();
  fs::path machine_ = dir_ / "machine";
};

// How often `what` occurs in `text`.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The lines of a company text file (CR LF ends).
std::vector<std::string> file_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST_F(YearWalk, AYearOfBookkeepingThroughTheKeys) {
  {
    const std::string step = "01-create-company";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Editing  Company Configuration: (C) ACME01");
    expect_shown(step, s, "Company Password        ******");
    expect_no_error(step, s);
    const std::vector<std::string> cnf = file_lines(company_file(".CNF"));
    ASSERT_GE(cnf.size(), 43u) << "step " << step << ": the company configuration was not written";
    EXPECT_EQ(cnf[0].substr(0, 12), "Acme Supply\x14") << "step " << step;
    EXPECT_EQ(cnf[12], " 2 ") << "step " << step << ": two departments";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "02-customers-vendors-items";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Editing Customers");
    expect_shown(step, s, "I/C - Editing Vendors");
    expect_no_error(step, s);
    const std::string addresses = company_file(".ADD");
    for (const char* a : {"40 Elm St", "Decatur, IL", "900 Industrial Pkwy", "61820"})
      EXPECT_NE(addresses.find(a), std::string::npos) << "step " << step << ": no address " << a;
    const std::map<int, ItemState> items = items_of(company_file(".INV"));
    ASSERT_EQ(items.size(), 4u) << "step " << step;
    const std::vector<std::pair<std::string, int>> expected = {
        {"HAMMER         ", 1}, {"WRENCH SET     ", 1}, {"TOMATO SEED    ", 2}, {"GARDEN HOSE    ", 2}};
    for (int n = 1; n <= 4; ++n) {
      const ItemState& it = items.at(n);
      EXPECT_EQ(it.description, expected[size_t(n - 1)].first) << "step " << step << ": item " << n;
      EXPECT_EQ(it.department, expected[size_t(n - 1)].second) << "step " << step << ": item " << n;
      EXPECT_EQ(it.on_hand + it.on_order + it.on_backorder, 0) << "step " << step << ": item " << n;
    }
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "03-purchase-orders";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C-Enter Purchase Orders: (C) ACME01");
    expect_no_error(step, s);
    const std::string report = step_report(step);
    for (const char* t : {"Purchase Order No. 1001", "Total Order           350.00",
                          "Purchase Order No. 1002", "Total Order           163.00"})
      EXPECT_NE(report.find(t), std::string::npos) << "step " << step << ": the orders printed lack " << t;
    // On order: what the two orders hold; nothing on hand yet.
    expect_stock(step, {{1, {0, 20, 0}}, {2, {0, 10, 0}}, {3, {0, 50, 0}}, {4, {0, 12, 0}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "04-receive-part";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Enter Merchandise Purchased: (C) ACME01");
    expect_shown(step, s, "2 Entries This Invoice");
    expect_shown(step, s, "1200 Inventory              174.00");
    expect_no_error(step, s);
    // 12 hammers and 4 wrench sets in; the rest still on order.
    expect_stock(step, {{1, {12, 8, 0}}, {2, {4, 6, 0}}, {3, {0, 50, 0}}, {4, {0, 12, 0}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "05-receive-rest";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "Purchase Order # 1002");
    expect_shown(step, s, "1200 Inventory              176.00");  // 8 x 8.50 + 6 x 18.00
    expect_shown(step, s, "1200 Inventory              163.00");  // 50 x 1.10 + 12 x 9.00
    expect_no_error(step, s);
    // Both orders received whole: everything on hand, nothing on order.
    expect_stock(step, {{1, {20, 0, 0}}, {2, {10, 0, 0}}, {3, {50, 0, 0}}, {4, {12, 0, 0}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "06-invoices";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Enter Invoice Register: (C) ACME01");
    // Cash: 5 x 14.95 + 7.25% tax (5.42) + 10 x 2.49 untaxed, all tendered.
    expect_shown(step, s, "1000 AMOUNT TENDERED           105.07");
    // Credit: 12 hoses x 19.99 + 17.39 tax, the 3 missing on backorder.
    expect_shown(step, s, "4100 Sales Garden              239.88");
    expect_shown(step, s, "Net Due                        257.27");
    expect_no_error(step, s);
    expect_stock(step, {{1, {15, 0, 0}}, {2, {10, 0, 0}}, {3, {40, 0, 0}}, {4, {0, 0, 3}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "07-post-ledger";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_no_error(step, s);
    const std::string report = step_report(step);
    // Every account recomputed from the documents entered (in cents): the
    // receipts at their order costs, the invoices at list price with 7.25%
    // tax on the taxable lines, the cost of sales by FIFO (one layer each).
    const long purchases = 20 * 850 + 10 * 1800 + 50 * 110 + 12 * 900;
    const long cost_hardware = 5 * 850, cost_garden = 10 * 110 + 12 * 900;
    const long sales_hardware = 5 * 1495, sales_garden = 10 * 249 + 12 * 1999;
    const long tax_cash = std::lround(5 * 1495 * 0.0725), tax_credit = std::lround(12 * 1999 * 0.0725);
    const long cash = 5 * 1495 + 10 * 249 + tax_cash, receivable = 12 * 1999 + tax_credit;
    const long income = sales_hardware + sales_garden - cost_hardware - cost_garden;
    expect_trial_balance(step, report,
                         {{1000, cash},
                          {1100, receivable},
                          {1200, purchases - cost_hardware - cost_garden},
                          {2000, -purchases},
                          {2100, -(tax_cash + tax_credit)},
                          {3900, -income},
                          {4000, -sales_hardware},
                          {4100, -sales_garden},
                          {5000, cost_hardware},
                          {5100, cost_garden},
                          {8000, 0},
                          {8100, 0},
                          {8500, 0},
                          {8600, 0},
                          {9999, income}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "08-prompts-branches";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "Name: Freight In");
    expect_shown(step, s, " There are 2 accounts.");
    expect_no_error(step, s);
    const std::vector<std::string> cnf = file_lines(company_file(".CNF"));
    ASSERT_GE(cnf.size(), 55u) << "step " << step;
    EXPECT_EQ(cnf[54], "2") << "step " << step << ": two branch locations";
    EXPECT_EQ(cnf[12], " 2 ") << "step " << step << ": still two departments";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "09-spring-order";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "2 entries this purchase order");
    expect_shown(step, s, "Total PO                      240.00");  // 24 x 9.50 + 10 x 1.20
    expect_no_error(step, s);
    expect_stock(step, {{1, {15, 0, 0}}, {2, {10, 0, 0}}, {3, {40, 10, 0}}, {4, {0, 24, 3}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "10-receive-markup-labels";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "Percent Markup-> 100.00%");
    expect_shown(step, s, "List Price----->  19.00");
    expect_shown(step, s, "Location No  2-->4");
    // 20 x 9.50 + 10 x 1.20 of merchandise and 18.75 of freight.
    expect_shown(step, s, "6100 Freight In");
    expect_shown(step, s, "Total Invoice               220.75");
    expect_no_error(step, s);
    // One label for each unit received, its price the new list price.
    const std::string labels = step_report(step);
    EXPECT_EQ(count_of(labels, "GARDEN HOSE"), 20u) << "step " << step;
    EXPECT_EQ(count_of(labels, "TOMATO SEED"), 10u) << "step " << step;
    EXPECT_EQ(count_of(labels, "19.00"), 20u) << "step " << step;
    expect_stock(step, {{1, {15, 0, 0}}, {2, {10, 0, 0}}, {3, {50, 0, 0}}, {4, {20, 4, 3}}});
    const std::map<int, ItemState> items = items_of(company_file(".INV"));
    EXPECT_EQ(items.at(4).branch_1, 16) << "step " << step << ": hoses at branch 1";
    EXPECT_EQ(items.at(4).branch_2, 4) << "step " << step << ": hoses at branch 2";
    EXPECT_EQ(items.at(3).branch_1, 10) << "step " << step << ": seed at branch 1";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "11-rest-backorder-return";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "Customer No:C- 2");
    expect_shown(step, s, "Total Invoice--> 61.13");                  // 3 hoses x 19.00 + 4.13 tax
    expect_shown(step, s, "Net Due                         16.03-");  // a hammer back, with its tax
    expect_no_error(step, s);
    // The last 4 hoses in; the 3 owed to Cole Gardens sold from branch 1;
    // the hammer back on hand; nothing on order or on backorder.
    expect_stock(step, {{1, {16, 0, 0}}, {2, {10, 0, 0}}, {3, {50, 0, 0}}, {4, {21, 0, 0}}});
    const std::map<int, ItemState> items = items_of(company_file(".INV"));
    EXPECT_EQ(items.at(4).branch_1, 16 + 4 - 3) << "step " << step << ": hoses at branch 1";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "12-journal-entries";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "Central Location---> 10");
    expect_shown(step, s, "Total Adjustment--->      18.00-");  // one wrench set short at 18.00
    expect_shown(step, s, "8500 Shrinkage Hardware                        18.00");
    expect_shown(step, s, "8000 Overage Hardware                          54.00-");  // 6 hammers at 9.00
    expect_no_error(step, s);
    expect_stock(step, {{1, {22, 0, 0}}, {2, {9, 0, 0}}, {3, {50, 0, 0}}, {4, {21, 0, 0}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "13-journals";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_no_error(step, s);
    const std::string report = step_report(step);
    for (const char* t :
         {"I/C-Cash  Receipts", "I/C-Merchandise  Purchased", "I/C-Invoice Register", "I/C-General  Journal",
          "I/C-Merchandise Purchased  By Due Date", "By Item Number", "Department Number 1",
          "Department Number 2", "By Description", "By Primary Vendor", "By Category", "Price List"})
      EXPECT_NE(report.find(t), std::string::npos) << "step " << step << ": no " << t << " printed";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "14-listings-analysis";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_no_error(step, s);
    const std::string report = step_report(step);
    for (const char* t : {"Low Balance Items", "Backordered Items", "Cost Layers", "Count Sheet", "Branch",
                          "I/C-Sales Analysis By Item Number", "I/C-Sales Analysis By Category",
                          "I/C-Sales Analysis By Department"})
      EXPECT_NE(report.find(t), std::string::npos) << "step " << step << ": no " << t << " printed";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  // The books at the end of March, every account recomputed from the
  // documents of steps 3 to 12 (cents, debit +, credit -).
  // Merchandise: the two January orders, then 20 + 4 hoses at 9.50 and 10
  // packets of seed at 1.20, with 18.75 of freight on the invoice.
  const long purchases = 20 * 850 + 10 * 1800 + 50 * 110 + 12 * 900 + 24 * 950 + 10 * 120;
  const long freight = 1875, handling = 4000;
  // Sales at list price (the hoses' new price 19.00 for the backorder),
  // one hammer returned; 7.25% tax on each taxable invoice line.
  const long sales_hardware = 5 * 1495 - 1495, sales_garden = 10 * 249 + 12 * 1999 + 3 * 1900;
  const auto tax = [](long cents) { return std::lround(double(cents) * 0.0725); };
  const long tax_total = tax(5 * 1495) + tax(12 * 1999) + tax(3 * 1900) - tax(1495);
  const long cash = 5 * 1495 + 10 * 249 + tax(5 * 1495) - handling;
  const long receivable = 12 * 1999 + tax(12 * 1999) + 3 * 1900 + tax(3 * 1900) - 1495 - tax(1495);
  // FIFO: the hammers sold came from the first layer (8.50), and the one
  // returned goes back at that cost; the seed and the hoses of February
  // from their only layers; the 3 hoses of the backorder from the 9.50 layer.
  const long cost_hardware = 5 * 850 - 850, cost_garden = 10 * 110 + 12 * 900 + 3 * 950;
  const long shrink = 1800, overage = 6 * 900;  // a wrench set short; 6 hammers found at 9.00
  const long income =
      sales_hardware + sales_garden - cost_hardware - cost_garden - freight - handling + overage - shrink;
  const std::map<int, long> march = {{1000, cash},
                                     {1100, receivable},
                                     {1200, purchases - cost_hardware - cost_garden - shrink + overage},
                                     {2000, -(purchases + freight)},
                                     {2100, -tax_total},
                                     {3900, -income},
                                     {4000, -sales_hardware},
                                     {4100, -sales_garden},
                                     {5000, cost_hardware},
                                     {5100, cost_garden},
                                     {6100, freight},
                                     {6200, handling},
                                     {8000, -overage},
                                     {8100, 0},
                                     {8500, shrink},
                                     {8600, 0},
                                     {9999, income}};
  {
    const std::string step = "15-post-statements";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_no_error(step, s);
    const std::string report = step_report(step);
    expect_trial_balance(step, report, march);
    // Each item's cost of sales by FIFO, for the period and the year.
    expect_cost_of_sales(step, {{1, {5 * 850 - 850, 5 * 850 - 850}},
                                {2, {0, 0}},
                                {3, {10 * 110, 10 * 110}},
                                {4, {12 * 900 + 3 * 950, 12 * 900 + 3 * 950}}});
    for (const char* t : {"Income Statement", "Net Income                           177.33",
                          "I/C - Customers In Numeric Order", "I/C - Vendors In Alphabetic Order"})
      EXPECT_NE(report.find(t), std::string::npos) << "step " << step << ": the statements lack " << t;
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "16-transfers";
    SCOPED_TRACE("step " + step);
    write_target_companies();
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Transfer to G/A: (C) ACME01");
    expect_shown(step, s, "I/C - Transfer to A/R: (C) ACME01");
    expect_no_error(step, s);
    // General accounting: the five general-journal entries (each numbered
    // on from its last entry 100) and the five merchandise receipts; the
    // invoices and receipts go to receivables instead.
    const std::vector<double> ga = numbers_of(read_text(machine_ / "C" / "G-ACME01.S"));
    ASSERT_GE(ga.size(), 10u) << "step " << step;
    EXPECT_EQ(ga[2], 105) << "step " << step << ": general accounting's last entry number";
    EXPECT_EQ(ga[6], 1) << "step " << step << ": general accounting's journal state";
    EXPECT_EQ(ga[9], 10) << "step " << step << ": entries transferred to general accounting";
    EXPECT_EQ(read_text(machine_ / "C" / "G-ACME01.J").size(), size_t(ga[7]) * 17) << "step " << step;
    // Receivables: four invoices (indexed) and one receipt.
    const std::vector<double> ar = numbers_of(read_text(machine_ / "C" / "A-ACME01.S"));
    ASSERT_GE(ar.size(), 16u) << "step " << step;
    EXPECT_EQ(ar[9], 5) << "step " << step << ": entries transferred to receivables";
    EXPECT_EQ(ar[13], 1) << "step " << step;
    EXPECT_EQ(ar[15], 4) << "step " << step << ": invoices indexed in receivables";
    EXPECT_EQ(read_text(machine_ / "C" / "A-ACME01.J").size(), size_t(ar[11]) * 10) << "step " << step;
    EXPECT_EQ(read_text(machine_ / "C" / "A-ACME01.CI").size(), 4u * 10) << "step " << step;
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "17-dif-worksheet";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "This command builds data files in DIF format.");
    expect_shown(step, s, "3.  I/C Inventory Item Ledger");
    expect_no_error(step, s);
    // The DIF file is text: kept whole; its four rows are the four items.
    const std::string dif = read_text(machine_ / "C" / "I-ACME01.DIL");
    expect_as_kept(step, dif, step + ".dif");
    EXPECT_NE(dif.find("TUPLES\r\n0,4\r\n"), std::string::npos)
        << "step " << step << ": four items in the DIF file";
    // The worksheet: a Lotus file (its first record BOF, version 0404h)
    // holding the items.
    const std::string wks = read_text(machine_ / "C" / "ACMEINV.WKS");
    EXPECT_EQ(wks.substr(0, 6), std::string("\x00\x00\x02\x00\x04\x04", 6)) << "step " << step;
    for (const char* item : {"HAMMER", "WRENCH SET", "TOMATO SEED", "GARDEN HOSE"})
      EXPECT_NE(wks.find(item), std::string::npos) << "step " << step << ": the worksheet lacks " << item;
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "18-end-of-period";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Process End-of-Period");
    expect_no_error(step, s);
    // The balances carried forward unchanged; the journal starts afresh;
    // the items' period figures cleared, their year figures kept.
    expect_trial_balance(step, step_report(step), march);
    EXPECT_EQ(company_file(".J").size(), 0u) << "step " << step << ": the journal is not empty";
    expect_cost_of_sales(step, {{1, {0, 5 * 850 - 850}}, {3, {0, 10 * 110}}, {4, {0, 12 * 900 + 3 * 950}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "19-january-2027";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "Location Number 1--> 10");
    expect_shown(step, s, "Central Location---> 12");
    expect_shown(step, s, "1000 AMOUNT TENDERED           128.27");  // 8 x 14.95 + 8.67 tax
    expect_no_error(step, s);
    expect_stock(step, {{1, {14, 0, 0}}, {2, {9, 0, 0}}, {3, {50, 0, 0}}, {4, {21, 0, 0}}});
    const std::map<int, ItemState> items = items_of(company_file(".INV"));
    EXPECT_EQ(items.at(1).branch_1, 10 - 8) << "step " << step << ": hammers at branch 1";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  // January 2027: 8 hammers sold for cash; by FIFO they leave the oldest
  // layers, bought at 8.50 in January 2026, not the 9.00 ones found in
  // March; Delta Tools paid 174.00.
  const long january_sales = 8 * 1495, january_tax = std::lround(8 * 1495 * 0.0725), january_cost = 8 * 850;
  const long january_income = january_sales - january_cost, paid = 17400;
  std::map<int, long> january = march;
  january[1000] += january_sales + january_tax - paid;
  january[1200] -= january_cost;
  january[2000] += paid;
  january[2100] -= january_tax;
  january[3900] -= january_income;
  january[4000] -= january_sales;
  january[5000] += january_cost;
  january[9999] += january_income;
  {
    const std::string step = "20-post-january";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_no_error(step, s);
    expect_trial_balance(step, step_report(step), january);
    expect_cost_of_sales(step, {{1, {january_cost, 5 * 850 - 850 + january_cost}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
  {
    const std::string step = "21-end-of-year";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Process End-of-Year");
    expect_no_error(step, s);
    // Income and expense accounts closed; the balance sheet and the capital
    // keep their balances; the items' year figures cleared.
    std::map<int, long> closed = january;
    for (auto& [n, v] : closed)
      if (n >= 4000) v = 0;
    expect_trial_balance(step, step_report(step), closed);
    EXPECT_EQ(company_file(".J").size(), 0u) << "step " << step << ": the journal is not empty";
    expect_cost_of_sales(step, {{1, {0, 0}}, {2, {0, 0}}, {3, {0, 0}}, {4, {0, 0}}});
    expect_stock(step, {{1, {14, 0, 0}}, {2, {9, 0, 0}}, {3, {50, 0, 0}}, {4, {21, 0, 0}}});
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
}

}  // namespace
