// The machine folder's settings file: new machines, round trips, and a
// clear one-line refusal of anything garbled.
#include "platform/machine_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/errors.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes, loads and saves machine.cfg in a temporary folder, then checks the settings that come
// back, the text on disk and the message of a refusal. The tests share a fixture: write_settings
// puts hand-made text in place, and load reads it back and leaves the reason for a refusal in
// error. Drive folders are created before a load that should succeed, because a drive whose folder
// is missing is refused. One test goes on to mount the loaded drives in a Dos, to see the options
// take effect on real writes.
class MachineFolder : public ::testing::Test {
 protected:
  void write_settings(const std::string& text) { testutil::spit(tmp.path() / "machine.cfg", text); }
  bool load(plat::MachineSettings& s) { return plat::load_machine_settings(tmp.path(), s, error); }

  // GoogleTest builds the fixture anew for each test, so a test starts with no machine.cfg until
  // it writes or saves one.
  testutil::TempFolder tmp;
  std::string error;
};

TEST_F(MachineFolder, NewMachineHasDriveCAndItsSinks) {
  const auto s = plat::default_machine_settings(tmp.path());
  // An ASSERT, since the lines below index drives[0] and must not run on an empty list.
  ASSERT_EQ(s.drives.size(), 1u);
  EXPECT_EQ(s.drives[0].letter, 'C');
  EXPECT_EQ(s.drives[0].kind, plat::DriveKind::fixed);
  EXPECT_EQ(s.drives[0].folder, tmp.path() / "C");
  EXPECT_EQ(s.start_drive, 'C');
  EXPECT_EQ(s.printer_file, tmp.path() / "PRINTER.PRN");
  EXPECT_EQ(s.serial_file, tmp.path() / "SERIAL.OUT");
  EXPECT_EQ(s.memory_top, 0xA000);
}

