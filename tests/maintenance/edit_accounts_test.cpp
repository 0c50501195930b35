// C03EDA on the headless machine with the real launcher: the Edit Accounts
// menu for command 2.72 of company ACME01 on B:, the password gate, option 7
// handing over to C03TRN, the option carried in from C03TRN, and the ledger
// account editor adding, changing and deleting accounts, customers and
// vendors with the ledger, index, status and address files checked byte for
// byte against what their layouts give.
#include "maintenance/edit_accounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/company_password.h"
#include "common/program_fixture.h"
#include "launcher/session_block.h"
#include "maintenance/programs.h"
#include "new_company_files.h"
#include "platform/runtime_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using common_test::ProgramTest;
using common_test::TestProgram;
using maintenance_test::add_word;
using maintenance_test::bytes_of;
using maintenance_test::image;
using maintenance_test::lines;

// The sum of the fields ledger_record writes: two words (4), the name (27), aux words (4), period
// amount (8) and balance forward (8) make 51. Tests use it to reach a record by offset, so it must
// change together with that function.
constexpr int ledger_length = 51;
// Three text lines of 30 characters, the size address_record gives; the header record is padded to
// the same 90 bytes.
constexpr int address_length = 90;

// Builds one ledger record. For a G/L account the first word is its class; for a customer or
// vendor it holds the address record number instead. The key is twice the visible number, so
// account 1010 is passed as 2020. The name is padded or cut to 27 characters.
Bytes ledger_record(int cls, int key, std::string name, const Bytes& balance_forward = Bytes(8, 0)) {
  Bytes b;
  add_word(b, cls);
  add_word(b, key);
  name.resize(27, ' ');
  b.insert(b.end(), name.begin(), name.end());
  b.insert(b.end(), 4 + 8, 0x00);  // aux words, period amount 0
  b.insert(b.end(), balance_forward.begin(), balance_forward.end());
  return b;
}

// Builds the status file: a count line, 22 cells, then the section starts. Each start is the index
// position where a section begins, and the next start is where it ends. With starts 1, 18, 19 the
// first section holds entries 1 to 17 and the second holds entry 18 alone. The last interval,
// between the seventh and eighth starts, is the free area.
Bytes status_file(const std::vector<int>& starts, int journal_entries = 0) {
  std::vector<std::string> s = {" 22 "};
  for (int c = 1; c <= 22; ++c) {
    std::string v = " 0 ";
    if (c == 5) v = " 770101 ";
    if (c == 11 || c == 12 || c == 15 || c == 16) v = " 1 ";
    if (c == 9) v = " " + std::to_string(journal_entries) + " ";
    if (c == 18) v = " 8000.01 ";
    s.push_back(v);
  }
  for (int v : starts) s.push_back(" " + std::to_string(v) + " ");
  return bytes_of(lines(s));
}

// Index image of (key, record) entries after entry 0.
Bytes index_image(const std::vector<std::pair<int, int>>& entries) {
  // Entry 0 is four zero bytes, so the first pair given lands at position 1, which is where the
  // section starts begin counting.
  Bytes b(4, 0);
  for (const auto& [key, record] : entries) {
    add_word(b, key);
    add_word(b, record);
  }
  return image(b);
}

// The index of a new company: keys in record order.
std::vector<std::pair<int, int>> initial_index() {
  // Record numbers count from 1 and the keys are already doubled. Callers insert into this list or
  // append to it, and must keep each section's entries in key order themselves.
  std::vector<std::pair<int, int>> out;
  int r = 1;
  for (const auto& a : maintenance_test::initial_accounts) out.emplace_back(a.number_x2, r++);
  return out;
}

// The header is itself record 1, so a file without addresses has last_allocated 1 and the first
// address becomes record 2, at byte offset 90.
Bytes address_header(int last_allocated, int free_head) {
  Bytes b;
  add_word(b, last_allocated);
  add_word(b, free_head);
  b.resize(address_length, ' ');
  return b;
}
// Pads or cuts each line to 30 characters; three lines must be passed to fill a record of
// address_length.
Bytes address_record(const std::vector<std::string>& ls) {
  Bytes b;
  for (std::string l : ls) {
    l.resize(30, ' ');
    b.insert(b.end(), l.begin(), l.end());
  }
  return b;
}

using Files = std::map<std::string, Bytes>;

