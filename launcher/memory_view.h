// A window of named byte offsets over emulated memory: the shared-memory
// records are read and written here byte by byte, words low byte first, so
// that what a program sees is always what lies in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory.h"

namespace launcher {

class MemoryView {
 public:
  MemoryView(plat::Memory& memory, uint16_t segment, uint16_t base)
      : memory_(&memory), segment_(segment), base_(base) {}

  plat::Memory& memory() const { return *memory_; }
  uint16_t segment() const { return segment_; }
  uint16_t base() const { return base_; }
  // Offset in the segment of field byte n (wraps inside the segment).
  uint16_t at(int n) const { return uint16_t(base_ + n); }

  uint8_t byte(int n) const { return memory_->byte(segment_, at(n)); }
  void set_byte(int n, uint8_t value) const { memory_->set_byte(segment_, at(n), value); }
  uint16_t word(int n) const { return memory_->word(segment_, at(n)); }
  void set_word(int n, uint16_t value) const { memory_->set_word(segment_, at(n), value); }

  // `length` characters from byte n.
  std::string text(int n, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) out.push_back(char(byte(n + i)));
    return out;
  }
  // Writes `value` into a field of `width` bytes, cut to the width and
  // padded with `pad`.
  void set_text(int n, int width, std::string_view value, uint8_t pad = ' ') const {
    for (int i = 0; i < width; ++i) set_byte(n + i, i < int(value.size()) ? uint8_t(value[size_t(i)]) : pad);
  }
  // A length byte at `length_at` and the text from `text_at`, at most `width`
  // characters (a length byte beyond the field reads as the whole field).
  std::string counted_text(int length_at, int text_at, int width) const {
    int length = byte(length_at);
    if (length > width) length = width;
    return text(text_at, length);
  }
  // Writes the text cut to `width`, then its length; the bytes behind the
  // text are left as they are.
  void set_counted_text(int length_at, int text_at, int width, std::string_view value) const {
    const int length = int(value.size()) < width ? int(value.size()) : width;
    for (int i = 0; i < length; ++i) set_byte(text_at + i, uint8_t(value[size_t(i)]));
    set_byte(length_at, uint8_t(length));
  }
  // Text up to the first 0 byte, within a field of `width` bytes.
  std::string zero_terminated(int n, int width) const {
    std::string out;
    for (int i = 0; i < width; ++i) {
      const uint8_t b = byte(n + i);
      if (b == 0) break;
      out.push_back(char(b));
    }
    return out;
  }
  // Writes the text cut to width - 1 characters and a 0 byte behind it, so
  // the terminator always stays inside the field.
  void set_zero_terminated(int n, int width, std::string_view value) const {
    const int length = int(value.size()) < width - 1 ? int(value.size()) : width - 1;
    for (int i = 0; i < length; ++i) set_byte(n + i, uint8_t(value[size_t(i)]));
    set_byte(n + length, 0);
  }

 private:
  plat::Memory* memory_;
  uint16_t segment_;
  uint16_t base_;
};

}  // namespace launcher
