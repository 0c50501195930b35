// C03RCL on the headless machine with the real launcher: Recover Space (75)
// against purchase order files built here from their record layouts (three
// open orders among the records of finished ones), on each kind of program
// and data drive, with the "GO" prompt and the final screen, the status and
// write tests, damaged and missing files, and failures at every write of the
// rebuild: the company's order files are always either as they were or
// wholly rebuilt, and no scratch or spare file stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
using maintenance_test::add_word;
using maintenance_test::bytes_of;
using maintenance_test::image;
using maintenance_test::lines;

constexpr int record_length = 14;

// ---- purchase order records as their layouts give them ----

// 860105 as a 4-byte MBF real.
const Bytes order_date = {0x90, 0xFC, 0x51, 0x94};
// 1250 cents as an 8-byte MBF real, and a neighbour of it whose lowest
// mantissa bits no double can hold: it must come back bit for bit.
const Bytes cost_1250 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x1C, 0x8B};
const Bytes cost_odd = {0x07, 0x00, 0x00, 0x00, 0x00, 0x40, 0x1C, 0x8B};

Bytes head(const std::string& po_number, int first_line) {
  Bytes b(po_number.begin(), po_number.end());
  b.insert(b.end(), order_date.begin(), order_date.end());
  add_word(b, first_line);
  return b;
}
Bytes line(int item, int qty, const Bytes& cost, int next_line) {
  Bytes b;
  add_word(b, item);
  add_word(b, qty);
  b.insert(b.end(), cost.begin(), cost.end());
  add_word(b, next_line);
  return b;
}
Bytes record_of(const Bytes& file, int r) {
  return Bytes(file.begin() + (r - 1) * record_length, file.begin() + r * record_length);
}
void put_record(Bytes& file, int r, const Bytes& rec) {
  if (file.size() < size_t(r * record_length)) file.resize(size_t(r * record_length), 0);
  std::copy(rec.begin(), rec.end(), file.begin() + (r - 1) * record_length);
}

Bytes status_file(int list_length) {
  std::vector<std::string> s = {" 22 "};
  for (int c = 1; c <= 22; ++c) {
    std::string v = " 0 ";
    if (c == 5) v = " 770101 ";
    if (c == 11 || c == 15 || c == 16) v = " 1 ";
    if (c == 12) v = " " + std::to_string(list_length) + " ";
    if (c == 18) v = " 8000.01 ";
    s.push_back(v);
  }
  for (int k = 0; k < 8; ++k) s.push_back(k == 0 ? " 1 " : " 18 ");
  return bytes_of(lines(s));
}

// The three purchase order files of a company and what Recover Space makes
// of them.
struct OrderFiles {
  int list_length = 1;
  Bytes po, pbm, pox;
};

// Three open orders among 200 records of which the rest belong to finished
// orders: vendor 5's order at head 1 with lines 2, 7, 3; vendor 12's orders
// at head 20 (line 21) and head 40 (lines 41, 45). Entry 0 of the list
// holds what the table held there, which is copied as it stands.
OrderFiles sample_files() {
  OrderFiles f;
  for (int r = 1; r <= 200; ++r) {
    Bytes finished(record_length, 0xEE);
    finished[0] = uint8_t(r);
    put_record(f.po, r, finished);
  }
  put_record(f.po, 1, head("01058601", 2));
  put_record(f.po, 2, line(101, 5, cost_1250, 7));
  put_record(f.po, 7, line(102, 32500, cost_odd, 3));
  put_record(f.po, 3, line(103, 1, cost_1250, 0));
  put_record(f.po, 20, head("01058602", 21));
  put_record(f.po, 21, line(7, 12, cost_1250, 0));
  put_record(f.po, 40, head("01058603", 41));
  put_record(f.po, 41, line(9, 3, cost_odd, 45));
  put_record(f.po, 45, line(11, 4, cost_1250, 0));

  // Records 1 to 45 in use (and some finished ones never given back),
  // the rest free.
  f.pbm = Bytes(512, 0xFF);
  for (int b = 0; b < 5; ++b) f.pbm[size_t(b)] = 0x00;
  f.pbm[5] = 0x07;
  f.pbm[300] = 0x5A;

  f.list_length = 4;
  Bytes list;
  for (int w : {0x1234, 0x0042, 10, 1, 24, 20, 24, 40}) add_word(list, w);
  f.pox = image(list);
  return f;
}

