// The emulated 1 MiB real-mode address space with its BIOS data area,
// interrupt vectors, ROM bytes and the conventional-memory arena.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plat {

// What the ROM says about the machine (model byte, maker string).
struct MachineProfile {
  uint8_t model_byte = 0xFC;
  std::string maker;  // empty: no maker string in ROM
  uint16_t maker_segment = 0xFE00;
  uint16_t maker_offset = 0x0010;
  uint8_t initial_video_mode = 3;  // mode at power-on (7 for a monochrome machine)
};

inline constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
  return ((uint32_t(segment) << 4) + offset) & 0xFFFFFu;
}

class Memory {
 public:
  static constexpr uint32_t size = 0x100000;
  // Segment of the emulated ROM/DOS stub area the interrupt vectors point into.
  static constexpr uint16_t stub_segment = 0xF000;

  explicit Memory(const MachineProfile& profile = {});

  uint8_t byte(uint32_t address) const { return bytes_[address & 0xFFFFF]; }
  void set_byte(uint32_t address, uint8_t value) { bytes_[address & 0xFFFFF] = value; }
  uint16_t word(uint32_t address) const;
  void set_word(uint32_t address, uint16_t value);

  uint8_t byte(uint16_t seg, uint16_t off) const { return byte(linear(seg, off)); }
  void set_byte(uint16_t seg, uint16_t off, uint8_t v) { set_byte(linear(seg, off), v); }
  // Words inside a segment wrap at the segment's end, as the CPU does.
  uint16_t word(uint16_t seg, uint16_t off) const;
  void set_word(uint16_t seg, uint16_t off, uint16_t v);

  void read(uint32_t address, std::span<uint8_t> out) const;
  void write(uint32_t address, std::span<const uint8_t> in);
  void move(uint32_t from, uint32_t to, uint32_t length);  // overlapping ranges are fine

  // Interrupt vector n as (segment, offset).
  std::pair<uint16_t, uint16_t> vector(int n) const;
  void set_vector(int n, uint16_t seg, uint16_t off);
  // Offset of the native stub that vector n points at after start.
  static uint16_t stub_offset(int n) { return uint16_t(0xE000 + n * 4); }

  // Conventional-memory arena: one block owned by the launcher, starting at
  // `block_segment`, that can grow up to `top_segment`.
  void set_arena(uint16_t block_segment, uint16_t top_segment);
  uint16_t arena_top() const { return top_segment_; }
  uint16_t block_segment() const { return block_segment_; }
  uint32_t block_paragraphs() const { return block_paragraphs_; }
  uint32_t largest_block_paragraphs() const;
  // Resize the launcher's block; false (error 8, "insufficient memory") when too large.
  bool set_block_size(uint32_t paragraphs);

  // BIOS data area helpers.
  static constexpr uint16_t bda = 0x0040;
  uint16_t equipment_word() const { return word(bda, 0x10); }

 private:
  // A map of its own, zeroed by the system page by page as first touched,
  // not written whole at the start: most of the megabyte is never used
  // (from the heap it would be cleared at once, the heap keeping what
  // programs before left in it).
  struct Unmap {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], Unmap> bytes_;
  uint16_t block_segment_ = 0x1000;
  uint16_t top_segment_ = 0xA000;
  uint32_t block_paragraphs_ = 0;
};

}  // namespace plat
