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
#include "common/status_file.h"
#include "launcher/session_block.h"
#include "support/item_company.h"
#include "support/report_fixture.h"

namespace inventory_listings_test {

// Handed to both the company writer and the item maintenance, so that they work on the same files.
inline constexpr std::string_view prefix = "B:I-ACME01";
// Room for 20 items. The index block and the capacity cell of the status are both made from it and
// have to agree.
inline constexpr int index_capacity = 20;

using report_test::printed;

// One item in the form a test writes it. Fields a test leaves out keep their defaults. Costs and
// prices are in cents, so a list_price of 250 prints as 2.50.
struct TestItem {
  int number = 0;
  int vendor = 0;
  std::string ref;
  std::string description;
  // Give it in full width, "B " for B: make_item passes it on as it stands and pads only the
  // reference and description.
  std::string category;
  int department = 1;
  std::string unit = "EA";
  int sold_ptd = 0;
  float sold_ytd = 0;
  double reorder_point = 0;
  double reorder_qty = 0;
  double list_price = 0;
  // Quantities by cost layer. The on-hand figure of the listings is their sum: 3 + 1 + 1 = 5 for
  // item 40.
  std::array<double, 3> qty{};
  // Cost of one unit in each layer. The first is the one the listings show as the last cost.
  std::array<double, 3> cost{};
  double on_order = 0;
  double backorder = 0;
  // What each branch holds out of the quantity on hand; the central location has the rest.
  std::array<double, common::item_branch_count> branch{};
};

// Spreads the fields over the two halves of an item record. Vendor and period sales are narrowed
// to 16 bits and the department to 8, so test values have to stay within those ranges.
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
  // The order is part of the data. Items with equal categories are listed in the order added, and
  // the count sheet tests take item 10 as element 1. Item 50 has exactly its reorder point on
  // hand, and 30 and 60 have nothing, which are the edge cases of the low balance and cost layer
  // listings.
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

// Set the input members first, call start(), then read the output and the _after members. The
// items are copied from sample_items for each test.
class InventoryListingTest : public report_test::ReportProgramTest {
 protected:
  // Starts C03STK as command 25.`option` on the company of `items`; the
  // keys are typed as the program asks for them.
  void start(int option, std::string_view keys = {}) {
    setup.current = {1, 25, uint8_t(option)};
    // 51 waits in the queue so that a run which clears the queue can be told from one that leaves
    // it.
    setup.queue = {{1, 51, 0}};
    run_item_report(
        "C03STK", keys,
        {.lines_per_page = lines_per_page, .page_foot_lines = page_foot_lines, .id_line = printer_id_line},
        index_capacity, [this](plat::Runtime& rt) { write_company(rt); },
        [this](const launcher::SessionBlock& s) {
          index_loaded_after = s.index_loaded();
          printer_id_after = s.printer_id_line();
          queue_ended = s.queued(0).empty();
        });
  }

  std::vector<TestItem> items = sample_items();
  int branch_count = 0;
  std::string printer_id_line;
  int lines_per_page = 66;
  int page_foot_lines = 6;

  // -1 until a run has ended, so that 0 has to come from the session itself.
  int index_loaded_after = -1;
  std::string printer_id_after;
  // True when the first queue slot is empty, which here means that command 51 is gone.
  bool queue_ended = false;

 private:
  // The company and an emptied index block must exist before the items are added, because the
  // maintenance enters each item in that block.
  void write_company(plat::Runtime& rt) const {
    common::CompanyConfig config = test_support::test_config("T-1986", "ACME SUPPLY CO");
    config.numbers[common::config_number::department_count] = 2;
    // The configuration keeps the branch count as text, unlike the number of departments.
    config.texts[common::config_text::branch_count] = std::to_string(branch_count);
    common::StatusFile status = test_support::write_new_company(rt, prefix, config);
    const common::IndexBlockRef block = test_support::clear_item_index_block(rt, index_capacity);
    // Slightly above the whole number, so that cutting off the fraction gives 20 and not 19.
    status.cell(common::status_cell::item_index_capacity) = index_capacity + 0.01f;
    // A fatal failure while adding leaves this function at once. The macro can only be used
    // because the function returns void.
    ASSERT_NO_FATAL_FAILURE(report_test::add_items_through_maintenance(
        rt, prefix, block, status, branch_count, items, [](const TestItem& t) { return make_item(t); }));
  }
};

}  // namespace inventory_listings_test