TEST_F(MachineFolder, SavedSettingsLoadBackWithFolderRelativePaths) {
  auto s = plat::default_machine_settings(tmp.path());
  plat::Drive a;
  a.letter = 'A';
  a.kind = plat::DriveKind::removable;
  a.folder = tmp.path() / "disk a";
  s.drives.push_back(a);
  // An empty path stands for no serial file; it is saved as "serial -" and has to load back as
  // empty.
  s.serial_file.clear();
  s.memory_top = 0x7000;
  s.profile.model_byte = 0xFA;
  // The quotes, the backslash and the control byte would break a plainly quoted value, so this
  // only comes back equal if saving escapes what loading unescapes.
  s.profile.maker = "ACME \"PC\" \\ \x01";
  s.profile.maker_segment = 0xF000;
  s.profile.maker_offset = 0xE000;
  s.profile.initial_video_mode = 7;
  fs::create_directories(tmp.path() / "C");
  fs::create_directories(tmp.path() / "disk a");
  ASSERT_TRUE(plat::save_machine_settings(tmp.path(), s, error)) << error;

  const std::string text = testutil::slurp(tmp.path() / "machine.cfg");
  // Folders inside the machine folder are saved relative to it, and quoted only where needed: C
  // stays bare, while "disk a" has a space.
  EXPECT_NE(text.find("drive C fixed C\n"), std::string::npos) << text;
  EXPECT_NE(text.find("drive A removable \"disk a\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("printer PRINTER.PRN\n"), std::string::npos) << text;
  EXPECT_NE(text.find("serial -\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(tmp.path().string()), std::string::npos) << text;  // the folder can move

  plat::MachineSettings back;
  ASSERT_TRUE(load(back)) << error;
  ASSERT_EQ(back.drives.size(), 2u);
  EXPECT_EQ(back.drives[1].letter, 'A');
  EXPECT_EQ(back.drives[1].kind, plat::DriveKind::removable);
  EXPECT_EQ(back.drives[1].folder, tmp.path() / "disk a");
  EXPECT_EQ(back.printer_file, tmp.path() / "PRINTER.PRN");
  EXPECT_TRUE(back.serial_file.empty());
  EXPECT_EQ(back.memory_top, 0x7000);
  EXPECT_EQ(back.profile.model_byte, 0xFA);
  EXPECT_EQ(back.profile.maker, s.profile.maker);
  EXPECT_EQ(back.profile.maker_segment, 0xF000);
  EXPECT_EQ(back.profile.maker_offset, 0xE000);
  EXPECT_EQ(back.profile.initial_video_mode, 7);
}

TEST_F(MachineFolder, HandWrittenSettingsWithCommentsAndAbsoluteFolders) {
  fs::create_directories(tmp.path() / "C");
  fs::create_directories(tmp.path() / "elsewhere");
  // Mixes a comment, a blank line, a CRLF line end and lower-case letters; "drive c" and "start c"
  // must both load as 'C'.
  write_settings("# a machine\n\ndrive c fixed C\r\ndrive B removable " +
                 (tmp.path() / "elsewhere").string() + "\nstart c\nprinter -\n");
  plat::MachineSettings s;
  ASSERT_TRUE(load(s)) << error;
  ASSERT_EQ(s.drives.size(), 2u);
  EXPECT_EQ(s.drives[0].letter, 'C');
  EXPECT_EQ(s.drives[1].folder, tmp.path() / "elsewhere");
  EXPECT_EQ(s.start_drive, 'C');
  EXPECT_TRUE(s.printer_file.empty());
}

TEST_F(MachineFolder, GarbledSettingsAreRefusedWithTheirLine) {
  fs::create_directories(tmp.path() / "C");
  struct Case {
    std::string text;
    std::string says;
  };
  // Each text is paired with a fragment its error must contain. Faults within one line are matched
  // with that line's number; a file without drives, an unconfigured start drive and a missing
  // folder are matched without one. Only folder C exists, so the drive D case fails on its folder.
  const Case cases[] = {
      {"drive C fixed C\nstart C\ncolour blue\n", "line 3: unknown setting \"colour\""},
      {"drive C fixed\n", "line 1:"},
      {"drive CC fixed C\n", "line 1: bad drive letter"},
      {"drive C floppy C\n", "line 1: drive kind"},
      {"drive C fixed C\ndrive C fixed C\n", "line 2: drive C: given twice"},
      {"drive C fixed C\nmemory_top XYZ\n", "line 2:"},
      {"drive C fixed C\nprofile model FC maker \"open\n", "line 2: unclosed quote"},
      {"drive C fixed C\nprofile video 5\n", "line 2:"},
      {"drive C fixed C\nprofile colour 1\n", "line 2: unknown profile value"},
      {"start C\n", "no drives"},
      {"drive C fixed C\nstart D\n", "start drive D: is not configured"},
      {"drive C fixed C\ndrive D fixed D\n", "drive D: folder"},
      {"drive C fixed C write-protect\n", "line 1: unknown drive option \"write-protect\""},
      {"drive C fixed C free=1X\n", "line 1: \"free=1X\" needs a number"},
      {"drive C fixed C size=\n", "line 1: \"size=\" needs a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_settings(c.text);
    plat::MachineSettings s;
    // Differs from the default 0xA000, so a load that reset or partly filled s before refusing
    // would show in the last check.
    s.memory_top = 0x1234;
    // The cases share error; a message left from the case before could otherwise satisfy the
    // search below.
    error.clear();
    EXPECT_FALSE(load(s));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(s.memory_top, 0x1234);  // nothing taken from a refused file
  }
}

// Mount options as a DOS emulator takes them: a write-protected disk, an
// empty drive, a disk of a given size and free space; saved back as written.
TEST_F(MachineFolder, DriveOptionsSetTheDrivesFaultsAndSizeAndSaveBack) {
  for (const char* d : {"C", "A", "B"}) fs::create_directories(tmp.path() / d);
  write_settings(
      "drive C fixed C\ndrive A removable A read-only not-ready\ndrive B removable B size=360K free=1K\n");
  plat::MachineSettings s;
  ASSERT_TRUE(load(s)) << error;
  ASSERT_EQ(s.drives.size(), 3u);
  EXPECT_FALSE(s.drives[0].faults.write_protected);
  EXPECT_TRUE(s.drives[1].faults.write_protected);
  EXPECT_TRUE(s.drives[1].faults.not_ready);
  EXPECT_EQ(s.drives[2].size_bytes, 360 * 1024);
  EXPECT_EQ(s.drives[2].free_bytes, 1024);
  ASSERT_TRUE(plat::save_machine_settings(tmp.path(), s, error)) << error;
  const std::string text = testutil::slurp(tmp.path() / "machine.cfg");
  EXPECT_NE(text.find("drive A removable A read-only not-ready\n"), std::string::npos) << text;
  // Sizes are saved in plain bytes, not in the K form that was read: 360K becomes 360 * 1024 =
  // 368640.
  EXPECT_NE(text.find("drive B removable B size=368640 free=1024\n"), std::string::npos) << text;
  plat::MachineSettings again;
  ASSERT_TRUE(load(again)) << error;
  EXPECT_EQ(again.drives[2].free_bytes, 1024);

  // Mounted, the small disk takes 1 KiB and then is full; its free space says so.
  plat::Dos dos;
  for (const auto& d : s.drives) dos.add_drive(d);
  const plat::FreeSpace before = dos.free_space('B');
  // Free space is reported in clusters, so bytes are clusters * sectors * sector size, widened to
  // 64 bits before multiplying.
  EXPECT_EQ(int64_t(before.free_clusters) * before.sectors_per_cluster * before.bytes_per_sector, 1024);
  EXPECT_EQ(int64_t(before.total_clusters) * before.sectors_per_cluster * before.bytes_per_sector,
            360 * 1024);
  // 1000 of the 1024 free bytes are used, leaving at most 24, so the 100 bytes of the second file
  // cannot fit.
  dos.write_all("B:ONE.DAT", std::vector<uint8_t>(1000, 'x'));
  try {
    dos.write_all("B:TWO.DAT", std::vector<uint8_t>(100, 'x'));
    ADD_FAILURE() << "the disk took more than its free space";
  } catch (const plat::RuntimeError& e) {
    EXPECT_EQ(e.code, 61);
  }
  try {
    dos.write_all("A:ONE.DAT", std::vector<uint8_t>(1, 'x'));
    ADD_FAILURE() << "the empty drive took a file";
  } catch (const plat::RuntimeError& e) {
    // Drive A is both read-only and not ready; getting 71, not the 70 of a write-protected disk,
    // shows that not ready takes precedence.
    EXPECT_EQ(e.code, 71);
  }
}

TEST_F(MachineFolder, MissingSettingsFileIsRefused) {
  plat::MachineSettings s;
  EXPECT_FALSE(load(s));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // Saving does not create missing parent folders; it returns false.
  EXPECT_FALSE(plat::save_machine_settings(tmp.path() / "no" / "such", s, error));
}

}  // namespace
