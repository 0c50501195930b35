// Start-up and shared context: the values every program reads, with and
// without a session, the silent end without a launcher, word access and
// the service addresses.
#include "common/context.h"

#include <gtest/gtest.h>

#include <optional>

#include "launcher/layout.h"
#include "platform/runtime_machine.h"
#include "program_fixture.h"

namespace common_test {
namespace {

using launcher::QueueEntry;

// Checks the values a program finds in its shared context at start-up. The plain tests call the
// helpers for the screen id, the program traits and the service address directly. The ContextTest
// cases add a small program to a table, boot it and run it; the program copies its context or its
// findings into variables of the test, and the checks follow once the run is over. The test
// without a launcher builds its own machine, so that no launcher memory exists when the program
// starts.
TEST(ScreenId, IsBuiltFromTheCurrentCommand) {
  struct Case {
    QueueEntry command;
    const char* id;
  };
  // A third number of 0 is left out together with its dot, and a blank stands on both sides.
  const Case cases[] = {
      {{2, 31, 0}, " 2.31 "},
      {{1, 25, 14}, " 1.25.14 "},
      {{1, 13, 0}, " 1.13 "},
      {{1, 73, 99}, " 1.73.99 "},
  };
  for (const auto& c : cases) EXPECT_EQ(common::make_screen_id(c.command), c.id);
}

TEST(ProgramTraits, NumbersVariantsAndRestart) {
  struct Case {
    const char* name;
    float number;
    const char* system;
    common::ErrorTrapVariant variant;
    bool restarts;
    bool patches;
  };
  using V = common::ErrorTrapVariant;
  // The rows pair programs that differ in one trait: C03QRN and C03MNU share the standard error
  // trap, yet only the first restarts. C03XYZ, a name without a number, gets 0 and the standard
  // trap, but still takes its system number from its name.
  const Case cases[] = {
      {"C03QRN", 303, "03", V::standard, true, false},
      {"C03MNU", 304, "03", V::standard, false, false},
      {"C03SLE", 313, "03", V::disk_full_message, false, false},
      {"C03SEQ", 331.1f, "03", V::standard, false, true},
      {"C03EDA", 372.1f, "03", V::standard, false, true},
      {"C03UPG", 351, "03", V::disk_full_message, false, true},
      {"C00INIT", 100, "00", V::platform_report, false, false},
      {"C99GATE", 0, "99", V::platform_report, false, false},
      {"C99GRID", 9902, "99", V::always_start_over, false, false},
      {"C03XYZ", 0, "03", V::standard, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const common::ProgramTraits t = common::program_traits(c.name);
    // 331.1 and 372.1 have no exact binary form, so the comparison allows for rounding in the last
    // places.
    EXPECT_FLOAT_EQ(t.program_number, c.number);
    EXPECT_EQ(t.system_number, c.system);
    EXPECT_EQ(t.error_trap, c.variant);
    EXPECT_EQ(common::restarts_after_error(t), c.restarts);
    EXPECT_EQ(t.patches_runtime, c.patches);
  }
}

TEST(ServiceAddress, IsSignedSixteenBits) {
  common::SharedContext ctx;
  // Addresses lie three bytes apart from the base: entry -1 is at 0x0203 - 3 and entry 12 at
  // 0x0203 + 36.
  ctx.service_base = 0x0203;
  EXPECT_EQ(common::service_address(ctx, -1), 0x0200);
  EXPECT_EQ(common::service_address(ctx, 12), 0x0203 + 36);
  ctx.service_base = 0x7FFE;
  EXPECT_EQ(common::service_address(ctx, 0), 0x7FFE);
  // 0x7FFE + 3 is 0x8001, which wraps to -32767 as a signed 16-bit number.
  EXPECT_EQ(common::service_address(ctx, 1), 0x8001 - 65536);
}

// Gives the tests one way to see a context: run a program that copies it. Changes to setup must be
// made before read is called, because read boots the machine.
class ContextTest : public ProgramTest {
 protected:
  // Runs one program that copies its context out.
  common::SharedContext read(const std::string& name = "C03SLE") {
    // Stays empty when the program body is never reached, which the check after the run reports.
    // The copy is needed because the program object doesn't outlive the run.
    std::optional<common::SharedContext> seen;
    add(name, [&seen](TestProgram& p) { seen = p.ctx(); });
    boot(name);
    run();
    EXPECT_TRUE(seen.has_value());
    return seen.value_or(common::SharedContext{});
  }
};

TEST_F(ContextTest, ReadsSystemAndSessionValues) {
  // The command gives the screen id checked below, and the drive letter comes back with a colon,
  // as B:.
  setup.current = {1, 25, 14};
  setup.data_drive = 'B';
  const common::SharedContext c = read();
  EXPECT_EQ(c.area_segment, launcher::launcher_segment);
  EXPECT_EQ(c.area_offset, launcher::area_offset);
  EXPECT_EQ(c.block_count, 3);
  EXPECT_EQ(c.program_drive_type, 2);
  EXPECT_EQ(c.program_prefix, "C:C");
  EXPECT_EQ(c.enter_key_name, " RETURN ");
  EXPECT_EQ(c.fkey_prefix, " F");
  EXPECT_EQ(c.normal_colour, normal_colour);
  EXPECT_EQ(c.background_colour, background_colour);
  EXPECT_EQ(c.inverse_colour, inverse_colour);
  EXPECT_EQ(c.current_foreground, normal_colour);
  EXPECT_EQ(c.screen_width, 80);
  EXPECT_EQ(c.centre_column, 40);
  EXPECT_EQ(c.message_row, 24);
  EXPECT_EQ(c.fkey_base_code, 58);
  EXPECT_TRUE(c.compiled_mode);
  EXPECT_EQ(c.system_number, "03");
  EXPECT_FLOAT_EQ(c.program_number, 313);
  EXPECT_EQ(c.media_word, "Disk");
  // Stops here without a session, since the values below would then be unset and only add
  // failures.
  ASSERT_TRUE(c.has_session);
  EXPECT_EQ(c.current_command, (QueueEntry{1, 25, 14}));
  EXPECT_EQ(c.screen_id, " 1.25.14 ");
  EXPECT_EQ(c.data_drive, "B:");
  EXPECT_EQ(c.system_title, "Inventory Control");
}

TEST_F(ContextTest, WithOnlyBlocksOneAndTwoTheSessionValuesStayUnset) {
  // Keeps the session from being set up; the first program then allocates block 2 by itself, so
  // that the count stops at two.
  setup.make_session = false;
  add_plain("C03ZZZ", [](plat::Runtime& rt) {
    // Block 2 alone: the start-up must stop before the session values.
    launcher::SharedMemory(*launcher::LauncherArea::find(plat::machine_of(rt).memory()))
        .allocate_block(2, 10);
    // Hands over to the program under test while the launcher's memory, with the new block, stays
    // in place.
    rt.chain("C:C03SLE");
  });
  std::optional<common::SharedContext> seen;
  add("C03SLE", [&seen](TestProgram& p) { seen = p.ctx(); });
  // Boots the preparing program, not C03SLE, which is reached only through the chain.
  boot("C03ZZZ");
  run();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->block_count, 2);
  EXPECT_FALSE(seen->has_session);
  EXPECT_EQ(seen->data_drive, "");
  EXPECT_EQ(seen->system_title, "");
  EXPECT_EQ(seen->screen_id, "");
  // Everything up to the session is there.
  EXPECT_EQ(seen->program_prefix, "C:C");
  EXPECT_EQ(seen->enter_key_name, " RETURN ");
  EXPECT_EQ(seen->fkey_prefix, " F");
}

TEST(NoLauncher, TheProgramEndsSilentlyWithoutTouchingAFile) {
  // Set by the program body, which must not run when there is no launcher.
  bool reached = false;
  plat::ProgramTable table;
  table.add("C03SLE", [&reached] {
    return std::make_unique<TestProgram>(
        "C03SLE",
        [&reached](TestProgram& p) {
          reached = true;
          // If the body did run, this would leave a new file that the directory count shows.
          p.rt().open(1, "C:TOUCHED.DAT", plat::FileMode::output);
        },
        nullptr);
  });
  plat::HeadlessMachine hm(table);
  const std::string text = plat::ProgramTable::file_contents("C03SLE");
  // The program needs a file on the disk for exec to find; the table supplies the text that ties
  // it to the entry.
  hm.dos().write_all("C:C03SLE.EXE", std::vector<uint8_t>(text.begin(), text.end()));
  // Taken after the program file is written, so only files made by the run itself could change the
  // count.
  const auto before = hm.dos().find("C:*.*");
  const auto result = hm.machine().exec("C:C03SLE.EXE", "");
  EXPECT_EQ(result.dos_error, 0);
  EXPECT_EQ(result.return_code, 0);
  EXPECT_FALSE(reached);
  EXPECT_EQ(hm.dos().find("C:*.*").size(), before.size());
  // Line breaks with nothing between them: not one character was shown.
  EXPECT_EQ(hm.screen(), std::string(24, '\n'));
  EXPECT_EQ(hm.video().beeps(), 0);
}

TEST_F(ContextTest, WordAccessTakesWholeNumbersUpTo65535) {
  struct Case {
    double value;
    int error;
    uint8_t low, high;
  };
  // The low byte comes first: 38401 is 150 * 256 + 1, so 0x01 and then 0x96. Values that are
  // negative, fractional or above 65535 give error 5 and leave the filler bytes.
  const Case cases[] = {
      {0, 0, 0x00, 0x00},     {255, 0, 0xFF, 0x00},   {256, 0, 0x00, 0x01},
      {38401, 0, 0x01, 0x96}, {65535, 0, 0xFF, 0xFF}, {65536, 5, 0xAA, 0xAA},
      {-1, 5, 0xAA, 0xAA},    {1.5, 5, 0xAA, 0xAA},   {70000.0, 5, 0xAA, 0xAA},
  };
  // Collected inside the program and checked after the run, so one bad value doesn't hide the
  // others.
  std::vector<std::string> failures;
  add("C03SLE", [&](TestProgram& p) {
    // A scratch word in the free part of the shared memory.
    const uint16_t at = launcher::shared_memory_start;
    for (const auto& c : cases) {
      // Both bytes get a filler first, so a refused write that changed even one of them would
      // show.
      p.rt().poke(p.ctx().area_segment, at, 0xAA);
      p.rt().poke(p.ctx().area_segment, uint16_t(at + 1), 0xAA);
      const int error = p.rt().trap([&] { p.poke_word(at, c.value); });
      const int low = p.rt().peek(p.ctx().area_segment, at);
      const int high = p.rt().peek(p.ctx().area_segment, uint16_t(at + 1));
      if (error != c.error || low != c.low || high != c.high)
        failures.push_back(std::to_string(c.value) + ": error " + std::to_string(error));
      // 65535 must come back as 65535 and not as -1, so the word is read as unsigned.
      if (error == 0 && p.peek_word(at) != int(c.value))
        failures.push_back(std::to_string(c.value) + " read back");
    }
  });
  boot("C03SLE");
  run();
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

TEST_F(ContextTest, CallServiceReachesTheLaunchersColourService) {
  // No byte read from memory can be -1, so this value would show that the program never got that
  // far.
  int attribute = -1;
  add("C03SLE", [&attribute](TestProgram& p) {
    // The service takes the addresses of its arguments, so the numbers need 16-bit variables of
    // their own.
    int16_t fg = 23;
    int16_t bg = 1;
    p.call_service(1, {&fg, &bg});
    attribute =
        p.rt().peek(p.ctx().area_segment, uint16_t(p.ctx().area_offset + launcher::area::text_attribute));
  });
  boot("C03SLE");
  run();
  // Colour 23 is 16 + 7: the 16 turns into the blink bit 0x80, background 1 gives 0x10, and 7
  // stays, which makes 0x97.
  EXPECT_EQ(attribute, 0x97);
}

}  // namespace
}  // namespace common_test
