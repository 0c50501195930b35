// C03CMP on the headless machine with the real launcher: Create Company
// (71) against files built here from the layouts of the company files, the
// code rules, an existing company, a write-protected and a full data disk;
// Change Company Code (74) with its renames, conflicts and write protection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/program_fixture.h"
#include "launcher/system_block.h"
#include "maintenance/programs.h"
#include "new_company_files.h"
#include "platform/runtime_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using common_test::ProgramTest;
using common_test::TestProgram;

constexpr std::string_view release_tag = "T-2024";
using maintenance_test::bytes_of;
using maintenance_test::lines;

std::map<std::string, Bytes> new_company_files() { return maintenance_test::new_company_files(release_tag); }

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
      plat::Memory& m = plat::machine_of(rt).memory();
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

  // The column where `text` first shows at a key wait, or npos.
  size_t column_shown(std::string_view text) const {
    for (const common_test::Shot& s : shots)
      for (const std::string& r : s.rows)
        if (const size_t at = r.find(text); at != std::string::npos) return at;
    return std::string::npos;
  }

  std::string code_at_queue_runner;
  int first_queued_command = -1;
};

TEST_F(CompanyProgram, CreateCompanyWritesEveryFileOfANewCompany) {
  start(71, "ACME01<Enter>Y<Enter>");
  // Pieces of an earlier company of that code without its configuration
  // file: they are replaced, and files made empty are really empty.
  for (const char* ext : {"J", "INV", "PO", "L", "M"})
    hm->dos().write_all(std::string("B:I-ACME01.") + ext, Bytes(300, 0x55));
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

// The question is put at the text's own column: the left edge is a whole
// column, so the text and the question it asks line up.
TEST_F(CompanyProgram, TheQuestionLinesUpWithTheCautionText) {
  start(71, "ACME01<Enter>N<Enter><F1>");
  run();
  ASSERT_NE(column_shown("OK? (Y/N)"), std::string::npos);
  EXPECT_EQ(column_shown("OK? (Y/N)"), column_shown("Execution of command"));
  EXPECT_TRUE(files_on_b().empty());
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

TEST_F(CompanyProgram, AnUnusableDataDiskIsFoundBeforeAnyFileIsTouched) {
  struct Case {
    const char* message;
    std::function<void(plat::DriveFaults&)> fault;
    const char* keys = "ACME01<Enter>Y<Enter> <F1>";
  } cases[] = {
      {"Error: Data Disk Write Protected", [](plat::DriveFaults& f) { f.write_protected = true; }},
      {"Error: Disk Capacity Exceeded", [](plat::DriveFaults& f) { f.full_for_new_files = true; }},
      // Found already when the configuration file is looked for.
      {"Error: Data Disk Not Ready", [](plat::DriveFaults& f) { f.not_ready = true; }, "ACME01<Enter> <F1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    start(71, c.keys);
    c.fault(faults());
    run();
    EXPECT_TRUE(shown(c.message));
    EXPECT_EQ(code_at_queue_runner, "XXXXXX");
    faults() = plat::DriveFaults{};
    EXPECT_TRUE(files_on_b().empty());
  }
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

TEST_F(CompanyProgram, RemovalsThatFailLeaveNoDiskTestFileBehind) {
  // The data disk's removals fail from the Nth on, whatever N: the disk
  // test's file "X" never reaches the disk, so no failed removal can leave
  // it there, and the disk holds the whole new company or none of it.
  const std::string keys = "ACME01<Enter>Y<Enter> <F1>";
  const auto arm = [this](int n, int code) {
    faults().fail_op = plat::FaultOp::remove;
    faults().fail_nth = n;
    faults().fail_code = code;
    faults().keep_failing = true;
  };
  start(71, keys);
  arm(1 << 30, 0);  // counting, never failing
  run();
  const int removals = faults().ops_seen;
  const auto created = files_on_b();
  ASSERT_GT(removals, 0);
  ASSERT_TRUE(created.count("I-ACME01.CNF"));
  for (const int code :
       {plat::err::device_io_error, plat::err::permission_denied, plat::err::disk_not_ready}) {
    for (int n = 1; n <= removals; ++n) {
      SCOPED_TRACE("removal " + std::to_string(n) + " on fails with " + std::to_string(code));
      start(71, keys);
      arm(n, code);
      run();
      next_start({'B'});
      EXPECT_FALSE(hm->dos().exists("B:X"));
      const auto got = files_on_b();
      EXPECT_TRUE(got.empty() || got == created) << got.size() << " files";
      EXPECT_EQ(code_at_queue_runner, got.empty() ? "XXXXXX" : "ACME01");
    }
  }
}

// ---- Change Company Code ----

class ChangeCode : public CompanyProgram {
 protected:
  void prepare(std::string_view keys, plat::DriveKind kind = plat::DriveKind::removable) {
    start(74, keys, kind);
    // The session's company is ACME01: the stand-in start-up writes the
    // code "XXXXXX", so C03SET is replaced by one that also sets it.
    add_plain("C03SET", [kind](plat::Runtime& rt) {
      plat::Memory& m = plat::machine_of(rt).memory();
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

TEST_F(ChangeCode, TheQuestionLinesUpWithTheCodes) {
  prepare("GO<Enter>ACME02<Enter>N<Enter><F1>");
  run();
  ASSERT_NE(column_shown("OK? (Y/N)"), std::string::npos);
  EXPECT_EQ(column_shown("OK? (Y/N)"), column_shown("Old Company Code"));
  EXPECT_EQ(code_at_queue_runner, "ACME01");
}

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

TEST_F(ChangeCode, AnyFileOfTheNewCodeIsAConflictAndNothingIsRenamed) {
  // A file the company has too, one it has not (a rename would mix it in),
  // and a further index partition.
  for (const char* ext : {"FKY", "BO", "I3"}) {
    SCOPED_TRACE(ext);
    prepare("GO<Enter>ACME02<Enter>Y<Enter> ");
    hm->dos().write_all(std::string("B:I-ACME02.") + ext, bytes_of("another company's file"));
    const auto before = files_on_b();
    run();
    EXPECT_TRUE(shown("Error: Company Code Already Exists"));
    EXPECT_EQ(code_at_queue_runner, "ACME01");
    EXPECT_EQ(files_on_b(), before);
  }
  // A report file left under the new code is no company.
  prepare("GO<Enter>ACME02<Enter>Y<Enter>");
  hm->dos().write_all("B:I-ACME02.RPT", bytes_of("an old report"));
  run();
  EXPECT_EQ(code_at_queue_runner, "ACME02");
  EXPECT_TRUE(files_on_b().count("I-ACME02.CNF"));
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
