// The item editor of Edit Accounts the way a user reaches it: a new
// installation, menu 2, Create Company (71), then Edit Accounts (72) and
// option 6, all typed, run by the real launcher and programs. The company
// files are checked byte for byte, and after every run every invariant of
// the item index, the sort chains and the bookmarks is checked on what the
// session left on the data drive, also when the session ends right after
// an add or a delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/address_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "launcher/launcher.h"
#include "maintenance/item_store_fixture.h"
#include "platform/headless.h"
#include "support/invctl_run.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;
using common::SortOrder;

constexpr std::string_view company = "C:I-ACME01";
constexpr int record_length = common::item_record_length;

// Menu 2, Create Company ACME01, then Edit Accounts and its option 6.
const std::string open_item_editor = "5<Enter>71<Enter>ACME01<Enter>Y<Enter>72<Enter>1<Enter>6<Enter>";
const std::string open_customer_editor = "5<Enter>71<Enter>ACME01<Enter>Y<Enter>72<Enter>1<Enter>3<Enter>";

// The keys of one item on the add screen, from its number to "All OK?".
struct TypedItem {
  std::string number, category, vendor, ref, description, reorder_point, department, tax, unit, reorder_qty,
      price;
  std::string keys() const {
    std::string k;
    for (const std::string* f : {&number, &category, &vendor, &ref, &description, &reorder_point, &department,
                                 &tax, &unit, &reorder_qty, &price})
      k += *f + "<Enter>";
    return k + "Y<Enter>";
  }
};
const TypedItem widget{"", "ab", "12", "V-1", "WIDGET", "5", "1", "N", "EA", "10", "12.50"};

Bytes word(int v) { return {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)}; }
Bytes chars(std::string_view t) { return Bytes(t.begin(), t.end()); }
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes sequential(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return chars(out);
}

// The files that adding `widget` as item 1 of a new company leaves.
Files first_item_files() {
  Files f;
  Bytes a;
  append(a, word(12));                              // primary vendor
  append(a, {0, 0, 5});                             // reorder point
  append(a, {0x81});                                // department 1, not taxable
  append(a, {0, 0, 10});                            // reorder quantity
  append(a, Bytes(6, 0));                           // units sold
  append(a, {0, 0, 0x04, 0xE2});                    // list price 1250 cents
  append(a, Bytes(9, 0));                           // layers
  append(a, chars("0001AB"));                       // item key
  append(a, chars("V-1         WIDGET         "));  // reference, description
  for (int i = 0; i < 6; ++i) append(a, word(-1));  // alone in every chain
  Bytes b(record_length, 0);
  b[8] = 'E', b[9] = 'A';
  Bytes inv = a;
  append(inv, b);
  f[".INV"] = inv;

  // Entries 0 and 1.
  f[".XX"] = common::encode_memory_image(Bytes{0, 0, 0, 0, 2, 0, 1, 0});

  std::vector<std::string> s = {" 22 "};
  for (int c = 1; c <= 22; ++c) {
    std::string v = "0";
    if (c == 5) v = "770101";
    if (c == 11 || c == 12 || c == 15 || c == 19 || c == 20 || c == 21 || c == 22) v = "1";
    if (c == 16 || c == 17) v = "2";
    if (c == 18) v = "8000.01";
    s.push_back(" " + v + " ");
  }
  s.push_back(" 1 ");
  for (int k = 1; k < 8; ++k) s.push_back(" 18 ");
  f[".S"] = sequential(s);

  f[".FKY"] = sequential({" 6 ", " 1 ", " 1 ", " 1 ", " 1 ", " 1 ", " 1 ", " 0 ", " 1 ",
                          "\"00012V-1         \"", " 1 ", "\"WIDGET         \"", " 1 ", "\"AB\""});
  return f;
}