// The prompt account file: ten department sales accounts of 0, then the
// prompt accounts, 0 after the last.
Bytes prompt_file(const std::vector<int>& prompt_accounts) {
  // These ten zeros are the department lines; the loop then adds ten more, giving 20 lines
  // whatever the list's length. Accounts past the tenth would be dropped.
  std::vector<std::string> ls(10, " 0 ");
  for (int i = 0; i < 10; ++i)
    ls.push_back(" " + std::to_string(size_t(i) < prompt_accounts.size() ? prompt_accounts[size_t(i)] : 0) +
                 " ");
  return bytes_of(lines(ls));
}

// A new company with G/L account 1010 "Petty Cash" added as record 18.
Files company_with_petty_cash(const Bytes& balance = Bytes(8, 0)) {
  // Serves both as the expected result of adding the account and as the starting state of the
  // deletion tests, so a change here moves both.
  Files f = maintenance_test::new_company_files("");
  Bytes& l = f[".L"];
  const Bytes rec = ledger_record(1, 2020, "Petty Cash", balance);
  l.insert(l.end(), rec.begin(), rec.end());
  auto idx = initial_index();
  // Six accounts have lower keys, so the new entry becomes the seventh although its record is the
  // last in the file. Only the index is kept in order; records stay where they were appended.
  idx.insert(idx.begin() + 6, {2020, 18});
  f[".X"] = index_image(idx);
  // The 17 initial accounts and the new one fill positions 1 to 18, so every later section starts
  // at 19 and is empty.
  f[".S"] = status_file({1, 19, 19, 19, 19, 19, 19, 19});
  return f;
}