// What the sample becomes: the same bitmap and list, and an order file of
// 45 records holding the reachable ones at their places, zeros between.
OrderFiles rebuilt_sample() {
  const OrderFiles old = sample_files();
  OrderFiles f = old;
  f.po = Bytes(45 * record_length, 0);
  for (int r : {1, 2, 7, 3, 20, 21, 40, 41, 45}) put_record(f.po, r, record_of(old.po, r));
  return f;
}

// ---- the fixture ----

enum class ProgramDrive { fixed, removable };

class RecoverSpaceTest : public ProgramTest {
 protected:
  // Starts C03RCL for command 2.75 with the keys typed; the company is
  // ACME01 on data drive B:, the program drive is C:.
  void start(std::string_view keys, const OrderFiles& files = sample_files(),
             ProgramDrive program = ProgramDrive::fixed,
             plat::DriveKind data_kind = plat::DriveKind::removable, char program_letter = 'C') {
    launcher.reset();
    road.clear();
    shots.clear();
    at_queue_runner = false;
    setup.current = {2, 75, 0};
    setup.queue = {};
    maintenance::register_programs(table);
    add_plain("C03SET", [=](plat::Runtime& rt) {
      plat::Memory& m = plat::machine_of(rt).memory();
      const auto a = launcher::LauncherArea::find(m);
      const launcher::SystemBlock sb(m, a->segment(), a->block_address(1));
      const bool fixed = program == ProgramDrive::fixed;
      sb.set_program_drive_type(fixed ? 2 : 1);
      sb.set_program_drive_letter(program_letter);
      sb.set_drive_type('C', fixed ? launcher::DriveType::fixed : launcher::DriveType::removable);
      sb.set_drive_type('B', data_kind == plat::DriveKind::fixed ? launcher::DriveType::fixed
                                                                 : launcher::DriveType::removable);
      const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
      s.set_company_code("ACME01");
      rt.chain("C:C03RCL");
    });
    add("C03QRN", [this](TestProgram& p) {
      at_queue_runner = true;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', data_kind);
    if (program_letter == 'B') {
      const std::string qrn = plat::ProgramTable::file_contents("C03QRN");
      hm->dos().write_all("B:C03QRN.EXE", bytes_of(qrn));
    }
    hm->dos().write_all("B:I-ACME01.S", status_file(files.list_length));
    hm->dos().write_all("B:I-ACME01.PO", files.po);
    hm->dos().write_all("B:I-ACME01.PBM", files.pbm);
    hm->dos().write_all("B:I-ACME01.POX", files.pox);
    // Another company's order file, which must stay as it is.
    hm->dos().write_all("B:I-OTHER.PO", Bytes(70, 0xAB));
  }

  // Runs `f` with the number of the key wait (from 1) before each wait.
  void at_each_wait(std::function<void(int)> f) {
    hm->machine().keyboard().set_before_wait([this, f] {
      shots.push_back(shot());
      f(int(shots.size()));
    });
  }

  plat::DriveFaults& faults(char drive) { return hm->dos().drive(drive)->faults; }

  std::map<std::string, Bytes> files_on(char drive) {
    std::map<std::string, Bytes> out;
    for (const auto& f : hm->dos().find(std::string(1, drive) + ":*.*"))
      out[f.name] = hm->dos().read_all(std::string(1, drive) + ":" + f.name);
    return out;
  }
  // The data drive holding the company's order files as `f` gives them.
  std::map<std::string, Bytes> data_drive_with(const OrderFiles& f, int list_length) {
    return {{"I-ACME01.S", status_file(list_length)},
            {"I-ACME01.PO", f.po},
            {"I-ACME01.PBM", f.pbm},
            {"I-ACME01.POX", f.pox},
            {"I-OTHER.PO", Bytes(70, 0xAB)}};
  }
  // Scratch ("II"), rebuilt ("I$") and backup ("I~") files on either drive.
  std::vector<std::string> spare_files() {
    std::vector<std::string> out;
    for (char d : {'B', 'C'})
      for (const char* p : {":II*.*", ":I$*.*", ":I~*.*", ":X.X"})
        for (const auto& f : hm->dos().find(std::string(1, d) + p))
          out.push_back(std::string(1, d) + ":" + f.name);
    return out;
  }

  bool shown(std::string_view text) const { return times_shown(text) > 0; }
  int times_shown(std::string_view text) const {
    return int(std::count_if(shots.begin(), shots.end(), [&](const common_test::Shot& s) {
      return std::any_of(s.rows.begin(), s.rows.end(),
                         [&](const std::string& r) { return r.find(text) != std::string::npos; });
    }));
  }
  static std::string trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

  bool at_queue_runner = false;
};

TEST_F(RecoverSpaceTest, RebuildsTheOrderFileUpToTheLastRecordTheListReaches) {
  start("GO<Enter><Enter>");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03RCL", "C03QRN"}));
  EXPECT_EQ(files_on('B'), data_drive_with(rebuilt_sample(), 4));
  EXPECT_TRUE(spare_files().empty());

  // The caution screen.
  ASSERT_EQ(shots.size(), 4u);  // "G", "O", Enter, then the final screen's Enter
  const common_test::Shot& caution = shots[0];
  EXPECT_EQ(trimmed(caution.row(0)),
            std::string(31, ' ') + "ZEB  Systems, Inc." + std::string(24, ' ') + "2.75");
  EXPECT_EQ(caution.attr(0, 72), common_test::inverse_attr);
  EXPECT_EQ(caution.attr(0, 31), 0x1F);  // heading colour
  EXPECT_EQ(trimmed(caution.row(1)), std::string(26, ' ') + "I/C - Recover  Space: ACME01");
  EXPECT_EQ(trimmed(caution.row(5)), std::string(36, ' ') + "Caution");
  EXPECT_EQ(caution.attr(5, 35), common_test::inverse_attr);
  EXPECT_EQ(caution.attr(5, 43), common_test::inverse_attr);
  const std::vector<std::string> text = {"This command  recovers unused",
                                         "space on your data disk.",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "Enter `GO' when ready",
                                         "",
                                         "          Otherwise",
                                         "press  F1"};
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i + 7);
    EXPECT_EQ(trimmed(caution.row(int(i) + 7)), text[i].empty() ? "" : std::string(23, ' ') + text[i]);
  }
  EXPECT_EQ(caution.attr(21, 29), common_test::inverse_attr);  // " F1 "
  EXPECT_EQ(caution.attr(21, 34), 0x1E);                       // the field, in the field colour