class ItemEditorSession : public testing_files::ItemStore {
 protected:
  // Types `keys` into a new installation and runs until the keys are used
  // up while a program waits for one: the session ends there.
  void run(const std::string& keys) {
    launcher_.reset();
    session.reset();
    session = std::make_unique<plat::HeadlessMachine>(table);
    app::install_program_drive(session->dos(), 'C', table);
    if (free_clusters)
      session->dos().drive('C')->free_override = plat::FreeSpace{1, *free_clusters, 512, 30000};
    session->machine().set_program_listener([this](const std::string& name) {
      if (name == "C03MNU" && prepare && session->dos().exists(std::string(company) + ".S")) {
        const auto p = std::move(prepare);
        prepare = nullptr;
        p();
      }
    });
    session->machine().keyboard().set_before_wait([this] {
      screens.push_back(session->screen());
      if (fault_at > 0 && screens.back().find(fault_when) != std::string::npos) {
        plat::DriveFaults& f = session->dos().drive('C')->faults;
        f.fail_op = plat::FaultOp::any;
        f.fail_nth = fault_at;
        f.ops_seen = 0;
        fault_at = 0;
      }
      if (screens.back().find("Enter selection number") != std::string::npos)
        at_menu.push_back(company_files());
    });
    session->type(keys);
    launcher_ = std::make_unique<launcher::Launcher>(session->machine());
    try {
      launcher_->run({});
    } catch (const plat::ScriptExhausted&) {
    }
  }

  Files company_files() {
    Files out;
    for (const auto& f : session->dos().find(std::string(company) + ".*"))
      out[f.name.substr(f.name.find('.'))] = session->dos().read_all("C:" + f.name);
    return out;
  }
  bool shown(std::string_view t) const {
    return std::any_of(screens.begin(), screens.end(),
                       [&](const std::string& s) { return s.find(t) != std::string::npos; });
  }
  // The first screen that shows `t`.
  std::string screen_with(std::string_view t) const {
    for (const std::string& s : screens)
      if (s.find(t) != std::string::npos) return s;
    return {};
  }

  // Puts a company's files on this fixture's own drive, loads its status,
  // bookmarks and item index (into the fixture's block), so that the item
  // store's checks and the item maintenance work on them.
  void load(const Files& files) {
    rt.close_all();
    for (const auto& [ext, bytes] : files) put_file(ext, bytes);
    status = common::read_status_file(rt, testing_files::prefix);
    marks = common::read_sort_bookmarks(rt, testing_files::prefix);
    for (int32_t i = 0; i < block.size_bytes; ++i) rt.poke(block.segment, uint16_t(block.address + i), 0);
    common::load_memory_image(rt, 1, name(".XX"),
                              common::MemoryTarget{block.segment, block.address, block.size_bytes});
    common::open_item_file(rt, testing_files::prefix);
  }
  // Every invariant of the index, chains, bookmarks and status cells of the
  // files, and every live record pair inside the item file.
  void check_items(const Files& files) {
    SCOPED_TRACE("item invariants");
    load(files);
    check_structure();
    const int allocated = cell(common::status_cell::item_records_allocated);
    EXPECT_GE(int(files.at(".INV").size()), allocated * record_length);
  }

  // Before the item editor starts, the items `make` adds go into the new
  // company through the item maintenance.
  void prepare_items(std::function<void(maintenance::ItemMaintenance&)> make) {
    prepare = [this, make] {
      load(company_files());
      {
        maintenance::ItemMaintenance m(rt, std::string(testing_files::prefix), block, status, marks, 0);
        make(m);
        m.write_index_image();
        // As if the editor had proposed a number once.
        status.cell(common::status_cell::item_partition_count) = 1;
      }
      common::write_status_file(rt, testing_files::prefix, status);
      rt.close_all();
      for (const char* ext : {".INV", ".XX", ".S", ".FKY"})
        session->dos().write_all(std::string(company) + ext, file(ext));
    };
  }

