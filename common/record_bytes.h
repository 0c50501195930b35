// Fields of a record held as bytes: 16-bit words, single- and
// double-precision numbers in the binary format the files keep, and texts of
// a fixed width. `off` is the 0-based offset of the field; the caller sees to
// it that the field lies inside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Little-endian, as the files keep them; inline, for records read by the
// thousand.
inline int16_t word_at(std::span<const uint8_t> b, size_t off) {
  return int16_t(uint16_t(b[off] | (b[off + 1] << 8)));
}
inline void put_word(std::span<uint8_t> b, size_t off, int16_t v) {
  b[off] = uint8_t(uint16_t(v) & 0xFFu);
  b[off + 1] = uint8_t(uint16_t(v) >> 8);
}
// Adds the word's two bytes at the end of `out`.
void append_word(std::vector<uint8_t>& out, int16_t v);

// A 4-byte single-precision number.
float single_at(std::span<const uint8_t> b, size_t off);
void put_single(std::span<uint8_t> b, size_t off, float v);

// An 8-byte double-precision number (amounts, costs).
double amount_at(std::span<const uint8_t> b, size_t off);
void put_amount(std::span<uint8_t> b, size_t off, double v);

// `width` bytes as they stand; put_text pads with spaces and cuts at `width`.
std::string text_at(std::span<const uint8_t> b, size_t off, size_t width);
void put_text(std::span<uint8_t> b, size_t off, size_t width, std::string_view text);

}  // namespace common
