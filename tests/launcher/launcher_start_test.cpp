// The launcher's start, run loop and end: the area it publishes, the
// programs it runs by run flag, its boot errors and development mode.
#include <gtest/gtest.h>

#include <array>

#include "launcher/layout.h"
#include "launcher/shared_memory.h"
#include "launcher_fixture.h"
#include "platform/runtime_machine.h"

namespace launcher_test {
namespace {

using launcher::LauncherArea;

// What the first program sees while it runs. The launcher clears the pointer and restores the
// vector when the session ends, so these can't be read after run() returns. The flag starts as EEh
// so that a program that never ran can't pass for one that saw 1.
struct SeenAtStart {
  std::pair<uint16_t, uint16_t> pointer{};
  std::pair<uint16_t, uint16_t> dos_vector{};
  uint8_t compiled = 0xEE;
  uint16_t cursor_shape = 0;
  std::vector<uint8_t> shared;
};

TEST_F(LauncherTest, FirstProgramFindsTheAreaWithItsInitialValues) {
  SeenAtStart seen;
  add("C00INIT", [&seen](plat::Runtime& rt) {
    plat::Memory& m = plat::machine_of(rt).memory();
    seen.pointer = {m.word(0x04F0), m.word(0x04F2)};
    seen.dos_vector = m.vector(0x21);
    seen.compiled = area_of(rt).compiled_flag();
    seen.cursor_shape = plat::machine_of(rt).video().cursor_shape();
    // Copies the whole shared memory, 0740h to 093Fh, before the program can change it; the bytes
    // are compared after the session.
    for (uint16_t a = 0x0740; a <= 0x093F; ++a) seen.shared.push_back(m.byte(0x1000, a));
  });
  // Programs have to be added before boot(), which writes one .EXE file for each name in the
  // table.
  boot();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(road, std::vector<std::string>{"C00INIT"});

  // The far pointer while the program ran, and the hook in the 21h vector.
  EXPECT_EQ(seen.pointer, std::make_pair(launcher::area_offset, launcher::launcher_segment));
  // Vectors are pairs of segment and offset, the reverse of the pointer pair above, which keeps
  // the memory order of offset then segment.
  EXPECT_EQ(seen.dos_vector, std::make_pair(launcher::launcher_segment, launcher::console_hook_entry));
  EXPECT_EQ(seen.compiled, 1);
  EXPECT_EQ(seen.cursor_shape, 0x2000);  // hidden before every run

  // The launcher object still exists after the session and its area stays in memory, so the
  // remaining fields can be checked here.
  const LauncherArea a = area();
  EXPECT_EQ(a.signature(), "ZEB");
  EXPECT_EQ(a.second_signature(), "ZEB");
  EXPECT_EQ(a.service_table_offset(), launcher::service_table_offset);
  EXPECT_EQ(a.file_initial(), 'C');
  EXPECT_EQ(a.byte(6), 2);
  EXPECT_EQ(a.block_directory_address(), launcher::area_offset + 166);
  EXPECT_EQ(a.file_name(), "C00INIT.EXE");
  // C00INIT.EXE has 11 characters, so the terminator of the field that starts at byte 21 is at 32.
  // The tail below has 8 characters from byte 34 and ends at 42.
  EXPECT_EQ(a.byte(21 + 11), 0);
  EXPECT_EQ(a.command_tail(), " C00INIT");
  EXPECT_EQ(a.byte(34 + 8), 0);
  EXPECT_EQ(a.cursor_off_shape(), 0x2000);
  EXPECT_EQ(a.cursor_on_shape(), 0x0607);
  EXPECT_EQ(a.screen_rows(), 25);
  EXPECT_EQ(a.fkey_lead_code(), 0);
  EXPECT_EQ(a.fkey_base_code(), 58);
  EXPECT_EQ(a.byte(67), 8);
  EXPECT_EQ(a.enter_key_name(), " RETURN ");
  EXPECT_EQ(a.initial_session_ready(), 0);
  EXPECT_EQ(a.initial_colour_range(), 2);
  EXPECT_EQ(a.byte(83), 2);
  EXPECT_EQ(a.fkey_prefix(), " F");
  // The second numbers rise while the first are 1 to 10 in mixed order, so a swap within a pair or
  // between pairs shows up.
  const std::array<std::pair<uint8_t, uint8_t>, 10> layout = {
      {{1, 4}, {4, 6}, {5, 8}, {7, 10}, {9, 13}, {6, 14}, {3, 15}, {8, 16}, {2, 17}, {10, 18}}};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.printer_item(i), layout[size_t(i)]) << "pair " << i;
  EXPECT_EQ(a.clear_attribute_mono(), 0x07);
  EXPECT_EQ(a.clear_attribute_colour(), 0x11);
  EXPECT_EQ(a.serial_port(), 0);
  EXPECT_EQ(a.text_attribute(), 0);
  // Machine data of the default profile: no maker string, colour start.
  EXPECT_EQ(a.machine_type(), 0);
  EXPECT_EQ(a.start_video_mode(), 3);
  EXPECT_EQ(a.start_page(), 0);
  EXPECT_EQ(a.start_drive(), 2);  // C:
  EXPECT_EQ(a.dos_version(), std::make_pair(uint8_t(3), uint8_t(10)));
  EXPECT_GE(a.cpu_speed_count(), 900);
  EXPECT_LE(a.cpu_speed_count(), 2100);
  // Free paragraphs: the arena from 1000h to A000h, less the launcher's 74h.
  EXPECT_EQ(a.free_paragraphs(), 0x9000 - 0x74);