  // Before the item editor starts, `count` items numbered 1.. with equal
  // keys go into the new company, written directly as the adds would have
  // left them (each chain in number order).
  void prepare_many_items(int count) {
    prepare = [this, count] {
      load(company_files());
      plat::Memory& memory = hm.memory();
      marks = {};
      for (int n = 1; n <= count; ++n) {
        common::Item it = item(n, 1, "R", "Part", "AA");
        for (common::ChainLinks& l : it.a.links)
          l = {int16_t(n < count ? 2 * n + 1 : -1), int16_t(n > 1 ? 2 * n - 3 : -1)};
        common::write_item_at(rt, 2 * n - 1, it, 0);
        memory.set_word(plat::linear(block.segment, uint16_t(block.address + 4 * n)), uint16_t(2 * n));
        memory.set_word(plat::linear(block.segment, uint16_t(block.address + 4 * n + 2)),
                        uint16_t(2 * n - 1));
        if ((n - 1) % 32 == 0) {
          common::BookmarkRow row;
          for (int k = 0; k < 3; ++k)
            row[size_t(k)] = {int16_t(2 * n - 1), common::sort_key(it.a, SortOrder(k))};
          marks.rows.push_back(row);
        }
      }
      for (int k = 0; k < 3; ++k)
        marks.head(SortOrder(k)) = 1, marks.tail(SortOrder(k)) = int16_t(2 * count - 1);
      status.cell(common::status_cell::item_index_end) = float(count + 1);
      status.cell(common::status_cell::item_records_allocated) = float(2 * count);
      status.cell(common::status_cell::item_partition_count) = 1;
      status.cell(common::status_cell::item_lowest_number) = 1;
      status.cell(common::status_cell::item_highest_number) = float(count);
      status.cell(common::status_cell::item_count) = float(count);
      maintenance::write_item_index_image(rt, testing_files::prefix, index(), status);
      common::write_sort_bookmarks(rt, testing_files::prefix, marks);
      check_structure();
      common::write_status_file(rt, testing_files::prefix, status);
      rt.close_all();
      for (const char* ext : {".INV", ".XX", ".S", ".FKY"})
        session->dos().write_all(std::string(company) + ext, file(ext));
    };
  }

  // Record A of item slot `record` in an item file.
  static common::ItemRecordA record_a(const Bytes& inv, int record) {
    return common::decode_item_a(
        std::span<const uint8_t>(inv).subspan(size_t(record - 1) * record_length, record_length));
  }

  plat::ProgramTable table = app::make_program_table();
  std::unique_ptr<plat::HeadlessMachine> session;
  std::unique_ptr<launcher::Launcher> launcher_;
  std::vector<std::string> screens;
  std::vector<Files> at_menu;  // the company files at every wait of the function menu
  std::function<void()> prepare;
  std::optional<int> free_clusters;  // of 512 bytes on the data drive; the host's when unset
  // From the first wait whose screen shows `fault_when`, operation number
  // `fault_at` on the data drive fails (0: no fault).
  int fault_at = 0;
  std::string fault_when;

  void sweep_faults(const std::string& keys, const std::string& when, const std::string& editor,
                    const std::function<void(const Files&)>& check);
};

TEST_F(ItemEditorSession, AddingTheFirstItemWritesItsRecordsIndexStatusAndBookmarks) {
  run(open_item_editor + "3<Enter>" + widget.keys());
  EXPECT_TRUE(shown("I/C - Editing Items: (C) ACME01"));
  const std::string first = screen_with(" Adding New Item");
  EXPECT_NE(first.find("Item No------------->1"), std::string::npos) << first;
  // The next add proposes 2.
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.back().find("Item No------------->2"), std::string::npos) << screens.back();
  EXPECT_NE(screens.back().find(" Enter new item number or press  F1"), std::string::npos);

  const Files got = company_files();
  for (const auto& [ext, bytes] : first_item_files()) EXPECT_EQ(got.at(ext), bytes) << ext;
  check_items(got);
}

TEST_F(ItemEditorSession, ChangingOnlyTheListPriceLeavesChainsAndBookmarks) {
  prepare_items([](maintenance::ItemMaintenance& m) {
    for (int n = 1; n <= 3; ++n) m.add(n, item(n, n, "R", n == 2 ? "Bolt" : "Nut", n == 3 ? "AA" : "BB"));
  });
  run(open_item_editor + "2<Enter>2<Enter>" +
      "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>" + "99.95<Enter>Y<Enter>");
  ASSERT_GE(at_menu.size(), 2u);
  const Files& before = at_menu.front();
  const Files& after = at_menu.back();
  EXPECT_EQ(after.at(".FKY"), before.at(".FKY"));
  EXPECT_EQ(after.at(".XX"), before.at(".XX"));
  Bytes expected = before.at(".INV");
  const size_t price_at = size_t(2) * record_length + common::item_a_offset::list_price;  // item 2: record 3
  const Bytes price = {0, 0, 0x27, 0x0b};                                                 // 9995 cents
  std::copy(price.begin(), price.end(), expected.begin() + long(price_at));
  EXPECT_EQ(after.at(".INV"), expected);
  check_items(after);
}

