/*
 * Finds blocks by number through a sorted index of pointers into separately owned slabs. A new
 * number gets the next free place of the last slab, and its pointer is then inserted in order.
 * Copying packs the blocks into one new slab, while moving and merging hand slabs over without
 * shifting their bytes. The index, the slabs and the counters describe one state, so they have to
 * change together.
 */
#include "platform/held_blocks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace plat {
namespace {

// The most blocks one slab takes (32 KiB): a file of many blocks takes a
// slab for each 64 of them, a file of one block a slab of one.
constexpr std::size_t max_slab_blocks = 64;
constexpr auto block_bytes = std::size_t(held_block_size);

bool number_below(const std::pair<int64_t, uint8_t*>& e, int64_t n) { return e.first < n; }

}  // namespace

// Writes through the pointer rather than rebinding it. Given 100 bytes, it copies them and zeros
// the other 412; given 600, it copies the first 512.
const HeldBlocks::Bytes& HeldBlocks::Bytes::operator=(std::span<const uint8_t> bytes) const {
  const std::size_t n = std::min(bytes.size(), block_bytes);
  std::memcpy(p_, bytes.data(), n);
  std::memset(p_ + n, 0, block_bytes - n);
  return *this;
}

HeldBlocks::HeldBlocks(const HeldBlocks& other) : index_(other.index_) {
  if (index_.empty()) return;
  // One slab for all the blocks copied, in order.
  slabs_.push_back(std::make_unique_for_overwrite<uint8_t[]>(index_.size() * block_bytes));
  // The slab is exactly full, so free_in_slab_ stays 0 and the next new block starts another slab:
  // after a copy of 5 blocks, one of 10.
  last_slab_blocks_ = index_.size();
  slab_bytes_ = index_.size() * block_bytes;
  uint8_t* to = slabs_.back().get();
  // The copied index still points into the other object's slabs until each entry is redirected
  // here.
  for (auto& [n, bytes] : index_) {
    std::memcpy(to, bytes, block_bytes);
    bytes = to;
    to += block_bytes;
  }
}

HeldBlocks& HeldBlocks::operator=(const HeldBlocks& other) {
  // The copy is complete before anything here is replaced, so a failed allocation leaves these
  // blocks as they were.
  if (this != &other) *this = HeldBlocks(other);
  return *this;
}

HeldBlocks::HeldBlocks(HeldBlocks&& other) noexcept
    : index_(std::move(other.index_)),
      slabs_(std::move(other.slabs_)),
      last_slab_blocks_(other.last_slab_blocks_),
      free_in_slab_(other.free_in_slab_),
      slab_bytes_(other.slab_bytes_) {
  // Moving a number leaves it unchanged in the source. Without this reset, a leftover free count
  // would make take_room use a last slab that is gone.
  other.clear();
}

HeldBlocks& HeldBlocks::operator=(HeldBlocks&& other) noexcept {
  if (this == &other) return *this;
  index_ = std::move(other.index_);
  slabs_ = std::move(other.slabs_);
  last_slab_blocks_ = other.last_slab_blocks_;
  free_in_slab_ = other.free_in_slab_;
  slab_bytes_ = other.slab_bytes_;
  other.clear();
  return *this;
}

uint8_t* HeldBlocks::find(int64_t n) const {
  const auto it = std::lower_bound(index_.begin(), index_.end(), n, number_below);
  return it != index_.end() && it->first == n ? it->second : nullptr;
}

HeldBlocks::Bytes HeldBlocks::at(int64_t n) const {
  uint8_t* bytes = find(n);
  if (bytes == nullptr) throw std::out_of_range("no held block of that number");
  return Bytes(bytes);
}

uint8_t* HeldBlocks::slot(int64_t n, bool& added) {
  // Blocks are mostly added at the end of the file.
  auto it = index_.end();
  // A number above the last one skips the search and is appended.
  if (!index_.empty() && index_.back().first >= n) {
    it = std::lower_bound(index_.begin(), index_.end(), n, number_below);
    if (it != index_.end() && it->first == n) {
      added = false;
      return it->second;
    }
  }
  uint8_t* bytes = take_room();
  index_.insert(it, {n, bytes});
  added = true;
  return bytes;
}

HeldBlocks::Bytes HeldBlocks::operator[](int64_t n) {
  bool added = false;
  uint8_t* bytes = slot(n, added);
  // Slab memory starts uninitialised, so a new block is zeroed here; put needs no such step, as
  // its assignment fills the whole block.
  if (added) std::memset(bytes, 0, block_bytes);
  return Bytes(bytes);
}

HeldBlocks::Bytes HeldBlocks::put(int64_t n, std::span<const uint8_t> bytes) {
  bool added = false;
  const Bytes block(slot(n, added));
  block = bytes;
  return block;
}

void HeldBlocks::clear() {
  index_.clear();
  slabs_.clear();
  last_slab_blocks_ = 0;
  free_in_slab_ = 0;
  slab_bytes_ = 0;
}

void HeldBlocks::take_from(HeldBlocks&& other) {
  if (this == &other || other.empty()) return;
  if (empty()) {
    *this = std::move(other);
    return;
  }
  // Both sides hold blocks from here on, so slabs_ has a last slab to insert before. Merging 1 and
  // 3 with 2 and 3 gives 1, 2, 3, with the other side's bytes in block 3.
  std::vector<std::pair<int64_t, uint8_t*>> merged;
  merged.reserve(index_.size() + other.index_.size());
  auto mine = index_.begin(), theirs = other.index_.begin();
  while (mine != index_.end() || theirs != other.index_.end()) {
    if (theirs == other.index_.end() || (mine != index_.end() && mine->first < theirs->first)) {
      merged.push_back(*mine++);
    } else if (mine == index_.end() || theirs->first < mine->first) {
      merged.push_back(*theirs++);
    } else {
      // Both hold it: the bytes come here, so a block keeps its place.
      std::memcpy(mine->second, theirs->second, block_bytes);
      merged.push_back(*mine++);
      ++theirs;
    }
  }
  index_ = std::move(merged);
  // New blocks still go to the last slab of these.
  slabs_.insert(slabs_.end() - 1, std::make_move_iterator(other.slabs_.begin()),
                std::make_move_iterator(other.slabs_.end()));
  // The whole of the other slabs is counted, including the room of blocks whose bytes were copied
  // over.
  slab_bytes_ += other.slab_bytes_;
  other.clear();
}

uint8_t* HeldBlocks::take_room() {
  if (free_in_slab_ == 0) {
    // Starting from nothing, slabs hold 1, 2, 4 and so on up to 64 blocks.
    const std::size_t blocks = std::clamp<std::size_t>(2 * last_slab_blocks_, 1, max_slab_blocks);
    slabs_.push_back(std::make_unique_for_overwrite<uint8_t[]>(blocks * block_bytes));
    last_slab_blocks_ = blocks;
    free_in_slab_ = blocks;
    slab_bytes_ += blocks * block_bytes;
  }
  // Places are given out from the front: with 3 of 8 blocks free, the next is at index 5.
  uint8_t* bytes = slabs_.back().get() + (last_slab_blocks_ - free_in_slab_) * block_bytes;
  --free_in_slab_;
  return bytes;
}

}  // namespace plat
