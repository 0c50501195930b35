// C03EDA option 2, the company configuration editor, on the headless machine
// with the real launcher: company ACME01 on B: with the G/L accounts the
// pages ask for; the four pages typed through, their checks and messages,
// and the configuration and prompt account files checked byte for byte
// against what their layouts give.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/company_password.h"
#include "common/ledger_file.h"
#include "common/program_fixture.h"
#include "launcher/session_block.h"
#include "maintenance/programs.h"
#include "new_company_files.h"
#include "platform/runtime_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;
using common_test::ProgramTest;
using common_test::TestProgram;
using maintenance_test::add_word;
using maintenance_test::bytes_of;
using maintenance_test::image;
using maintenance_test::lines;

// Drives the company configuration editor with typed keys, from the menu to the exit, and compares
// the company's files on B: with bytes built here from their layouts. The helpers make the
// starting files, the expected configuration (Cnf) and the expected prompt accounts; start() puts
// the files on the drive, sets company and password in the session and queues the keys, and run()
// then plays the whole session. A test looks at three things afterwards: the screens seen on the
// way, the files against their state before the run, and the password left in the session.
struct Account {
  int number;
  std::string name;
};
// The accounts of department d are 4000, 5000, 8000 and 8500, each plus 100 x (d - 1), for d from
// 1 to 4. Some numbers are left out on purpose: 1050, 3950 and 4500 are typed in the tests as
// accounts that the ledger does not have.
const std::vector<Account> company_accounts = {
    {1000, "Cash"},          {1100, "Receivables"},    {1200, "Inventory"},       {2000, "Payables"},
    {2100, "Sales Tax"},     {3900, "Capital Income"}, {4000, "Sales Hardware"},  {4100, "Sales Paint"},
    {4200, "Sales Garden"},  {4300, "Sales Tools"},    {5000, "Cost Hardware"},   {5100, "Cost Paint"},
    {5200, "Cost Garden"},   {5300, "Cost Tools"},     {8000, "Over Hardware"},   {8100, "Over Paint"},
    {8200, "Over Garden"},   {8300, "Over Tools"},     {8500, "Shrink Hardware"}, {8600, "Shrink Paint"},
    {8700, "Shrink Garden"}, {8800, "Shrink Tools"},
};

// The name comes in by value because it is padded, or cut, to exactly 27 characters here. The 20
// bytes behind it are zero.
Bytes ledger_record(int cls, int key, std::string name) {
  Bytes b;
  add_word(b, cls);
  add_word(b, key);
  name.resize(27, ' ');
  b.insert(b.end(), name.begin(), name.end());
  b.insert(b.end(), 4 + 16, 0x00);
  return b;
}

// A new company with the accounts above added as records 18 on, its index
// in key order; `journal_state` in status cell 6.
Files company(int journal_state = 0) {
  Files f = maintenance_test::new_company_files("860213");
  Bytes& ledger = f[".L"];
  std::vector<std::pair<int, int>> index;
  // One counter runs through both loops, so an index entry names the place its record has in the
  // ledger file. Records must be appended in the same order in which they are numbered.
  int record = 1;
  for (const auto& a : maintenance_test::initial_accounts) index.emplace_back(a.number_x2, record++);
  for (const Account& a : company_accounts) {
    const Bytes r = ledger_record(common::account_class(a.number), a.number * 2, a.name);
    ledger.insert(ledger.end(), r.begin(), r.end());
    // Keys are account numbers times two, in the index as in the ledger record: account 1000 has
    // key 2000.
    index.emplace_back(a.number * 2, record++);
  }
  // Pairs sort by key first. The ledger file itself stays in the order of adding, so only the
  // index gives the accounts in order.
  std::sort(index.begin(), index.end());
  Bytes x(4, 0);
  for (const auto& [key, rec] : index) {
    add_word(x, key);
    add_word(x, rec);
  }
  f[".X"] = image(x);
  // One past the last record: 17 initial accounts and the 22 above make 39, so this is 40.
  const int end = int(index.size()) + 1;
  std::vector<std::string> status = {" 22 "};
  for (int c = 1; c <= 22; ++c) {
    std::string v = " 0 ";
    if (c == 5) v = " 770101 ";
    // With 0 here the editor opens at the accounts pages; with 1 it opens at the company data
    // page.
    if (c == 6) v = " " + std::to_string(journal_state) + " ";
    if (c == 11 || c == 12 || c == 15 || c == 16) v = " 1 ";
    if (c == 18) v = " 8000.01 ";
    status.push_back(v);
  }
  // Eight more lines follow the 22 cells: the first is 1 and the other seven hold the end
  // position.
  for (int s = 0; s < 8; ++s) status.push_back(s == 0 ? " 1 " : " " + std::to_string(end) + " ");
  f[".S"] = bytes_of(lines(status));
  return f;
}