TEST_F(ItemEditorSession, ACategoryChangeMovesTheItemInTheCategoryChainOnly) {
  // Forty items in five categories, vendors and descriptions of their own.
  prepare_items([](maintenance::ItemMaintenance& m) {
    for (int n = 1; n <= 40; ++n) {
      const std::string category = std::string(1, char('A' + n % 5)) + "X";
      m.add(n, item(n, 100 - n, "R" + std::to_string(n % 7), "Part " + std::to_string(n % 11), category));
    }
  });
  // Item 17 ("CX") becomes "AX".
  run(open_item_editor +
      "2<Enter>17<Enter>ax<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>" +
      "<Enter>Y<Enter>");
  ASSERT_GE(at_menu.size(), 2u);
  const Files& before = at_menu.front();
  const Files& after = at_menu.back();
  load(before);
  check_structure();
  const auto chains_before = chains;
  check_items(after);
  EXPECT_EQ(chains[size_t(SortOrder::vendor)], chains_before[size_t(SortOrder::vendor)]);
  EXPECT_EQ(chains[size_t(SortOrder::description)], chains_before[size_t(SortOrder::description)]);
  // In the category chain item 17 (record 33) now stands last of the "AX"
  // items; the others keep their order.
  std::vector<int> expected = chains_before[size_t(SortOrder::category)];
  expected.erase(std::find(expected.begin(), expected.end(), 33));
  const auto first_bx = std::find_if(expected.begin(), expected.end(),
                                     [&](int r) { return record_a(after.at(".INV"), r).category() == "BX"; });
  expected.insert(first_bx, 33);
  EXPECT_EQ(chains[size_t(SortOrder::category)], expected);
  EXPECT_EQ(record_a(after.at(".INV"), 33).item_key, "0017AX");
  // Vendor and description links of every record are as they were.
  for (int r = 1; r < 80; r += 2)
    for (SortOrder o : {SortOrder::vendor, SortOrder::description})
      EXPECT_EQ(record_a(after.at(".INV"), r).chain(o), record_a(before.at(".INV"), r).chain(o)) << r;
}

TEST_F(ItemEditorSession, FieldChecksRefuseBadValuesAndTakeLowerCaseAnswers) {
  // Each refusal shows its message; the key after it clears the message
  // and the field is asked again.
  run(open_item_editor + "3<Enter>0<Enter><Enter><Enter>" +                 // 0, then the proposal
      "ab<Enter>0<Enter><Enter>12<Enter>V-1<Enter>WIDGET<Enter>5<Enter>" +  // vendor 0
      "0<Enter><Enter>2<Enter><Enter>1<Enter>" +                            // department 0, 2 of 1
      "x<Enter><Enter>n<Enter>EA<Enter>10<Enter>" +                         // tax "x", then "n"
      "-1.00<Enter><Enter>12.50<Enter>y<Enter>" +                           // negative price
      "1<Enter><Enter><F1>");                                               // item 1 exists
  for (std::string_view m :
       {"Error: Invalid Item Number", "Error: Invalid Primary Vendor Number", "Error: Invalid Department No",
        "Error: Invalid Response", "Error: Invalid List Price", "Error: Item Already Exists"}) {
    SCOPED_TRACE(m);
    EXPECT_TRUE(shown(m));
  }
  const Files got = company_files();
  const common::ItemRecordA a = record_a(got.at(".INV"), 1);
  EXPECT_EQ(a.department(), 1);
  EXPECT_FALSE(a.taxable());
  EXPECT_EQ(a.primary_vendor, 12);
  EXPECT_EQ(a.list_price, 1250);
  check_items(got);
}

