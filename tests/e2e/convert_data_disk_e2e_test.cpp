// Convert Data Disk as a user reaches it: the invctl binary on a machine
// folder with a diskette drive A beside the fixed disk C, old data in both,
// the module menu's conversion screen, command 99 and the queue runner's
// command 98; then the company worked on, and the same old data offered for
// conversion again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "maintenance/old_company_files.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;

using convert_test::Bytes;
using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

constexpr const char* code = "ACME01";

// Three items of the older version: 1, 2 and 5 at old records 1, 2 and 3.
std::vector<convert_test::OldItem> three_items() {
  std::vector<convert_test::OldItem> items(3);
  const int numbers[] = {1, 2, 5};
  const char* descriptions[] = {"ANVIL", "WIDGET", "BOLT"};
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].number = numbers[i];
    items[i].old_record = int(i) + 1;
    items[i].vendor = 10 * int(i + 1);
    items[i].list_price = uint32_t(1000 * (i + 1));
    items[i].qty = {uint32_t(5 + i), 0, 0};
    items[i].cost = {uint32_t(400 + i), 0, 0};
    items[i].vendor_ref = "REF-" + std::to_string(i);
    items[i].description = descriptions[i];
  }
  return items;
}

class ConvertEndToEnd : public ::testing::Test {
 protected:
  ConvertEndToEnd() {
    machine_ = dir_ / "machine";
    std::string error;
    const plat::ProgramTable programs = app::make_program_table();
    EXPECT_TRUE(app::install_machine(machine_, programs, error)) << error;
    // A diskette drive A, in the machine and in the system's drive table.
    fs::create_directories(machine_ / "A");
    write_text(machine_ / "machine.cfg", read_text(machine_ / "machine.cfg") + "drive A removable A\n");
    std::string drives = "ZEB  Systems, Inc.\r\n 0 \r\n";
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      drives += letter == 'C' ? " 2 \r\n" : letter == 'A' ? " 1 \r\n" : " 0 \r\n";
    write_text(machine_ / "C" / "C00SYCNF.ZEB", drives);
  }

  // Runs the key script headless; every screen shown at a key wait.
  std::string run(const std::string& script) const {
    write_text(dir_ / "keys.txt", script);
    const std::string cmd =
        test_support::headless_invctl_command(machine_, dir_ / "keys.txt", dir_ / "screens.txt") + " >" +
        quoted((dir_ / "out.txt").string()) + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return read_text(dir_ / "screens.txt");
  }

  void lay_out(char drive, const std::map<std::string, Bytes>& files) const {
    for (const auto& [ext, b] : files)
      write_text(machine_ / std::string(1, drive) / (std::string("I-") + code + ext),
                 std::string(b.begin(), b.end()));
  }
  // Every file of the company on a drive, by extension.
  std::map<std::string, std::string> company_files(char drive) const {
    std::map<std::string, std::string> out;
    const std::string prefix = std::string("I-") + code + ".";
    for (const auto& e : fs::directory_iterator(machine_ / std::string(1, drive))) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0) out[name.substr(prefix.size() - 1)] = read_text(e.path());
    }
    return out;
  }
  fs::path company_file(char drive, const std::string& ext) const {
    return machine_ / std::string(1, drive) / (std::string("I-") + code + ext);
  }

  test_support::ScratchFolder scratch_{"invctl-convert-e2e-"};
  fs::path dir_ = scratch_.path();
  fs::path machine_;
};

// Menu choice 4 with the data drive and the company, a command queued and
// Run Queue: the menu finds data of the older version and offers the
// conversion, which "GO" queues.
std::string choose_and_convert(char data_drive) {
  return std::string("4<Enter>") + data_drive + "<Enter>" + code +
         "<Enter><Enter>01/31/26<Enter><Enter>"
         "13<Enter>1<Enter>GO<Enter>";
}

TEST_F(ConvertEndToEnd, ConvertedDataIsNeverConvertedAgain) {
  const auto old = convert_test::old_company_files(three_items(), 2, "2.02");
  lay_out('A', old);
  lay_out('C', old);

  // The first conversion, from A onto C: the instructions, Enter.
  std::string screens = run(choose_and_convert('C') + "<Enter>");
  EXPECT_NE(screens.find("contains data created on an older"), std::string::npos);
  EXPECT_NE(screens.find("Insert a copy of your current I/C data disk in"), std::string::npos);
  auto on_c = company_files('C');
  ASSERT_TRUE(on_c.count(".XX")) << screens;
  // The three items joined into the index of the current layout.
  EXPECT_EQ(
      on_c.at(".XX"),
      std::string(reinterpret_cast<const char*>(convert_test::index_image({{2, 1}, {4, 3}, {10, 5}}).data()),
                  convert_test::index_image({{2, 1}, {4, 3}, {10, 5}}).size()));
  EXPECT_NE(on_c.at(".S").find("\r\n 8000.01 \r\n"), std::string::npos);
  EXPECT_EQ(on_c.at(".INV").size(), 6u * 73);
  EXPECT_FALSE(fs::exists(company_file('A', ".S")));

  // The company is worked on: status cell 1 and item 1's list price.
  std::string status = on_c.at(".S");
  const size_t cell_1 = status.find("\r\n") + 2;
  ASSERT_EQ(status.substr(cell_1, 5), " 7 \r\n");
  status.replace(cell_1, 5, " 9 \r\n");
  write_text(company_file('C', ".S"), status);
  std::string inv = on_c.at(".INV");
  inv[18] = char(0x42);  // the last byte of item 1's packed list price
  write_text(company_file('C', ".INV"), inv);
  const auto worked_on = company_files('C');

  // The same old data in drive A again; the data drive A holds it, so the
  // menu offers the conversion onto the program drive C again.
  lay_out('A', old);
  screens = run(choose_and_convert('A') + "<Enter> ");
  EXPECT_NE(screens.find("Drive A contains data created on an older"), std::string::npos);
  EXPECT_NE(screens.find("Error: Data Disk Already Converted"), std::string::npos);
  EXPECT_EQ(screens.find("Converting Inventory Items"), std::string::npos);
  // Every file on C as it was, and the old data on A left alone.
  EXPECT_EQ(company_files('C'), worked_on);
  std::map<std::string, std::string> old_text;
  for (const auto& [ext, b] : old) old_text[ext] = std::string(b.begin(), b.end());
  EXPECT_EQ(company_files('A'), old_text);
  // Back at the menu, on the converted company.
  const std::string final_screen = read_text(dir_ / "out.txt");
  EXPECT_NE(final_screen.find("Data Drive  : C"), std::string::npos) << final_screen;
}

}  // namespace
