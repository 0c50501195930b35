// The held blocks of one file: its bytes a write group holds, by block
// number, each held_block_size bytes.
//
// A posting holds thousands of blocks of a few files, written mostly in
// order, and every commit walks them several times (the room, the record,
// its sums, the apply). So the blocks are not a node and a buffer each:
// their bytes lie in a few slabs, each twice as large as the last up to a
// limit, and their numbers in one sorted list beside them. A block's bytes
// never move while it is held (a slab is never grown), so a pointer to them
// stays good until the blocks are cleared, replaced or moved from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace plat {

inline constexpr int64_t held_block_size = 512;

class HeldBlocks {
 public:
  // One block's bytes, seen where they lie.
  class Bytes {
   public:
    explicit Bytes(uint8_t* p) : p_(p) {}
    Bytes(const Bytes&) = default;
    Bytes& operator=(const Bytes&) = delete;
    // Copies `bytes` in (at most a block's worth), zeros after them.
    const Bytes& operator=(std::span<const uint8_t> bytes) const;

    uint8_t* data() const { return p_; }
    static constexpr std::size_t size() { return std::size_t(held_block_size); }
    uint8_t& operator[](std::size_t i) const { return p_[i]; }
    uint8_t* begin() const { return p_; }
    uint8_t* end() const { return p_ + size(); }

   private:
    uint8_t* p_;
  };

  // A block as the walk in order gives it: `[n, bytes]`.
  struct Entry {
    int64_t first;
    Bytes second;
  };

  class Iterator {
   public:
    using Index = std::vector<std::pair<int64_t, uint8_t*>>::const_iterator;
    explicit Iterator(Index at) : at_(at) {}
    Entry operator*() const { return Entry{at_->first, Bytes(at_->second)}; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    Index at_;
  };

  HeldBlocks() = default;
  HeldBlocks(const HeldBlocks& other);
  HeldBlocks& operator=(const HeldBlocks& other);
  HeldBlocks(HeldBlocks&& other) noexcept;
  HeldBlocks& operator=(HeldBlocks&& other) noexcept;
  ~HeldBlocks() = default;

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  Iterator begin() const { return Iterator(index_.begin()); }
  Iterator end() const { return Iterator(index_.end()); }

  // Block `n`'s bytes, or null when it is not held.
  uint8_t* find(int64_t n) const;
  // Block `n`; std::out_of_range when it is not held.
  Bytes at(int64_t n) const;
  // Block `n`, held as zeros first when it was not.
  Bytes operator[](int64_t n);
  // Block `n` holding `bytes` (at most a block's worth), zeros after them.
  Bytes put(int64_t n, std::span<const uint8_t> bytes);
  void clear();
  // Takes in `other`'s blocks over these: where both hold a block, its
  // bytes are copied here; the blocks only `other` holds stay where they
  // lie, their slabs becoming these blocks' own. `other` is left empty.
  void take_from(HeldBlocks&& other);
  // The bytes the slabs take, blocks held or replaced since.
  std::size_t slab_bytes() const { return slab_bytes_; }

 private:
  uint8_t* take_room();
  // Block `n`'s bytes, a block not held yet taken with its bytes as they lie.
  uint8_t* slot(int64_t n, bool& added);

  // Block numbers in order, with where their bytes lie.
  std::vector<std::pair<int64_t, uint8_t*>> index_;
  std::vector<std::unique_ptr<uint8_t[]>> slabs_;
  std::size_t last_slab_blocks_ = 0;  // the blocks the last slab holds
  std::size_t free_in_slab_ = 0;      // of them, not yet given out
  std::size_t slab_bytes_ = 0;
};

}  // namespace plat