// Runs C03EDA between a first program that fills the session block and two receiving programs that
// note where control went. A test calls start, may then adjust the machine, calls run, and
// compares company_files() with the before snapshot.
class EditAccountsTest : public ProgramTest {
 protected:
  // Prepares a run without executing it. The results of an earlier run are cleared first, so one
  // test can call start and run several times without seeing old screens.
  void start(std::string_view keys, const Files& files, int option_byte = 0,
             std::string password = "XXXXXX") {
    launcher.reset();
    road.clear();
    shots.clear();
    ended_at.clear();
    option_at_end = -1;
    setup.current = {2, 72, 0};
    maintenance::register_programs(table);
    // The lambda copies option_byte and password because it is executed by run(), after start has
    // returned and its parameters are gone.
    add_plain("C03SET", [=](plat::Runtime& rt) {
      plat::Memory& m = plat::machine_of(rt).memory();
      const auto a = launcher::LauncherArea::find(m);
      const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
      s.set_company_code("ACME01");
      s.set_option_byte(uint8_t(option_byte));
      s.set_entered_password(password);
      rt.chain("C:C03EDA");
    });
    // Takes the place of the queue runner: it notes its name and the option byte as it stands on
    // arrival, then returns to the launcher so that the run ends.
    add("C03QRN", [this](TestProgram& p) {
      ended_at = "QRN";
      option_at_end = p.session().option_byte();
      p.hand_over_to_launcher(0, "", "", 0);
    });
    add("C03TRN", [this](TestProgram& p) {
      ended_at = "TRN";
      option_at_end = p.session().option_byte();
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    // The drive must exist before the company files can be written to it, and both must be in
    // place before run().
    hm->add_drive('B', plat::DriveKind::removable);
    for (const auto& [ext, bytes] : files) hm->dos().write_all("B:I-ACME01" + ext, bytes);
    // Taken after the files are written and before the program runs, so equality with it later
    // means that the program changed nothing.
    before = company_files();
  }

  // Adds an address file holding only its header: record 1 is the last allocated and the free list
  // is empty.
  static Files with_address_file(Files f) {
    f[".ADD"] = address_header(1, 0);
    return f;
  }

  std::string ended_at;
  // An option byte lies between 0 and 255, so -1 shows that neither receiving program was reached.
  int option_at_end = -1;
  Files before;
};

// The seven options occupy rows 6 to 12, one row each; checking the first and the last pins the
// block's position and column 24.
TEST_F(EditAccountsTest, MenuShowsTheSevenOptionsAndF1LeavesToTheQueueRunner) {
  start("<F1>", maintenance_test::new_company_files(""), 0);
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03EDA", "C03QRN"}));
  EXPECT_EQ(ended_at, "QRN");
  EXPECT_EQ(option_at_end, 0);
  ASSERT_FALSE(shots.empty());
  const common_test::Shot& menu = shots[0];
  EXPECT_NE(menu.row(1).find("I/C - Edit Accounts: (B) ACME01"), std::string::npos);
  EXPECT_NE(menu.row(0).find("2.72"), std::string::npos);
  EXPECT_EQ(menu.row(6).substr(24, 36), "1   Edit I/C General Ledger Accounts");
  EXPECT_EQ(menu.row(12).substr(24, 26), "7   Copy Customers/Vendors");
  EXPECT_NE(menu.row(14).find(" Enter option number or press  F1"), std::string::npos);
  EXPECT_EQ(company_files(), before);  // nothing written
}

// 8 and 0 lie on either side of the valid range 1 to 7. The chosen 7 must also be in the session's
// option byte when C03TRN starts.
TEST_F(EditAccountsTest, InvalidOptionsAreRefusedAndOptionSevenHandsOverToTransfer) {
  start("8<Enter><Enter>0<Enter><Enter><Enter>7<Enter>", maintenance_test::new_company_files(""));
  run();
  EXPECT_TRUE(shown("Error: Invalid Option"));
  EXPECT_EQ(road.back(), "C03TRN");
  EXPECT_EQ(ended_at, "TRN");
  EXPECT_EQ(option_at_end, 7);
  EXPECT_EQ(company_files(), before);
}

TEST_F(EditAccountsTest, PasswordGate) {
  Files f = maintenance_test::new_company_files("");
  const std::string stored = *common::stored_password("SECRET");
  std::string cnf(f[".CNF"].begin(), f[".CNF"].end());
  // The password field is the six characters after the configuration's first character. It holds
  // the stored form, and the session is given the stored form too, so the gate is tested without
  // plain text on either side.
  cnf.replace(1, 6, stored);
  f[".CNF"] = bytes_of(cnf);

  // A password that does not match ends in the queue runner before any menu choice; the single
  // Enter acknowledges the error.
  start("<Enter>", f, 0, *common::stored_password("OTHERS"));
  run();
  EXPECT_TRUE(shown("Error: Invalid Password"));
  EXPECT_EQ(ended_at, "QRN");
  EXPECT_EQ(company_files(), before);

  start("<F1>", f, 0, stored);
  run();
  EXPECT_FALSE(shown("Invalid Password"));
  EXPECT_TRUE(shown("Edit I/C General Ledger Accounts"));
  EXPECT_EQ(ended_at, "QRN");
}

TEST_F(EditAccountsTest, AddsAGlAccountInKeyOrderAndSavesTheIndexOnReturn) {
  // Option 1, function 3, the number, the name and Y to confirm; the three F1 then back out level
  // by level to the queue runner.
  start("1<Enter>3<Enter>1010<Enter>Petty Cash<Enter>Y<Enter><F1><F1><F1>",
        maintenance_test::new_company_files(""));
  run();
  EXPECT_EQ(ended_at, "QRN");
  const Files after = company_files();
  const Files expected = company_with_petty_cash();
  EXPECT_EQ(after.at(".L"), expected.at(".L"));
  EXPECT_EQ(after.at(".X"), expected.at(".X"));
  EXPECT_EQ(after.at(".S"), expected.at(".S"));
  EXPECT_TRUE(shown("I/C - Editing G/L Accounts: (B) ACME01"));
  EXPECT_TRUE(shown(" Adding New G/L Account"));
}

TEST_F(EditAccountsTest, AddRefusals) {
  // Below 1000, an existing number, then F1 out: nothing changes.
  start("1<Enter>3<Enter>999<Enter><Enter>9999<Enter><Enter><F1><F1><F1>",
        maintenance_test::new_company_files(""));
  run();
  EXPECT_TRUE(shown("Error: Invalid G/L Account Number"));
  EXPECT_TRUE(shown("Error: G/L Account Already Exists"));
  EXPECT_EQ(company_files(), before);
}

// Deleting takes the entry out of its section and puts it in the free area; the ledger file itself
// is not touched.
TEST_F(EditAccountsTest, DeletesAGlAccountAndItsRecordGoesToTheFreeArea) {
  start("1<Enter>4<Enter>1010<Enter>Y<Enter><F1><F1>", company_with_petty_cash());
  run();
  const Files after = company_files();
  EXPECT_EQ(after.at(".L"), before.at(".L"));  // the record stays until reused
  auto idx = initial_index();
  // The freed entry has key 0 but keeps record number 18, which is how the ledger record can be
  // found for reuse.
  idx.emplace_back(0, 18);
  EXPECT_EQ(after.at(".X"), index_image(idx));
  // The first section now ends before 18 and all later sections are empty. Only the last start
  // stays at 19, which leaves entry 18 in the free area.
  EXPECT_EQ(after.at(".S"), status_file({1, 18, 18, 18, 18, 18, 18, 19}));
  EXPECT_TRUE(shown("G/L Account 1010 Deleted"));
}

TEST_F(EditAccountsTest, DeleteRefusalsLeaveTheFilesAlone) {
  struct Case {
    std::string number;
    std::string message;
    // Counted from 0 starting at the second line of the configuration file; -1 leaves the
    // configuration as it is.
    int config_line = -1;  // configuration number set to 1010
    Bytes balance = Bytes(8, 0);
    int journal_entries = 0;
  };
  const Bytes ten_dollars = {0, 0, 0, 0, 0, 0, 0x7A, 0x8A};  // 1000 cents
  const std::vector<Case> cases = {
      {"9999", "Transfer Account Cannot Be Deleted"},
      {"150", "Headings Cannot Be Deleted"},
      {"1", "Headings Cannot Be Deleted"},
      {"1234", "Invalid G/L Account Number"},
      {"1010", "Account is Used In Company Configuration.", 8},
      {"1010", "Account Balance Is Not Zero", -1, ten_dollars},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " " + c.number);
    // Each case starts from a fresh company in which 1010 could be deleted, so the one altered
    // condition is what causes the refusal.
    Files f = company_with_petty_cash(c.balance);
    if (c.config_line >= 0) {
      std::string cnf(f[".CNF"].begin(), f[".CNF"].end());
      size_t pos = 0;
      // Each pass moves to the start of the next line. For 8 the loop passes nine line ends and
      // stops at the tenth line; the replacement then keeps that line's own line end.
      for (int i = 0; i <= c.config_line; ++i) pos = cnf.find("\r\n", pos) + 2;
      const size_t end = cnf.find("\r\n", pos);
      cnf.replace(pos, end - pos, " 1010 ");
      f[".CNF"] = bytes_of(cnf);
    }
    // The same keys serve every case: Enter acknowledges the error, Backspace leaves the number
    // entry, and F1 twice leaves the two menus.
    start("1<Enter>4<Enter>" + c.number + "<Enter><Enter><BS><F1><F1>", f);
    run();
    EXPECT_TRUE(shown("Error: " + c.message));
    EXPECT_EQ(company_files(), before);
    EXPECT_EQ(ended_at, "QRN");
  }
}

TEST_F(EditAccountsTest, JournalEntriesForbidDeletions) {
  Files f = company_with_petty_cash();
  // Cell 9 is the only difference from a company whose account 1010 can be deleted.
  f[".S"] = status_file({1, 19, 19, 19, 19, 19, 19, 19}, 3);
  // No account number is typed: the refusal comes as soon as function 4 is chosen.
  start("1<Enter>4<Enter><Enter><F1><F1>", f);
  run();
  EXPECT_TRUE(shown("Error: Journal Entries Have Been Made"));
  EXPECT_TRUE(shown("cannot    be   deleted  except"));
  EXPECT_EQ(company_files(), before);
}

// Starts with option byte 3, so the first screen must be the customer editor and not the menu. The
// empty Enter after function 3 accepts the offered number, which is 1 and is stored as key 2.
TEST_F(EditAccountsTest, OptionCarriedFromTransferOpensTheCustomerEditorAtOnce) {
  start(
      "3<Enter><Enter>Acme Corp<Enter>1 Main St<Enter>Springfield<Enter>12345<Enter>Y<Enter>"
      "<F1><F1><F1>",
      with_address_file(maintenance_test::new_company_files("")), 3);
  run();
  ASSERT_FALSE(shots.empty());
  EXPECT_NE(shots[0].row(1).find("I/C - Editing Customers: (B) ACME01"), std::string::npos);
  // The option byte must be 0 on leaving, so the carried option is not left behind for the next
  // program.
  EXPECT_EQ(option_at_end, 0);
  const Files after = company_files();
  Bytes l = before.at(".L");
  // The first 2 is the address record, the first one after the header; the second 2 is customer
  // number 1 doubled.
  const Bytes rec = ledger_record(2, 2, "Acme Corp");
  l.insert(l.end(), rec.begin(), rec.end());
  EXPECT_EQ(after.at(".L"), l);
  auto idx = initial_index();
  idx.emplace_back(2, 18);
  EXPECT_EQ(after.at(".X"), index_image(idx));
  // The customer is entry 18 in the second section, so the first section still ends at 17 and the
  // later ones begin at 19.
  EXPECT_EQ(after.at(".S"), status_file({1, 18, 19, 19, 19, 19, 19, 19}));
  ASSERT_EQ(after.at(".ADD").size(), size_t(2 * address_length));
  const Bytes lines2(after.at(".ADD").begin() + address_length, after.at(".ADD").end());
  EXPECT_EQ(lines2, address_record({"1 Main St", "Springfield", "12345"}));
  EXPECT_EQ(Bytes(after.at(".ADD").begin(), after.at(".ADD").begin() + 4), Bytes({2, 0, 0, 0}));
}

// 7 is valid when typed at the menu but not when carried in; it would otherwise hand control
// straight back to C03TRN.
TEST_F(EditAccountsTest, AnOptionByteOutsideOneToSixShowsTheMenu) {
  for (int carried : {7, 8, 200}) {
    SCOPED_TRACE(carried);
    start("<F1>", maintenance_test::new_company_files(""), carried);
    run();
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots[0].row(6).substr(24, 36), "1   Edit I/C General Ledger Accounts");
    EXPECT_EQ(ended_at, "QRN");
    EXPECT_EQ(option_at_end, 0);
    EXPECT_EQ(company_files(), before);
  }
}