TEST_F(ItemEditorSession, DeletesAreRefusedOnOrderThenOnBackorderThenOnHand) {
  prepare_items([](maintenance::ItemMaintenance& m) {
    common::Item on_order = item(1, 1, "R", "A", "AA");
    on_order.b.qty_on_order = 2, on_order.b.qty_on_backorder = 3, on_order.a.layer_qty = {5, 0, 0};
    common::Item on_backorder = item(2, 1, "R", "B", "AA");
    on_backorder.b.qty_on_backorder = 5, on_backorder.a.layer_qty = {0, 4, 0};
    common::Item on_hand = item(3, 1, "R", "C", "AA");
    on_hand.a.layer_qty = {0, 0, 1};
    common::Item gone = item(4, 1, "R", "D", "AA");
    gone.a.layer_qty = {0, 0, 0};
    for (const common::Item& it : {on_order, on_backorder, on_hand, gone})
      m.add(std::stoi(it.a.item_key.substr(0, 4)), it);
  });
  run(open_item_editor + "4<Enter>1<Enter><Enter>4<Enter>2<Enter><Enter>4<Enter>3<Enter><Enter>" +
      "4<Enter>4<Enter>Y<Enter>");
  for (std::string_view m :
       {"Error: This Item on Order", "Error: This Item on Backorder", "Error: This Item on Hand"}) {
    SCOPED_TRACE(m);
    const std::string s = screen_with(m);
    ASSERT_FALSE(s.empty());
    for (std::string_view line :
         {"This  item  cannot  be deleted", "at this time.", "To delete  this item,  deplete",
          "the 'On Hand' quantity to zero", "and remove  all  references to", "this item."})
      EXPECT_NE(s.find(line), std::string::npos) << line;
  }
  ASSERT_GE(at_menu.size(), 5u);
  EXPECT_EQ(at_menu[3], at_menu[0]);  // three refusals: nothing written
  EXPECT_TRUE(shown(" Delete item 4"));
  EXPECT_TRUE(shown("Item 4 Deleted"));
  check_items(at_menu.back());
  EXPECT_EQ(cell(common::status_cell::item_count), 3);
}

TEST_F(ItemEditorSession, WithSevenThousandNineHundredNinetyNineItemsTheStoreIsRefused) {
  prepare_many_items(7999);
  run(open_item_editor + "3<Enter><Enter>" +
      TypedItem{"", "ab", "12", "V-1", "WIDGET", "5", "1", "N", "EA", "10", "1"}.keys() + "<Enter>");
  // The add screen opened with 8000 proposed; the store was refused.
  EXPECT_TRUE(shown("Item No------------->8000"));
  EXPECT_TRUE(shown("Error: Item Limit Exceeded"));
  ASSERT_GE(at_menu.size(), 2u);
  EXPECT_EQ(at_menu.back(), at_menu.front());
}

