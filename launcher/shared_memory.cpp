/*
 * Keeps numbered blocks at the top of the shared memory, each new one directly below the last.
 * create() must come first: it claims and clears the memory and places block 1. Blocks are then
 * added and released in stack order, while resize() shifts them so that they stay against the end.
 * The count, directory and end are read from emulated memory each time, so what programs change
 * there takes effect.
 */
#include "launcher/shared_memory.h"

#include <algorithm>

#include "platform/errors.h"

namespace launcher {

uint32_t rounded_memory_end(uint16_t memory_start, uint32_t wanted) {
  // For 500 bytes from 0740h, 1856 + 500 + 14 = 2370 rounds down to 2368; the end is 2367 (093Fh)
  // and the size 512. The 64-bit sum keeps a huge request from wrapping.
  const uint64_t top = (uint64_t(memory_start) + wanted + 14) & ~uint64_t(15);
  return uint32_t(std::min<uint64_t>(top, 0xFFFFFFFFu) - 1);
}

uint32_t rounded_memory_size(uint16_t memory_start, uint32_t wanted) {
  return rounded_memory_end(memory_start, wanted) - memory_start + 1;
}

uint16_t SharedMemory::block_address(int k) const {
  // The directory grows downwards, one word per block: block 1 is 2 bytes below its address, block
  // 2 is 4 below.
  return area_.memory().word(area_.segment(), uint16_t(area_.block_directory_address() - 2 * k));
}

void SharedMemory::set_block_address(int k, uint16_t address) const {
  area_.memory().set_word(area_.segment(), uint16_t(area_.block_directory_address() - 2 * k), address);
}

uint32_t SharedMemory::lowest_block_address() const {
  const int count = block_count();
  // The newest block is the lowest. With no blocks, the address just past the end lets the first
  // one finish exactly there.
  return count > 0 ? block_address(count) : uint32_t(area_.memory_end()) + 1;
}

void SharedMemory::allocate_block(int k, int32_t size) {
  const int count = block_count();
  // An existing block is kept whatever size is asked for. Otherwise the new block gets number
  // count + 1, not k.
  if (count >= k) return;
  if (size < 0) plat::raise(plat::err::illegal_function_call);
  if (count >= max_blocks) plat::raise(plat::err::out_of_memory);
  // Signed 64-bit, so an oversized request goes negative and fails the test below instead of
  // wrapping.
  const int64_t address = int64_t(lowest_block_address()) - size;
  if (address < int64_t(area_.memory_start())) plat::raise(plat::err::out_of_memory);
  area_.set_block_count(uint8_t(count + 1));
  set_block_address(count + 1, uint16_t(address));
}

uint16_t SharedMemory::release_block() {
  const int count = block_count();
  // Block 1 is never released.
  if (count > 1) area_.set_block_count(uint8_t(count - 1));
  return uint16_t(lowest_block_address());
}

bool SharedMemory::set_memory_block_end(uint32_t end) const {
  plat::Memory& m = area_.memory();
  const uint32_t block_start = uint32_t(m.block_segment()) << 4;
  const uint32_t last = (uint32_t(area_.segment()) << 4) + end;
  if (last < block_start) return false;
  // Counts 16-byte paragraphs from the memory block's start, rounded up.
  return m.set_block_size((last + 1 - block_start + 15) / 16);
}

void SharedMemory::set_end(uint32_t end) const {
  area_.set_memory_end(uint16_t(end));
  area_.set_memory_size(uint16_t(end - area_.memory_start() + 1));
}

void SharedMemory::move(uint32_t from, uint32_t to, uint32_t length) const {
  const uint32_t base = uint32_t(area_.segment()) << 4;
  area_.memory().move(base + from, base + to, length);
}

bool SharedMemory::directory_intact() const {
  const int count = block_count();
  const uint32_t start = area_.memory_start();
  const uint32_t end = area_.memory_end();
  if (count < 1 || count > max_blocks || end < start) return false;
  // Every block lies inside the shared memory, each below the one before.
  uint32_t above = end + 1;
  for (int k = 1; k <= count; ++k) {
    const uint32_t address = block_address(k);
    // An address equal to `above` is allowed: that is a block of size 0.
    if (address < start || address > above) return false;
    above = address;
  }
  return true;
}

bool SharedMemory::resize(uint32_t wanted) {
  // The blocks are moved by what the directory says: a directory a program
  // has damaged is left alone rather than moved by figures that do not hold.
  if (!directory_intact()) return false;
  const uint32_t new_end =
      rounded_memory_end(area_.memory_start(), std::max<uint32_t>(wanted, system_block_size));
  const uint32_t end = area_.memory_end();
  if (new_end == end) return true;
  if (new_end > end) {
    // The memory is claimed before anything moves, so a refusal leaves blocks and directory as
    // they were.
    if (new_end > 0xFFFF || !set_memory_block_end(new_end)) return false;
    const uint32_t growth = new_end - end;
    const uint32_t low = lowest_block_address();
    // All blocks move as one piece, so adding the same growth to each directory entry keeps them
    // matched.
    move(low, low + growth, end + 1 - low);
    for (int k = 1; k <= block_count(); ++k) set_block_address(k, uint16_t(block_address(k) + growth));
    set_end(new_end);
    return true;
  }
  const uint32_t drop = end - new_end;
  // Keep the highest blocks that fit; block 1 always does.
  while (block_count() > 1 && int64_t(block_address(block_count())) - drop < int64_t(area_.memory_start()))
    area_.set_block_count(uint8_t(block_count() - 1));
  // Taken after the count was cut, so dropped blocks are not moved.
  const uint32_t low = lowest_block_address();
  move(low, low - drop, end + 1 - low);
  // Shrinking waits until the blocks have left the part being given up.
  set_memory_block_end(new_end);
  for (int k = 1; k <= block_count(); ++k) set_block_address(k, uint16_t(block_address(k) - drop));
  set_end(new_end);
  return true;
}

bool SharedMemory::create(uint32_t wanted) {
  const uint32_t end = rounded_memory_end(area_.memory_start(), wanted);
  if (end > 0xFFFF || !set_memory_block_end(end)) return false;
  set_end(end);
  // The 32-bit counter lets the loop finish when the end is FFFFh.
  for (uint32_t a = area_.memory_start(); a <= end; ++a)
    area_.memory().set_byte(area_.segment(), uint16_t(a), 0);
  // Block 1 takes the last system_block_size bytes, and its first byte records that size.
  const uint16_t block_1 = uint16_t(end - (system_block_size - 1));
  area_.set_block_count(1);
  set_block_address(1, block_1);
  area_.memory().set_byte(area_.segment(), block_1, uint8_t(system_block_size));
  return true;
}

}  // namespace launcher
