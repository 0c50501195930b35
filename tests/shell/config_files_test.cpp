// The program-drive configuration files: the drive configuration with its
// defaults and carried spare value, the system files with their start lines
// and version, and the screen and printer configuration with its two groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system_info.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "shell/drive_config.h"
#include "shell/programs.h"
#include "shell/screen_printer_config.h"

namespace {

// Lines joined with CR LF, each line ended.
std::string lines(std::initializer_list<std::string_view> items) {
  std::string out;
  for (auto item : items) out += std::string(item) + "\r\n";
  return out;
}

// The members are built in the order they are declared: the machine takes the program table and
// the runtime takes the machine, so this order must stay. A new fixture for each test means no
// file or fault carries over.
struct ConfigFiles : ::testing::Test {
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};

  // Goes to the DOS layer directly and returns the bytes as they are, so a test can compare line
  // ends and the blanks around numbers exactly.
  std::string file(std::string_view name) {
    const auto bytes = hm.dos().read_all(name);
    return std::string(bytes.begin(), bytes.end());
  }
  void put(std::string_view name, std::string_view text) {
    hm.dos().write_all(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Builds the identification line, the spare value and one line for each drive code, starting
  // with drive A. The spare text is passed through as given so that tests can vary its blanks; a
  // code '2' becomes " 2 ".
  static std::string drive_file(std::string_view ident, std::string_view spare, const std::string& codes) {
    std::string out = std::string(ident) + "\r\n" + std::string(spare) + "\r\n";
    for (char c : codes) out += std::string(" ") + c + " \r\n";
    return out;
  }
};

// ---- drive configuration ----

TEST_F(ConfigFiles, MissingShortOrDamagedDriveConfigurationGivesTheDefaults) {
  // The codes stand for drives A to Z in order, so the 2 in third place belongs to C.
  const std::string good = drive_file("Acme", " 5 ", "00200000000000000000000000");
  const std::string cases[] = {
      "",                                                       // no file at all (not written)
      "Acme\r\n 5 \r\n 0 \r\n 0 \r\n",                          // short: codes missing
      drive_file("Acme", " 5 ", "00700000000000000000000000"),  // a code the system does not know
      good.substr(0, good.size() / 2),                          // cut in the middle
  };
  bool first = true;
  for (const std::string& text : cases) {
    // The first pass writes nothing, so it reads with no file present; each later pass replaces
    // the file of the one before.
    if (!first) put("C:C00SYCNF.ZEB", text);
    first = false;
    const shell::DriveConfig c = shell::read_drive_config(rt, "C:C");
    // The defaults replace the whole record. "Acme" is readable in the short file, but it is not
    // combined with default codes.
    EXPECT_EQ(c.identification_line, "ZEB  Systems, Inc.") << text;
    EXPECT_EQ(c.spare_value, 0);
    EXPECT_EQ(c.configured_count(), 0);
    // A read that gives up partway must still close its file, or number 1 would stay in use.
    EXPECT_FALSE(hm.dos().is_open(1));
  }
  // Nothing was put on A:, so the single-line reader falls back to the same default.
  EXPECT_EQ(shell::read_identification_line(rt, "A:C"), "ZEB  Systems, Inc.");
}

TEST_F(ConfigFiles, DriveConfigurationIsReadAndWrittenExactly) {
  put("C:C00SYCNF.ZEB", drive_file("My Firm, Inc.", "17.5", "12200000000000000000000000"));
  shell::DriveConfig c = shell::read_drive_config(rt, "C:C");
  EXPECT_EQ(c.identification_line, "My Firm, Inc.");
  EXPECT_EQ(c.spare_value, 17.5);
  // Counts the codes that are not zero: A, B and C.
  EXPECT_EQ(c.configured_count(), 3);
  EXPECT_EQ(c.code('A'), 1);
  // A lower-case letter names the same drive, and a character that is no drive letter reads as
  // code 0.
  EXPECT_EQ(c.code('c'), 2);
  EXPECT_EQ(c.code('?'), 0);
  EXPECT_EQ(shell::read_identification_line(rt, "C:C"), "My Firm, Inc.");

  c.set_code('B', 0);
  c.set_code('D', 1);
  shell::write_drive_config(rt, "C:C", c);
  EXPECT_FALSE(hm.dos().is_open(1));
  // Codes 1 2 2 0 became 1 0 2 1 after B was cleared and D set. The spare value gains a blank on
  // each side because it is written back in number form, although it was read from "17.5".
  EXPECT_EQ(file("C:C00SYCNF.ZEB"), drive_file("My Firm, Inc.", " 17.5 ", "10210000000000000000000000"));
}

TEST_F(ConfigFiles, SpareValueSurvivesEveryRewrite) {
  // The inputs differ in sign, fraction and blanks. 123456789 has more digits than a
  // single-precision value can hold, so a narrower type on the way would change it.
  for (std::string_view spare : {" 0 ", "-3 ", " 123456789 ", " 2.25 ", "7"}) {
    put("C:C00SYCNF.ZEB", drive_file("X", spare, "00200000000000000000000000"));
    const double before = shell::read_drive_config(rt, "C:C").spare_value;
    // Each round reads what the previous one wrote, so a small formatting loss would build up. The
    // rounds add D, E and F to the configured C, which gives the count of 4 below.
    for (int round = 0; round < 3; ++round) {
      shell::DriveConfig c = shell::read_drive_config(rt, "C:C");
      c.set_code(char('D' + round), 1);
      shell::write_drive_config(rt, "C:C", c);
    }
    const shell::DriveConfig after = shell::read_drive_config(rt, "C:C");
    EXPECT_EQ(after.spare_value, before) << spare;
    EXPECT_EQ(after.configured_count(), 4) << spare;
  }
}

TEST_F(ConfigFiles, WriteProtectedDiskRaises70) {
  hm.dos().drive('C')->faults.write_protected = true;
  // trap runs the call and returns the number of the error raised inside it.
  const int error = rt.trap([&] { shell::write_drive_config(rt, "C:C", shell::DriveConfig{}); });
  EXPECT_EQ(error, 70);
}

// ---- system files ----

TEST_F(ConfigFiles, ShippedSystemFileReadsBackAsTheModule) {
  for (const auto& [name, contents] : shell::shipped_files()) put("C:" + name, contents);
  const common::SystemInfo info =
      common::read_system_info(rt, common::system_info_path("C:C", 3), common::SystemInfoDepth::everything);
  EXPECT_EQ(info.system_number, 3);
  EXPECT_EQ(info.menu_entry_name, "Inventory Control");
  EXPECT_EQ(info.start_line(common::StartLine::file_name), "C03QRN.EXE");
  // 38401 is above 32767, so the word has to be unsigned.
  EXPECT_EQ(common::start_word(info.start_line(common::StartLine::requested_size)), 38401);
  EXPECT_EQ(common::start_word(info.start_line(common::StartLine::word_2)), 0);
  EXPECT_EQ(info.menu_text(), "Inventory Control  C.13");
  EXPECT_FALSE(info.release_tag.empty());
  EXPECT_EQ(info.error_trap_default(), 0);
  EXPECT_EQ(info.session_defaults[common::session_default::lines_per_page], 66);
  EXPECT_EQ(info.session_defaults[common::session_default::printer_kind], 2);
  EXPECT_EQ(info.session_defaults[common::session_default::baud_rate], 1200);
  // The shipped drive configuration names C: fixed, nothing else.
  const shell::DriveConfig drives = shell::read_drive_config(rt, "C:C");
  EXPECT_EQ(drives.configured_count(), 1);
  EXPECT_EQ(drives.code('C'), shell::drive_code_fixed);
}

TEST_F(ConfigFiles, FewerThanFiveStartLinesLeaveTheRestEmptyAndZero) {
  // The " 2 " after "Payroll" is the number of start lines, so "C07RUN.EXE" and " /Q" belong to it
  // and the next line is already the version record.
  put("C:C07SYCNF.ZEB", lines({" 1 ",         " 7 ", "Title", "x",   "Payroll", " 2 ",  "C07RUN.EXE", " /Q",
                               "B, 2, 0, R7", "",    " 2 ",   " 0 ", " 0 ",     " 60 ", " 2 ",        " 0 ",
                               " 0 ",         " 1 ", " 1 ",   " 6 ", " 300 ",   " 0 "}));
  const common::SystemInfo info =
      common::read_system_info(rt, "C:C07SYCNF.ZEB", common::SystemInfoDepth::everything);
  EXPECT_EQ(info.start_line(common::StartLine::file_name), "C07RUN.EXE");
  // The leading blank stays: a start line is kept as a whole line, not trimmed.
  EXPECT_EQ(info.start_line(common::StartLine::command_tail), " /Q");
  EXPECT_EQ(info.start_line(common::StartLine::requested_size), "");
  // An absent start line is empty text, and start_word turns that into 0.
  EXPECT_EQ(common::start_word(info.start_line(common::StartLine::requested_size)), 0);
  EXPECT_EQ(common::start_word(info.start_line(common::StartLine::word_3)), 0);
  // The version record on one line, comma separated.
  EXPECT_EQ(info.menu_text(), "Payroll  B.20");
  // The blank after the comma in "B, 2, 0, R7" is not part of the tag.
  EXPECT_EQ(info.release_tag, "R7");
  EXPECT_EQ(info.default_printer_id_line, "");
  EXPECT_EQ(info.error_trap_default(), 0);  // 2 is kept as 0
  EXPECT_EQ(info.session_defaults[common::session_default::baud_rate], 300);
}

TEST_F(ConfigFiles, StartLinesBeyondTheFifthAreSkippedAndDepthsStopEarly) {
  // Seven start lines are announced. The first five are kept, " 2 " being the fifth; "six" and
  // "seven" must still be read past, or "six" would be taken for the version letter instead of
  // "D".
  put("C:C12SYCNF.ZEB", lines({" 2 ", " 12 ", "T", "", "Twelve", " 7 ", "A.EXE", "", " 500 ", " 1 ", " 2 ",
                               "six", "seven", "D", " 4 ", " 5 "}));
  // This depth needs nothing after the version digits, so the file may end there.
  common::SystemInfo info =
      common::read_system_info(rt, "C:C12SYCNF.ZEB", common::SystemInfoDepth::master_menu);
  EXPECT_EQ(info.menu_text(), "Twelve  D.45");
  EXPECT_EQ(common::start_word(info.start_line(common::StartLine::word_3)), 2);
  // Asking for the release tag runs past the end of this file.
  EXPECT_EQ(rt.trap([&] {
    common::read_system_info(rt, "C:C12SYCNF.ZEB", common::SystemInfoDepth::version_record);
  }),
            62);
  // The error leaves the reader halfway through the file, and it must still be closed.
  EXPECT_FALSE(hm.dos().is_open(1));
  // The program-disk checks take only the first two numbers.
  info = common::read_system_info(rt, "C:C12SYCNF.ZEB", common::SystemInfoDepth::disk_and_system);
  EXPECT_EQ(info.program_disk_number, 2);
  EXPECT_EQ(info.system_number, 12);
  // No file was put for system 13, so opening it raises 53.
  EXPECT_EQ(
      rt.trap([&] { common::read_system_info(rt, "C:C13SYCNF.ZEB", common::SystemInfoDepth::master_menu); }),
      53);
}

TEST(StartWord, WordsFromStartLines) {
  struct Case {
    std::string_view text;
    // 65535 is the largest word. 65536 and -1 give 0 instead of wrapping around, text without a
    // number gives 0, and a fraction is rounded, so 12.6 becomes 13.
    uint16_t word;
  } cases[] = {{"38401", 38401}, {" 100 ", 100}, {"", 0},   {"abc", 0},
               {"65535", 65535}, {"65536", 0},   {"-1", 0}, {"12.6", 13}};
  for (const Case& c : cases) EXPECT_EQ(common::start_word(c.text), c.word) << c.text;
  // The system number is padded to two digits: 3 gives "03".
  EXPECT_EQ(common::system_info_path("A:C", 3), "A:C03SYCNF.ZEB");
  EXPECT_EQ(common::system_info_path("C:C", 14), "C:C14SYCNF.ZEB");
}

// ---- screen and printer configuration ----

std::string printer16() {
  // Sixteen lines, counted from 0: 1 is the printer option, 2 the line end mode, 5 the printer
  // kind, 6 the lines per page, 7 the left margin, 8 the baud rate, 10 the number of setup codes
  // and 11 to 15 the codes themselves.
  return lines({"Daisy wheel, 12 cpi", " 1 ", " 2 ", " 1 ", " 0 ", " 3 ", " 60 ", " 5 ", " 9600 ", " 1 ",
                " 2 ", " 27 ", " 15 ", " 0 ", " 0 ", " 0 "});
}

TEST_F(ConfigFiles, NoScreenGroupAndAValidPrinterGroup) {
  // Each group starts with its line count. A screen count of 0 means no screen lines follow, so
  // the printer count comes directly after it.
  put("C:C99CPCNF.ZEB", " 0 \r\n 16 \r\n" + printer16() + " 0 \r\n");
  EXPECT_FALSE(shell::read_screen_group(rt, "C:C").has_value());
  const auto p = shell::read_printer_group(rt, "C:C");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->id_line, "Daisy wheel, 12 cpi");
  EXPECT_EQ(p->printer_option, 1);
  EXPECT_EQ(p->line_end_mode, 2);
  EXPECT_EQ(p->printer_kind, 3);
  EXPECT_EQ(p->lines_per_page, 60);
  EXPECT_EQ(p->left_margin, 5);
  EXPECT_EQ(p->baud_rate, 9600);
  EXPECT_EQ(p->setup_code_count, 2);
  EXPECT_EQ(p->setup_codes[1], 15);

  // Saving the screen group keeps the printer group's 16 lines as read.
  shell::ScreenSettings s;
  s.colours = {1, 2, 14, 0, 15};
  shell::save_screen_group(rt, "C:C", s);
  EXPECT_FALSE(hm.dos().is_open(1));
  // The screen group now has 7 lines: five colours, then width 80 and mode 1, which the test left
  // at their defaults. The printer lines behind it must come back unchanged.
  EXPECT_EQ(
      file("C:C99CPCNF.ZEB"),
      lines({" 7 ", " 1 ", " 2 ", " 14 ", " 0 ", " 15 ", " 80 ", " 1 ", " 16 "}) + printer16() + " 0 \r\n");
  const auto back = shell::read_screen_group(rt, "C:C");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->colours, s.colours);
}