TEST_F(ItemEditorSession, TheDiskSpaceCheckGuardsAddsChangesAndDeletes) {
  struct Case {
    std::string what;
    int free_clusters;
    std::string keys;
    bool refused;
  };
  // An add that needs a new record pair needs 2 + floor(4 h / 512) + 1 = 3
  // clusters, a change or delete floor(4 h / 512) + 1 = 1.
  const std::vector<Case> cases = {
      {"add, one cluster short", 2, "3<Enter>", true},
      {"add, exactly enough", 3, "3<Enter>" + widget.keys() + "<F1>", false},
      {"change", 0, "2<Enter>1<Enter>", true},
      {"delete", 0, "4<Enter>1<Enter>", true},
      {"delete, enough", 1, "4<Enter>1<Enter>Y<Enter>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screens.clear();
    at_menu.clear();
    free_clusters = c.free_clusters;
    prepare_items([](maintenance::ItemMaintenance& m) {
      common::Item it = item(1, 1, "R", "Part", "AA");
      it.a.layer_qty = {0, 0, 0};
      m.add(1, it);
    });
    run(open_item_editor + c.keys + "5<Enter>");
    EXPECT_EQ(shown("Error: Disk Capacity Exceeded"), c.refused);
    ASSERT_GE(at_menu.size(), 2u);
    EXPECT_EQ(at_menu.back() == at_menu.front(), c.refused);
    check_items(at_menu.back());
  }
}

TEST_F(ItemEditorSession, DisplayAndScrollShowTheItemScreen) {
  prepare_items([](maintenance::ItemMaintenance& m) {
    for (int n = 1; n <= 3; ++n)
      m.add(2 * n, item(2 * n, 40 + n, "REF" + std::to_string(n), "Part " + std::to_string(n), "AA"));
  });
  // Display item 4; then scroll from 3 (not an item: from 4 on), then all,
  // stopping (F3) and going on (F4) before every item.
  const std::string stop_go = "<F3><F4>";
  run(open_item_editor + "1<Enter>4<Enter><Enter>5<Enter>3<Enter>" + stop_go + stop_go + "5<Enter><Enter>" +
      stop_go + stop_go + stop_go);
  const std::string display = screen_with(" Display Of Item");
  for (std::string_view line :
       {"Item No------------->4", "Category Code------->AA", "Primary Vendor No--->42",
        "Vendor Reference No->REF2", "Description--------->Part 2", "Department No------->1",
        "Sales Tax? (Y/N)---->Y", "Stocking Unit------->EA", "List Price---------->1.04", "to continue"})
    EXPECT_NE(display.find(line), std::string::npos) << line << "\n" << display;
  EXPECT_TRUE(shown("Scrolling inventory items:"));
  // The item on the screen at each stop: the one shown before it.
  std::vector<std::string> at_stops;
  for (const std::string& sc : screens) {
    const size_t at = sc.find("Item No------------->");
    if (sc.find("==>STOPPED<==") != std::string::npos)
      at_stops.push_back(at == std::string::npos ? "-" : sc.substr(at + 21, 1));
  }
  EXPECT_EQ(at_stops, (std::vector<std::string>{"-", "4", "-", "2", "4"}));
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.back().find("Enter selection number"), std::string::npos);
}

TEST_F(ItemEditorSession, AnySequenceOfEditsKeepsTheItemInvariants) {
  const auto typed = [](std::string number, std::string category, std::string vendor,
                        std::string description) {
    return TypedItem{number, category, vendor, "R", description, "1", "1", "Y", "EA", "1", "1.00"}.keys();
  };
  run(open_item_editor + "3<Enter>" + typed("", "bb", "3", "Nut") + typed("", "aa", "1", "Bolt") +
      typed("", "bb", "2", "Nut") + typed("9", "cc", "1", "Washer") + typed("4", "aa", "3", "Bolt") + "<F1>" +
      // item 3 gets another description, item 2 another category and vendor
      "2<Enter>3<Enter><Enter><Enter><Enter>Anchor<Enter><Enter><Enter><Enter><Enter><Enter><Enter>Y<Enter>" +
      "2<Enter>2<Enter>dd<Enter>7<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>Y<Enter>" +
      "4<Enter>1<Enter>Y<Enter>4<Enter>9<Enter>Y<Enter>" +  // two deletes
      "3<Enter>" + typed("", "aa", "1", "Bolt") + typed("1", "bb", "3", "Nut") +
      "<F1>" +  // 5 proposed, 1 again
      // item 4 deleted, item 5 moved from "AA" to "EE": item 1, added again, stands after item 3
      "4<Enter>4<Enter>Y<Enter>2<Enter>5<Enter>ee<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><"
      "Enter>"
      "<Enter>Y<Enter>");
  EXPECT_TRUE(shown("Item No------------->5"));
  ASSERT_GE(at_menu.size(), 8u);
  for (size_t i = 0; i < at_menu.size(); ++i) {
    SCOPED_TRACE(i);
    check_items(at_menu[i]);
  }
  EXPECT_EQ(cell(common::status_cell::item_count), 4);
  EXPECT_EQ(cell(common::status_cell::item_lowest_number), 1);
  EXPECT_EQ(cell(common::status_cell::item_highest_number), 5);
  std::vector<std::string> categories;
  for (int r : chains[size_t(SortOrder::category)])
    categories.push_back(record_a(at_menu.back().at(".INV"), r).item_key);
  EXPECT_EQ(categories, (std::vector<std::string>{"0003BB", "0001BB", "0002DD", "0005EE"}));
}