// The configuration file as its layout gives it.
struct Cnf {
  std::string name;
  // "XXXXXX" stands for no password: the editor shows it as "None", and typing it removes a
  // password.
  std::string password = "XXXXXX";
  // Index 11 holds the number of departments. Department d has its cost account at 11 + d, its
  // shrink account at 21 + d and its overage account at 31 + d; with the ten departments allowed
  // the last index is 41, so 42 numbers are needed.
  std::vector<int> numbers = std::vector<int>(42, 0);
  // Index 8 is the sales tax, 9 the options as a sum of bits, 10 the print name and 11 the number
  // of locations. The " 2" of a new company shows as LIFO on the second page.
  std::vector<std::string> texts = {"", "", "", "", "", "", "000 000-0000", "", "0", " 2", "BLACKHORSE", "0"};
  Cnf() {
    numbers[0] = 9999;
    numbers[3] = 1;
  }
  Bytes bytes() const {
    // The name, the stored password and the date share the first line, each parted from the next
    // by 14h. The password must be one that has a stored form, as the result is used without a
    // check.
    std::vector<std::string> ls = {name + "\x14" + *common::stored_password(password) + "\x14" + "860213"};
    for (int n : numbers) ls.push_back(" " + std::to_string(n) + " ");
    // Texts go out exactly as they are, so the blank in front of an options value such as " 156"
    // belongs to the text itself.
    for (const std::string& t : texts) ls.push_back(t);
    return bytes_of(lines(ls));
  }
};

// The file has 20 lines whatever the number of accounts given; places without one hold 0.
Bytes prompt_file(const std::vector<int>& sales) {
  std::vector<std::string> ls;
  for (int i = 0; i < 20; ++i)
    ls.push_back(" " + std::to_string(size_t(i) < sales.size() ? sales[size_t(i)] : 0) + " ");
  return bytes_of(lines(ls));
}

// The configuration that the filled pages below give.
Cnf filled_cnf() {
  Cnf c;
  c.name = "Acme Supply";
  for (auto [n, v] : std::vector<std::pair<int, int>>{
           {1, 3900}, {2, 1100}, {3, 2}, {6, 1000}, {9, 2100}, {4, 2000}, {8, 1200}, {11, 2}})
    c.numbers[size_t(n)] = v;
  // Cost, shrink and overage accounts of departments 1 and 2. Their sales accounts, 4000 and 4100,
  // have no place in this file: they go to the prompt account file.
  c.numbers[12] = 5000;
  c.numbers[13] = 5100;
  c.numbers[22] = 8500;
  c.numbers[23] = 8600;
  c.numbers[32] = 8000;
  c.numbers[33] = 8100;
  c.texts = {"12 Main St",
             "Springfield, IL",
             "62701",
             "Dock 4, 12 Main St",
             "Springfield, IL",
             "62702",
             "217 555-0100",
             "EX-4711",
             "7.25",
             " 156",
             "PAINTBRUSH",
             "2"};
  return c;
}

// Keys that fill every page: accounts (each value, then Enter for "OK"),
// two departments, the company data and the second page (password kept,
// AVER, transfers to A/R and G/A, print name), then "All OK" Y.
const std::string accounts_keys =
    "3900<Enter><Enter>1100<Enter><Enter>2<Enter><Enter>1000<Enter><Enter>"
    "2100<Enter><Enter>2000<Enter><Enter>1200<Enter><Enter>2<Enter><Enter>";
// For each department the order is sales, cost, shrink, overage, with a value and an Enter for
// "OK" each. That is eight answers per department, a figure the later tests count with.
const std::string departments_keys =
    "4000<Enter><Enter>5000<Enter><Enter>8500<Enter><Enter>8000<Enter><Enter>"
    "4100<Enter><Enter>5100<Enter><Enter>8600<Enter><Enter>8100<Enter><Enter>";