  // The final screen.
  const common_test::Shot& done = shots[3];
  EXPECT_EQ(trimmed(done.row(1)), std::string(26, ' ') + "I/C - Recover  Space: ACME01");
  EXPECT_EQ(trimmed(done.row(5)), std::string(23, ' ') + "`Recover Space' has ended.");
  EXPECT_EQ(trimmed(done.row(6)), std::string(23, ' ') + "To continue, press  RETURN");
  EXPECT_EQ(done.attr(6, 43), common_test::inverse_attr);
  EXPECT_EQ(done.attr(6, 51), 0x1E);
}

TEST_F(RecoverSpaceTest, NoOpenOrderLeavesAnEmptyOrderFile) {
  OrderFiles f = sample_files();
  f.list_length = 1;
  f.pox = image(Bytes{0, 0, 0, 0});
  start("GO<Enter><Enter>", f);
  run();
  OrderFiles want = f;
  want.po.clear();
  EXPECT_EQ(files_on('B'), data_drive_with(want, 1));
  EXPECT_TRUE(spare_files().empty());
  EXPECT_TRUE(at_queue_runner);
}

TEST_F(RecoverSpaceTest, EdgesOfTheFileLayouts) {
  struct Case {
    const char* name;
    std::function<void(OrderFiles&)> old_files;
    std::function<void(OrderFiles&)> rebuilt;
  } cases[] = {
      // A head whose first line is 0 has no lines: only the head comes back.
      {"head without lines", [](OrderFiles& f) { put_record(f.po, 40, head("01058603", 0)); },
       [](OrderFiles& f) {
         put_record(f.po, 40, head("01058603", 0));
         put_record(f.po, 41, Bytes(record_length, 0));
         f.po.resize(40 * record_length);
       }},
      // Bitmap records the file does not hold read as nothing free and are
      // written so.
      {"short bitmap", [](OrderFiles& f) { f.pbm.resize(256); },
       [](OrderFiles& f) { std::fill(f.pbm.begin() + 256, f.pbm.end(), 0x00); }},
      // The list image is written with the status file's length: a longer
      // image is cut to it.
      {"longer list image",
       [](OrderFiles& f) {
         Bytes longer(f.pox.begin() + 7, f.pox.end());
         for (int w : {30, 99}) add_word(longer, w);
         f.pox = image(longer);
       },
       [](OrderFiles&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderFiles old = sample_files();
    c.old_files(old);
    OrderFiles want = rebuilt_sample();
    c.rebuilt(want);
    start("GO<Enter><Enter>", old);
    run();
    EXPECT_EQ(files_on('B'), data_drive_with(want, 4));
    EXPECT_TRUE(spare_files().empty());
  }
}

TEST_F(RecoverSpaceTest, ScratchDriveAndDisketteAdviceFollowTheDrives) {
  struct Case {
    const char* name;
    ProgramDrive program;
    plat::DriveKind data;
    char program_letter;
    bool advice;
    bool scratch_on_c;
  } cases[] = {
      {"fixed program drive", ProgramDrive::fixed, plat::DriveKind::removable, 'C', false, true},
      {"both fixed", ProgramDrive::fixed, plat::DriveKind::fixed, 'C', false, true},
      {"only the data drive fixed", ProgramDrive::removable, plat::DriveKind::fixed, 'C', false, false},
      {"two diskette drives", ProgramDrive::removable, plat::DriveKind::removable, 'C', true, true},
      // One diskette drive holds programs and data: the data disk stays in.
      {"one diskette drive", ProgramDrive::removable, plat::DriveKind::removable, 'B', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scratch drive is found by leaving no room on C: a run whose
    // scratch files go there stops with a full disk.
    start("GO<Enter><Enter>", sample_files(), c.program, c.data, c.program_letter);
    faults('C').full_after = 0;
    run();
    faults('C') = plat::DriveFaults{};
    EXPECT_EQ(shown("Terminal error  61  at line "), c.scratch_on_c);
    EXPECT_TRUE(at_queue_runner);
    EXPECT_TRUE(spare_files().empty());
    auto rebuilt = data_drive_with(rebuilt_sample(), 4);
    auto old = data_drive_with(sample_files(), 4);
    if (c.program_letter == 'B') rebuilt["C03QRN.EXE"] = old["C03QRN.EXE"] = files_on('B')["C03QRN.EXE"];
    EXPECT_EQ(files_on('B'), c.scratch_on_c ? old : rebuilt);

    // With room on C every configuration recovers.
    start("GO<Enter><Enter>", sample_files(), c.program, c.data, c.program_letter);
    run();
    EXPECT_EQ(files_on('B'), rebuilt);
    EXPECT_TRUE(spare_files().empty());
    ASSERT_EQ(shots.size(), 4u);
    const std::string p(1, c.program_letter);
    const std::vector<std::string> caution_advice = {"To continue,",
                                                     "",
                                                     " 1 Remove your program disk",
                                                     "   from drive " + p + ".",
                                                     " 2 Insert a recently formatted",
                                                     "   disk in drive " + p + "."};
    for (size_t i = 0; i < caution_advice.size(); ++i) {
      const bool text = c.advice && !caution_advice[i].empty();
      EXPECT_EQ(trimmed(shots.front().row(int(i) + 10)),
                text ? std::string(23, ' ') + caution_advice[i] : "");
    }
    std::vector<std::string> final_rows = {"Remove scratch  disk", "from drive " + p + ".",
                                           "Insert the I/C Posting and", "Maintenance in drive " + p + ".",
                                           ""};
    if (!c.advice) final_rows.clear();
    final_rows.push_back("To continue, press  RETURN");
    for (size_t i = 0; i < final_rows.size(); ++i) {
      const std::string want = final_rows[i].empty() ? "" : std::string(23, ' ') + final_rows[i];
      EXPECT_EQ(trimmed(shots.back().row(int(i) + 6)), want);
    }
  }
}

TEST_F(RecoverSpaceTest, OnlyGoStartsTheRecoveryAndFunctionKeyOneLeaves) {
  struct Case {
    const char* keys;
    bool recovered;
  } cases[] = {
      {"go<Enter><Enter>", true},
      {"Go<Enter><Enter>", true},
      // Anything else asks again, until F1.
      {"G<Enter><F1>", false},
      {"XY<Enter><BS><Enter> <Enter>OG<Enter><F1>", false},
      {"<F2><F1>", false},
      {"<F1>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    run();
    EXPECT_TRUE(at_queue_runner);
    const OrderFiles want = c.recovered ? rebuilt_sample() : sample_files();
    EXPECT_EQ(files_on('B'), data_drive_with(want, 4));
    EXPECT_TRUE(spare_files().empty());
    EXPECT_EQ(shown("has ended."), c.recovered);
    // Every key went to the caution screen's field or to the final screen.
    EXPECT_EQ(hm->keys().remaining(), 0u);
  }
}

TEST_F(RecoverSpaceTest, TheFinalScreenWaitsForEnterOnTheEmptyField) {
  start("GO<Enter>Y<Enter><BS><F1>N<Enter><Enter>");
  run();
  EXPECT_TRUE(at_queue_runner);
  // Seven keys taken on the final screen: only the last one leaves it.
  EXPECT_EQ(times_shown("`Recover Space' has ended."), 7);
  EXPECT_EQ(files_on('B'), data_drive_with(rebuilt_sample(), 4));
}

TEST_F(RecoverSpaceTest, AStatusFileThatCannotBeReadStopsBeforeTheCautionScreen) {
  struct Case {
    const char* message;
    std::function<void()> prepare;
  } cases[] = {
      {"Error: Incorrect Disk In Drive B", [this] { hm->dos().remove("B:I-ACME01.S"); }},
      {"Error: Drive B Not Ready", [this] { faults('B').not_ready = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    start("GO<Enter><Enter>");
    auto before = files_on('B');
    c.prepare();
    before.erase("I-ACME01.S");
    run();
    faults('B') = plat::DriveFaults{};
    EXPECT_TRUE(shown(c.message));
    EXPECT_FALSE(shown("Caution"));
    EXPECT_TRUE(at_queue_runner);
    auto after = files_on('B');
    after.erase("I-ACME01.S");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(spare_files().empty());
  }
}

TEST_F(RecoverSpaceTest, ADataDriveNotReadyAtTheWriteTestEndsTheCommand) {
  start("GO<Enter> ");
  at_each_wait([this](int) { faults('B').not_ready = true; });
  run();
  faults('B') = plat::DriveFaults{};
  EXPECT_TRUE(shown("Error: Drive Not Ready"));
  EXPECT_FALSE(shown("has ended."));
  EXPECT_TRUE(at_queue_runner);
  EXPECT_EQ(files_on('B'), data_drive_with(sample_files(), 4));
  EXPECT_TRUE(spare_files().empty());
}

TEST_F(RecoverSpaceTest, AWriteProtectedDataDiskReturnsToTheCautionScreen) {
  struct Case {
    const char* keys;
    bool freed;  // the protection taken off once the message has shown
    int messages;
    bool recovered;
  } cases[] = {
      // F1 on the caution screen leaves with nothing written.
      {"GO<Enter> <F1>", false, 1, false},
      // GO again, once the disk can be written, recovers.
      {"GO<Enter> GO<Enter><Enter>", true, 1, true},
      // Still protected: the message again, and the caution screen again.
      {"GO<Enter> GO<Enter> <F1>", false, 2, false},
  };
  const auto caution_follows = [](const common_test::Shot& s) {
    return s.row(18).find("Enter `GO' when ready") != std::string::npos;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    at_each_wait([this, &c](int) {
      faults('B').write_protected = !(c.freed && shown("Error: Disk Write-Protected"));
    });
    run();
    faults('B') = plat::DriveFaults{};
    EXPECT_TRUE(at_queue_runner);
    EXPECT_EQ(hm->keys().remaining(), 0u);
    EXPECT_EQ(times_shown("Error: Disk Write-Protected"), c.messages);
    EXPECT_EQ(shown("has ended."), c.recovered);
    EXPECT_EQ(files_on('B'), data_drive_with(c.recovered ? rebuilt_sample() : sample_files(), 4));
    EXPECT_TRUE(spare_files().empty());
    // Every message is followed by the caution screen, where F1 leaves.
    for (size_t i = 0; i + 1 < shots.size(); ++i) {
      if (shots[i].row(24).find("Error: Disk Write-Protected") != std::string::npos) {
        EXPECT_TRUE(caution_follows(shots[i + 1])) << i;
      }
    }
  }
}

TEST_F(RecoverSpaceTest, MissingOrDamagedOrderFilesStopWithNothingChanged) {
  struct Case {
    const char* name;
    int error;
    std::function<void(OrderFiles&)> damage;
    const char* missing = nullptr;
  } cases[] = {
      {"no list", 53, [](OrderFiles&) {}, "B:I-ACME01.POX"},
      {"no bitmap", 53, [](OrderFiles&) {}, "B:I-ACME01.PBM"},
      {"no order file", 53, [](OrderFiles&) {}, "B:I-ACME01.PO"},
      {"line behind the end of the file", 63,
       [](OrderFiles& f) { put_record(f.po, 45, line(11, 4, cost_1250, 300)); }},
      {"chain in a circle", 63, [](OrderFiles& f) { put_record(f.po, 45, line(11, 4, cost_1250, 41)); }},
      {"head outside the file", 63,
       [](OrderFiles& f) {
         Bytes list(f.pox.begin() + 7, f.pox.end());
         list[14] = 0xFF;  // head of the last order: 40 becomes 255
         f.pox = image(list);
       }},
      {"list shorter than its length", 63,
       [](OrderFiles& f) { f.pox = image(Bytes(f.pox.begin() + 7, f.pox.begin() + 7 + 12)); }},
      {"no memory image", 54, [](OrderFiles& f) { f.pox[0] = 0x00; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderFiles f = sample_files();
    c.damage(f);
    start("GO<Enter><Enter>", f);
    if (c.missing) hm->dos().remove(c.missing);
    const auto before = files_on('B');
    run();
    EXPECT_TRUE(shown("Terminal error  " + std::to_string(c.error) + "  at line "));
    EXPECT_TRUE(shown(" of program  375"));
    EXPECT_FALSE(shown("has ended."));
    EXPECT_TRUE(at_queue_runner);
    EXPECT_EQ(files_on('B'), before);
    EXPECT_TRUE(spare_files().empty());
  }
}

TEST_F(RecoverSpaceTest, AFailureAtAnyWriteLeavesTheOrderFilesWholeAndNoCopiesBehind) {
  // Every write on the data drive and on the scratch drive fails once in
  // turn, as a full disk and as a device error; the disks also fill up at
  // several sizes. The company's files are then the old ones or the rebuilt
  // ones, never a mixture of a torn file.
  const auto old_files = [this] { return data_drive_with(sample_files(), 4); };
  const auto new_files = [this] { return data_drive_with(rebuilt_sample(), 4); };
  int failures = 0;
  for (char drive : {'B', 'C'}) {
    for (int code : {61, 57}) {
      for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(std::string(1, drive) + " write " + std::to_string(n) + " error " +
                     std::to_string(code));
        start("GO<Enter><Enter>");
        faults(drive).fail_nth_write = n;
        faults(drive).fail_nth_write_code = code;
        run();
        faults(drive) = plat::DriveFaults{};
        const bool failed = shown("Terminal error  " + std::to_string(code) + "  at line ");
        failures += failed ? 1 : 0;
        EXPECT_EQ(files_on('B'), failed ? old_files() : new_files());
        EXPECT_TRUE(spare_files().empty());
        EXPECT_TRUE(at_queue_runner);
      }
    }
  }
  EXPECT_GT(failures, 20);
  for (char drive : {'B', 'C'}) {
    for (int64_t room : {int64_t(0), int64_t(100), int64_t(512), int64_t(540), int64_t(800), int64_t(1164)}) {
      SCOPED_TRACE(std::string(1, drive) + " room " + std::to_string(room));
      start("GO<Enter><Enter>");
      faults(drive).full_after = room;
      run();
      faults(drive) = plat::DriveFaults{};
      EXPECT_TRUE(shown("Terminal error  61  at line "));
      EXPECT_EQ(files_on('B'), old_files());
      EXPECT_TRUE(spare_files().empty());
      EXPECT_TRUE(at_queue_runner);
    }
  }
  // No room for a new file on the data drive: the write test goes on, the
  // rebuilt files cannot be made.
  start("GO<Enter><Enter>");
  faults('B').full_for_new_files = true;
  run();
  faults('B') = plat::DriveFaults{};
  EXPECT_TRUE(shown("Terminal error  61  at line "));
  EXPECT_EQ(files_on('B'), old_files());
  EXPECT_TRUE(spare_files().empty());
}

TEST_F(RecoverSpaceTest, ASwapThatFailsHalfWayLeavesTheOldFiles) {
  // The second rename of the swap fails, after the list was already moved
  // in: nothing of the swap reaches the disk.
  start("GO<Enter><Enter>");
  faults('B').fail_op = plat::FaultOp::rename;
  faults('B').fail_nth = 2;
  faults('B').fail_code = plat::err::device_io_error;
  run();
  faults('B') = plat::DriveFaults{};
  EXPECT_TRUE(shown("Terminal error  57  at line "));
  EXPECT_EQ(files_on('B'), data_drive_with(sample_files(), 4));
  EXPECT_TRUE(spare_files().empty());
  EXPECT_TRUE(at_queue_runner);
}

TEST_F(RecoverSpaceTest, RemovalsThatFailLeaveNoScratchOrRebuiltCopyBehind) {
  // The removals of the data drive, or of the scratch drive, fail from the
  // Nth on, whatever N: the copies never reach the disk, so no failed
  // removal can leave one there, and the order files are the old ones or
  // the rebuilt ones.
  const auto old_files = data_drive_with(sample_files(), 4);
  const auto new_files = data_drive_with(rebuilt_sample(), 4);
  const auto arm = [this](char drive, int n, int code) {
    faults(drive).fail_op = plat::FaultOp::remove;
    faults(drive).fail_nth = n;
    faults(drive).fail_code = code;
    faults(drive).keep_failing = true;
  };
  for (const char drive : {'B', 'C'}) {
    start("GO<Enter><Enter><F1>");
    arm(drive, 1 << 30, 0);  // counting, never failing
    run();
    const int removals = faults(drive).ops_seen;
    ASSERT_GT(removals, 0) << drive;
    for (const int code :
         {plat::err::device_io_error, plat::err::permission_denied, plat::err::disk_not_ready}) {
      for (int n = 1; n <= removals; ++n) {
        SCOPED_TRACE(std::string(1, drive) + ": removal " + std::to_string(n) + " on fails with " +
                     std::to_string(code));
        start("GO<Enter><Enter><F1>");
        arm(drive, n, code);
        run();
        EXPECT_TRUE(at_queue_runner);
        next_start({'B', 'C'});
        EXPECT_EQ(spare_files(), std::vector<std::string>{});
        const auto got = files_on('B');
        EXPECT_TRUE(got == old_files || got == new_files);
      }
    }
  }
}

TEST_F(RecoverSpaceTest, AKillAtAnyStepOfTheSwapLeavesTheOldFilesOrTheRebuiltOnes) {
  // The company's own files only: a kill leaves the copies for the next run.
  const auto own = [](std::map<std::string, Bytes> files) {
    std::erase_if(files, [](const auto& f) { return f.first.rfind("I-", 0) != 0; });
    return files;
  };
  const auto old_files = own(data_drive_with(sample_files(), 4));
  const auto new_files = own(data_drive_with(rebuilt_sample(), 4));
  int stopped = 0;
  for (int step = 1; step < 20; ++step) {
    SCOPED_TRACE("commit step " + std::to_string(step));
    start("GO<Enter><Enter>");
    hm->dos().stop_commit_at(step);
    bool killed = false;
    try {
      run();
    } catch (const plat::CommitStopped&) {
      killed = true;
    }
    if (!killed) {
      EXPECT_EQ(files_on('B'), data_drive_with(rebuilt_sample(), 4));
      break;
    }
    ++stopped;
    // Drive B as the next start finds it.
    const plat::Drive b = *hm->dos().drive('B');
    hm->dos().remove_drive('B');
    hm->dos().add_drive(b);
    // Until the group's log is complete nothing is swapped; from then on
    // the start finishes the swap.
    EXPECT_EQ(own(files_on('B')), step == 1 ? old_files : new_files);
  }
  EXPECT_GE(stopped, 3);
}

TEST_F(RecoverSpaceTest, WhatAnInterruptedRunLeftIsPutRightFirst) {
  start("GO<Enter><Enter>");
  // A swap cut short after the old list was moved aside, a rebuilt bitmap
  // of no use, and a stale scratch order file full of other records.
  hm->dos().rename("B:I-ACME01.POX", "B:I~ACME01.POX");
  hm->dos().write_all("B:I$ACME01.PBM", Bytes(512, 0x11));
  hm->dos().write_all("C:IIACME01.PO", Bytes(300 * record_length, 0x22));
  run();
  EXPECT_EQ(files_on('B'), data_drive_with(rebuilt_sample(), 4));
  EXPECT_TRUE(spare_files().empty());
  EXPECT_TRUE(at_queue_runner);
}

}  // namespace