// Every operation on the data drive from the question that confirms an
// edit on fails in turn, one per session: the session leaves the item files
// as they were before the edit or as the edit leaves them, never between.
void ItemEditorSession::sweep_faults(const std::string& keys, const std::string& when,
                                     const std::string& editor,
                                     const std::function<void(const Files&)>& check) {
  const auto two_items = [](maintenance::ItemMaintenance& m) {
    for (int n = 1; n <= 2; ++n) {
      common::Item it = item(n, n, "R", "Part", "AA");
      it.a.layer_qty = {0, 0, 0};
      m.add(n, it);
    }
  };
  prepare_items(two_items);
  run(editor + keys);
  ASSERT_FALSE(at_menu.empty());
  const Files before = at_menu.front();
  const Files whole = company_files();
  ASSERT_NE(whole, before);
  int k = 1;
  for (; k <= 80; ++k) {
    SCOPED_TRACE(k);
    prepare_items(two_items);
    fault_at = k;
    fault_when = when;
    run(editor + keys + "<Enter><Enter>");
    const Files left = company_files();
    if (session->dos().drive('C')->faults.ops_seen < k) {  // the edit ran out of operations first
      EXPECT_EQ(left, whole);
      break;
    }
    EXPECT_TRUE(left == before || left == whole);
    check(left);
    if (HasFailure()) break;
  }
  // Each edit takes several operations (the status file is one write).
  EXPECT_GT(k, 5);
}

TEST_F(ItemEditorSession, AFailedWriteInAnAddLeavesTheFilesAsBeforeOrWhole) {
  sweep_faults("3<Enter>" + widget.keys(), "All OK? (Y/N)", open_item_editor,
               [this](const Files& f) { check_items(f); });
}

TEST_F(ItemEditorSession, AFailedWriteInADeleteLeavesTheFilesAsBeforeOrWhole) {
  sweep_faults("4<Enter>1<Enter>Y<Enter>", " Delete item 1", open_item_editor,
               [this](const Files& f) { check_items(f); });
}

TEST_F(ItemEditorSession, TheInvctlCommandAddsTheFirstItem) {
  test_support::ScratchFolder scratch("invctl-items-");
  const std::filesystem::path keys = scratch.path() / "keys.txt";
  test_support::write_text(keys, open_item_editor + "3<Enter>" + widget.keys());
  const std::string command = test_support::headless_invctl_command(scratch.path() / "machine", keys,
                                                                    scratch.path() / "screens.txt") +
                              " >" + test_support::quoted((scratch.path() / "out.txt").string()) + " 2>&1";
  ASSERT_EQ(test_support::exit_status(std::system(command.c_str())), 0)
      << test_support::read_text(scratch.path() / "out.txt");
  EXPECT_NE(test_support::read_text(scratch.path() / "out.txt").find("Item No------------->2"),
            std::string::npos);
  for (const auto& [ext, bytes] : first_item_files()) {
    const std::string got = test_support::read_text(scratch.path() / "machine" / "C" / ("I-ACME01" + ext));
    EXPECT_EQ(Bytes(got.begin(), got.end()), bytes) << ext;
  }
}

// ---- the session ends right after an edit ----

TEST_F(ItemEditorSession, ASessionEndingRightAfterAnAddOrADeleteLeavesTheItemsWhole) {
  const TypedItem gadget{"", "cd", "7", "G-2", "GADGET", "1", "1", "Y", "EA", "2", "3.00"};
  const TypedItem bolt{"", "ab", "7", "B-3", "BOLT", "1", "1", "Y", "EA", "2", "0.10"};
  SCOPED_TRACE("after an add");
  run(open_item_editor + "3<Enter>" + widget.keys() + gadget.keys());
  Files left = company_files();
  check_items(left);
  EXPECT_EQ(cell(common::status_cell::item_count), 2);

  SCOPED_TRACE("after a delete");
  screens.clear();
  at_menu.clear();
  run(open_item_editor + "3<Enter>" + widget.keys() + gadget.keys() + bolt.keys() +
      "<F1>4<Enter>2<Enter>Y<Enter>");
  EXPECT_TRUE(shown("Item 2 Deleted"));
  left = company_files();
  check_items(left);
  EXPECT_EQ(cell(common::status_cell::item_count), 2);
  EXPECT_EQ(items.find(2), 0);
}