// Eleven fields, which is why enters(11) passes this page elsewhere.
const std::string company_keys =
    "Acme Supply<Enter>12 Main St<Enter>Springfield, IL<Enter>62701<Enter>"
    "Dock 4, 12 Main St<Enter>Springfield, IL<Enter>62702<Enter>217 555-0100<Enter>EX-4711<Enter>"
    "7.25<Enter>Y<Enter>";
// Seven fields, passed elsewhere by enters(7). The costing method is typed in small letters and
// must be accepted.
const std::string second_keys = "<Enter>aver<Enter>Y<Enter>Y<Enter>N<Enter>PAINTBRUSH<Enter>2<Enter>";

std::string backspaces(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "<BS>";
  return keys;
}

class ConfigurationEditorTest : public ProgramTest {
 protected:
  // May be called several times in one test: each call drops what the last session left and builds
  // a new machine. Keys and files are in place when it returns, but nothing has run yet, so a test
  // can still change the machine before run().
  void start(std::string_view keys, const Files& files, std::string password = "XXXXXX") {
    // The old launcher goes first, and the recorded screens with it; otherwise a message from an
    // earlier round could satisfy a check in this one.
    launcher.reset();
    road.clear();
    shots.clear();
    entered_at_end.clear();
    setup.current = {2, 72, 0};
    maintenance::register_programs(table);
    // C03SET takes the place of the programs that choose a company: it fills in the session and
    // chains to the editor. It captures by copy because it runs after start() has returned, when
    // the password parameter no longer exists.
    add_plain("C03SET", [=](plat::Runtime& rt) {
      plat::Memory& m = plat::machine_of(rt).memory();
      const auto a = launcher::LauncherArea::find(m);
      const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
      s.set_company_code("ACME01");
      s.set_entered_password(*common::stored_password(password));
      rt.chain("C:C03EDA");
    });
    // Leaving the menu by F1 leads to C03QRN. It notes the session's password while the session
    // still exists, then hands control back to the launcher.
    add("C03QRN", [this](TestProgram& p) {
      entered_at_end = p.session().entered_password();
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
    for (const auto& [ext, bytes] : files) hm->dos().write_all("B:I-ACME01" + ext, bytes);
    // Read back from the drive after writing, so that both sides of a later comparison come from
    // the same source.
    before = company_files();
  }

  // The files as before, but for `changed`.
  Files before_but(const Files& changed) const {
    Files f = before;
    for (const auto& [ext, bytes] : changed) f[ext] = bytes;
    return f;
  }

  // The stored form of the password, as the session holds it, not the typed one.
  std::string entered_at_end;
  Files before;
};

TEST_F(ConfigurationEditorTest, FilledPagesWriteTheConfigurationAndPromptFiles) {
  start("2<Enter>" + accounts_keys + departments_keys + company_keys + second_keys + "Y<Enter><F1>",
        company());
  run();
  EXPECT_EQ(road.back(), "C03QRN");
  const Files after = company_files();
  // Two files may differ from the start: the configuration, and the prompt file with the two sales
  // accounts. The expected bytes come from the layouts above and not from the editor's own code.
  EXPECT_EQ(after, before_but({{".CNF", filled_cnf().bytes()}, {".P", prompt_file({4000, 4100})}}));
  EXPECT_EQ(entered_at_end, common::stored_no_password());

  // The pages as the user saw them.
  EXPECT_TRUE(shown("I/C - Editing  Company Configuration: (B) ACME01"));
  const auto page = std::find_if(shots.begin(), shots.end(), [](const common_test::Shot& s) {
    return s.row(1).find("Configuration") != std::string::npos;
  });
  ASSERT_NE(page, shots.end());
  EXPECT_TRUE(page->row(0).ends_with("2.72.2"));
  // The values a new company starts with, before the first key is typed.
  EXPECT_TRUE(shown("    0<-- Capital Income Account"));
  EXPECT_TRUE(shown("    1<-- Invoice Numbering Method"));
  EXPECT_TRUE(shown(" 3900<-- Capital Income Account"));
  EXPECT_TRUE(shown("Enter appropriate information"));
  EXPECT_TRUE(shown("3900: Capital Income"));
  EXPECT_TRUE(shown("2: Manual Invoice Numbering"));
  EXPECT_TRUE(shown("2: Number of Departments"));
  EXPECT_TRUE(shown("OK? (Y/N) Y"));
  EXPECT_TRUE(shown("Number of Departments 2"));
  EXPECT_TRUE(shown("No  Income Sales   Shrink  Overage"));
  EXPECT_TRUE(shown(" 1  4000<- 5000<-  8500<-  8000<-"));
  EXPECT_TRUE(shown("Enter appropriate account number"));
  EXPECT_TRUE(shown("8600: Shrink Paint"));
  EXPECT_TRUE(shown("Enter printed company name"));
  EXPECT_TRUE(shown("Print Name and Address on Forms (Y/N)"));
  EXPECT_TRUE(shown("Company Password        None"));
  EXPECT_TRUE(shown("'FIFO','AVER' OR 'LIFO' LIFO"));
  EXPECT_TRUE(shown("       (0 - 10)         0"));
  EXPECT_TRUE(shown("All OK? (Y/N)"));
}

TEST_F(ConfigurationEditorTest, ValuesAreCheckedWithTheirMessages) {
  struct Case {
    std::string keys;  // after "2<Enter>"
    std::string message;
  };
  const std::string to_departments = accounts_keys;
  const std::string to_company = accounts_keys + departments_keys;
  // Nine Enters pass the fields in front of the sales tax, which is the tenth on its page.
  const std::string to_tax = to_company + "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";
  const std::string to_second = to_company + company_keys;
  // The 15 characters cut from accounts_keys are its last answer, "2<Enter><Enter>" (1 + 7 + 7),
  // so that a wrong number of departments can be typed there. In the department cases the range is
  // checked before the ledger: 8499 is not an account at all, yet as a shrink account it gets the
  // range message. 4500 lies in the range for sales and fails on the ledger.
  const std::vector<Case> cases = {
      {"<Enter>", "Account Number Must Be Entered"},
      {"999<Enter>", "Invalid Account Number"},
      {"9999<Enter>", "Invalid Account Number"},
      {"1050<Enter>", "Invalid Account Number"},
      {"3900<Enter><Enter>1100<Enter><Enter>4<Enter>", "Must Enter 1, 2, OR 3"},
      {"3900<Enter><Enter>1100<Enter><Enter>0<Enter>", "Must Enter 1, 2, OR 3"},
      {accounts_keys.substr(0, accounts_keys.size() - 15) + "11<Enter>", "1 To 10 Depts Allowed"},
      {accounts_keys.substr(0, accounts_keys.size() - 15) + "0<Enter>", "1 To 10 Depts Allowed"},
      {to_departments + "5000<Enter>", "Account Must Be In Range 4000 - 4999"},
      {to_departments + "4000<Enter><Enter>4000<Enter>", "Account Must Be In Range 5000 - 5999"},
      {to_departments + "4000<Enter><Enter>5000<Enter><Enter>8499<Enter>",
       "Account Must Be In Range 8500 - 9998"},
      {to_departments + "4000<Enter><Enter>5000<Enter><Enter>8500<Enter><Enter>8500<Enter>",
       "Account Must Be In Range 8000 - 8499"},
      {to_departments + "4500<Enter>", "Invalid Account Number"},
      {to_departments + "<Enter>", "Account Number Must Be Entered"},
      {to_tax + "100<Enter>", "Must Be Less Than 100%"},
      {to_tax + "-1<Enter>", "Positive Number Only"},
      {to_tax + "-0.05<Enter>", "Positive Number Only"},
      {to_tax + "0.05-<Enter>", "Positive Number Only"},
      {to_second + "1ABCDE<Enter>", "Invalid Password"},
      {to_second + "ABC<Enter>", "Invalid Password"},
      {to_second + "AB,CDE<Enter>", "Invalid Password"},
      {to_second + "<Enter>LIFE<Enter>", "Invalid Response"},
      {to_second + "<Enter>FIFO<Enter>N<Enter>N<Enter>N<Enter><Enter>11<Enter>",
       "0  To  10 Locations Allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " after " + c.keys);
    // The message, any key, then backspace out of the editor (more than
    // enough: the menu takes the rest) and F1.
    start("2<Enter>" + c.keys + " " + backspaces(40) + "<F1>", company());
    // A refused value never reaches the disk, even when whole pages before it were accepted.
    run();
    EXPECT_TRUE(shown("Error: " + c.message));
    EXPECT_EQ(company_files(), before);
  }
}

TEST_F(ConfigurationEditorTest, SalesTaxIsKeptAsTyped) {
  // 100 is refused. The blank in front of 7.125 answers the message and is not part of the number;
  // the three decimals must then reach the file unrounded.
  start("2<Enter>" + accounts_keys + departments_keys +
            "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>100<Enter> 7.125<Enter><Enter>"
            "<Enter>FIFO<Enter>N<Enter>N<Enter>N<Enter><Enter><Enter>Y<Enter><F1>",
        company());
  run();
  EXPECT_TRUE(shown("Error: Must Be Less Than 100%"));
  // The texts other than tax and options, and the name, stay as in a new company, since Enter was
  // pressed on those fields.
  Cnf expected;
  for (auto [n, v] : std::vector<std::pair<int, int>>{
           {1, 3900}, {2, 1100}, {3, 2}, {6, 1000}, {9, 2100}, {4, 2000}, {8, 1200}, {11, 2}})
    expected.numbers[size_t(n)] = v;
  for (auto [n, v] : std::vector<std::pair<int, int>>{
           {12, 5000}, {13, 5100}, {22, 8500}, {23, 8600}, {32, 8000}, {33, 8100}})
    expected.numbers[size_t(n)] = v;
  expected.texts[8] = "7.125";
  // FIFO alone is 64: the three questions are answered N and the name is not printed.
  expected.texts[9] = " 64";
  EXPECT_EQ(company_files().at(".CNF"), expected.bytes());
}

// A configured company: `filled_cnf` with four departments, their sales
// accounts in the prompt account file, a merchandise purchased prompt.
Files configured_company(int journal_state = 0, const std::string& password = "XXXXXX") {
  Files f = company(journal_state);
  Cnf c = filled_cnf();
  c.password = password;
  c.numbers[11] = 4;
  // For department 3 this sets number 14 to 5200, number 24 to 8700 and number 34 to 8200.
  for (int d = 3; d <= 4; ++d) {
    c.numbers[size_t(11 + d)] = 5000 + 100 * (d - 1);
    c.numbers[size_t(21 + d)] = 8500 + 100 * (d - 1);
    c.numbers[size_t(31 + d)] = 8000 + 100 * (d - 1);
  }
  f[".CNF"] = c.bytes();
  // The first ten places belong to the departments' sales accounts. The eleventh holds a prompt of
  // another kind, which a save from the editor must carry over unchanged.
  std::vector<int> p = {4000, 4100, 4200, 4300, 0, 0, 0, 0, 0, 0, 6000};
  f[".P"] = prompt_file(p);
  return f;
}

// Enter through every field of the pages (values kept, "OK" by default).
std::string enter_through_accounts(const std::string& departments = "<Enter>") {
  // Seven fields with two Enters each, then the number of departments and its "OK": 16 answers
  // when the default is kept. Other tests write the same walk as enters(16).
  std::string keys;
  for (int i = 0; i < 7; ++i) keys += "<Enter><Enter>";
  return keys + departments + "<Enter>";
}
std::string enters(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "<Enter>";
  return keys;
}

// The transfer accounts page: each line is the value right-aligned in five
// characters, "<-- " and the label, from the column 26 left of the centre;
// a value refused leaves the line as it was.
TEST_F(ConfigurationEditorTest, EachAccountLineIsTheValueInFiveCharactersThenTheArrowAndTheLabel) {
  start("2<Enter>3950<Enter> <BS><F1>", configured_company());
  run();
  // The first screen with the prompt shows the stored values, before 3950 is typed.
  const auto page = std::find_if(shots.begin(), shots.end(), [](const common_test::Shot& s) {
    return s.row(21).find("Enter appropriate information") != std::string::npos;
  });
  ASSERT_NE(page, shots.end());
  const std::vector<std::string> lines = {
      " 3900<-- Capital Income Account",    " 1100<-- Invoice Register A/R Account",
      "    2<-- Invoice Numbering Method",  " 1000<-- Invoice Register Cash Account",
      " 2100<-- Sales Tax Payable Account", " 2000<-- Merchandise Purchased Journal A/P Account",
      " 1200<-- Inventory Account",         "    4<-- Number of Departments",
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::string row = page->row(8 + int(i));
    // The centre is column 40, so the lines start at column 14.
    EXPECT_EQ(row, std::string(14, ' ') + lines[i]);
  }
  // 3950 is not an account of the ledger: the line shows the old value again.
  EXPECT_TRUE(shown("Invalid Account Number"));
  // Searched from the end, to get the page as it was drawn after the refusal.
  const auto again = std::find_if(shots.rbegin(), shots.rend(), [](const common_test::Shot& s) {
    return s.row(21).find("Enter appropriate information") != std::string::npos;
  });
  ASSERT_NE(again, shots.rend());
  EXPECT_EQ(again->row(8).substr(14, 32), " 3900<-- Capital Income Account");
  EXPECT_EQ(road.back(), "C03QRN");
}

TEST_F(ConfigurationEditorTest, LoweringTheDepartmentCountKeepsTheOtherDepartmentsAccounts) {
  // Only two departments are left to walk through: 2 departments x 4 accounts x 2 Enters = 2 x 8.
  start("2<Enter>" + enter_through_accounts("2<Enter>") + enters(2 * 8) + enters(11) + enters(7) +
            "Y<Enter><F1>",
        configured_company());
  run();
  EXPECT_TRUE(shown("2: Number of Departments"));
  Cnf expected = filled_cnf();
  expected.numbers[11] = 2;
  // Departments 3 and 4 lie beyond the new count of 2, but their accounts must still be in the
  // file, so that raising the count again finds them.
  for (int d = 3; d <= 4; ++d) {
    expected.numbers[size_t(11 + d)] = 5000 + 100 * (d - 1);
    expected.numbers[size_t(21 + d)] = 8500 + 100 * (d - 1);
    expected.numbers[size_t(31 + d)] = 8000 + 100 * (d - 1);
  }
  EXPECT_EQ(company_files(), before_but({{".CNF", expected.bytes()}}));  // .P as it was
}

TEST_F(ConfigurationEditorTest, WithJournalEntriesTheEditorOpensAtTheCompanyDataPage) {
  // The keys start with the company data fields. If the accounts pages opened after all, these
  // answers would land in the wrong fields.
  start("2<Enter>" + enters(10) + "N<Enter>" + enters(2) + "n<Enter>" + enters(4) + "Y<Enter><F1>",
        configured_company(1));
  run();
  const auto first = std::find_if(shots.begin(), shots.end(), [](const common_test::Shot& s) {
    return s.row(1).find("Configuration") != std::string::npos;
  });
  ASSERT_NE(first, shots.end());
  EXPECT_NE(first->row(4).find("Printed Company Name:"), std::string::npos);
  EXPECT_FALSE(shown("<-- "));
  EXPECT_FALSE(shown("Dpt"));
  Cnf expected = filled_cnf();
  expected.numbers[11] = 4;
  for (int d = 3; d <= 4; ++d) {
    expected.numbers[size_t(11 + d)] = 5000 + 100 * (d - 1);
    expected.numbers[size_t(21 + d)] = 8500 + 100 * (d - 1);
    expected.numbers[size_t(31 + d)] = 8000 + 100 * (d - 1);
  }
  // The old value was 156. Answering N to the print name takes off 16, and "n" to the first
  // question after the costing method takes off 4: 156 - 16 - 4 = 136.
  expected.texts[9] = " 136";  // AVER, A/R, G/A; no print name
  EXPECT_EQ(company_files(), before_but({{".CNF", expected.bytes()}}));
}

TEST_F(ConfigurationEditorTest, ASingleBlankJumpsToTheSecondPageAndNoCostingBitReadsAsFifo) {
  Files f = configured_company(1);
  Cnf c = filled_cnf();
  c.numbers[11] = 4;
  for (int d = 3; d <= 4; ++d) {
    c.numbers[size_t(11 + d)] = 5000 + 100 * (d - 1);
    c.numbers[size_t(21 + d)] = 8500 + 100 * (d - 1);
    c.numbers[size_t(31 + d)] = 8000 + 100 * (d - 1);
  }
  c.texts[9] = " 16";  // print name, no costing bit
  f[".CNF"] = c.bytes();
  // The name is changed first and the blank comes in the next field, so the test also shows that a
  // jump keeps what was typed before it.
  start("2<Enter>Acme Hardware<Enter> <Enter>" + enters(7) + "Y<Enter><F1>", f);
  run();
  EXPECT_TRUE(shown("'FIFO','AVER' OR 'LIFO' FIFO"));
  c.name = "Acme Hardware";
  // The FIFO shown by default is written back as its bit: 16 + 64 = 80.
  c.texts[9] = " 80";
  EXPECT_EQ(company_files(), before_but({{".CNF", c.bytes()}}));
}

TEST_F(ConfigurationEditorTest, BackspaceOutOfAnyPageBeforeAllOkWritesNothing) {
  struct Case {
    std::string name;
    int journal_state;
    std::string keys;
  };
  // Three fields changed to values the page accepts, two answers each; that is why 3 x 2 + 1
  // backspaces lead back over them and out of the page.
  const std::string accounts = "1000<Enter><Enter>1000<Enter><Enter>3<Enter><Enter>";
  // 16 answers for the accounts page, then 4 departments x 4 accounts x 2 = 32 for the departments
  // page.
  const std::string to_company = enters(16) + enters(2 * 16);
  const std::vector<Case> cases = {
      {"transfer accounts page", 0, "<BS>"},
      {"transfer accounts page, changed", 0, accounts + backspaces(3 * 2 + 1)},
      {"departments page", 0, accounts + enters(10) + "4300<Enter><Enter>" + backspaces(30)},
      {"company data page", 0, to_company + "Changed<Enter>Street<Enter>" + backspaces(3)},
      {"company data page by F1", 0, to_company + "Changed<Enter><BS><F1>"},
      {"company data page, journal entries", 1, "Changed<Enter>" + backspaces(2)},
      {"second page", 0, to_company + enters(11) + "SECRET<Enter>AVER<Enter>" + backspaces(30)},
      {"second page, journal entries", 1, enters(11) + "XXXXXX<Enter>LIFO<Enter>" + backspaces(20)},
      {"All OK answered N", 0, to_company + enters(11) + enters(7) + "N<Enter>" + backspaces(30)},
      {"All OK answered with a blank", 1, enters(11) + enters(7) + " <Enter>" + backspaces(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The company has a real password here, so that a password typed and then given up would show
    // in the session as well as in the file.
    start("2<Enter>" + c.keys + "<F1>", configured_company(c.journal_state, "SECRET"), "SECRET");
    run();
    EXPECT_TRUE(shown("Configuration: (B) ACME01"));
    // The menu must come back, which proves that the backspaces left the editor.
    EXPECT_TRUE(shown(" Enter option number or press"));
    EXPECT_EQ(company_files(), before);
    EXPECT_EQ(entered_at_end, *common::stored_password("SECRET"));
  }
}

TEST_F(ConfigurationEditorTest, ThePasswordIsNeverShownAndOnlyItsStoredFormIsWritten) {
  const std::string to_second = "2<Enter>" + enters(16) + enters(2 * 16) + enters(11);
  start(to_second + "secret<Enter>" + enters(6) + "Y<Enter><F1>", configured_company());
  run();
  const std::string stored = *common::stored_password("SECRET");
  Cnf expected = filled_cnf();
  const Files after = company_files();
  const std::string cnf(after.at(".CNF").begin(), after.at(".CNF").end());
  // Seven characters from behind the first 14h: the six of the stored password and the 14h that
  // closes it. The password was typed in small letters and is stored as its capitals would be.
  EXPECT_EQ(cnf.substr(cnf.find('\x14') + 1, 7), stored + "\x14");
  EXPECT_EQ(entered_at_end, stored);
  EXPECT_TRUE(shown("Company Password        ******"));
  EXPECT_TRUE(shown("Company Password        XXXXXX"));  // the hidden echo while typing
  // Looks through every row of every recorded screen, for the typed form and for the one in
  // capitals.
  for (const common_test::Shot& s : shots)
    for (const std::string& r : s.rows) {
      EXPECT_EQ(r.find("SECRET"), std::string::npos) << r;
      EXPECT_EQ(r.find("secret"), std::string::npos) << r;
    }
  for (const auto& [ext, bytes] : after) {
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << ext;
  }

  // Enter keeps it; "XXXXXX" removes it.
  start(to_second + enters(7) + "Y<Enter><F1>", after, "SECRET");
  run();
  EXPECT_EQ(company_files().at(".CNF"), after.at(".CNF"));
  EXPECT_EQ(entered_at_end, stored);
  start(to_second + "xxxxxx<Enter>" + enters(6) + "Y<Enter><F1>", after, "SECRET");
  run();
  // start() has cleared the screens, so this "None" comes from the third session and not from the
  // first.
  EXPECT_TRUE(shown("Company Password        None"));
  const Bytes removed_bytes = company_files().at(".CNF");
  const std::string removed(removed_bytes.begin(), removed_bytes.end());
  EXPECT_EQ(removed.substr(removed.find('\x14') + 1, 6), common::stored_no_password());
  EXPECT_EQ(entered_at_end, common::stored_no_password());
}

TEST_F(ConfigurationEditorTest, ASaveStoppedAtAnyWriteLeavesTheOldConfigurationOrTheNewOneWhole) {
  // The three Enters before F1 answer whatever messages a failed write brings up.
  const std::string keys = "2<Enter>" + enters(16) + enters(2 * 16) + enters(11) + "other1<Enter>" +
                           enters(6) + "Y<Enter>" + enters(3) + "<F1>";
  // Old and new configuration differ in the password alone, so comparing whole files shows at once
  // which of the two is on the disk.
  const Bytes old_cnf = configured_company(0, "SECRET").at(".CNF");
  const Bytes new_cnf = configured_company(0, "OTHER1").at(".CNF");
  bool saw_old = false, saw_new = false;
  // The session makes 80 counted operations up to the end of the save: the
  // held writes of the two files, then the commit's (its log, the files,
  // the log removed).
  for (int n : {1, 20, 50, 73, 74, 75, 76, 77, 78, 79, 80}) {
    SCOPED_TRACE("write operation " + std::to_string(n) + " fails");
    start(keys, configured_company(0, "SECRET"), "SECRET");
    plat::DriveFaults& faults = hm->dos().drive('B')->faults;
    // start() has already written files to the drive, so the count goes on from the operations
    // seen so far.
    faults.fail_nth = faults.ops_seen + n;
    run();
    // The next start of the machine finishes a group whose log is whole.
    plat::Dos next;
    plat::Drive b;
    b.letter = 'B';
    b.kind = plat::DriveKind::removable;
    b.folder = hm->drive_folder('B');
    next.add_drive(b);
    const Bytes cnf = next.read_all("B:I-ACME01.CNF");
    EXPECT_EQ(next.read_all("B:I-ACME01.P"), before.at(".P"));
    EXPECT_TRUE(cnf == old_cnf || cnf == new_cnf);
    // The session may take the new password only when the new file is certain; otherwise the user
    // would go on with a password that the disk does not have.
    if (entered_at_end == *common::stored_password("OTHER1")) {
      EXPECT_EQ(cnf, new_cnf);
    }
    saw_old = saw_old || cnf == old_cnf;
    saw_new = saw_new || cnf == new_cnf;
  }
  // Both results must occur. If only one did, the chosen numbers would all lie on one side of the
  // point where the save takes effect, and the loop would prove little.
  EXPECT_TRUE(saw_old);
  EXPECT_TRUE(saw_new);
}

TEST_F(ConfigurationEditorTest, ADamagedConfigurationIsSavedOnlyAfterEveryPage) {
  Files f = configured_company();
  // The file ends after the fifth text.
  std::string cnf(f[".CNF"].begin(), f[".CNF"].end());
  size_t cut = 0;
  // Keeps the first line, the 42 numbers and five of the twelve texts: 48 lines, each with its
  // line end.
  for (int i = 0; i < 1 + 42 + 5; ++i) cut = cnf.find("\r\n", cut) + 2;
  f[".CNF"] = bytes_of(cnf.substr(0, cut));
  const std::string message = "Error: Configuration Was Damaged: Go Through Every Page";

  // A single blank on the company data page does not jump to the second page.
  start("2<Enter> " + enters(16) + enters(2 * 16) + "Acme<Enter> <Enter>" + backspaces(40) + "<F1>", f);
  run();
  // Counts screens, not rows: the message is expected once on opening and once at the refused
  // jump.
  EXPECT_EQ(std::count_if(shots.begin(), shots.end(),
                          [&](const common_test::Shot& s) {
                            return std::any_of(s.rows.begin(), s.rows.end(), [&](const std::string& r) {
                              return r.find(message) != std::string::npos;
                            });
                          }),
            2);
  EXPECT_FALSE(shown("Company Password"));
  EXPECT_EQ(company_files(), before);

  // Every page gone through: saved whole.
  start("2<Enter> " + enters(16) + enters(2 * 16) + enters(11) + enters(7) + "Y<Enter><F1>", f);
  run();
  const Files after = company_files();
  EXPECT_NE(after.at(".CNF"), before.at(".CNF"));
  const std::string saved(after.at(".CNF").begin(), after.at(".CNF").end());
  // A whole file has 1 + 42 + 12 = 55 lines, so the seven texts cut off above have been written
  // again.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 55);
  EXPECT_EQ(after.at(".P"), before.at(".P"));
}

}  // namespace