TEST_F(EditAccountsTest, DiskSpaceCheckOfAnAddAcceptsExactlyWhatIsNeeded) {
  // A G/L add that appends a ledger record needs 1 + floor(4 g / 512) + 1 =
  // 2 clusters of 512 bytes.
  for (int free_clusters : {1, 2}) {
    SCOPED_TRACE(free_clusters);
    // The extra Enter, compared with the plain add test, acknowledges the capacity error when only
    // one cluster is free.
    start("1<Enter>3<Enter>1010<Enter>Petty Cash<Enter>Y<Enter><Enter><F1><F1><F1>",
          maintenance_test::new_company_files(""));
    // Set after start, which creates the drive, and before run, where the space is checked.
    hm->dos().drive('B')->free_override = plat::FreeSpace{1, free_clusters, 512, 700};
    run();
    const Files after = company_files();
    if (free_clusters == 1) {
      // A refused add must leave ledger, index and status all unchanged; a partial write would
      // make them disagree.
      EXPECT_TRUE(shown("Error: Disk Capacity Exceeded"));
      EXPECT_EQ(after.at(".L"), before.at(".L"));
      EXPECT_EQ(after.at(".X"), before.at(".X"));
      EXPECT_EQ(after.at(".S"), before.at(".S"));
    } else {
      EXPECT_FALSE(shown("Disk Capacity Exceeded"));
      EXPECT_EQ(after.at(".X"), company_with_petty_cash().at(".X"));
    }
  }
  // Calls the calculation directly for two kinds of growth that the run above does not reach, the
  // second with clusters of 1024 bytes.
  EXPECT_EQ(maintenance::clusters_needed(maintenance::GrowthKind::add_account_address, 128, 0, 512), 4);
  EXPECT_EQ(maintenance::clusters_needed(maintenance::GrowthKind::add_item, 0, 300, 1024), 4);
}

}  // namespace

