/*
 * Finds the item index in the shared memory and looks up item numbers in it. item_index_block()
 * turns the block directory into a segment, an address and a byte count, and the other two
 * functions work from that reference. The search yields an entry position, with which
 * read_index_entry() then fetches the record word.
 */
#include "common/item_index.h"

#include <algorithm>

#include "common/context.h"
#include "platform/memory.h"
#include "platform/runtime.h"

namespace common {

IndexBlockRef item_index_block(plat::Runtime& rt, const SharedContext& ctx) {
  if (ctx.block_count < 4) return {};
  // The directory runs downwards: block k's address word lies 2 * k bytes below
  // `directory_address`, so block 4's is at -8.
  const auto block_address = [&](int k) {
    return uint16_t(peek_word(rt, ctx, uint16_t(ctx.directory_address - 2 * k)));
  };
  const uint16_t address = block_address(4);
  const int32_t room = int32_t(block_address(3)) - int32_t(address);
  // One entry more than the capacity, for the unused entry 0: 100 items need 404 bytes.
  const int32_t wanted = index_entry_size * (session_block(rt, ctx).index_capacity() + 1);
  return IndexBlockRef{ctx.area_segment, address, std::max(0, std::min(room, wanted))};
}

IndexEntry read_index_entry(const plat::Runtime& rt, const IndexBlockRef& block, int32_t position) {
  const auto at = uint16_t(block.address + index_entry_size * position);
  return IndexEntry{peek_word(rt, block.segment, at), peek_word(rt, block.segment, uint16_t(at + 2))};
}

int32_t find_item_in_index(const plat::Runtime& rt, const IndexBlockRef& block, int32_t item_index_end,
                           double item_number) {
  if (item_index_end <= 1) return 0;
  // Kept as a double, so a number too large for a 16-bit key matches nothing instead of wrapping
  // round to another item.
  const double key = 2 * item_number;
  const int32_t last = std::min(item_index_end - 1, block.entry_capacity() - 1);
  // The key words straight from the memory image (the search runs on every
  // line a document takes and saves, over up to 8,000 entries).
  const plat::Memory& memory = rt.memory();
  for (int32_t i = 1; i <= last; ++i) {
    const auto at = uint16_t(block.address + index_entry_size * i);
    const auto entry_key =
        uint16_t(memory.byte(block.segment, at) | memory.byte(block.segment, uint16_t(at + 1)) << 8);
    if (entry_key == key) return i;
  }
  return 0;
}

}  // namespace common
