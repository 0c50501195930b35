// An item store for tests: the index in a block of emulated memory, a new
// company's status cells and bookmarks, the item file open in slot 3, and
// checks of every invariant of the index, the chains and the bookmarks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/company_files_fixture.h"
#include "common/item_file.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "maintenance/item_maintenance.h"
#include "maintenance/sort_chains.h"
#include "support/item_structure.h"

namespace testing_files {

struct ItemStore : CompanyFiles {
  common::IndexBlockRef block{0x2000, 0x0000, 4 * 8001};
  common::StatusFile status = common::new_company_status(860131);
  common::SortBookmarks marks;
  maintenance::ItemMaintenance items{rt, std::string(prefix), block, status, marks, 2};

  void SetUp() override { common::open_item_file(rt, prefix); }
  void TearDown() override { rt.close_all(); }

  int cell(int i) const { return int(status.cell(i)); }
  maintenance::ItemIndexBlock index() { return maintenance::ItemIndexBlock(rt, block); }

  static common::Item item(int number, int vendor, std::string_view ref, std::string_view description,
                           std::string_view category) {
    common::Item it;
    it.a.primary_vendor = int16_t(vendor);
    it.a.item_key = common::make_item_key(number, category);
    it.a.vendor_ref = common::fixed_width(ref, 12);
    it.a.description = common::fixed_width(description, 15);
    it.a.list_price = 100 + number;
    it.a.layer_qty = {double(number), 0, 1};
    it.b.layer_cost = {double(number) * 3, 0, 0};
    it.b.branch_qty = {double(number), 2};
    it.b.stocking_unit = "EA";
    return it;
  }
  common::Item simple(int number, std::string_view description = "Part") {
    return item(number, 1, "R", description, "AA");
  }
  void add(const common::Item& it) {
    const int number = std::stoi(it.a.item_key.substr(0, 4));
    ASSERT_EQ(items.add(number, it), maintenance::ItemAddResult::added) << number;
  }
  std::vector<int> chain(common::SortOrder o) { return maintenance::SortChains(rt, marks).walk(o); }
  // The chains as the last check_structure() walked them.
  std::array<std::vector<int>, 3> chains;
  int record_of(int number) { return index().record(items.find(number)); }

  // Every invariant that does not need a model (support/item_structure.h).
  void check_structure() { test_support::check_item_structure(rt, block, status, marks, prefix, chains); }
};

}  // namespace testing_files