namespace {

// A new company with one ledger record 18 in section `section` (1 or 2):
// number 5 (customer) or 5 (vendor) pointing at address record `address`.
Files company_with_partner(int section, int address, const Bytes& add_file) {
  // Adds one partner as ledger record 18 with key 10, that is number 5. The caller supplies the
  // address file, so the pointer can be made valid or not.
  Files f = maintenance_test::new_company_files("");
  Bytes& l = f[".L"];
  const Bytes rec = ledger_record(address, 10, "Supplier");
  l.insert(l.end(), rec.begin(), rec.end());
  auto idx = initial_index();
  idx.emplace_back(10, 18);
  f[".X"] = index_image(idx);
  // The starts alone decide whether entry 18 is a customer or a vendor: with 18, 19 it lies in the
  // second section, with 18, 18, 19 the second is empty and it lies in the third.
  f[".S"] = section == 1 ? status_file({1, 18, 19, 19, 19, 19, 19, 19})
                         : status_file({1, 18, 18, 19, 19, 19, 19, 19});
  f[".ADD"] = add_file;
  return f;
}

// An empty Enter at each of the three address lines keeps the old text, so only the name in the
// ledger record may differ.
TEST_F(EditAccountsTest, ChangingOnlyTheNameOfAVendorKeepsItsAddressRecord) {
  Bytes add = address_header(2, 0);
  const Bytes lines2 = address_record({"1 Dock Rd", "Port", "99999"});
  add.insert(add.end(), lines2.begin(), lines2.end());
  start("4<Enter>2<Enter>5<Enter>New Supplier<Enter><Enter><Enter><Enter>Y<Enter><F1><F1>",
        company_with_partner(2, 2, add));
  run();
  const Files after = company_files();
  Bytes l = before.at(".L");
  const Bytes rec = ledger_record(2, 10, "New Supplier");
  // Record 18 begins after 17 records, at byte 867, and is overwritten in place, so the file keeps
  // its length.
  std::copy(rec.begin(), rec.end(), l.begin() + 17 * ledger_length);
  EXPECT_EQ(after.at(".L"), l);
  EXPECT_EQ(after.at(".ADD"), before.at(".ADD"));
  // The change saves the index and status files at once, as they were.
  EXPECT_EQ(after.at(".X"), before.at(".X"));
  EXPECT_EQ(after.at(".S"), before.at(".S"));
  EXPECT_TRUE(shown("Vendor Changed"));
}

// The address file ends at record 1, so pointer 7 leads to nothing. The program must treat it as
// no address and, on the change, allocate record 2 and store that number in the ledger record.
TEST_F(EditAccountsTest, ACustomerWithAddressPointerSevenHasNoneAndGetsANewRecord) {
  // Display first: no address lines; then change, "N" at OK resumes at the
  // third address line.
  start(
      "3<Enter>1<Enter>5<Enter>2<Enter>5<Enter><Enter>Line one<Enter>L2<Enter>L3<Enter>N<Enter>X3<Enter>"
      "Y<Enter><F1><F1>",
      company_with_partner(1, 7, address_header(1, 0)));
  run();
  EXPECT_TRUE(shown(" Display Of Customer"));
  EXPECT_TRUE(shown(" Address line 1: "));
  const Files after = company_files();
  Bytes l = before.at(".L");
  const Bytes rec = ledger_record(2, 10, "Supplier");
  std::copy(rec.begin(), rec.end(), l.begin() + 17 * ledger_length);
  EXPECT_EQ(after.at(".L"), l);
  Bytes add = address_header(2, 0);
  // Only the third line differs from what was first typed: after N, X3 replaces L3 and the first
  // two lines are kept.
  const Bytes lines2 = address_record({"Line one", "L2", "X3"});
  add.insert(add.end(), lines2.begin(), lines2.end());
  EXPECT_EQ(after.at(".ADD"), add);
}

}  // namespace

