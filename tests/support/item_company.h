// A test company's items put in through the item maintenance, so that the
// item index, the sort chains and the bookmarks are those the editor leaves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/item_file.h"
#include "common/item_index.h"
#include "common/record_access.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "maintenance/item_maintenance.h"

namespace report_test {

// Adds `items` (made into records by `make_item`) in their order to the
// company of `prefix`, with the index in `block`, and writes `status` back.
template <class Items, class MakeItem>
void add_items_through_maintenance(plat::Runtime& rt, std::string_view prefix,
                                   const common::IndexBlockRef& block, common::StatusFile& status,
                                   int branch_count, const Items& items, MakeItem make_item) {
  common::SortBookmarks marks = common::read_sort_bookmarks(rt, prefix);
  common::open_item_file(rt, prefix);
  {
    maintenance::ItemMaintenance maintenance(rt, std::string(prefix), block, status, marks, branch_count);
    for (const auto& t : items)
      ASSERT_EQ(maintenance.add(t.number, make_item(t)), maintenance::ItemAddResult::added);
  }
  rt.close(common::slot::item);
  common::write_status_file(rt, prefix, status);
}

}  // namespace report_test
