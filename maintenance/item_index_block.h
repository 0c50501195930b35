// The item index edited where it lies: entries of index block 4 in emulated
// memory (key = 2 x item number, record = the item's record A), moved in
// place, never in a copy. The status cells 15 to 22 keep its bookkeeping.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/item_index.h"
#include "common/status_file.h"
#include "platform/runtime.h"

namespace maintenance {

class ItemIndexBlock {
 public:
  ItemIndexBlock(plat::Runtime& rt, const common::IndexBlockRef& block) : rt_(&rt), block_(block) {}

  const common::IndexBlockRef& ref() const { return block_; }
  // Entries the block holds, entry 0 included.
  int entry_capacity() const { return block_.entry_capacity(); }

  int key(int i) const;
  int record(int i) const;
  void set(int i, int key, int record);

  // Position of `number` among entries 1 .. end - 1, 0 when absent.
  int find(int number, int end) const;
  // Moves entries p .. end - 1 one place up and puts (key, record) at p.
  void insert_at(int p, int end, int key, int record);
  // Moves entries p + 1 .. end - 1 one place down (entry end - 1 keeps its value).
  void remove_at(int p, int end);

 private:
  uint32_t address(int i) const;
  plat::Runtime* rt_;
  common::IndexBlockRef block_;
};

// The item cells of the status file, checked against the block and the item
// file before the index is edited: cell 15 is 1, the capacity (cell 18) fits
// the block, cell 16 lies in 1 .. capacity, cell 17 is even, its slots lie
// inside the block and inside the item file (`file_records`). Anything else
// raises damaged_file_error.
struct ItemCells {
  int bookmark_base = 1;
  int index_end = 1;
  int records_allocated = 0;
  int capacity = 8000;
  int item_count() const { return index_end - bookmark_base; }
};
ItemCells checked_item_cells(const common::StatusFile& status, const ItemIndexBlock& block, int file_records);

// Writes prefix + ".XX": entries 0 .. (cell 17) / 2 of the block.
void write_item_index_image(plat::Runtime& rt, std::string_view prefix, const ItemIndexBlock& block,
                            const common::StatusFile& status);
// The ".XX" of a new company: entry 0 alone.
void write_new_item_index_image(plat::Runtime& rt, std::string_view prefix);

}  // namespace maintenance