namespace {

TEST_F(EditAccountsTest, ScrollListsTheSectionFromTheNumberGivenAndReturnsToTheFunctionMenu) {
  // Keys typed only when the program waits, so that the listing's polls of
  // the operator keys find none.
  start("1<Enter>5<Enter>150<Enter>", company_with_petty_cash());
  // Takes a screen at every wait for a key. The prepared input has eight keys, giving shots 0 to
  // 7; from the ninth wait on, F1 is typed each time until the program has left its menus.
  hm->machine().keyboard().set_before_wait([this] {
    shots.push_back(shot());
    if (shots.size() > 8) hm->type("<F1>");
  });
  run();
  EXPECT_EQ(ended_at, "QRN");
  ASSERT_GE(shots.size(), 10u);
  // The first screen taken after all eight keys were read, so it shows the finished listing with
  // the function menu below it.
  const common_test::Shot& after = shots[8];
  std::vector<std::string> listed;
  // Picks out listing rows: the number is right-aligned to end in column 5, with a blank in column
  // 6. The length test comes first because r[6] must exist.
  for (const std::string& r : after.rows)
    if (r.size() > 7 && r[6] == ' ' && r.find_first_not_of(' ') < 6) listed.push_back(r);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back(), "  9999 Income Transfer");
  EXPECT_EQ(listed[listed.size() - 2], "   850 Other Expenses");
  EXPECT_NE(after.row(21).find("Enter selection number"), std::string::npos);
  EXPECT_EQ(company_files(), before);
}

}  // namespace