TEST_F(ConfigFiles, SavingThePrinterGroupWithoutAFileWritesTheCurrentScreen) {
  shell::ScreenSettings current;
  current.colours = {7, 7, 15, 0, 15};
  current.width = 40;
  current.display_mode = 2;
  shell::PrinterSettings p;
  p.id_line = "";
  p.setup_code_count = 1;
  p.setup_codes = {18, 0, 0, 0, 0};
  // The screen group stands first in the file, so saving a printer group needs screen values as
  // well; with no file to take them from, the current settings are used.
  shell::save_printer_group(rt, "C:C", p, current);
  EXPECT_EQ(file("C:C99CPCNF.ZEB"),
            lines({" 7 ", " 7 ", " 7 ",  " 15 ", " 0 ", " 15 ", " 40 ", " 2 ", " 16 ",
                   "",    " 0 ", " 1 ",  " 0 ",  " 0 ", " 2 ",  " 66 ", " 0 ", " 1200 ",
                   " 0 ", " 1 ", " 18 ", " 0 ",  " 0 ", " 0 ",  " 0 ",  " 0 "}));
  const auto screen = shell::read_screen_group(rt, "C:C");
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->width, 40);
  EXPECT_EQ(screen->display_mode, 2);
  EXPECT_EQ(shell::read_printer_group(rt, "C:C")->setup_codes[0], 18);

  // Saving the printer group again keeps the screen lines of the file.
  p.lines_per_page = 88;
  // The screen passed here is 80 wide, but the file already holds a valid group of width 40, and
  // the file wins.
  shell::save_printer_group(rt, "C:C", p, shell::ScreenSettings{{1, 1, 1, 1, 1}, 80, 1});
  EXPECT_EQ(shell::read_screen_group(rt, "C:C")->width, 40);
  EXPECT_EQ(shell::read_printer_group(rt, "C:C")->lines_per_page, 88);
}

