// The launcher's measurement of the machine: the maker strings in ROM, the
// CPU speed count and the code patch.
#include <gtest/gtest.h>

#include <array>

#include "launcher_fixture.h"

namespace launcher_test {
namespace {

// Each test boots a headless machine whose ROM, clock or memory is set up beforehand, lets the
// launcher start, and reads what it left in its area. The order is boot, then changes to the
// machine, then run, because boot makes the machine and run does the measuring. MakerCase carries
// one machine and the values expected from it into the table test; the tests after it take one
// effect at a time: video mode, clear attribute, speed count and code patch.
struct MakerCase {
  const char* maker;
  uint16_t segment;
  uint16_t offset;
  uint8_t model;
  uint8_t initial_mode;
  uint8_t type;
  uint16_t cursor_on;
};

class MachineTable : public LauncherTest, public ::testing::WithParamInterface<MakerCase> {};

// The cursor-off shape is expected to be 2000h for each row, so only the type and the cursor-on
// shape depend on the machine.
TEST_P(MachineTable, DecidesTypeAndCursorShape) {
  const MakerCase& c = GetParam();
  plat::MachineSettings s;
  s.profile.maker = c.maker;
  s.profile.maker_segment = c.segment;
  s.profile.maker_offset = c.offset;
  s.profile.model_byte = c.model;
  s.profile.initial_video_mode = c.initial_mode;
  boot(s);  // no C00INIT: the launcher measures, then stops with a boot error
  run();
  EXPECT_EQ(area().machine_type(), c.type);
  EXPECT_EQ(area().cursor_on_shape(), c.cursor_on);
  EXPECT_EQ(area().cursor_off_shape(), 0x2000);
}

// For "IBM " the type is the model byte itself: FCh gives FCh and FFh gives FFh. For "COMPAQ" the
// model byte picks between two types, FEh giving 0Bh and FCh giving 3. The cursor follows the
// initial mode, 0607h for 3 and 0B0Ch for 7, as the two ITT rows show with the same type 8; Tandy
// and Corona have shapes of their own.
INSTANTIATE_TEST_SUITE_P(
    Launcher, MachineTable,
    ::testing::Values(MakerCase{"IBM ", 0xFE00, 0x0010, 0xFC, 3, 0xFC, 0x0607},
                      MakerCase{"IBM ", 0xFE00, 0x0001, 0xFF, 7, 0xFF, 0x0B0C},
                      MakerCase{"Tandy Corp", 0xFE00, 0x0020, 0xFF, 3, 2, 0x0006},
                      MakerCase{"COMPAQ", 0xFE00, 0x0010, 0xFE, 3, 0x0B, 0x0607},
                      MakerCase{"COMPAQ", 0xFE00, 0x0010, 0xFC, 3, 3, 0x0607},
                      MakerCase{"Corona", 0xFE00, 0x0010, 0xFC, 3, 4, 0x0A0B},
                      MakerCase{"Columbia", 0xFF73, 0x0005, 0xFC, 3, 5, 0x0607},
                      MakerCase{"TVS ", 0xF000, 0x003E, 0xFC, 3, 6, 0x0607},
                      MakerCase{"Matsus", 0xFF9B, 0x0010, 0xFC, 3, 7, 0x0607},
                      MakerCase{"ITT Corp", 0xF800, 0x0010, 0xFC, 7, 8, 0x0B0C},
                      MakerCase{"ITT Corp", 0xF800, 0x0010, 0xFC, 3, 8, 0x0607},
                      MakerCase{"OLIVETTI", 0xFC04, 0x0010, 0xFC, 3, 9, 0x0607},
                      MakerCase{"Tandon", 0xFE00, 0x0010, 0xFC, 7, 0x0A, 0x0B0C},
                      // Not found: the search covers start offsets 1..3Eh of the row's segment only.
                      MakerCase{"IBM ", 0xFE00, 0x0000, 0xFC, 3, 0, 0x0607},
                      MakerCase{"IBM ", 0xFE00, 0x003F, 0xFC, 7, 0, 0x0B0C},
                      MakerCase{"IBM ", 0xF000, 0x0010, 0xFC, 3, 0, 0x0607},
                      MakerCase{"", 0xFE00, 0x0010, 0xFC, 3, 0, 0x0607},
                      MakerCase{"", 0xFE00, 0x0010, 0xFC, 7, 0, 0x0B0C}));

// The two checks differ on purpose: the start mode must be saved before the detection switches the
// screen to mode 2.
TEST_F(LauncherTest, TandySetsVideoMode2AtOnce) {
  plat::MachineSettings s;
  s.profile.maker = "Tandy Corp";
  boot(s);
  run();
  EXPECT_EQ(video().mode(), 2);
  EXPECT_EQ(area().start_video_mode(), 3);  // read before the detection
}

TEST_F(LauncherTest, OlivettiClearsColourScreensInTheMonochromeAttribute) {
  plat::MachineSettings s;
  s.profile.maker = "OLIVETTI";
  s.profile.maker_segment = 0xFC04;
  boot(s);
  run();
  EXPECT_EQ(area().clear_attribute_colour(), 0x07);
}

// Both names lie in the searched range of FE00h, so the table's order has to decide. "COMPAQ"
// gives 3; "Tandon" alone would give 0Ah.
TEST_F(LauncherTest, TheFirstRowOfTheTableThatIsFoundDecides) {
  plat::MachineSettings s;
  s.profile.maker = "Tandon";
  boot(s);
  const std::string compaq = "COMPAQ";
  for (size_t i = 0; i < compaq.size(); ++i)
    memory().set_byte(0xFE00, uint16_t(0x0030 + i), uint8_t(compaq[i]));
  run();
  EXPECT_EQ(area().machine_type(), 3);
}

// A rate of 200000 does not fit in 16 bits, so the count must stop at FFFFh and not wrap. The
// launcher is released before the machine under it, and the second boot makes a fresh one.
TEST_F(LauncherTest, CpuSpeedCountIsTheTimeOfDayCallsInOneSecondClampedTo16Bits) {
  boot();
  hm->machine().clock().set_calls_per_second(5000);
  run();
  EXPECT_GE(area().cpu_speed_count(), 5000);
  EXPECT_LE(area().cpu_speed_count(), 5200);
  launcher.reset();
  hm.reset();
  boot();
  hm->machine().clock().set_calls_per_second(200000);
  run();
  EXPECT_EQ(area().cpu_speed_count(), 0xFFFF);
}

// From second 59 the measured second ends in the next minute, where the seconds start again at 0.
TEST_F(LauncherTest, TheStartMeasuresAcrossAMinuteWrap) {
  boot();
  plat::DateTime t{1987, 6, 15, 10, 30, 59, 80};
  hm->machine().clock().set_fixed(t);
  run();
  EXPECT_GE(area().cpu_speed_count(), 900);
  EXPECT_LE(area().cpu_speed_count(), 1100);
}

// The new bytes are the old ones with the four-byte groups on either side of the middle 2Eh
// exchanged, so the patch fits in place.
constexpr std::array<uint8_t, 9> old_bytes = {0x8B, 0x26, 0xD1, 0x02, 0x2E, 0x8E, 0x16, 0xD3, 0x02};
constexpr std::array<uint8_t, 9> new_bytes = {0x8E, 0x16, 0xD3, 0x02, 0x2E, 0x8B, 0x26, 0xD1, 0x02};

TEST_F(LauncherTest, TheCodePatchIsAppliedOnlyWhereAllOldBytesAreFound) {
  boot();
  plat::Memory& m = memory();
  // In the segment of the divide-error vector, at 0BD2h.
  m.set_vector(0, 0x2000, 0x0000);
  for (size_t i = 0; i < old_bytes.size(); ++i) m.set_byte(0x2000, uint16_t(0x0BD2 + i), old_bytes[i]);
  // A near miss elsewhere stays as it is.
  for (size_t i = 0; i < old_bytes.size(); ++i) m.set_byte(0xF000, uint16_t(0x0BD2 + i), old_bytes[i]);
  // The last of the nine bytes is 03h here and not 02h, so eight match and one does not. The check
  // at the end therefore compares the first eight.
  m.set_byte(0xF000, 0x0BD2 + 8, 0x03);
  run();
  for (size_t i = 0; i < new_bytes.size(); ++i)
    EXPECT_EQ(m.byte(0x2000, uint16_t(0x0BD2 + i)), new_bytes[i]) << i;
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(m.byte(0xF000, uint16_t(0x0BD2 + i)), old_bytes[i]) << i;
}

// The 256 bytes from F000:0B00 take in the patch place, 0BD2h to 0BDAh.
TEST_F(LauncherTest, OnTheDefaultMachineTheCodePatchFindsNothing) {
  boot();
  std::vector<uint8_t> before(0x100);
  memory().read(plat::linear(0xF000, 0x0B00), before);
  run();
  std::vector<uint8_t> after(0x100);
  memory().read(plat::linear(0xF000, 0x0B00), after);
  EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace launcher_test
