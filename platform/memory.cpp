#include "platform/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace plat {
namespace {

uint8_t* map_zeroed(std::size_t bytes) {
  void* const p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

}  // namespace

void Memory::Unmap::operator()(uint8_t* p) const { munmap(p, size); }

Memory::Memory(const MachineProfile& profile) : bytes_(map_zeroed(size)) {
  // Interrupt vectors point at native stubs in the ROM area, each stub an
  // IRET (CFh), so that reading and comparing vectors works as on a PC.
  for (int n = 0; n < 256; ++n) {
    set_vector(n, stub_segment, stub_offset(n));
    set_byte(stub_segment, stub_offset(n), 0xCF);
  }
  // BIOS data area: equipment word with the initial video mode in bits 4-5
  // (11b monochrome, 10b colour 80 columns), one diskette drive present.
  uint16_t equipment = 0x0001;
  equipment |= (profile.initial_video_mode == 7 ? 0x30 : 0x20);
  set_word(bda, 0x10, equipment);
  set_word(bda, 0x13, 640);  // conventional memory in KiB
  set_byte(bda, 0x49, profile.initial_video_mode);
  set_word(bda, 0x4A, 80);
  set_word(bda, 0x60, profile.initial_video_mode == 7 ? 0x0B0C : 0x0607);
  set_byte(bda, 0x62, 0);
  set_byte(bda, 0x84, 24);
  set_word(bda, 0x63, profile.initial_video_mode == 7 ? 0x3B4 : 0x3D4);
  // ROM: model byte and an optional maker string.
  set_byte(0xF000, 0xFFFE, profile.model_byte);
  for (size_t i = 0; i < profile.maker.size(); ++i)
    set_byte(profile.maker_segment, uint16_t(profile.maker_offset + i), uint8_t(profile.maker[i]));
}

uint16_t Memory::word(uint32_t address) const { return uint16_t(byte(address) | (byte(address + 1) << 8)); }

void Memory::set_word(uint32_t address, uint16_t value) {
  set_byte(address, uint8_t(value & 0xFF));
  set_byte(address + 1, uint8_t(value >> 8));
}

uint16_t Memory::word(uint16_t seg, uint16_t off) const {
  return uint16_t(byte(seg, off) | (byte(seg, uint16_t(off + 1)) << 8));
}

void Memory::set_word(uint16_t seg, uint16_t off, uint16_t v) {
  set_byte(seg, off, uint8_t(v & 0xFF));
  set_byte(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

// A range inside the megabyte (nearly every one: a record, a memory image)
// is copied in one piece (a 32 KB image: 12 us -> 0.4 us); one that runs
// past its end wraps to its start, as the address lines do, a byte at a
// time.
void Memory::read(uint32_t address, std::span<uint8_t> out) const {
  const uint32_t start = address & 0xFFFFFu;
  if (out.size() <= size - start) {
    if (!out.empty()) std::memcpy(out.data(), bytes_.get() + start, out.size());
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) out[i] = byte(uint32_t(address + i));
}

void Memory::write(uint32_t address, std::span<const uint8_t> in) {
  const uint32_t start = address & 0xFFFFFu;
  if (in.size() <= size - start) {
    if (!in.empty()) std::memcpy(bytes_.get() + start, in.data(), in.size());
    return;
  }
  for (size_t i = 0; i < in.size(); ++i) set_byte(uint32_t(address + i), in[i]);
}

void Memory::move(uint32_t from, uint32_t to, uint32_t length) {
  from &= 0xFFFFF;
  to &= 0xFFFFF;
  // Addresses wrap at 1 MiB, so no move can take more than the whole memory
  // (a length worked out from damaged figures must not run past the buffer).
  length = std::min(length, size);
  if (uint64_t(from) + length > size || uint64_t(to) + length > size) {
    std::vector<uint8_t> tmp(length);
    read(from, tmp);
    write(to, tmp);
    return;
  }
  std::memmove(bytes_.get() + to, bytes_.get() + from, length);
}

std::pair<uint16_t, uint16_t> Memory::vector(int n) const {
  const uint32_t a = uint32_t(n & 0xFF) * 4;
  return {word(a + 2), word(a)};
}

void Memory::set_vector(int n, uint16_t seg, uint16_t off) {
  const uint32_t a = uint32_t(n & 0xFF) * 4;
  set_word(a, off);
  set_word(a + 2, seg);
}

void Memory::set_arena(uint16_t block_segment, uint16_t top_segment) {
  block_segment_ = block_segment;
  top_segment_ = std::max(top_segment, block_segment);
  block_paragraphs_ = std::min<uint32_t>(block_paragraphs_, largest_block_paragraphs());
}

uint32_t Memory::largest_block_paragraphs() const { return uint32_t(top_segment_) - block_segment_; }

bool Memory::set_block_size(uint32_t paragraphs) {
  if (paragraphs > largest_block_paragraphs()) return false;
  block_paragraphs_ = paragraphs;
  return true;
}

}  // namespace plat
