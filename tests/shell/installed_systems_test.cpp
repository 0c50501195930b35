// The master menu's search for installed systems: which files count, how the
// list is ordered, and what each entry shows and starts.
#include "shell/installed_systems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/runtime.h"

namespace {

using shell::FoundSystem;
using shell::SystemKind;

// Builds a system file line by line: disk, number, a title, an empty line, the name, then `start`
// and `version`. Nothing is put between the last two, so `start` must bring complete lines with
// their own line ends. Numbers get a blank on both sides, so 7 is written as " 7 ".
std::string system_file(int disk, int number, std::string_view name, std::string_view start,
                        std::string_view version) {
  std::string out = " " + std::to_string(disk) + " \r\n " + std::to_string(number) + " \r\nTitle\r\n\r\n" +
                    std::string(name) + "\r\n";
  out += std::string(start) + std::string(version) + "\r\n";
  return out;
}

// The order of the members matters: the machine is built from the program table and the runtime
// from the machine, so they must be declared in that order.
struct Scan : ::testing::Test {
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};
  // The one-byte default text is enough for the scan tests, because number and kind are expected
  // from the file name alone. Tests of the entry details need a full text.
  void put(std::string_view name, std::string_view text = "x") {
    hm.dos().write_all(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Scans afresh on every call, so the result reflects the disk and its faults at that moment. The
  // pairs leave out the rest of an entry and can be compared with ==.
  std::vector<std::pair<int, SystemKind>> found() {
    std::vector<std::pair<int, SystemKind>> out;
    for (const FoundSystem& e : shell::scan_installed_systems(rt, 'C').entries)
      out.push_back({e.number, e.kind});
    return out;
  }
};

// KIVO.EXE has no number in its name and is expected as 25, behind the system file 25. KVSCNF00
// and C99CPCNF must not appear, just like the two files marked below.
TEST_F(Scan, FindsTheThreeKindsSortedByNumberKeepingSearchOrderOfEqualNumbers) {
  put("C:C00SYCNF.ZEB");  // the drive configuration: never listed
  put("C:C03SYCNF.ZEB");
  put("C:C25SYCNF.ZEB");
  put("C:C01SYCNF.ZEB");
  put("C:KVSCNF03.ZEB");
  put("C:KVSCNF00.ZEB");
  put("C:KIVO.EXE");
  put("C:D05SYCNF.ZEB");  // another file initial
  put("C:C99CPCNF.ZEB");
  const std::vector<std::pair<int, SystemKind>> expected = {{1, SystemKind::system_file},
                                                            {3, SystemKind::system_file},
                                                            {3, SystemKind::sibling_file},
                                                            {25, SystemKind::system_file},
                                                            {25, SystemKind::sibling_program}};
  EXPECT_EQ(found(), expected);
  const shell::SystemScan scan = shell::scan_installed_systems(rt, 'C');
  EXPECT_EQ(scan.run_from_dos_count, 2);
  EXPECT_FALSE(scan.found_drive_free_system);
}

TEST_F(Scan, AtMostThirtyNineEntriesAndSystemFourteenIsNoted) {
  for (int n = 1; n <= 40; ++n) {
    std::string number = std::to_string(n);
    // The file names carry two digits, so 7 has to become "07".
    if (number.size() < 2) number = "0" + number;
    put("C:C" + number + "SYCNF.ZEB");
  }
  const shell::SystemScan scan = shell::scan_installed_systems(rt, 'C');
  // Forty files are on the disk and 39 are kept; number 40 is the one dropped. The size is
  // asserted first because back() on an empty list is undefined.
  ASSERT_EQ(scan.entries.size(), 39u);
  EXPECT_EQ(scan.entries.back().number, 39);
  EXPECT_TRUE(scan.found_drive_free_system);
}

TEST_F(Scan, AnUnreadableDriveFindsNothing) {
  put("C:C03SYCNF.ZEB");
  // The file stays on the disk, so the empty result comes from the drive's fault alone. The fault
  // is taken back before the next file is written.
  hm.dos().drive('C')->faults.not_ready = true;
  EXPECT_TRUE(found().empty());
  hm.dos().drive('C')->faults.not_ready = false;
  put("C:X");  // a readable "X" is as good as a missing one
  EXPECT_EQ(found().size(), 1u);
}

TEST(SortBySystemNumber, IsStable) {
  // The two 9s stand sibling file first, the reverse of what the scan gives for equal numbers, so
  // a sort that also ranked the kinds in scan order would be noticed.
  std::vector<FoundSystem> list = {{9, SystemKind::sibling_file},
                                   {2, SystemKind::system_file},
                                   {9, SystemKind::system_file},
                                   {2, SystemKind::sibling_program},
                                   {1, SystemKind::sibling_file}};
  shell::sort_by_system_number(list);
  const std::vector<std::pair<int, SystemKind>> expected = {{1, SystemKind::sibling_file},
                                                            {2, SystemKind::system_file},
                                                            {2, SystemKind::sibling_program},
                                                            {9, SystemKind::sibling_file},
                                                            {9, SystemKind::system_file}};
  std::vector<std::pair<int, SystemKind>> got;
  for (const auto& e : list) got.push_back({e.number, e.kind});
  EXPECT_EQ(got, expected);
}

TEST_F(Scan, EntryDetailsOfEachKind) {
  // The 3 announces three start values, the lines that follow it. The version "B, 2, 1" is shown
  // as "B.21": letter, point, then both numbers without blanks.
  put("C:C07SYCNF.ZEB", system_file(1, 7, "Payroll", " 3 \r\nC07PAY.EXE\r\n \r\n 20000 \r\n", "B, 2, 1"));
  // With a count of 0 there are no start values, so the entry cannot be started from the menu. Its
  // version is left out of the displayed text.
  put("C:KVSCNF04.ZEB", system_file(1, 4, "KIVO Inventory", " 0 \r\n", "A,1,0"));
  put("C:C08SYCNF.ZEB", " 1 \r\n 8 \r\nT\r\n\r\nShort");  // damaged: cut after the name

  shell::EntryDetails d = shell::read_entry_details(rt, {7, SystemKind::system_file}, 'C');
  EXPECT_EQ(d.display_text, "Payroll  B.21");
  EXPECT_TRUE(d.startable);
  EXPECT_EQ(d.start_values[0], "C07PAY.EXE");
  // Start values keep their blanks as they stand in the file. The fourth stays empty because the
  // file gives three.
  EXPECT_EQ(d.start_values[1], " ");
  EXPECT_EQ(d.start_values[2], " 20000 ");
  EXPECT_EQ(d.start_values[3], "");

  d = shell::read_entry_details(rt, {4, SystemKind::sibling_file}, 'C');
  EXPECT_EQ(d.display_text, "KIVO Inventory");
  EXPECT_FALSE(d.startable);

  // No KIVO.EXE was put on the disk here, so text and start values for this kind do not depend on
  // reading a file.
  d = shell::read_entry_details(rt, {25, SystemKind::sibling_program}, 'C');
  EXPECT_EQ(d.display_text, "KIVO 1.0");
  EXPECT_TRUE(d.startable);
  EXPECT_EQ(d.start_values[0], "KIVO.EXE");
  EXPECT_EQ(d.start_values[2], "100");

  // A damaged system file shows what could be read and starts nothing.
  d = shell::read_entry_details(rt, {8, SystemKind::system_file}, 'C');
  EXPECT_EQ(d.display_text.substr(0, 7), "Short  ");
  EXPECT_EQ(d.start_values[0], "");
  // A read that breaks off must still leave file number 1 closed.
  EXPECT_FALSE(hm.dos().is_open(1));
}

}  // namespace