  // The shared memory: 512 bytes from 0740h, cleared, block 1 at its top.
  EXPECT_EQ(a.memory_start(), 0x0740);
  EXPECT_EQ(a.memory_end(), 0x093F);
  EXPECT_EQ(a.memory_size(), 512);
  EXPECT_EQ(a.block_count(), 1);
  // Block 1 is 77 bytes long and ends on the last byte of the shared memory: 093Fh - 76 = 08F3h.
  EXPECT_EQ(a.block_address(1), 0x093F - 76);
  ASSERT_EQ(seen.shared.size(), 512u);
  // The one byte that isn't zero is at index 512 - 77 = 435, address 0740h + 435 = 08F3h: the
  // first byte of block 1, which holds the block's own length.
  for (size_t i = 0; i < seen.shared.size(); ++i)
    EXPECT_EQ(seen.shared[i], i == 512 - 77 ? 77 : 0) << "shared byte " << i;
  // The launcher's memory block ends with the shared memory.
  EXPECT_EQ(memory().block_paragraphs(), 0x0940u / 16);

  // After the session: pointer cleared, vector back, cursor shown.
  EXPECT_EQ(pointer(), std::make_pair(uint16_t(0), uint16_t(0)));
  // The vector must point to the machine's stub again; left on the launcher's hook, DOS calls
  // after the session would still go to the launcher.
  EXPECT_EQ(memory().vector(0x21),
            std::make_pair(plat::Memory::stub_segment, plat::Memory::stub_offset(0x21)));
  EXPECT_FALSE(video().hooked());
  EXPECT_EQ(video().cursor_shape(), 0x0607);
  EXPECT_EQ(launcher->boot_error(), 0);
  EXPECT_EQ(launcher->closing_text(), "");
}

TEST_F(LauncherTest, RunFlagTwoStartsTheNamedProgramAndAClearedFlagEndsTheSession) {
  // Starts as EEh, so the 0 expected at the end proves both that C99GATE ran and that the launcher
  // cleared the 5 left by C00INIT.
  uint8_t byte9 = 0xEE;
  add("C00INIT", [](plat::Runtime& rt) {
    area_of(rt).set_byte(9, 5);
    hand_over(rt, 2, "C99GATE.EXE", " ");
  });
  add("C99GATE", [&byte9](plat::Runtime& rt) {
    byte9 = area_of(rt).byte(9);
    EXPECT_EQ(area_of(rt).run_flag(), 0);  // cleared before the run
    // Ends without touching the run flag: the session ends.
  });
  // Present on the disk but never named, so it would show up in road if the launcher went on to
  // some other program.
  add("NEVER", [](plat::Runtime&) {});
  boot();
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C99GATE"}));
  EXPECT_EQ(byte9, 0);
  EXPECT_EQ(pointer(), std::make_pair(uint16_t(0), uint16_t(0)));
}

TEST_F(LauncherTest, RunFlagZeroEndsTheSessionWhateverFileIsNamed) {
  add("C00INIT", [](plat::Runtime& rt) { hand_over(rt, 0, "NEXT.EXE"); });
  // The file exists, so the session ends because of the flag and not because NEXT.EXE can't be
  // found.
  add("NEXT", [](plat::Runtime&) {});
  boot();
  run();
  EXPECT_EQ(road, std::vector<std::string>{"C00INIT"});
}

// Sizes come out in whole paragraphs: 38401 gives 38400, which is 2400 * 16, and 100 gives 112,
// which is 7 * 16. As the first is lower than the request, a program has to read the size it got
// from the area.
TEST_F(LauncherTest, RunFlagOneResizesBeforeTheNextProgramStarts) {
  uint16_t size_seen = 0, block_1_seen = 0;
  uint8_t first_byte = 0;
  add("C00INIT", [](plat::Runtime& rt) { hand_over(rt, 1, "C03QRN.EXE", "", 38401); });
  add("C03QRN", [&](plat::Runtime& rt) {
    const LauncherArea a = area_of(rt);
    size_seen = a.memory_size();
    block_1_seen = a.block_address(1);
    // Has to be read while C03QRN runs, because its own hand-over shrinks the memory and moves
    // block 1 again.
    first_byte = uint8_t(rt.peek(a.segment(), block_1_seen));
    hand_over(rt, 1, "KIVO.EXE", " ", 100);
  });
  add("KIVO", [&](plat::Runtime& rt) {
    EXPECT_EQ(area_of(rt).memory_size(), 112);
    EXPECT_EQ(area_of(rt).command_tail(), " ");
  });
  boot();
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03QRN", "KIVO"}));
  EXPECT_EQ(size_seen, 38400);
  // Block 1 stays at the top of the shared memory, so its address changes with each resize and an
  // address kept from an earlier program is stale.
  EXPECT_EQ(block_1_seen, 0x0740 + 38400 - 77);
  EXPECT_EQ(first_byte, 77);
}

TEST_F(LauncherTest, ARefusedGrowKeepsTheOldSize) {
  add("C00INIT", [](plat::Runtime& rt) {
    // Memory above the launcher runs short while the program runs.
    plat::machine_of(rt).memory().set_arena(0x1000, 0x1400);
    // The arena now holds 400h paragraphs, 16384 bytes in all, so 38400 bytes of shared memory
    // can't fit. The resize is tried first and its failure doesn't end the session; the load that
    // follows does.
    hand_over(rt, 1, "NEXT.EXE", "", 38401);
  });
  add("NEXT", [](plat::Runtime&) {});
  boot();
  run();
  EXPECT_EQ(area().memory_size(), 512);
  EXPECT_EQ(area().block_address(1), 0x093F - 76);
  // With so little memory the next program cannot be loaded either.
  EXPECT_EQ(road, std::vector<std::string>{"C00INIT"});
  EXPECT_EQ(hm->row(1), "ZEB BOOT ERROR 08");
}

// One way for the first program to fail to start. The text in what becomes the test's name, and
// shown is the line expected on the screen.
struct BootErrorCase {
  const char* what;
  const char* c00init_contents;  // nullptr: no C00INIT.EXE at all
  uint16_t memory_top;
  const char* shown;
};

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "names no
// program" becomes names_no_program.
std::string boot_error_name(const ::testing::TestParamInfo<BootErrorCase>& param_info) {
  std::string n = param_info.param.what;
  for (auto& ch : n)
    if (ch == ' ') ch = '_';
  return n;
}

class BootErrors : public LauncherTest, public ::testing::WithParamInterface<BootErrorCase> {};

TEST_P(BootErrors, ShowTheDosErrorInHexAndEndTheSession) {
  const BootErrorCase& c = GetParam();
  // Only the memory case refers to this program. C00INIT is left out of the table so that boot()
  // writes no file for it and each case can supply its own, or none.
  add("C00XXX", [](plat::Runtime&) {});
  plat::MachineSettings s;
  s.memory_top = c.memory_top;
  boot(s);
  // Must follow boot(), which makes the machine and the disk that write_file uses.
  if (c.c00init_contents != nullptr) write_file("C00INIT.EXE", c.c00init_contents);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(road.empty());
  // The closing text starts with CR LF, so the message is on row 1 and row 0 stays blank.
  EXPECT_EQ(hm->row(0), "");
  EXPECT_EQ(hm->row(1), c.shown);
  EXPECT_EQ(launcher->closing_text(), std::string("\r\n") + c.shown + "\r\n");
  EXPECT_EQ(pointer(), std::make_pair(uint16_t(0), uint16_t(0)));
  EXPECT_FALSE(video().hooked());
  EXPECT_EQ(memory().vector(0x21),
            std::make_pair(plat::Memory::stub_segment, plat::Memory::stub_offset(0x21)));
}

// DOS error 02 is file not found, 08 is insufficient memory and 0B is invalid format. The last
// case names a program that exists, so it gets past the content check and fails only because
// memory ends at 1800h, 800h paragraphs above the launcher's segment.
INSTANTIATE_TEST_SUITE_P(Launcher, BootErrors,
                         ::testing::Values(BootErrorCase{"missing", nullptr, 0xA000, "ZEB BOOT ERROR 02"},
                                           BootErrorCase{"names no program", "INVCTL PROGRAM NOSUCH\r\n",
                                                         0xA000, "ZEB BOOT ERROR 0B"},
                                           BootErrorCase{"not a program file", "MZ garbage", 0xA000,
                                                         "ZEB BOOT ERROR 0B"},
                                           BootErrorCase{"no memory for it", "INVCTL PROGRAM C00XXX\r\n",
                                                         0x1800, "ZEB BOOT ERROR 08"}),
                         boot_error_name);

// The first program's output must survive: the message begins with CR LF, which moves from the end
// of hello to row 1 instead of writing over it.
TEST_F(LauncherTest, AHandOverToAMissingFileEndsWithBootError02AfterTheFirstProgram) {
  add("C00INIT", [](plat::Runtime& rt) {
    rt.print("hello");
    hand_over(rt, 2, "C99GATE.EXE");
  });
  boot();
  run();
  EXPECT_EQ(road, std::vector<std::string>{"C00INIT"});
  EXPECT_EQ(hm->row(0), "hello");
  EXPECT_EQ(hm->row(1), "ZEB BOOT ERROR 02");
  EXPECT_EQ(launcher->boot_error(), 2);
}

struct TailCase {
  const char* tail;
  bool development;
};

class DevelopmentMode : public LauncherTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(DevelopmentMode, IsChosenByAnIAfterTheBlank) {
  // C00INIT is there in every case, so an empty road means development mode was taken and not that
  // a file was missing.
  add("C00INIT", [](plat::Runtime&) {});
  boot();
  run(GetParam().tail);
  EXPECT_EQ(launcher::Launcher::development_tail(GetParam().tail), GetParam().development);
  if (GetParam().development) {
    // No development host exists here: a clear message and the end.
    EXPECT_TRUE(road.empty());
    // The flag is 1 in a normal start, as the first test checks.
    EXPECT_EQ(area().compiled_flag(), 0);
    EXPECT_EQ(hm->row(1), "Development mode needs a development host; none is installed.");
  } else {
    EXPECT_EQ(road, std::vector<std::string>{"C00INIT"});
    EXPECT_EQ(hm->row(1), "");
  }
  EXPECT_EQ(pointer(), std::make_pair(uint16_t(0), uint16_t(0)));
}

// The first character must be a blank and the second an i in either case; what follows is ignored,
// so " Ix" counts. "I" lacks the blank, and in "  I" the second character is another blank.
INSTANTIATE_TEST_SUITE_P(Launcher, DevelopmentMode,
                         ::testing::Values(TailCase{" i", true}, TailCase{" I", true}, TailCase{" Ix", true},
                                           TailCase{" x", false}, TailCase{"", false}, TailCase{"I", false},
                                           TailCase{"  I", false}));

// The DOS program prefix keeps the tail's length at 80h and its text from 81h, closed by a
// carriage return that isn't counted: " /X" gives 3, with the return at 84h.
TEST_F(LauncherTest, TheLaunchersOwnTailIsInItsProgramPrefix) {
  add("C00INIT", [](plat::Runtime&) {});
  boot();
  run(" /X");
  EXPECT_EQ(memory().byte(0x1000, 0x80), 3);
  EXPECT_EQ(memory().byte(0x1000, 0x81), ' ');
  EXPECT_EQ(memory().byte(0x1000, 0x83), 'X');
  EXPECT_EQ(memory().byte(0x1000, 0x84), 0x0D);
}

TEST_F(LauncherTest, AUsedUpKeyScriptLeavesTheMachineWithoutTheLaunchersHooks) {
  // boot() is given no keys, so the first wait throws ScriptExhausted, which passes through the
  // program and out of run().
  add("C00INIT", [](plat::Runtime& rt) { rt.wait_key(); });
  boot();
  EXPECT_THROW(run(), plat::ScriptExhausted);
  // Destroying the launcher is what is tested here: after an exception, its destructor must leave
  // no hook or service that refers to the dead object.
  launcher.reset();
  EXPECT_FALSE(video().hooked());
  // The services went with the launcher.
  int16_t a = 1, b = 1;
  std::vector<int16_t*> args{&a, &b};
  // Goes straight to the machine, since no program is running. With service 1 no longer registered
  // at that address, the far call has to raise a runtime error.
  EXPECT_THROW(hm->machine().far_call(launcher::launcher_segment, launcher::service_address(1), args),
               plat::RuntimeError);
}

}  // namespace
}  // namespace launcher_test
