// Entries of the item index in block 4 and the index image.
#include "maintenance/item_index_block.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/memory_image.h"
#include "common/record_access.h"

namespace maintenance {

// Every access to an entry goes through this check, so an index outside the block is reported as a
// damaged file before memory is touched.
uint32_t ItemIndexBlock::address(int i) const {
  if (i < 0 || i >= entry_capacity()) common::damaged_file();
  return plat::linear(block_.segment, uint16_t(block_.address + common::index_entry_size * i));
}

int ItemIndexBlock::key(int i) const { return rt_->memory().word(address(i)); }
int ItemIndexBlock::record(int i) const { return rt_->memory().word(address(i) + 2); }

void ItemIndexBlock::set(int i, int key, int record) {
  plat::Memory& m = rt_->memory();
  const uint32_t a = address(i);
  m.set_word(a, uint16_t(key));
  m.set_word(a + 2, uint16_t(record));
}

// Searches entries 1 to end - 1 for the doubled number, 1234 as 2468. Entry 0 is skipped, which
// leaves 0 free to mean not found.
int ItemIndexBlock::find(int number, int end) const {
  const plat::Memory& m = rt_->memory();
  const int last = std::min(end, entry_capacity()) - 1;
  const uint16_t k = uint16_t(2 * number);
  for (int i = 1; i <= last; ++i)
    if (m.word(address(i)) == k) return i;
  return 0;
}

// p may equal `end`, which appends, but one entry must still be free. With p = 3 and end = 6,
// entries 3 to 5 move to 4 to 6 before entry 3 is set. The caller has to raise its own end.
void ItemIndexBlock::insert_at(int p, int end, int key, int record) {
  if (p < 1 || p > end || end >= entry_capacity()) common::damaged_file();
  if (p < end) rt_->memory().move(address(p), address(p + 1), uint32_t(end - p) * common::index_entry_size);
  set(p, key, record);
}

// With p = 3 and end = 6, entries 4 and 5 move down to 3 and 4. The last entry needs no move, and
// the caller lowers its end.
void ItemIndexBlock::remove_at(int p, int end) {
  if (p < 1 || p >= end || end > entry_capacity()) common::damaged_file();
  if (p + 1 < end)
    rt_->memory().move(address(p + 1), address(p), uint32_t(end - p - 1) * common::index_entry_size);
}

ItemCells checked_item_cells(const common::StatusFile& status, const ItemIndexBlock& block,
                             int file_records) {
  using namespace common::status_cell;
  auto whole = [](float v, int low, int high) {
    // Written as a negated range test so that a NaN, which fails every comparison, is refused too.
    if (!(v >= float(low) && v <= float(high)) || v != std::floor(v)) common::damaged_file();
    return int(v);
  };
  ItemCells c;
  const int block_items = block.entry_capacity() - 1;
  if (block_items < 1) common::damaged_file();
  // Only the capacity may have a fraction, which is dropped before the check.
  c.capacity = whole(std::floor(status.cell(item_index_capacity)), 1, block_items);
  c.bookmark_base = whole(status.cell(item_bookmark_base), 1, 1);
  c.index_end = whole(status.cell(item_index_end), 1, c.capacity);
  c.records_allocated = whole(status.cell(item_records_allocated), 0, 2 * block_items);
  // Records are allocated in pairs, one pair for each item: an index end of 6 means five items and
  // needs at least 10 records, and the file must really hold that many.
  if (c.records_allocated % 2 != 0 || c.records_allocated / 2 < c.index_end - 1 ||
      c.records_allocated > file_records)
    common::damaged_file();
  return c;
}

void write_item_index_image(plat::Runtime& rt, std::string_view prefix, const ItemIndexBlock& block,
                            const common::StatusFile& status) {
  const float allocated = status.cell(common::status_cell::item_records_allocated);
  // One entry for each pair of records plus entry 0: 10 records give 6 entries.
  const int entries = int(allocated) / 2 + 1;
  if (!(allocated >= 0) || entries > block.entry_capacity()) common::damaged_file();
  const common::IndexBlockRef& ref = block.ref();
  common::write_memory_image(rt, common::slot::sequential, common::company_file(prefix, ".XX"), ref.segment,
                             ref.address, entries * common::index_entry_size);
}

void write_new_item_index_image(plat::Runtime& rt, std::string_view prefix) {
  // A single zero entry is the image that belongs to no allocated records, since 0 / 2 + 1 = 1.
  const std::array<uint8_t, common::index_entry_size> entry0{};
  common::write_memory_image(rt, common::slot::sequential, common::company_file(prefix, ".XX"), entry0);
}

}  // namespace maintenance