namespace {

// A company with expense accounts 6100, 6200 and 7000 and the given prompt
// accounts.
Files company_with_expenses(const std::vector<int>& prompt_accounts) {
  // The three accounts become records 18 to 20, of class 5, and supply valid numbers for the
  // prompt list.
  Files f = maintenance_test::new_company_files("");
  Bytes& l = f[".L"];
  auto idx = initial_index();
  int record = 18;
  for (int number : {6100, 6200, 7000}) {
    const Bytes rec = ledger_record(5, number * 2, "Expense " + std::to_string(number));
    l.insert(l.end(), rec.begin(), rec.end());
    idx.emplace_back(number * 2, record++);
  }
  // The new keys, such as 12200 for 6100, belong before 19998, the key of account 9999, so
  // appending is not enough. Pairs sort by key first, and each keeps its own record number.
  std::sort(idx.begin(), idx.end());
  f[".X"] = index_image(idx);
  // 17 initial accounts and three more fill positions 1 to 20, so the next section starts at 21.
  f[".S"] = status_file({1, 21, 21, 21, 21, 21, 21, 21});
  f[".P"] = prompt_file(prompt_accounts);
  return f;
}

TEST_F(EditAccountsTest, PromptsEditorAppendsRemovesAndWritesTheTenPromptLines) {
  struct Case {
    std::string keys;
    // These are prompt accounts before and after the edit. In the loop, c.before is this list,
    // while plain before is the fixture's snapshot of the files.
    std::vector<int> before, after;
    std::string message;
  };
  // In the Backspace case the list 6100, 7000 loses 7000 and gains 6200. With ten entries there is
  // no room for another, so the question comes without an Enter, and N reopens the tenth entry
  // only.
  const std::vector<Case> cases = {
      // Two appended (5500 refused on the way), Enter, Y.
      {"5<Enter>6100<Enter>5500<Enter><Enter>7000<Enter><Enter>Y<Enter><F1>",
       {},
       {6100, 7000},
       "Error: Invalid Account Number"},
      // Enter at the first entry and Y: ten zeros.
      {"5<Enter><Enter>Y<Enter><F1>", {}, {}, " There are 0 accounts."},
      // Backspace removes the last one, which is typed again.
      {"5<Enter><BS>6200<Enter><Enter>Y<Enter><F1>", {6100, 7000}, {6100, 6200}, " There are 2 accounts."},
      // Ten accounts: the question at once; N lets the tenth be typed again.
      {"5<Enter>N<Enter>6200<Enter>Y<Enter><F1>",
       {6100, 6100, 6100, 6100, 6100, 6100, 6100, 6100, 6100, 7000},
       {6100, 6100, 6100, 6100, 6100, 6100, 6100, 6100, 6100, 6200},
       " There are 10 accounts."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys, company_with_expenses(c.before));
    run();
    EXPECT_EQ(ended_at, "QRN");
    EXPECT_TRUE(shown(c.message));
    const Files after = company_files();
    // The comparison covers all 20 lines, so the ten department lines must come through the
    // rewrite still 0.
    EXPECT_EQ(after.at(".P"), prompt_file(c.after));
    EXPECT_EQ(after.at(".L"), before.at(".L"));
    EXPECT_EQ(after.at(".CNF"), before.at(".CNF"));
  }
}

// With nothing to remove, Backspace acts as a way out: no question is asked and the prompt file is
// not rewritten.
TEST_F(EditAccountsTest, BackspaceOnAnEmptyPromptListLeavesWithoutWriting) {
  start("5<Enter><BS><F1>", company_with_expenses({}));
  run();
  EXPECT_TRUE(shown("I/C - Editing  Merchandise Purchased Prompts: (B) ACME01"));
  EXPECT_EQ(company_files(), before);
}

}  // namespace