TEST_F(ConfigFiles, AnOldFileWithAnImpossibleGroupCountIsNotCarriedOn) {
  shell::ScreenSettings current;
  current.colours = {1, 2, 14, 0, 15};
  shell::PrinterSettings p;
  const std::string written = lines({" 7 ", " 1 ", " 2 ", " 14 ", " 0 ", " 15 ", " 80 ", " 1 "});
  // 3000000000 does not fit a signed 32-bit integer, and 17 is one more than the printer group's
  // 16 lines. With such a count there is no telling where the next group starts, so the current
  // screen settings are written instead.
  for (std::string_view count : {" 3000000000 ", "-3 ", " 2.5 ", " 17 "}) {
    put("C:C99CPCNF.ZEB", std::string(count) + "\r\n 1 \r\n 2 \r\n 0 \r\n");
    shell::save_printer_group(rt, "C:C", p, current);
    // Compares just the screen part at the front; the printer part is checked by reading it back.
    EXPECT_EQ(file("C:C99CPCNF.ZEB").substr(0, written.size()), written) << count;
    EXPECT_TRUE(shell::read_printer_group(rt, "C:C").has_value()) << count;
    EXPECT_FALSE(hm.dos().is_open(1));
  }
}

TEST_F(ConfigFiles, GroupsOutsideTheWrittenRangesReadAsMissing) {
  const std::string screen_ok = lines({" 7 ", " 1 ", " 2 ", " 14 ", " 0 ", " 15 ", " 80 ", " 1 "});
  // Builds a file with a sound screen group and replaces one printer line. The index counts from 0
  // at the id line, as in printer16.
  auto with_printer_value = [&](int index, std::string_view value) {
    std::vector<std::string> p = {"id",     " 1 ", " 1 ", " 0 ", " 0 ", " 2 ", " 66 ", " 0 ",
                                  " 1200 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ",  " 0 "};
    p[size_t(index)] = std::string(value);
    std::string out = screen_ok + " 16 \r\n";
    for (const auto& l : p) out += l + "\r\n";
    return out + " 0 \r\n";
  };
  // A sound file first, then one bad value at a time.
  put("C:C99CPCNF.ZEB", with_printer_value(1, " 1 "));
  ASSERT_TRUE(shell::read_screen_group(rt, "C:C").has_value());
  ASSERT_TRUE(shell::read_printer_group(rt, "C:C").has_value());
  struct Bad {
    int index;
    std::string_view value;
  } printer_bad[] = {{6, " 0 "}, {6, " 200 "}, {5, " 1 "},    {7, " 41 "}, {8, " 1000 "},
                     {2, " 3 "}, {10, " 6 "},  {11, " 256 "}, {4, " 2 "},  {6, " 66.5 "}};
  for (const Bad& b : printer_bad) {
    put("C:C99CPCNF.ZEB", with_printer_value(b.index, b.value));
    EXPECT_FALSE(shell::read_printer_group(rt, "C:C").has_value()) << b.index << b.value;
    // The groups are judged separately, so a bad printer line must not cost the screen settings.
    EXPECT_TRUE(shell::read_screen_group(rt, "C:C").has_value());
  }
  // The range depends on the place: 8 is refused as the first colour, while the sound file passes
  // with 14 as the third and 15 as the fifth.
  const std::string screen_bad[] = {
      lines({" 7 ", " 40 ", " 2 ", " 14 ", " 0 ", " 15 ", " 80 ", " 1 ", " 0 ", " 0 "}),  // colour 40
      lines({" 7 ", " 8 ", " 2 ", " 14 ", " 0 ", " 15 ", " 80 ", " 1 ", " 0 ", " 0 "}),   // colour 8
      lines({" 7 ", " 1 ", " 2 ", " 14 ", " 0 ", " 15 ", " 60 ", " 1 ", " 0 ", " 0 "}),   // width 60
      lines({" 7 ", " 1 ", " 2 ", " 14 ", " 0 ", " 15 ", " 80 ", " 3 ", " 0 ", " 0 "}),   // mode 3
      lines({" 5 ", " 1 ", " 2 ", " 14 ", " 0 ", " 15 ", " 0 ", " 0 "}),                  // count 5
      lines({" 7 ", " 1 ", " 2 "}),                                                       // short
  };
  for (const std::string& text : screen_bad) {
    put("C:C99CPCNF.ZEB", text);
    EXPECT_FALSE(shell::read_screen_group(rt, "C:C").has_value()) << text;
  }
  // With only colours 1 to 7 allowed, colour 14 is out of range.
  put("C:C99CPCNF.ZEB", screen_ok + " 0 \r\n 0 \r\n");
  // The last argument is the highest colour allowed, so the same file can be valid for one caller
  // and missing for another.
  EXPECT_FALSE(shell::read_screen_group(rt, "C:C", 7).has_value());
  EXPECT_TRUE(shell::read_screen_group(rt, "C:C", 15).has_value());
}

TEST_F(ConfigFiles, SaveOnAWriteProtectedDiskRaisesWithTheFileClosed) {
  hm.dos().drive('C')->faults.write_protected = true;
  const int error = rt.trap([&] {
    shell::save_screen_group(rt, "C:C", shell::ScreenSettings{{1, 2, 3, 0, 4}});
  });
  EXPECT_EQ(error, 70);
  // The failed write must not keep file number 1 open, or a later open under that number would
  // collide with it.
  EXPECT_FALSE(hm.dos().is_open(1));
}

}  // namespace
