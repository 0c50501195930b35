// The shared memory behind the launcher area: numbered blocks carved from
// its top end down, listed in the area's block directory. Programs that make
// or drop blocks use allocate_block and release_block; the launcher sizes
// the region at start and resizes it between programs.
#pragma once

#include <cstdint>

#include "launcher/launcher_area.h"

namespace launcher {

inline constexpr int max_blocks = 16;
inline constexpr uint16_t system_block_size = 77;

// The end offset of a shared memory of `wanted` bytes from `memory_start`:
// ((start + wanted + 14) rounded down to 16) - 1. Worked wide: the result can
// lie beyond the segment, which a caller must refuse.
uint32_t rounded_memory_end(uint16_t memory_start, uint32_t wanted);
// The size that rounding gives (512 for 500, 38400 for 38401, 112 for 100).
uint32_t rounded_memory_size(uint16_t memory_start, uint32_t wanted);

class SharedMemory {
 public:
  explicit SharedMemory(LauncherArea area) : area_(area) {}

  const LauncherArea& area() const { return area_; }
  int block_count() const { return area_.block_count(); }
  // Address of block k, read from the block directory as every program reads
  // it: the word at block_directory_address - 2k.
  uint16_t block_address(int k) const;
  // Address of the lowest block; memory_end + 1 when there is none.
  uint32_t lowest_block_address() const;

  // Makes block k of `size` bytes below the lowest block. When block_count is
  // already k or more nothing happens (an existing block keeps its place and
  // size). Raises error 7 when the block would reach below memory_start or
  // would be a 17th block; a negative size is error 5. The bytes are not cleared.
  void allocate_block(int k, int32_t size);
  // Gives up the lowest block and returns the address of the block that is
  // now the lowest. Block 1 is never given up: with only block 1 left nothing
  // changes and its address comes back.
  uint16_t release_block();

  // The launcher's resize to `wanted` bytes (a size below 77 counts as 77,
  // so block 1 always survives). Growing enlarges the launcher's memory block
  // first and moves the blocks up with their contents; shrinking drops the
  // lowest blocks that no longer fit, moves the others down and reduces the
  // memory block. False when a grow is refused (the memory block cannot
  // grow, or the end would lie beyond the segment) or when the block
  // directory is damaged (directory_intact): then nothing changes.
  bool resize(uint32_t wanted);
  // True when block_count is 1..16 and every directory entry lies inside the
  // shared memory, each block at or below the one before it.
  bool directory_intact() const;

  // Start of the launcher: the region of `wanted` bytes, cleared, with the
  // launcher's memory block ending at its end; then block 1 (first byte 77).
  // False when the memory block cannot be set to that size.
  bool create(uint32_t wanted);

 private:
  // Sets the launcher's memory block (which starts at the arena's block
  // segment) to end with offset `end` of the area's segment.
  bool set_memory_block_end(uint32_t end) const;
  void set_block_address(int k, uint16_t address) const;
  void set_end(uint32_t end) const;
  void move(uint32_t from, uint32_t to, uint32_t length) const;
  LauncherArea area_;
};

}  // namespace launcher
