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
#include "common/status_file.h"
#include "launcher/session_block.h"
#include "support/item_company.h"
#include "support/report_fixture.h"

namespace sales_analysis_test {

inline constexpr std::string_view prefix = "B:I-ACME01";
inline constexpr int index_capacity = 20;

using report_test::printed;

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

class SalesAnalysisTest : public report_test::ReportProgramTest {
 protected:
  // Starts C03ANL as command `current` with `queue` behind it.
  void start(launcher::QueueEntry current, std::vector<launcher::QueueEntry> queue = {{1, 51, 0}},
             std::string_view keys = {}) {
    setup.current = current;
    setup.queue = std::move(queue);
    run_item_report(
        "C03ANL", keys, {.id_line = printer_id_line}, index_capacity,
        [this](plat::Runtime& rt) { write_company(rt); },
        [this](const launcher::SessionBlock& s) {
          index_loaded_after = s.index_loaded();
          printer_id_after = s.printer_id_line();
          current_after = s.current_command();
          next_after = s.queued(0);
        });
  }
  void start(int option) { start({1, 34, uint8_t(option)}); }

  std::vector<SalesItem> items = sample_items();
  float journal_state = 2;
  std::string printer_id_line;

  int index_loaded_after = -1;
  std::string printer_id_after;
  launcher::QueueEntry current_after;
  launcher::QueueEntry next_after;

 private:
  void write_company(plat::Runtime& rt) const {
    common::CompanyConfig config = test_support::test_config("T-1986", "ACME SUPPLY CO");
    config.numbers[common::config_number::department_count] = 2;
    common::StatusFile status = test_support::write_new_company(rt, prefix, config);
    const common::IndexBlockRef block = test_support::clear_item_index_block(rt, index_capacity);
    status.cell(common::status_cell::item_index_capacity) = index_capacity + 0.01f;
    status.cell(common::status_cell::last_posting_date) = 860305;
    status.cell(common::status_cell::journal_state) = journal_state;
    ASSERT_NO_FATAL_FAILURE(report_test::add_items_through_maintenance(
        rt, prefix, block, status, 0, items, [](const SalesItem& t) { return make_item(t); }));
  }
};

}  // namespace sales_analysis_test
