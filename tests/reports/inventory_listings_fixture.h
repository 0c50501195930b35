// C03STK on the headless machine with the real launcher: a company of a
// few items added through the item maintenance (so that the index in block
// 4, the sort chains and the bookmarks are those the editor leaves), the
// listing printed to the printer, and the queue runner's view of the
// session when the program has ended.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/item_file.h"
#include "common/program_fixture.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "maintenance/create_company.h"
#include "maintenance/item_maintenance.h"
#include "maintenance/sort_bookmarks.h"
#include "reports/programs.h"

namespace inventory_listings_test {

inline constexpr std::string_view prefix = "B:I-ACME01";
inline constexpr int index_capacity = 20;

// The golden texts: one report line a row, each row ended by "|" so that
// its trailing blanks show; `printed` turns them into the printer's lines.
inline std::string printed(std::string_view golden) {
  std::string out;
  size_t from = golden.front() == '\n' ? 1 : 0;
  while (from < golden.size()) {
    const size_t bar = golden.find("|\n", from);
    out += std::string(golden.substr(from, bar - from)) + "\r\n";
    from = bar + 2;
  }
  return out;
}

struct TestItem {
  int number = 0;
  int vendor = 0;
  std::string ref;
  std::string description;
  std::string category;
  int department = 1;
  std::string unit = "EA";
  int sold_ptd = 0;
  float sold_ytd = 0;
  double reorder_point = 0;
  double reorder_qty = 0;
  double list_price = 0;
  std::array<double, 3> qty{};
  std::array<double, 3> cost{};
  double on_order = 0;
  double backorder = 0;
  std::array<double, common::item_branch_count> branch{};
};

inline common::Item make_item(const TestItem& t) {
  common::Item it;
  it.a.primary_vendor = int16_t(t.vendor);
  it.a.item_key = common::make_item_key(t.number, t.category);
  it.a.vendor_ref = common::fixed_width(t.ref, common::vendor_ref_width);
  it.a.description = common::fixed_width(t.description, common::description_width);
  it.a.department_tax = uint8_t(t.department);
  it.a.units_sold_ptd = int16_t(t.sold_ptd);
  it.a.units_sold_ytd = t.sold_ytd;
  it.a.reorder_point = t.reorder_point;
  it.a.reorder_qty = t.reorder_qty;
  it.a.list_price = t.list_price;
  it.a.layer_qty = t.qty;
  it.b.layer_cost = t.cost;
  it.b.stocking_unit = t.unit;
  it.b.qty_on_order = t.on_order;
  it.b.qty_on_backorder = t.backorder;
  it.b.branch_qty = t.branch;
  return it;
}

// Six items, added out of number order.
inline std::vector<TestItem> sample_items() {
  return {
      {.number = 40,
       .vendor = 3,
       .ref = "A-1",
       .description = "WASHER",
       .category = "B ",
       .unit = "BX",
       .sold_ptd = 2,
       .sold_ytd = 7,
       .reorder_point = 3,
       .reorder_qty = 6,
       .list_price = 500,
       .qty = {3, 1, 1},
       .cost = {400, 350, 300},
       .backorder = 2,
       .branch = {1, 1}},
      {.number = 10,
       .vendor = 7,
       .ref = "V-10",
       .description = "WIDGET LARGE",
       .category = "AB",
       .sold_ptd = 3,
       .sold_ytd = 12,
       .reorder_point = 5,
       .reorder_qty = 20,
       .list_price = 250,
       .qty = {4, 0, 0},
       .cost = {150, 0, 0},
       .on_order = 10,
       .branch = {1, 0}},
      {.number = 60,
       .vendor = 3,
       .ref = "A-60",
       .description = "ZINC PLATE",
       .category = "C ",
       .department = 2},
      {.number = 20,
       .vendor = 12,
       .ref = "N-20",
       .description = "BOLT 1/4",
       .category = "A ",
       .department = 2,
       .unit = "C ",
       .reorder_point = 10,
       .reorder_qty = 100,
       .list_price = 1200,
       .qty = {100, 50, 0},
       .cost = {900, 1000, 0},
       .backorder = 5,
       .branch = {20, 30}},
      {.number = 50,
       .vendor = 12,
       .ref = "N-50",
       .description = "WIDE TAPE",
       .category = "AB",
       .department = 2,
       .unit = "RL",
       .reorder_point = 5,
       .reorder_qty = 5,
       .list_price = 300,
       .qty = {5, 0, 0},
       .cost = {200, 0, 0}},
      {.number = 30,
       .vendor = 7,
       .ref = "V-30",
       .description = "WIDGET SMALL",
       .category = "A ",
       .sold_ptd = 1,
       .sold_ytd = 1,
       .reorder_point = 2,
       .reorder_qty = 10,
       .list_price = 99,
       .cost = {75, 0, 0}},
  };
}

class InventoryListingTest : public common_test::ProgramTest {
 protected:
  // Starts C03STK as command 25.`option` on the company of `items`; the
  // keys are typed as the program asks for them.
  void start(int option, std::string_view keys = {}) {
    launcher.reset();
    road.clear();
    shots.clear();
    at_queue_runner = false;
    setup.current = {1, 25, uint8_t(option)};
    setup.queue = {{1, 51, 0}};
    reports::register_programs(table);
    add_plain("C03SET", [this](plat::Runtime& rt) {
      set_up_session(rt);
      try {
        write_company(rt);
      } catch (const plat::RuntimeError& e) {
        ADD_FAILURE() << "company not written: error " << e.code;
        throw;
      }
      rt.chain("C:C03STK");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      at_queue_runner = true;
      index_loaded_after = s.index_loaded();
      printer_id_after = s.printer_id_line();
      queue_ended = s.queued(0).empty();
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
    run();
  }

  const std::string& printer_output() const { return hm->machine().printer().output(); }
  bool shown(std::string_view text) const {
    for (const common_test::Shot& s : shots)
      for (const std::string& r : s.rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<TestItem> items = sample_items();
  int branch_count = 0;
  std::string printer_id_line;
  int lines_per_page = 66;
  int page_foot_lines = 6;

  bool at_queue_runner = false;
  int index_loaded_after = -1;
  std::string printer_id_after;
  bool queue_ended = false;

 private:
  void set_up_session(plat::Runtime& rt) const {
    plat::Memory& m = rt.machine().memory();
    const auto a = launcher::LauncherArea::find(m);
    const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
    s.set_company_code("ACME01");
    s.set_as_of_date("03/31/86");
    s.set_today_date("04/02/86");
    s.set_print_destination(1);
    s.set_left_margin(0);
    s.set_line_end_mode(1);
    s.set_form_feed_flag(1);
    s.set_lines_per_page(uint8_t(lines_per_page));
    s.set_page_foot_lines(uint8_t(page_foot_lines));
    s.set_printer_id_line(printer_id_line);
    s.set_index_capacity(index_capacity);
    s.set_index_loaded(1);
  }

  void write_company(plat::Runtime& rt) const {
    std::vector<std::string> created;
    maintenance::write_new_company_files(rt, prefix, "T-1986", created);
    common::CompanyConfig config = common::new_company_config("T-1986");
    config.company_name = "ACME SUPPLY CO";
    config.numbers[common::config_number::department_count] = 2;
    config.texts[common::config_text::branch_count] = std::to_string(branch_count);
    common::write_configuration_file(rt, prefix, config);

    // The index where the queue runner leaves it: block 4.
    plat::Memory& m = rt.machine().memory();
    const auto area = launcher::LauncherArea::find(m);
    launcher::SharedMemory shared(*area);
    const int32_t size = common::index_entry_size * (index_capacity + 1);
    shared.allocate_block(4, size);
    const common::IndexBlockRef block{area->segment(), shared.block_address(4), size};
    for (int32_t i = 0; i < size; ++i) rt.poke(block.segment, uint16_t(block.address + i), 0);

    common::StatusFile status = common::read_status_file(rt, prefix);
    status.cell(common::status_cell::item_index_capacity) = index_capacity + 0.01f;
    maintenance::SortBookmarks marks = maintenance::read_sort_bookmarks(rt, prefix);
    common::open_item_file(rt, prefix);
    {
      maintenance::ItemMaintenance maintenance(rt, std::string(prefix), block, status, marks, branch_count);
      for (const TestItem& t : items)
        ASSERT_EQ(maintenance.add(t.number, make_item(t)), maintenance::ItemAddResult::added);
    }
    rt.close(common::slot::item);
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace inventory_listings_test
