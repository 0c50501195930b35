// Adding, deleting and changing inventory items: the item file (slot 3,
// open), the item index in block 4 with the status cells that keep its
// bookkeeping, the three sort chains and the ".FKY" bookmarks file.
//
// While an ItemMaintenance lives it keeps copies of the A records it has
// read: every item write of the program goes through it (change() for a
// rewrite of any field), never around it.
#pragma once

#include <string>
#include <string_view>

#include "common/item_file.h"
#include "common/item_index.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "maintenance/item_index_block.h"
#include "maintenance/sort_chains.h"
#include "platform/runtime.h"

namespace maintenance {

inline constexpr std::string_view item_limit_message = "Item Limit Exceeded";

enum class ItemAddResult { added, limit_exceeded };

class ItemMaintenance {
 public:
  // The status file and bookmarks are the caller's, read at its start and
  // changed here; the caller writes the status file back. `branch_count`
  // decides how many branch quantities record B holds.
  ItemMaintenance(plat::Runtime& rt, std::string prefix, const common::IndexBlockRef& block,
                  common::StatusFile& status, common::SortBookmarks& marks, int branch_count);

  // Position of item `number` in the index, 0 when absent.
  int find(int number) const;
  // Adds item `number` (not in the index) with its fields; the chain links
  // of `item` are ignored. limit_exceeded when the index is full: then
  // nothing is written.
  ItemAddResult add(int number, common::Item item);
  // Deletes item `number` (in the index). Its records stay in the file.
  void remove(int number);
  // Rewrites the item at `position` with `updated` (links kept from the
  // file) and moves it in the chains whose key changed.
  void change(int position, const common::Item& updated);

  // The index was changed since this object was made (".XX" to be saved).
  bool index_changed() const { return index_changed_; }
  void write_index_image();

 private:
  ItemCells cells();
  void set_partition_cells(int items);
  void write_bookmarks();
  void write_item_records(int record, const common::Item& item);

  plat::Runtime& rt_;
  std::string prefix_;
  ItemIndexBlock index_;
  common::StatusFile& status_;
  common::SortBookmarks& marks_;
  int branch_count_ = 0;
  bool index_changed_ = false;
  SortChains chains_;
};

}  // namespace maintenance
