// Chain-out and hand-over.
#include "common/chain.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime_machine.h"
#include "program_fixture.h"

namespace common_test {
namespace {

using ChainTest = ProgramTest;

std::string file_text(plat::HeadlessMachine& hm, const std::string& name) {
  const auto bytes = hm.dos().read_all(name);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(ChainTest, ClosesOpenFilesAndStartsTheNamedProgram) {
  // Starts as true so that the test also fails if the closing check never runs.
  bool open_at_end = true;
  std::string next_name;
  std::string moment_row;
  add(
      "C03SLE",
      [](TestProgram& p) {
        // One file is left open with a line written and one is open for random access; the program
        // closes neither itself before it chains.
        p.rt().open(1, "C:WORK.DAT", plat::FileMode::output);
        p.rt().write_line(1, "HELLO");
        p.rt().open(2, "C:OTHER.DAT", plat::FileMode::random, 16);
        p.chain_to_program("QRN");
      },
      // Runs before the platform closes what the program left open.
      [this, &open_at_end](TestProgram&) { open_at_end = hm->dos().is_open(1) || hm->dos().is_open(2); });
  // The next program reads what the chain left behind: the name in the system block and the
  // message on row 24.
  add("C03QRN", [&](TestProgram& p) {
    next_name = p.system_block().next_program_name();
    moment_row = hm->row(24);
  });
  boot("C03SLE");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SLE", "C03QRN"}));
  EXPECT_FALSE(open_at_end);
  EXPECT_EQ(file_text(*hm, "C:WORK.DAT"), "HELLO\r\n");
  EXPECT_EQ(next_name, "C:C03QRN");
  EXPECT_EQ(moment_row, std::string(29, ' ') + " One moment please...");
}

// Only "GRID" is passed, and C99 comes from the caller C99TAB, just as C03SLE reaches C03QRN by
// passing "QRN".
TEST_F(ChainTest, TheSystemNumberComesFromTheProgramsOwnName) {
  add("C99TAB", [](TestProgram& p) { p.chain_to_program("GRID"); });
  add("C99GRID", [](TestProgram&) {});
  boot("C99TAB");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99TAB", "C99GRID"}));
}

// Error 53 is BASIC's "File not found". The Enter key is supplied at boot, and the run then goes
// on to C03QRN, which picks up the error row still on the screen.
TEST_F(ChainTest, AMissingProgramFailsBothFormsIntoTheTerminalErrorHandler) {
  std::string error_row;
  add("C03SLE", [](TestProgram& p) { p.chain_to_program("XYZ"); });
  add("C03QRN", [&](TestProgram&) { error_row = hm->row(19); });
  boot("C03SLE", "<Enter>");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SLE", "C03QRN"}));
  // rfind from position 0 tests the beginning only, so the line number after it is left open.
  EXPECT_EQ(error_row.rfind("Terminal error  53  at line ", 0), 0u) << error_row;
}

TEST_F(ChainTest, HandOverLeavesTheFieldsAndTheLauncherActsOnThem) {
  struct Seen {
    int flag = -1;
    std::string file, tail;
    int tail_first = -1;
    int size = -1, size_low = -1, word_2 = -1, word_3 = -1;
    int memory_size = -1;
  } seen;
  // The queue runner's first run starts the menu and grows the memory.
  add("C03QRN", [](TestProgram& p) { p.hand_over_to_launcher(1, "C03MNU.EXE", "", 38401, 0x1234, 7); });
  // Runs as the program that was handed over to, so it sees the fields as the launcher left them
  // after acting on them.
  add("C03MNU", [&seen](TestProgram& p) {
    const launcher::LauncherArea a = *launcher::LauncherArea::find(plat::machine_of(p.rt()).memory());
    seen.file = a.file_name();
    seen.tail = a.command_tail();
    seen.tail_first = a.byte(launcher::area::command_tail);
    seen.size = a.requested_size();
    // 38401 is 0x9601, so a low byte of 0x01 shows that the word is stored with its low byte
    // first.
    seen.size_low = a.byte(launcher::area::requested_size);
    seen.word_2 = a.hand_over_word_2();
    seen.word_3 = a.hand_over_word_3();
    seen.memory_size = a.memory_size();
    // Too long for its fields: both are cut, the 0 byte stays inside.
    p.hand_over_to_launcher(0, "ABCDEFGHIJKLMNOPQRST", "1234567890123456789012345", 0);
  });
  boot("C03QRN");
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03QRN", "C03MNU"}));
  EXPECT_EQ(seen.file, "C03MNU.EXE");
  EXPECT_EQ(seen.tail, "");
  EXPECT_EQ(seen.tail_first, 0);
  EXPECT_EQ(seen.size, 38401);
  EXPECT_EQ(seen.size_low, 0x01);
  EXPECT_EQ(seen.word_2, 0x1234);
  EXPECT_EQ(seen.word_3, 7);
  EXPECT_EQ(seen.memory_size, 38400);

  // Flag 0 ended the session; the area still holds what was left.
  const launcher::LauncherArea a = area();
  EXPECT_EQ(a.run_flag(), 0);
  // Twenty letters are cut to twelve, with the 0 byte at offset 12.
  EXPECT_EQ(a.file_name(), "ABCDEFGHIJKL");
  EXPECT_EQ(a.byte(launcher::area::file_name + 12), 0);
  // Twenty-five characters are cut to nineteen, with the 0 byte at offset 19.
  EXPECT_EQ(a.command_tail(), "1234567890123456789");
  EXPECT_EQ(a.byte(launcher::area::command_tail + 19), 0);
  // An unchanged value here shows that the overlong tail did not run into its neighbour.
  EXPECT_EQ(a.cursor_off_shape(), 0x2000);  // the field behind the tail
}

}  // namespace
}  // namespace common_test
