// C03ANL on the headless machine with the real launcher: a company of a
// few items with sales figures added through the item maintenance (so that
// the index in block 4, the category chain and the bookmarks are those the
// editor leaves), the analysis printed to the printer, and the queue
// runner's view of the session when the program has ended.
#pragma once

#include <gtest/gtest.h>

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

namespace sales_analysis_test {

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

struct SalesItem {
  int number = 0;
  std::string description;
  std::string category;
  int department = 1;
  int sold_ptd = 0;
  double cost_ptd = 0;
  double sales_ptd = 0;
  float sold_ytd = 0;
  double cost_ytd = 0;
  double sales_ytd = 0;
};

inline common::Item make_item(const SalesItem& t) {
  common::Item it;
  it.a.primary_vendor = 1;
  it.a.item_key = common::make_item_key(t.number, t.category);
  it.a.description = common::fixed_width(t.description, common::description_width);
  it.a.department_tax = uint8_t(t.department);
  it.a.units_sold_ptd = int16_t(t.sold_ptd);
  it.a.units_sold_ytd = t.sold_ytd;
  it.b.cost_of_sales_ptd = t.cost_ptd;
  it.b.cost_of_sales_ytd = t.cost_ytd;
  it.b.sales_ptd = t.sales_ptd;
  it.b.sales_ytd = t.sales_ytd;
  it.b.stocking_unit = "EA";
  return it;
}

// Six items, added out of number order; department count 2, so item 50
// (department 3) is in no department.
inline std::vector<SalesItem> sample_items() {
  return {
      {40, "WASHER", "B ", 2, 1, 30000, 100, 4, 100000, 100},
      {10, "WIDGET LARGE", "AB", 1, 3, 15000, 20000, 12, 60000, 100000},
      {60, "ZINC PLATE", "C ", 1, 0, 0, 0, 1, 800, 1000},
      {20, "BOLT 1/4", "A ", 2, 2, 15100, 20000, 5, 9000, 10000},
      {50, "WIDE TAPE", "AB", 3, 1, 700, 1000, 2, 7, 100},
      {30, "WIDGET SMALL", "A ", 1, 0, 0, 0, -1, 500, 1000},
  };
}

class SalesAnalysisTest : public common_test::ProgramTest {
 protected:
  // Starts C03ANL as command `current` with `queue` behind it.
  void start(launcher::QueueEntry current, std::vector<launcher::QueueEntry> queue = {{1, 51, 0}},
             std::string_view keys = {}) {
    launcher.reset();
    road.clear();
    shots.clear();
    at_queue_runner = false;
    setup.current = current;
    setup.queue = std::move(queue);
    reports::register_programs(table);
    add_plain("C03SET", [this](plat::Runtime& rt) {
      set_up_session(rt);
      try {
        write_company(rt);
      } catch (const plat::RuntimeError& e) {
        ADD_FAILURE() << "company not written: error " << e.code;
        throw;
      }
      rt.chain("C:C03ANL");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      at_queue_runner = true;
      index_loaded_after = s.index_loaded();
      printer_id_after = s.printer_id_line();
      current_after = s.current_command();
      next_after = s.queued(0);
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
    run();
  }
  void start(int option) { start({1, 34, uint8_t(option)}); }

  const std::string& printer_output() const { return hm->machine().printer().output(); }

  std::vector<SalesItem> items = sample_items();
  float journal_state = 2;
  std::string printer_id_line;

  bool at_queue_runner = false;
  int index_loaded_after = -1;
  std::string printer_id_after;
  launcher::QueueEntry current_after;
  launcher::QueueEntry next_after;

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
    s.set_lines_per_page(66);
    s.set_page_foot_lines(6);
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
    status.cell(common::status_cell::last_posting_date) = 860305;
    status.cell(common::status_cell::journal_state) = journal_state;
    maintenance::SortBookmarks marks = maintenance::read_sort_bookmarks(rt, prefix);
    common::open_item_file(rt, prefix);
    {
      maintenance::ItemMaintenance maintenance(rt, std::string(prefix), block, status, marks, 0);
      for (const SalesItem& t : items)
        ASSERT_EQ(maintenance.add(t.number, make_item(t)), maintenance::ItemAddResult::added);
    }
    rt.close(common::slot::item);
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace sales_analysis_test