// Every ledger record of the file is named by one index entry (live or
// free), every live entry's record holds its number, and every address
// record is used by one customer or vendor or lies on the free list.
void check_ledger(ItemEditorSession& t, const Files& files) {
  SCOPED_TRACE("ledger invariants");
  plat::Runtime& rt = t.rt;
  rt.close_all();
  for (const auto& [ext, bytes] : files) t.put_file(ext, bytes);
  const common::StatusFile status = common::read_status_file(rt, testing_files::prefix);
  const auto& starts = status.section_start;
  common::LedgerIndex index;
  ASSERT_EQ(t.trap([&] {
    index = common::load_ledger_index(rt, testing_files::prefix, starts);
    common::check_ledger_index(index, starts);
  }),
            0);
  const int records = int(files.at(".L").size()) / 51;
  std::multiset<int> named;
  for (int i = 1; i < starts[common::ledger_section::end]; ++i) named.insert(index.entries[size_t(i)].record);
  std::multiset<int> all;
  for (int r = 1; r <= records; ++r) all.insert(r);
  EXPECT_EQ(named, all);

  common::open_ledger_file(rt, testing_files::prefix);
  std::multiset<int> used;
  for (int i = 1; i < starts[common::ledger_section::free_area]; ++i) {
    const common::LedgerRecord r = common::read_ledger_record(rt, index, i);
    EXPECT_EQ(common::ledger_key(r.number), index.entries[size_t(i)].key) << i;
    const bool partner =
        i >= starts[common::ledger_section::customers] && i < starts[common::ledger_section::extension];
    if (partner && r.class_or_address != 0 && r.class_or_address != 6 && r.class_or_address != 7)
      used.insert(r.class_or_address);
  }
  common::open_address_file(rt, testing_files::prefix);
  const common::AddressHeader header = common::read_address_header(rt);
  const Bytes& add = files.at(".ADD");
  std::multiset<int> free_list;
  for (int r = header.free_head; r > 1 && free_list.size() < 100 && size_t(r) * 90 <= add.size();
       r = add[size_t(r - 1) * 90] | add[size_t(r - 1) * 90 + 1] << 8)
    free_list.insert(r);
  std::multiset<int> expected;
  for (int r = 2; r <= header.last_allocated; ++r)
    if (r != 6 && r != 7) expected.insert(r);
  std::multiset<int> found = used;
  found.insert(free_list.begin(), free_list.end());
  EXPECT_EQ(found, expected);
  rt.close_all();
}

TEST_F(ItemEditorSession, ASessionEndingRightAfterAnAddOrADeleteLeavesTheCustomersWhole) {
  const std::string acme = "<Enter>Acme Corp<Enter>1 Main St<Enter>Springfield<Enter>12345<Enter>Y<Enter>";
  const std::string bell = "<Enter>Bell Ltd<Enter>2 High St<Enter>Shelbyville<Enter>67890<Enter>Y<Enter>";
  {
    SCOPED_TRACE("after an add");
    run(open_customer_editor + "3<Enter>" + acme + bell);
    check_ledger(*this, company_files());
    const common::StatusFile s = common::read_status_file(rt, testing_files::prefix);
    EXPECT_EQ(s.section_start[2] - s.section_start[1], 2);
  }
  {
    SCOPED_TRACE("after a delete");
    screens.clear();
    run(open_customer_editor + "3<Enter>" + acme + bell + "<F1>4<Enter>1<Enter>Y<Enter>");
    EXPECT_TRUE(shown("Customer 1 Deleted"));
    const Files left = company_files();
    check_ledger(*this, left);
    const common::StatusFile s = common::read_status_file(rt, testing_files::prefix);
    EXPECT_EQ(s.section_start[2] - s.section_start[1], 1);
  }
}

TEST_F(ItemEditorSession, AFailedWriteInACustomerAddLeavesTheFilesAsBeforeOrWhole) {
  sweep_faults("3<Enter><Enter>Acme Corp<Enter>1 Main St<Enter>Springfield<Enter>12345<Enter>Y<Enter>",
               "This address will be stored on disk", open_customer_editor,
               [this](const Files& f) { check_ledger(*this, f); });
}

}  // namespace
