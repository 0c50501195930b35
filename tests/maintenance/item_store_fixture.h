// An item store for tests: the index in a block of emulated memory, a new
// company's status cells and bookmarks, the item file open in slot 3, and
// checks of every invariant of the index, the chains and the bookmarks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/company_files_fixture.h"
#include "common/item_file.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "maintenance/item_maintenance.h"
#include "maintenance/sort_chains.h"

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

  // Every invariant that does not need a model: the live index entries, the
  // odd records split into live, takeable and at most one leaked slot, the
  // chains linked both ways and matching their ends, the bookmark rows at
  // every 32nd position, the partition cells and the ".FKY" file.
  void check_structure() {
    maintenance::ItemIndexBlock ix = index();
    const int end = cell(common::status_cell::item_index_end);
    const int allocated = cell(common::status_cell::item_records_allocated);
    const int n = end - 1;
    ASSERT_EQ(ix.key(0), 0);
    ASSERT_EQ(ix.record(0), 0);
    std::set<int> live, takeable;
    for (int i = 1; i < end; ++i) {
      ASSERT_EQ(ix.key(i) % 2, 0);
      if (i > 1) {
        ASSERT_LT(ix.key(i - 1), ix.key(i));
      }
      ASSERT_TRUE(live.insert(ix.record(i)).second);
    }
    for (int i = end; i < allocated / 2; ++i) ASSERT_TRUE(takeable.insert(ix.record(i)).second);
    for (int r : live) ASSERT_TRUE(r % 2 == 1 && r < allocated && !takeable.count(r)) << r;
    for (int r : takeable) ASSERT_TRUE(r % 2 == 1 && r < allocated) << r;
    ASSERT_LE(allocated / 2 - int(live.size() + takeable.size()), 1);  // at most one leaked slot

    ASSERT_EQ(cell(20), n ? ix.key(1) / 2 : 0);
    ASSERT_EQ(cell(21), n ? ix.key(n) / 2 : 0);
    ASSERT_EQ(cell(22), n);

    ASSERT_EQ(marks.last_row(), common::bookmark_row_of(n - 1));
    // Every allocated A record read once; the chains are walked over these.
    std::map<int, common::ItemRecordA> a_records;
    for (int r = 1; r < allocated; r += 2)
      a_records[r] = common::decode_item_a(rt.get(common::slot::item, r));
    for (int k = 0; k < 3; ++k) {
      const auto o = common::SortOrder(k);
      std::vector<int> c;
      for (int at = marks.head(o); at != -1; at = a_records.at(at).chain(o).next) {
        ASSERT_TRUE(a_records.count(at)) << at;
        ASSERT_LE(c.size(), live.size());
        c.push_back(at);
      }
      ASSERT_EQ(std::set<int>(c.begin(), c.end()), live);
      ASSERT_EQ(c.size(), live.size());
      ASSERT_EQ(marks.head(o), c.empty() ? -1 : c.front());
      ASSERT_EQ(marks.tail(o), c.empty() ? -1 : c.back());
      std::string previous_key;
      for (size_t p = 0; p < c.size(); ++p) {
        const common::ItemRecordA& a = a_records.at(c[p]);
        ASSERT_EQ(a.chain(o).prev, p ? c[p - 1] : -1);
        ASSERT_EQ(a.chain(o).next, p + 1 < c.size() ? c[p + 1] : -1);
        const std::string key = common::sort_key(a, o);
        ASSERT_LE(previous_key, key);
        previous_key = key;
        if (p % 32 == 0) {
          ASSERT_EQ(marks.mark(int(p / 32), o).record, c[p]) << "row " << p / 32;
          ASSERT_EQ(marks.mark(int(p / 32), o).key, key);
        }
      }
      chains[size_t(k)] = c;
    }
    ASSERT_EQ(common::read_sort_bookmarks(rt, prefix), marks);
  }
};

}  // namespace testing_files
