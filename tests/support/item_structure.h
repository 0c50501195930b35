// Every invariant of an item store that needs no model of its contents: the
// live entries of the item index in block 4, the odd records split into
// live, takeable and at most one leaked slot, the three chains linked both
// ways, sorted and matching their ends, the bookmark rows at every 32nd
// chain position, the partition cells and the ".FKY" file. The store is
// whatever lies in the block, the status cells, the bookmarks and the item
// file open in slot 3: built by a test, or loaded from a company's files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/item_file.h"
#include "common/item_index.h"
#include "common/record_access.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "maintenance/item_index_block.h"

namespace test_support {

// The chains (record A numbers, head first) in vendor, description and
// category order, as the check walked them.
using ItemChains = std::array<std::vector<int>, 3>;

// A failure names the invariant broken; `chains` receives the chains.
inline void check_item_structure(plat::Runtime& rt, const common::IndexBlockRef& block,
                                 const common::StatusFile& status, const common::SortBookmarks& marks,
                                 std::string_view prefix, ItemChains& chains) {
  const maintenance::ItemIndexBlock ix(rt, block);
  const auto cell = [&](int i) { return int(status.cell(i)); };
  const int end = cell(common::status_cell::item_index_end);
  const int allocated = cell(common::status_cell::item_records_allocated);
  const int n = end - 1;
  ASSERT_EQ(ix.key(0), 0) << "item index entry 0 is (0, 0)";
  ASSERT_EQ(ix.record(0), 0) << "item index entry 0 is (0, 0)";
  std::set<int> live, takeable;
  for (int i = 1; i < end; ++i) {
    ASSERT_EQ(ix.key(i) % 2, 0) << "item index entry " << i << ": the key is twice the item number";
    if (i > 1) {
      ASSERT_LT(ix.key(i - 1), ix.key(i))
          << "item index entries " << i - 1 << " and " << i << ": keys ascend without repeats";
    }
    ASSERT_TRUE(live.insert(ix.record(i)).second)
        << "item index entry " << i << ": record " << ix.record(i) << " belongs to one item only";
  }
  for (int i = end; i < allocated / 2; ++i)
    ASSERT_TRUE(takeable.insert(ix.record(i)).second)
        << "item index entry " << i << ": takeable record " << ix.record(i) << " listed once";
  for (int r : live)
    ASSERT_TRUE(r % 2 == 1 && r < allocated && !takeable.count(r))
        << "live item record " << r << ": odd, allocated (below " << allocated << ") and not takeable";
  for (int r : takeable)
    ASSERT_TRUE(r % 2 == 1 && r < allocated) << "takeable item record " << r << ": odd and allocated";
  ASSERT_LE(allocated / 2 - int(live.size() + takeable.size()), 1)
      << "allocated item slots: live and takeable, at most one leaked";

  ASSERT_EQ(cell(common::status_cell::item_lowest_number), n ? ix.key(1) / 2 : 0)
      << "status cell 20: the lowest item number";
  ASSERT_EQ(cell(common::status_cell::item_highest_number), n ? ix.key(n) / 2 : 0)
      << "status cell 21: the highest item number";
  ASSERT_EQ(cell(common::status_cell::item_count), n) << "status cell 22: the item count";

  ASSERT_EQ(marks.last_row(), common::bookmark_row_of(n - 1)) << "bookmark rows: one per 32 items";
  // Every allocated A record read once; the chains are walked over these.
  std::map<int, common::ItemRecordA> a_records;
  for (int r = 1; r < allocated; r += 2) a_records[r] = common::decode_item_a(rt.get(common::slot::item, r));
  static constexpr const char* names[] = {"vendor", "description", "category"};
  for (int k = 0; k < 3; ++k) {
    const auto o = common::SortOrder(k);
    const std::string chain = std::string(names[k]) + " chain";
    std::vector<int> c;
    for (int at = marks.head(o); at != -1; at = a_records.at(at).chain(o).next) {
      ASSERT_TRUE(a_records.count(at)) << chain << ": record " << at << " is an allocated A record";
      ASSERT_LE(c.size(), live.size()) << chain << ": no circle";
      c.push_back(at);
    }
    ASSERT_EQ(std::set<int>(c.begin(), c.end()), live) << chain << ": holds every live item";
    ASSERT_EQ(c.size(), live.size()) << chain << ": holds every live item once";
    ASSERT_EQ(marks.head(o), c.empty() ? -1 : c.front()) << chain << ": head in the bookmarks";
    ASSERT_EQ(marks.tail(o), c.empty() ? -1 : c.back()) << chain << ": tail in the bookmarks";
    std::string previous_key;
    for (size_t p = 0; p < c.size(); ++p) {
      const common::ItemRecordA& a = a_records.at(c[p]);
      ASSERT_EQ(a.chain(o).prev, p ? c[p - 1] : -1) << chain << ": back link of record " << c[p];
      ASSERT_EQ(a.chain(o).next, p + 1 < c.size() ? c[p + 1] : -1) << chain << ": link of record " << c[p];
      const std::string key = common::sort_key(a, o);
      ASSERT_LE(previous_key, key) << chain << ": sorted at record " << c[p];
      previous_key = key;
      if (p % 32 == 0) {
        ASSERT_EQ(marks.mark(int(p / 32), o).record, c[p])
            << chain << ": bookmark row " << p / 32 << " record";
        ASSERT_EQ(marks.mark(int(p / 32), o).key, key) << chain << ": bookmark row " << p / 32 << " key";
      }
    }
    chains[size_t(k)] = c;
  }
  ASSERT_EQ(common::read_sort_bookmarks(rt, prefix), marks) << "the bookmarks file holds the bookmarks";
}

}  // namespace test_support
