// The item index as it lies in index block 4: 4-byte entries of key word
// (2 x item number) and record word (the item's first record in the item
// file), entry 0 unused.
#pragma once

#include <cstdint>

namespace plat {
class Runtime;
}

namespace common {

struct SharedContext;

inline constexpr int index_entry_size = 4;

// Where the index lies in emulated memory and how many bytes the block holds.
struct IndexBlockRef {
  uint16_t segment = 0;
  uint16_t address = 0;
  int32_t size_bytes = 0;
  // Entries 0 .. entry_capacity() - 1 lie wholly inside the block.
  int32_t entry_capacity() const { return size_bytes > 0 ? size_bytes / index_entry_size : 0; }
};

struct IndexEntry {
  uint16_t key = 0;
  uint16_t record = 0;
};

// The item index where the queue runner loads it: block 4 of the shared
// memory, which lies between its own address and block 3, as far as the
// session's index capacity reaches; an empty block when the directory holds
// fewer than four blocks.
IndexBlockRef item_index_block(plat::Runtime& rt, const SharedContext& ctx);

// Entry `position` of the block (the caller keeps it inside the block).
IndexEntry read_index_entry(const plat::Runtime& rt, const IndexBlockRef& block, int32_t position);

// Linear search of entries 1 .. item_index_end - 1 for the key 2 x
// `item_number`; the position of the first equal key, or 0. Entries that
// would lie past the block's end are never read, whatever the count says.
int32_t find_item_in_index(const plat::Runtime& rt, const IndexBlockRef& block, int32_t item_index_end,
                           double item_number);

}  // namespace common
