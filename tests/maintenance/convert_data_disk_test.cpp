// C03UPG on the headless machine with the real launcher: a company of the
// older version on drive A (and its copy on the target) is converted, and
// the files written are compared byte for byte with the current layouts;
// data found converted, the refusals, the instruction and program-disk
// screens; full, failing and write-protected disks in the middle of the
// conversion, after which the old data is still whole and the conversion
// can be run again; and a whole session in which the queue runner's
// command 98 joins the partitions the converter wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/memory_image.h"
#include "common/program_fixture.h"
#include "launcher/system_block.h"
#include "maintenance/programs.h"
#include "old_company_files.h"
#include "platform/runtime_machine.h"
#include "tests/shell/queue_session_fixture.h"

namespace {

using namespace convert_test;
using common_test::ProgramTest;
using common_test::TestProgram;
using launcher::QueueEntry;

constexpr const char* code = "ACME01";

// The small company: items 1, 2 and 5 at old records 1, 3 and 2, two
// entries per old index partition.
std::vector<OldItem> small_items() {
  OldItem a;
  a.number = 1;
  a.old_record = 1;
  a.vendor = 20;
  a.reorder_point = 5;
  a.department_tax = 0x82;  // department 2, not taxable
  a.reorder_qty = 12;
  a.sold_ptd = 40000;  // beyond a 16-bit integer: becomes 0
  a.sold_ytd = 70000;
  a.list_price = 12345;
  a.qty = {3, 70000, 0};
  a.cost = {1000, 2000, 16777215};
  a.on_order = 4;
  a.backorder = 1;
  a.vendor_ref = "REF-B";
  a.description = "ANVIL";
  a.branch = {1, 2, 3, 0, 0, 0, 0, 0, 0, 65535};
  OldItem b;
  b.number = 2;
  b.old_record = 3;
  b.vendor = 10;
  b.sold_ptd = 7;
  b.sold_ytd = 9;
  b.list_price = 250;
  b.qty = {10, 0, 0};
  b.cost = {100, 0, 0};
  b.vendor_ref = "REF-A";
  b.description = "WIDGET";
  b.unit = "BX";
  OldItem c;
  c.number = 5;
  c.old_record = 2;
  c.vendor = 20;
  c.list_price = 99;
  c.qty = {1, 2, 3};
  c.cost = {5, 6, 7};
  c.vendor_ref = "REF-A";
  c.description = "BOLT";
  c.unit = "PR";
  return {a, b, c};
}

// The small company converted onto a diskette (three partitions). Vendor
// order: item 2, 5, 1 (records 3, 5, 1); description order: ANVIL, BOLT,
// WIDGET (records 1, 5, 3); category order: as converted (1, 3, 5).
std::map<std::string, Bytes> small_company_converted() {
  const std::vector<OldItem> items = small_items();
  std::map<std::string, Bytes> f;
  Bytes inv;
  const std::array<std::array<int, 6>, 3> links = {
      {{-1, 5, 5, -1, 3, -1}, {5, -1, -1, 5, 5, 1}, {1, 3, 3, 1, -1, 3}}};
  for (size_t i = 0; i < 3; ++i) {
    for (const Bytes& r : {new_record_a(items[i], links[i]), new_record_b(items[i])})
      inv.insert(inv.end(), r.begin(), r.end());
  }
  f[".INV"] = inv;
  f[".I1"] = index_image({{2, 1}, {4, 3}, {10, 5}}, 501);
  f[".I2"] = index_image({}, 501);
  f[".I3"] = index_image({}, 501);
  std::vector<std::string> cells = old_cells_1_14;
  for (const char* c : {"1", "4", "6", "500.03", "1", "1", "5", "3", "0", "0", "0", "0", "0", "0"})
    cells.push_back(c);
  f[".S"] = status_file(cells, old_starts);
  f[".FKY"] = bytes_of(lines({" 6 ", " 3 ", " 1 ", " 1 ", " 1 ", " 3 ", " 5 ", " 0 ", " 3 ",
                              "\"00010REF-A       \"", " 1 ", "\"ANVIL          \"", " 1 ", "\"  \""}));
  f[".CNF"] = converted_configuration();
  f[".L"] = old_company_files(items, 2, "2.02").at(".L");
  return f;
}

// The small company with its items in index order in the old item file
// (items 1, 2 and 5 at old records 1, 2 and 3): a converted target never
// holds item 2 at old record 2, where its record B lies.
std::vector<OldItem> small_items_in_order() {
  std::vector<OldItem> items = small_items();
  for (size_t i = 0; i < items.size(); ++i) items[i].old_record = int(i) + 1;
  return items;
}

// A configuration of the current form with a password (its stored form as
// it stands in the file) and a release tag.
constexpr const char* stored_password = "P4SSWD";
Bytes configuration_with_password() {
  std::vector<std::string> ls = {std::string(company_name) + "\x14" + stored_password + "\x14" + "860213"};
  for (const std::string& l : config_body()) ls.push_back(l);
  return bytes_of(lines(ls));
}

// The small company converted, its partitions joined by command 98 and
// worked on since: status cell 1 changed, item 1's list price changed, a
// password set.
std::map<std::string, Bytes> small_company_in_use() {
  std::map<std::string, Bytes> f = small_company_converted();
  for (const char* p : {".I1", ".I2", ".I3"}) f.erase(p);
  f[".XX"] = index_image({{2, 1}, {4, 3}, {10, 5}});
  std::vector<std::string> cells = old_cells_1_14;
  cells[0] = "8";
  for (const char* c : {"1", "4", "6", "8000.01", "1", "1", "5", "3", "0", "0", "0", "0", "0", "0"})
    cells.push_back(c);
  f[".S"] = status_file(cells, old_starts);
  f[".INV"][18] = 0x77;  // the last byte of item 1's list price
  f[".CNF"] = configuration_with_password();
  f[".ADD"] = Bytes{1, 0, 0, 0};
  return f;
}

// What the stand-in queue runner found when the converter chained to it.
struct AtQueueRunner {
  bool reached = false;
  QueueEntry queued_0;
  char data_drive = 0;
  int index_loaded = -1;
  common_test::Shot screen;
};

// The session's data drive, the kind of drive B and the program drive.
struct Drives {
  char data = 'B';
  plat::DriveKind target_kind = plat::DriveKind::removable;
  char program = 'C';
};

class ConvertProgram : public ProgramTest {
 protected:
  // Starts C03UPG for command 99 (menu 2) with the keys typed.
  void start(std::string_view keys, Drives d = {}) {
    launcher.reset();
    road.clear();
    shots.clear();
    seen = {};
    setup.current = {2, 99, 0};
    setup.queue = {};
    setup.data_drive = d.data;
    maintenance::register_programs(table);
    add_plain("C03SET", [d](plat::Runtime& rt) {
      plat::Memory& m = plat::machine_of(rt).memory();
      const auto a = launcher::LauncherArea::find(m);
      const launcher::SystemBlock sb(m, a->segment(), a->block_address(1));
      const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
      s.set_company_code(code);
      s.set_index_loaded(1);
      sb.set_drive_type('A', launcher::DriveType::removable);
      sb.set_drive_type('B', d.target_kind == plat::DriveKind::fixed ? launcher::DriveType::fixed
                                                                     : launcher::DriveType::removable);
      sb.set_drive_type('C', launcher::DriveType::fixed);
      if (d.program != 'C') {
        sb.set_program_drive_letter(d.program);
        sb.set_program_drive_type(uint8_t(launcher::DriveType::removable));
      }
      rt.chain("C:C03UPG");
    });
    add("C03QRN", [this](TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      seen = {true, s.queued(0), s.data_drive_letter(), s.index_loaded(), shot()};
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('A', plat::DriveKind::removable);
    hm->add_drive('B', d.target_kind);
    const std::string sys = lines({" 1 ", " 3 ", "ZEB Inventory Control", "I/C", "Inventory Control", " 1 ",
                                   "C03QRN.EXE", "C", " 1 ", " 3 ", "T-2024", "", " 0 "});
    hm->dos().write_all("C:C03SYCNF.ZEB", bytes_of(sys));
  }

  void lay_out(char drive, const std::map<std::string, Bytes>& files) {
    for (const auto& [ext, b] : files) hm->dos().write_all(std::string(1, drive) + ":I-" + code + ext, b);
  }
  std::map<std::string, Bytes> files_on(char drive) {
    std::map<std::string, Bytes> out;
    const std::string d(1, drive);
    for (const auto& f : hm->dos().find(d + ":I-*.*"))
      out[f.name.substr(8)] = hm->dos().read_all(d + ":" + f.name);
    return out;
  }
  plat::DriveFaults& faults(char drive) { return hm->dos().drive(drive)->faults; }
  // The files of the small company on A, and its copy on the target.
  void lay_out_small_company(char target = 'B') {
    const auto old = old_company_files(small_items(), 2, "2.02");
    lay_out('A', old);
    lay_out(target, old);
  }
  void expect_files(char drive, const std::map<std::string, Bytes>& want) {
    const auto got = files_on(drive);
    std::vector<std::string> got_names, want_names;
    for (const auto& [n, b] : got) got_names.push_back(n);
    for (const auto& [n, b] : want) want_names.push_back(n);
    EXPECT_EQ(got_names, want_names) << "files on " << drive;
    for (const auto& [name, b] : want) {
      if (!got.count(name)) continue;
      EXPECT_EQ(got.at(name), b) << drive << ": " << name;
    }
  }
  bool completion_queued() const { return seen.queued_0 == QueueEntry{2, 98, 0}; }

  AtQueueRunner seen;
};

// ---- the conversion ----

TEST_F(ConvertProgram, ConvertsTheOldItemsIndexStatusAndConfiguration) {
  start("<Enter>");
  lay_out_small_company();
  run();
  EXPECT_EQ(road, (std::vector<std::string>{"C00INIT", "C03SET", "C03UPG", "C03QRN"}));
  expect_files('B', small_company_converted());
  EXPECT_TRUE(hm->dos().find("B:IU*.*").empty());
  // Drive A keeps only what the conversion did not replace.
  const auto old = old_company_files(small_items(), 2, "2.02");
  expect_files('A', {{".CNF", old.at(".CNF")}, {".L", old.at(".L")}});

  // Command 98 follows, the data drive stays B, and block 4 is to be loaded anew.
  ASSERT_TRUE(seen.reached);
  EXPECT_TRUE(completion_queued());
  EXPECT_EQ(seen.data_drive, 'B');
  EXPECT_EQ(seen.index_loaded, 0);

  // The instruction screen.
  ASSERT_EQ(shots.size(), 1u);
  const common_test::Shot& first = shots.front();
  EXPECT_NE(first.row(0).find("Inventory Control"), std::string::npos);
  EXPECT_EQ(first.row(0).substr(72), " 2.99");
  EXPECT_NE(first.row(1).find("I/C - Convert Data Disk: (B) ACME01"), std::string::npos);
  EXPECT_EQ(first.row(11), std::string(15, ' ') + "Insert a copy of your current I/C data disk in");
  EXPECT_EQ(first.row(12), std::string(15, ' ') + "drive A. Another copy must be in drive B.");
  EXPECT_EQ(first.row(14).substr(0, 33), std::string(15, ' ') + "When ready, press ");
  EXPECT_EQ(first.attr(14, 34), common_test::inverse_attr);  // the Enter-key name
  EXPECT_EQ(first.row(16), std::string(15, ' ') + "Otherwise press  F1");
  EXPECT_EQ(first.attr(16, 31), common_test::inverse_attr);
  EXPECT_EQ(first.row(24).find_first_not_of(' '), std::string::npos);  // no key legend

  // The last progress line counts up to the old index end.
  const common_test::Shot& last = seen.screen;
  EXPECT_EQ(last.row(20), std::string(30, ' ') + "STATUS  4  :  4");
  EXPECT_EQ(last.row(21).substr(25), " Converting Inventory Items");
  EXPECT_EQ(last.attr(21, 26), common_test::highlighted_attr);
}

TEST_F(ConvertProgram, FiveHundredAndOneItemsOnAFixedDiskFillTwoPartitions) {
  // Items 1..501 at old records 501..1, 200 entries per old partition; the
  // descriptions fall as the numbers rise.
  std::vector<OldItem> items;
  for (int m = 1; m <= 501; ++m) {
    OldItem i;
    i.number = m;
    i.old_record = 502 - m;
    i.vendor = m % 7;
    i.vendor_ref = "R" + std::to_string(m);
    i.description = "D" + std::to_string(9999 - m);
    i.list_price = uint32_t(m * 100);
    i.qty = {uint32_t(m), 0, 0};
    items.push_back(i);
  }
  start("<Enter>", {'B', plat::DriveKind::fixed});
  const auto old = old_company_files(items, 200, "200.03");
  lay_out('A', old);
  run();
  ASSERT_TRUE(seen.reached);
  EXPECT_TRUE(completion_queued());
  EXPECT_EQ(seen.screen.row(20), std::string(30, ' ') + "STATUS  502  :  502");

  const auto got = files_on('B');
  // Partition 1 holds items 1 to 500, partition 2 item 501, 3 to 10 nothing.
  std::vector<std::pair<int, int>> first;
  for (int m = 1; m <= 500; ++m) first.emplace_back(2 * m, 2 * m - 1);
  EXPECT_EQ(got.at(".I1"), index_image(first, 501));
  EXPECT_EQ(got.at(".I2"), index_image({{1002, 1001}}, 501));
  for (int p = 3; p <= 10; ++p) EXPECT_EQ(got.at(".I" + std::to_string(p)), index_image({}, 501)) << p;
  EXPECT_FALSE(got.count(".I11"));

  std::vector<std::string> cells = old_cells_1_14;
  for (const char* c : {"1", "502", "1002", "500.1", "2", "1", "500", "500", "501", "501", "1"})
    cells.push_back(c);
  cells.resize(49, "0");
  EXPECT_EQ(got.at(".S"), status_file(cells, old_starts));

  // Records 1001 and 1002 are item 501, converted field by field.
  const Bytes& inv = got.at(".INV");
  ASSERT_EQ(inv.size(), 1002u * 73);
  const Bytes a(inv.begin() + 1000 * 73, inv.begin() + 1001 * 73);
  const Bytes want_a = new_record_a(items[500], {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 61), Bytes(want_a.begin(), want_a.begin() + 61));
  EXPECT_EQ(Bytes(inv.begin() + 1001 * 73, inv.end()), new_record_b(items[500]));

  // Bookmarks: rows 0 to 15; the last holds chain position 480: item 21
  // (record 41) by description, item 481 (record 961) by category.
  std::vector<std::string> fky;
  {
    const std::string text(got.at(".FKY").begin(), got.at(".FKY").end());
    for (size_t at = 0, end = 0; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      fky.push_back(text.substr(at, end - at));
  }
  ASSERT_EQ(fky.size(), 8u + 16 * 6);
  // The chains, walked through the records: categories as converted,
  // descriptions backwards; every link back matches its link forward.
  const auto link = [&](int record, int order, bool next) {
    const size_t at = size_t(record - 1) * 73 + 61 + 4 * size_t(order) + (next ? 0 : 2);
    return int(int16_t(inv[at] | inv[at + 1] << 8));
  };
  const auto walk = [&](int head, int order) {
    std::vector<int> out;
    for (int r = head, prev = -1; r != -1 && out.size() <= 501; prev = r, r = link(r, order, true)) {
      EXPECT_EQ(link(r, order, false), prev);
      out.push_back(r);
    }
    return out;
  };
  std::vector<int> forward, backward;
  for (int m = 1; m <= 501; ++m) forward.push_back(2 * m - 1), backward.insert(backward.begin(), 2 * m - 1);
  EXPECT_EQ(walk(1, 2), forward);
  EXPECT_EQ(walk(1001, 1), backward);
  const std::vector<int> by_vendor = walk(std::stoi(fky[1]), 0);
  ASSERT_EQ(by_vendor.size(), 501u);
  EXPECT_EQ(by_vendor.back(), std::stoi(fky[4]));
  // ... in the order of vendor number and reference.
  std::vector<std::pair<int, std::string>> vendor_keys;
  for (int r : by_vendor) {
    const size_t at = size_t(r - 1) * 73;
    vendor_keys.emplace_back(inv[at] | inv[at + 1] << 8,
                             std::string(inv.begin() + long(at + 34), inv.begin() + long(at + 46)));
  }
  EXPECT_TRUE(std::is_sorted(vendor_keys.begin(), vendor_keys.end()));

  EXPECT_EQ(fky[0], " 6 ");
  EXPECT_EQ(std::vector<std::string>(fky.begin() + 2, fky.begin() + 8),
            (std::vector<std::string>{" 1001 ", " 1 ", fky[4], " 1 ", " 1001 ", " 15 "}));
  EXPECT_EQ(std::vector<std::string>(fky.end() - 4, fky.end()),
            (std::vector<std::string>{" 41 ", "\"D9978          \"", " 961 ", "\"  \""}));
}

TEST_F(ConvertProgram, DataOfTheCurrentLayoutInDriveAIsNeverJoinedAsIfConverted) {
  // Drive A: a company of the current layout with a password.
  auto current = old_company_files(small_items(), 2, "8000.01");
  current[".CNF"] = configuration_with_password();
  // A conversion that wrote everything but its configuration.
  auto finished = small_company_converted();
  finished[".CNF"] = old_configuration();
  auto finished_completed = small_company_converted();
  finished_completed[".CNF"] = configuration_with_password();
  const auto old = old_company_files(small_items(), 2, "2.02");
  struct Case {
    std::string name;
    std::map<std::string, Bytes> target, want;
    std::string message;
    bool completion;
  };
  const std::vector<Case> cases = {
      {"the same data on the target", current, current, "Error: Data Disk Already Converted", true},
      {"a company in use on the target", small_company_in_use(), small_company_in_use(),
       "Error: Data Disk Already Converted", true},
      {"old data on the target", old, old, "Error: Converted Data In Drive A, Old Data In Drive B", false},
      {"nothing on the target", {}, {}, "Error: Invalid Data Disk In Drive B", false},
      // Only the configuration is written, keeping the password and the tag.
      {"a conversion without its configuration", finished, finished_completed, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("<Enter> ");
    lay_out('A', current);
    lay_out('B', c.target);
    faults('B').writes_seen = 0;
    run();
    ASSERT_TRUE(seen.reached);
    if (!c.message.empty()) {
      EXPECT_TRUE(shown(c.message));
      EXPECT_EQ(faults('B').writes_seen, 0);
    }
    expect_files('B', c.want);
    expect_files('A', current);
    EXPECT_TRUE(hm->dos().find("B:IU*.*").empty());
    EXPECT_EQ(seen.queued_0.command_number, c.completion ? 98 : 0);
  }
}

TEST_F(ConvertProgram, AnOldIndexWithoutItemsIsConvertedToAnEmptyCompany) {
  start("<Enter>");
  auto old = old_company_files({}, 2, "2.01");
  lay_out('A', old);
  lay_out('B', old);
  run();
  // Every file of a converted company, so that command 98 joins partitions
  // and not the old index: no items, the empty bookmarks.
  std::map<std::string, Bytes> want;
  want[".INV"] = {};
  for (const char* p : {".I1", ".I2", ".I3"}) want[p] = index_image({}, 501);
  std::vector<std::string> cells = old_cells_1_14;
  for (const char* c : {"1", "1", "0", "500.03", "0"}) cells.push_back(c);
  cells.resize(28, "0");
  want[".S"] = status_file(cells, old_starts);
  want[".FKY"] = bytes_of(lines({" 6 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 "}));
  want[".CNF"] = converted_configuration();
  want[".L"] = old.at(".L");
  expect_files('B', want);
  expect_files('A', {{".CNF", old.at(".CNF")}, {".L", old.at(".L")}});
  EXPECT_TRUE(completion_queued());
}

TEST_F(ConvertProgram, AConvertedTargetIsNeverConvertedAgain) {
  // Old data in drive A again, its records where a converted target holds
  // other things.
  const auto old = old_company_files(small_items_in_order(), 2, "2.02");
  // Converted, the partitions not yet joined by command 98.
  auto not_joined = small_company_converted();
  struct Case {
    std::string name;
    std::map<std::string, Bytes> target;
  } cases[] = {{"joined and in use", small_company_in_use()}, {"not yet joined", not_joined}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("<Enter> ");
    lay_out('A', old);
    lay_out('B', c.target);
    faults('B').writes_seen = 0;
    run();
    EXPECT_TRUE(shown("Error: Data Disk Already Converted"));
    EXPECT_FALSE(shown("Converting Inventory Items"));
    // Nothing written anywhere; command 98 loads the index (and joins the
    // partitions that are still to join).
    EXPECT_EQ(faults('B').writes_seen, 0);
    expect_files('B', c.target);
    expect_files('A', old);
    EXPECT_TRUE(completion_queued());
  }
}

TEST_F(ConvertProgram, AConversionThatEndedBeforeItsConfigurationIsCompletedOnce) {
  start("<Enter><Enter>");
  lay_out_small_company();
  run();
  ASSERT_TRUE(completion_queued());
  // Another copy of the old data in drive A; the target's item file holds
  // items 1 and 2 at records 1 and 3, where the old index names them, and
  // its configuration is not yet written.
  const auto old = old_company_files(small_items(), 2, "2.02");
  lay_out('A', old);
  auto converted = small_company_converted();
  const Bytes stale_configuration = bytes_of("stale\r\n");
  hm->dos().write_all(std::string("B:I-") + code + ".CNF", stale_configuration);
  seen = {};
  run();
  expect_files('B', converted);  // the configuration written, nothing else
  // Drive A as after a whole conversion.
  expect_files('A', {{".CNF", old.at(".CNF")}, {".L", old.at(".L")}});
  EXPECT_TRUE(completion_queued());
}

// ---- failures in the middle ----

TEST_F(ConvertProgram, AFullOrFailingTargetLeavesTheOldDataWholeAndTheConversionCanRunAgain) {
  // How many writes a whole conversion makes on B.
  start("<Enter>");
  lay_out_small_company();
  faults('B').writes_seen = 0;
  run();
  const int writes = faults('B').writes_seen;
  ASSERT_GT(writes, 20);

  struct Case {
    std::string name;
    std::function<void(plat::DriveFaults&)> fault;
    std::string message;
  };
  std::vector<Case> cases = {
      {"write protected", [](plat::DriveFaults& f) { f.write_protected = true; },
       "Data Disk Write Protected"},
      {"full from the start", [](plat::DriveFaults& f) { f.full_after = 0; },
       "Error: Disk Capacity Exceeded"},
  };
  for (int n = 1; n <= writes; n += std::max(1, writes / 12)) {
    cases.push_back({"disk full at write " + std::to_string(n),
                     [n](plat::DriveFaults& f) { f.fail_nth_write = n; }, "Error: Disk Capacity Exceeded"});
  }
  for (int n : {writes - 1, writes}) {
    cases.push_back({"not ready at write " + std::to_string(n),
                     [n](plat::DriveFaults& f) {
                       f.fail_nth_write = n;
                       f.fail_nth_write_code = 71;
                     },
                     "Terminal error  71"});
  }
  const auto old = old_company_files(small_items(), 2, "2.02");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("<Enter><Enter><Enter>");
    lay_out_small_company();
    faults('B') = plat::DriveFaults{};
    c.fault(faults('B'));
    run();
    EXPECT_TRUE(shown(c.message));
    ASSERT_TRUE(seen.reached);
    EXPECT_EQ(seen.queued_0.command_number, 0);  // no command 98, the queue ended
    expect_files('A', old);
    faults('B') = plat::DriveFaults{};
    EXPECT_TRUE(hm->dos().find("B:IU*.*").empty());  // no half-written file left behind
    // The target still has its old configuration, so the menu offers the
    // conversion again, and it gives the same result as one run.
    EXPECT_EQ(files_on('B').at(".CNF"), old.at(".CNF"));
    seen = {};
    run();
    EXPECT_TRUE(completion_queued());
    expect_files('B', small_company_converted());
  }
}

TEST_F(ConvertProgram, AWriteProtectedSourceDiskStopsOnlyAfterTheTargetIsWhole) {
  start("<Enter><Enter>");
  lay_out_small_company();
  faults('A').write_protected = true;
  run();
  EXPECT_TRUE(shown("Terminal error  70"));
  EXPECT_TRUE(shown("Data Disk Write Protected"));
  faults('A') = plat::DriveFaults{};
  expect_files('A', old_company_files(small_items(), 2, "2.02"));
  expect_files('B', small_company_converted());
  EXPECT_EQ(seen.queued_0.command_number, 0);
}

// ---- refusals and the screens ----

TEST_F(ConvertProgram, AnInvalidDiskInDriveAShowsTheInstructionsAgain) {
  start("<Enter> <F1>");
  auto old = old_company_files(small_items(), 2, "2.02");
  lay_out('B', old);
  run();
  EXPECT_TRUE(shown("Error: Invalid Data Disk In Drive A"));
  ASSERT_EQ(shots.size(), 3u);  // instructions, the message, the instructions again
  EXPECT_NE(shots[2].row(11).find("Insert a copy"), std::string::npos);
  EXPECT_EQ(shots[2].row(24).find_first_not_of(' '), std::string::npos);
  expect_files('B', old);
  EXPECT_TRUE(files_on('A').empty());
  EXPECT_EQ(seen.queued_0.command_number, 0);  // F1: nothing to complete
}

TEST_F(ConvertProgram, TheInstructionKeys) {
  // A letter beeps, F2 and backspace draw the screen again, F1 leaves.
  start("x<F2><BS><F1>");
  lay_out_small_company();
  const auto before = files_on('B');
  run();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[1].beeps, shots[0].beeps + 1);
  for (const auto& s : shots) EXPECT_NE(s.row(14).find("When ready, press"), std::string::npos);
  EXPECT_EQ(files_on('B'), before);
  EXPECT_EQ(road.back(), "C03QRN");
  EXPECT_EQ(seen.queued_0.command_number, 0);
}

TEST_F(ConvertProgram, TooManyItemsForADisketteWritesNothing) {
  start("<Enter> ");
  auto old = old_company_files(small_items(), 2, "2.02");
  // An old index end of 1501: more items than three partitions hold.
  std::string s(old[".S"].begin(), old[".S"].end());
  s.replace(s.find("\r\n 4 \r\n 0 \r\n 2.02"), 7, "\r\n 1501 \r\n");
  old[".S"] = bytes_of(s);
  lay_out('A', old);
  lay_out('B', old);
  run();
  EXPECT_TRUE(shown("Error: Too Many Items To Convert"));
  expect_files('A', old);
  expect_files('B', old);
  EXPECT_EQ(seen.queued_0.command_number, 0);
}

TEST_F(ConvertProgram, DataDriveAConvertsOntoTheProgramDrive) {
  start("<Enter>", {'A'});
  lay_out_small_company('C');
  run();
  EXPECT_NE(shots.front().row(1).find("(A) ACME01"), std::string::npos);
  EXPECT_NE(shots.front().row(12).find("Another copy must be in drive C."), std::string::npos);
  EXPECT_EQ(seen.data_drive, 'C');
  EXPECT_TRUE(completion_queued());
  // Ten partitions on the fixed disk.
  const auto got = files_on('C');
  EXPECT_EQ(got.at(".I1"), index_image({{2, 1}, {4, 3}, {10, 5}}, 501));
  EXPECT_TRUE(got.count(".I10"));
  const std::string status(got.at(".S").begin(), got.at(".S").end());
  EXPECT_EQ(status.substr(0, 6), " 49 \r\n");
  EXPECT_NE(status.find("\r\n 500.1 \r\n"), std::string::npos);
  EXPECT_EQ(got.at(".CNF"), converted_configuration());
}

TEST_F(ConvertProgram, DriveAIsNeverTheTarget) {
  // Data drive A on a system started from A: old and new files would be
  // the same files.
  start(" ", {'A', plat::DriveKind::removable, 'A'});
  for (const char* f : {"C03QRN.EXE", "C03SYCNF.ZEB"})
    hm->dos().write_all(std::string("A:") + f, hm->dos().read_all(std::string("C:") + f));
  const auto old = old_company_files(small_items(), 2, "2.02");
  lay_out('A', old);
  run();
  EXPECT_TRUE(shown("Error: Cannot Convert Onto Drive A"));
  ASSERT_TRUE(seen.reached);
  EXPECT_EQ(seen.queued_0.command_number, 0);
  expect_files('A', old);
}

TEST_F(ConvertProgram, TheProgramDiskIsAskedForBeforeLeaving) {
  start("<Enter>x<Enter><Enter>");
  lay_out_small_company();
  hm->dos().remove("C:C03SYCNF.ZEB");
  const std::vector<uint8_t> sys = bytes_of(lines({" 1 ", " 3 "}));
  int prompts = 0;
  hm->machine().keyboard().set_before_wait([&] {
    shots.push_back(shot());
    if (shots.back().row(11).find("Be sure the I/C program disk is in drive C") != std::string::npos &&
        ++prompts == 2)
      hm->dos().write_all("C:C03SYCNF.ZEB", sys);
  });
  run();
  EXPECT_EQ(prompts, 2);
  const common_test::Shot& prompt = shots[1];
  EXPECT_EQ(prompt.row(12).substr(18, 6), "Press ");
  EXPECT_EQ(prompt.attr(12, 25), common_test::inverse_attr);
  EXPECT_EQ(shots[2].beeps, shots[1].beeps + 1);  // the "x"
  EXPECT_TRUE(completion_queued());
  expect_files('B', small_company_converted());
}

// ---- a whole session: the menu queues 99, the queue runner runs 98 ----

// The names of the files that two sets do not hold alike.
std::vector<std::string> differing(const std::map<std::string, Bytes>& got,
                                   const std::map<std::string, Bytes>& want) {
  std::vector<std::string> out;
  for (const auto& [name, b] : got)
    if (!want.count(name) || want.at(name) != b) out.push_back(name);
  for (const auto& [name, b] : want)
    if (!got.count(name)) out.push_back(name + " (missing)");
  return out;
}

class ConvertSession : public shell_test::QueueSessionTest {};

TEST_F(ConvertSession, TheQueueRunnerJoinsTheConvertedPartitions) {
  menu_stand_in({{2, 99, 0}});
  boot("<Enter>");
  hm->add_drive('A', plat::DriveKind::removable);
  company = code;
  // The data drive is the fixed disk C: the old data on A and its copy on C.
  const auto old = old_company_files(small_items(), 2, "2.02");
  for (const auto& [ext, b] : old) {
    hm->dos().write_all(std::string("A:I-") + code + ext, b);
    hm->dos().write_all(std::string("C:I-") + code + ext, b);
  }
  run();
  EXPECT_EQ(starts_of("C03UPG"), 1);
  EXPECT_EQ(starts_of("C03QRN"), 3);  // the first run, before 99 and before 98
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.back().program, "C03MNU");
  EXPECT_EQ(started.back().index_loaded, 1);

  // The joined index of the three items, the pieces gone, the status in the
  // current layout with the partition's figures.
  const std::string prefix = std::string("C:I-") + code;
  EXPECT_EQ(hm->dos().read_all(prefix + ".XX"), index_image({{2, 1}, {4, 3}, {10, 5}}));
  for (int p = 1; p <= 10; ++p) EXPECT_FALSE(hm->dos().exists(prefix + ".I" + std::to_string(p))) << p;
  const std::string status = read_file(prefix + ".S");
  EXPECT_EQ(status.substr(0, 6), " 49 \r\n");
  EXPECT_NE(status.find("\r\n 8000.01 \r\n 1 \r\n 1 \r\n 5 \r\n 3 \r\n"), std::string::npos);
  EXPECT_EQ(hm->dos().read_all(prefix + ".INV"), small_company_converted().at(".INV"));
  EXPECT_FALSE(hm->dos().exists(std::string("A:I-") + code + ".S"));
}

TEST_F(ConvertSession, AFaultAtAnyWriteThenASecondRunConvertsExactlyOnce) {
  const std::string prefix = std::string("I-") + code;
  const auto old = old_company_files(small_items(), 2, "2.02");
  const auto company_files = [&](char drive) {
    std::map<std::string, Bytes> out;
    const std::string d(1, drive);
    for (const auto& f : hm->dos().find(d + ":" + prefix + ".*"))
      out[f.name.substr(prefix.size())] = hm->dos().read_all(d + ":" + f.name);
    return out;
  };
  const auto disk_c = [&]() -> plat::DriveFaults& { return hm->dos().drive('C')->faults; };
  // One machine for every run: the menu queues command 99 over the old
  // data on A and its copy on C at every start of a session.
  menu_stand_in({{2, 99, 0}});
  company = code;
  boot("");
  hm->add_drive('A', plat::DriveKind::removable);
  const auto session = [&](std::string_view keys) {
    menu_starts = 0;
    hm->type(keys);
    run();
  };
  // The old data laid out again, and a session in which the n-th write on
  // C fails (0: none); the run stops where a key is wanted and none is
  // left, as if the machine were switched off there. The writes it made.
  const auto first_session = [&](int fail_at) {
    for (char d : {'A', 'C'}) {
      for (const auto& [name, b] : company_files(d))
        hm->dos().remove(std::string(1, d) + ":" + prefix + name);
      for (const auto& [ext, b] : old) hm->dos().write_all(std::string(1, d) + ":" + prefix + ext, b);
    }
    disk_c() = plat::DriveFaults{};
    disk_c().fail_nth_write = fail_at;
    session("<Enter>");
    const int writes = disk_c().writes_seen;
    disk_c() = plat::DriveFaults{};
    return writes;
  };
  const int writes = first_session(0);
  ASSERT_GT(writes, 20);
  const auto converted_c = company_files('C');
  const auto converted_a = company_files('A');
  ASSERT_TRUE(converted_c.count(".XX"));
  ASSERT_FALSE(converted_a.count(".S"));

  // Sixteen writes spread over the session by default, the first and the
  // last among them; every write with CONVERT_FAULT_SWEEP=every (a run of
  // minutes, for a change to the conversion or the join).
  const char* sweep = std::getenv("CONVERT_FAULT_SWEEP");
  const bool every = sweep != nullptr && std::string_view(sweep) == "every";
  std::vector<int> points;
  for (int k = 0; k < 16; ++k) points.push_back(1 + k * (writes - 1) / 15);
  if (every) {
    points.clear();
    for (int n = 1; n <= writes; ++n) points.push_back(n);
  }
  for (int n : points) {
    SCOPED_TRACE("write " + std::to_string(n));
    first_session(n);
    // Either the target still has the old configuration, for which the
    // menu offers the conversion again, and drive A is whole; or the
    // company is converted and at most its join is left to do, which the
    // converter tells with "Data Disk Already Converted".
    const bool converted = company_files('C').at(".CNF") != old.at(".CNF");
    if (!converted) {
      EXPECT_EQ(differing(company_files('A'), old), std::vector<std::string>{});
    }
    // The user runs the conversion again.
    session(converted ? "<Enter> " : "<Enter>");
    EXPECT_EQ(hm->keys().remaining(), 0u);
    EXPECT_EQ(differing(company_files('C'), converted_c), std::vector<std::string>{});
    EXPECT_EQ(differing(company_files('A'), converted_a), std::vector<std::string>{});
  }
}

}  // namespace
