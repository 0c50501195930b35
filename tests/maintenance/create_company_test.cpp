// C03CMP on the headless machine with the real launcher: Create Company
// (71) against files built here from the layouts of the company files, the
// code rules, an existing company, a write-protected and a full data disk;
// Change Company Code (74) with its renames, conflicts and write protection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/company_config.h"
#include "common/company_password.h"
#include "common/program_fixture.h"
#include "launcher/system_block.h"
#include "maintenance/programs.h"

namespace {

using Bytes = std::vector<uint8_t>;
using common_test::ProgramTest;
using common_test::TestProgram;

constexpr std::string_view release_tag = "T-2024";

// ---- the files of a new company, from the record layouts ----

std::string lines(const std::vector<std::string>& ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\r\n";
  return out;
}
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
void add_word(Bytes& b, int v) {
  b.push_back(uint8_t(v & 0xFF));
  b.push_back(uint8_t((v >> 8) & 0xFF));
}
Bytes image(const Bytes& data) {
  Bytes b{0xFD, 0x05, 0x06, 0x00, 0x00};
  add_word(b, int(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct GlAccount {
  int cls;
  int number_x2;
  std::string name;
};
const std::vector<GlAccount> initial_accounts = {
    {1, 2, "Assets"},
    {2, 4, "Liabilities"},
    {3, 6, "Capital"},
    {4, 8, "Income"},
    {5, 10, "Expense"},
    {1, 1999, "Current Assets"},
    {1, 2999, "Fixed Assets"},
    {1, 3599, "Other Assets"},
    {2, 3999, "Current Liabilities"},
    {2, 5199, "Long Term Liabilities"},
    {3, 5999, "Capital"},
    {4, 7999, "Income"},
    {5, 9999, "Cost of Sales"},
    {5, 11999, "Expenses"},
    {4, 15999, "Other Income"},
    {5, 16999, "Other Expenses"},
    {4, 19998, "Income Transfer"},
};

std::map<std::string, Bytes> new_company_files() {
  std::map<std::string, Bytes> f;
  // Configuration: name, stored "no password", tag; 42 numbers; 12 texts.
  std::vector<std::string> cnf = {"\x14" + common::stored_no_password() + "\x14" + std::string(release_tag)};
  for (int i = 0; i < 42; ++i) cnf.push_back(i == 0 ? " 9999 " : i == 3 ? " 1 " : " 0 ");
  for (const char* t : {"", "", "", "", "", "", "000 000-0000", "", "0", " 2"}) cnf.push_back(t);
  cnf.push_back(std::string(common::default_price_label_code));
  cnf.push_back("0");
  f[".CNF"] = bytes_of(lines(cnf));

  Bytes ledger, index(4, 0);
  int record = 1;
  for (const GlAccount& a : initial_accounts) {
    add_word(ledger, a.cls);
    add_word(ledger, a.number_x2);
    std::string name = a.name;
    name.resize(27, ' ');
    ledger.insert(ledger.end(), name.begin(), name.end());
    ledger.insert(ledger.end(), 4 + 16, 0x00);  // aux words, two amounts of 0
    add_word(index, a.number_x2);
    add_word(index, record++);
  }
  f[".L"] = ledger;
  f[".X"] = image(index);

  std::vector<std::string> status = {" 22 "};
  for (int c = 1; c <= 22; ++c) {
    std::string v = " 0 ";
    if (c == 5) v = " 770101 ";
    if (c == 11 || c == 12 || c == 15 || c == 16) v = " 1 ";
    if (c == 18) v = " 8000.01 ";
    status.push_back(v);
  }
  for (int s = 0; s < 8; ++s) status.push_back(s == 0 ? " 1 " : " 18 ");
  f[".S"] = bytes_of(lines(status));
  f[".P"] = bytes_of(lines(std::vector<std::string>(20, " 0 ")));
  f[".J"] = {};
  f[".INV"] = {};
  f[".PO"] = {};
  std::vector<std::string> fky = {" 6 "};
  for (int i = 0; i < 7; ++i) fky.push_back("-1 ");
  f[".FKY"] = bytes_of(lines(fky));
  f[".XX"] = image(Bytes(4, 0));
  f[".POX"] = image(Bytes(4, 0));
  f[".PBM"] = Bytes(512, 0xFF);
  Bytes cost(80, 0x00);
  cost.insert(cost.end(), {0, 0, 0, 0, 0, 0, 0x80, 0x81});
  f[".M"] = cost;
  return f;
}

// ---- the fixture ----

class CompanyProgram : public ProgramTest {
 protected:
  // Starts C03CMP for `command` with the keys typed; the data drive is B:.
  void start(int command, std::string_view keys, plat::DriveKind data_kind = plat::DriveKind::removable) {
    launcher.reset();
    road.clear();
    shots.clear();
    setup.current = {2, uint8_t(command), 0};
    setup.queue = {{1, 21, 0}};
    maintenance::register_programs(table);
    add_plain("C03SET", [data_kind](plat::Runtime& rt) {
      plat::Memory& m = rt.machine().memory();
      const auto a = launcher::LauncherArea::find(m);
      const launcher::SystemBlock sb(m, a->segment(), a->block_address(1));
      sb.set_drive_type('C', launcher::DriveType::fixed);
      sb.set_drive_type('B', data_kind == plat::DriveKind::fixed ? launcher::DriveType::fixed
                                                                 : launcher::DriveType::removable);
      rt.chain("C:C03CMP");
    });
    add("C03QRN", [this](TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      code_at_queue_runner = s.company_code();
      first_queued_command = s.queued(0).command_number;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', data_kind);
    const std::string sys = lines({" 1 ", " 3 ", "ZEB Inventory Control", "I/C", "Inventory Control", " 1 ",
                                   "C03QRN.EXE", "C", " 1 ", " 3 ", std::string(release_tag), "", " 0 "});
    hm->dos().write_all("C:C03SYCNF.ZEB", bytes_of(sys));
  }
  plat::DriveFaults& faults() { return hm->dos().drive('B')->faults; }
  std::map<std::string, Bytes> files_on_b() {
    std::map<std::string, Bytes> out;
    for (const auto& f : hm->dos().find("B:*.*")) out[f.name] = hm->dos().read_all("B:" + f.name);
    return out;
  }
  // Whether a screen at some key wait showed the text (rows are compared
  // without their trailing blanks).
  bool shown(std::string_view text) const {
    return std::any_of(shots.begin(), shots.end(), [&](const common_test::Shot& s) {
      return std::any_of(s.rows.begin(), s.rows.end(),
                         [&](const std::string& r) { return r.find(text) != std::string::npos; });
    });
  }

  std::string code_at_queue_runner;
  int first_queued_command = -1;
};

TEST_F(CompanyProgram, CreateCompanyWritesEveryFileOfANewCompany) {
  start(71, "ACME01<Enter>Y<Enter>");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03CMP", "C03QRN"}));
  EXPECT_EQ(code_at_queue_runner, "ACME01");
  EXPECT_EQ(first_queued_command, 21);  // the queue goes on

  std::map<std::string, Bytes> got = files_on_b();
  ASSERT_TRUE(got.count("I-ACME01.ADD"));
  const Bytes add = got["I-ACME01.ADD"];
  ASSERT_EQ(add.size(), 90u);
  EXPECT_EQ(Bytes(add.begin(), add.begin() + 4), (Bytes{1, 0, 0, 0}));  // last allocated 1, free list empty
  got.erase("I-ACME01.ADD");
  std::map<std::string, Bytes> want;
  for (const auto& [ext, b] : new_company_files()) want["I-ACME01" + ext] = b;
  EXPECT_EQ(got.size(), want.size());
  for (const auto& [name, b] : want) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(got.count(name));
    EXPECT_EQ(got[name], b);
  }
  // The screens on the way.
  ASSERT_FALSE(shots.empty());
  EXPECT_NE(shots.front().row(1).find("I/C - Create Company"), std::string::npos);
  EXPECT_NE(shots.front().row(5).find("CAUTION"), std::string::npos);
  EXPECT_TRUE(shown("A  recently  formatted diskette is"));
  EXPECT_TRUE(shown("OK? (Y/N)"));
}

TEST_F(CompanyProgram, AFixedDataDiskGetsNoDisketteAdvice) {
  start(71, "<F1>", plat::DriveKind::fixed);
  run();
  EXPECT_FALSE(shown("formatted diskette"));
  EXPECT_NE(shots.front().row(9).find("To continue, enter the 6-character"), std::string::npos);
  EXPECT_EQ(code_at_queue_runner, "XXXXXX");
  EXPECT_TRUE(files_on_b().empty());
}

TEST_F(CompanyProgram, CodesThatBreakTheRuleAreRefusedAndLowerCaseIsRaised) {
  for (const char* bad : {"1ABCDE", "ABC DE", "ABCDE", "XXXXXX", "ABCDE*"}) {
    SCOPED_TRACE(bad);
    start(71, std::string(bad) + "<Enter> <F1>");
    run();
    EXPECT_TRUE(shown("Error: Invalid Company Code"));
    EXPECT_EQ(code_at_queue_runner, "XXXXXX");
    EXPECT_TRUE(files_on_b().empty());
  }
  start(71, "ab-123<Enter>Y<Enter>");
  run();
  EXPECT_EQ(code_at_queue_runner, "AB-123");
  EXPECT_TRUE(files_on_b().count("I-AB-123.CNF"));
  EXPECT_EQ(files_on_b().size(), 14u);
}

TEST_F(CompanyProgram, CreatingAnExistingCompanyAgainIsRefused) {
  start(71, "ACME01<Enter>Y<Enter>ACME01<Enter> <F1>");
  run();
  ASSERT_EQ(code_at_queue_runner, "ACME01");
  const auto before = files_on_b();
  shots.clear();
  run();  // a second session on the same machine
  EXPECT_TRUE(shown("Error: Company ACME01 Already Exists On Data Disk"));
  EXPECT_EQ(files_on_b(), before);
}

TEST_F(CompanyProgram, NoAtTheQuestionAsksForTheCodeAgain) {
  start(71, "ACME01<Enter>N<Enter>ACME02<Enter>Y<Enter>");
  run();
  EXPECT_EQ(code_at_queue_runner, "ACME02");
  EXPECT_FALSE(files_on_b().count("I-ACME01.CNF"));
  EXPECT_TRUE(files_on_b().count("I-ACME02.CNF"));
}

TEST_F(CompanyProgram, AWriteProtectedDataDiskIsFoundBeforeAnyFileIsTouched) {
  start(71, "ACME01<Enter>Y<Enter> <F1>");
  faults().write_protected = true;
  run();
  EXPECT_TRUE(shown("Error: Data Disk Write Protected"));
  EXPECT_EQ(code_at_queue_runner, "XXXXXX");
  EXPECT_TRUE(files_on_b().empty());
}

TEST_F(CompanyProgram, ADiskThatFillsUpHalfWayLeavesNothingOfTheNewCompany) {
  // The disk fills up at different places among the company's files, the
  // last one a byte short of the configuration file's end.
  int64_t total = 90;  // the address file
  for (const auto& [ext, b] : new_company_files()) total += int64_t(b.size());
  for (int64_t room : {int64_t(0), int64_t(50), int64_t(700), int64_t(1000), int64_t(1400), total - 1}) {
    SCOPED_TRACE(room);
    start(71, "ACME01<Enter>Y<Enter><Enter>");
    hm->dos().write_all("B:I-OTHER.CNF", bytes_of("another company\r\n"));
    faults().full_after = room;
    run();
    EXPECT_TRUE(shown("Error: Disk Capacity Exceeded"));
    EXPECT_EQ(code_at_queue_runner, "XXXXXX");
    EXPECT_EQ(first_queued_command, 0);  // the rest of the queue is dropped
    const auto left = files_on_b();
    EXPECT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.count("I-OTHER.CNF"));
  }
}

TEST_F(CompanyProgram, ADiskWhoseDirectoryIsFullFailsTheScratchTest) {
  start(71, "ACME01<Enter>Y<Enter> <F1>");
  faults().full_for_new_files = true;
  run();
  EXPECT_TRUE(shown("Error: Disk Capacity Exceeded"));
  EXPECT_EQ(code_at_queue_runner, "XXXXXX");
  EXPECT_TRUE(files_on_b().empty());
}

// ---- Change Company Code ----

class ChangeCode : public CompanyProgram {
 protected:
  void prepare(std::string_view keys, plat::DriveKind kind = plat::DriveKind::removable) {
    start(74, keys, kind);
    // The session's company is ACME01: the stand-in start-up writes the
    // code "XXXXXX", so C03SET is replaced by one that also sets it.
    add_plain("C03SET", [kind](plat::Runtime& rt) {
      plat::Memory& m = rt.machine().memory();
      const auto a = launcher::LauncherArea::find(m);
      const launcher::SystemBlock sb(m, a->segment(), a->block_address(1));
      sb.set_drive_type(
          'B', kind == plat::DriveKind::fixed ? launcher::DriveType::fixed : launcher::DriveType::removable);
      const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
      s.set_company_code("ACME01");
      rt.chain("C:C03CMP");
    });
    for (const char* ext : {"CNF", "L", "X", "S", "P", "J", "INV", "PO", "POX", "PBM", "M", "FKY", "XX",
                            "ADD", "I1", "I2", "I4", "RPT"})
      hm->dos().write_all(std::string("B:I-ACME01.") + ext, bytes_of(std::string("contents of ") + ext));
  }
};

TEST_F(ChangeCode, EveryFileOfTheCompanyGetsTheNewCode) {
  prepare("GO<Enter>ACME02<Enter>Y<Enter>");
  run();
  EXPECT_EQ(code_at_queue_runner, "ACME02");
  const auto got = files_on_b();
  for (const char* ext :
       {"CNF", "L", "X", "S", "P", "J", "INV", "PO", "POX", "PBM", "M", "FKY", "XX", "ADD", "I1", "I2"}) {
    SCOPED_TRACE(ext);
    EXPECT_FALSE(got.count(std::string("I-ACME01.") + ext));
    ASSERT_TRUE(got.count(std::string("I-ACME02.") + ext));
    EXPECT_EQ(got.at(std::string("I-ACME02.") + ext), bytes_of(std::string("contents of ") + ext));
  }
  // The report file keeps its name; partitions stop at the first missing one.
  EXPECT_TRUE(got.count("I-ACME01.RPT"));
  EXPECT_TRUE(got.count("I-ACME01.I4"));
  EXPECT_EQ(got.size(), 18u);
  EXPECT_TRUE(shown("Old Company Code : ACME01"));
  EXPECT_TRUE(shown("Insert a valid I/C data disk"));
}

TEST_F(ChangeCode, AConflictWithAnyTargetRenamesNothing) {
  prepare("GO<Enter>ACME02<Enter>Y<Enter> ");
  hm->dos().write_all("B:I-ACME02.FKY", bytes_of("another company's bookmarks"));
  const auto before = files_on_b();
  run();
  EXPECT_TRUE(shown("Error: Company Code Already Exists"));
  EXPECT_EQ(code_at_queue_runner, "ACME01");
  EXPECT_EQ(files_on_b(), before);
}

TEST_F(ChangeCode, ARenameThatFailsHalfWayIsUndone) {
  prepare("GO<Enter>ACME02<Enter>Y<Enter> ");
  // A name DOS does not see but the disk has: the rename of ".M" fails
  // after ten files already carry the new code.
  std::filesystem::create_directory(hm->drive_folder('B') / "I-ACME02.M");
  const auto before = files_on_b();
  run();
  EXPECT_TRUE(shown("Error: Company Code Already Exists"));
  EXPECT_EQ(code_at_queue_runner, "ACME01");
  EXPECT_EQ(files_on_b(), before);
}

TEST_F(ChangeCode, AWriteProtectedDataDiskRenamesNothing) {
  prepare("GO<Enter>ACME02<Enter>Y<Enter><Enter>");
  faults().write_protected = true;
  const auto before = files_on_b();
  run();
  EXPECT_TRUE(shown("Terminal error  70 "));
  EXPECT_TRUE(shown("Data Disk Write Protected"));
  EXPECT_EQ(code_at_queue_runner, "ACME01");
  EXPECT_EQ(first_queued_command, 0);
  EXPECT_EQ(files_on_b(), before);
}

TEST_F(ChangeCode, TheSameCodeOrFunctionKeyOneChangesNothing) {
  struct Case {
    const char* keys;
    plat::DriveKind kind;
  } cases[] = {
      {"GO<Enter>acme01<Enter>Y<Enter>", plat::DriveKind::removable},
      {"<F1>", plat::DriveKind::fixed},
      {"GO<Enter><F1>", plat::DriveKind::removable},
      {"XY<Enter>GO<Enter>ACME02<Enter>N<Enter><F1>", plat::DriveKind::removable},
      {"GO<Enter>ABCDE<Enter> <F1>", plat::DriveKind::removable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    prepare(c.keys, c.kind);
    const auto before = files_on_b();
    run();
    EXPECT_EQ(code_at_queue_runner, "ACME01");
    EXPECT_EQ(files_on_b(), before);
  }
}

}  // namespace
