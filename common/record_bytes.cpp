/*
 * Converts record fields between values and the bytes the files keep, with plat doing the number
 * formats. Nothing here checks that a field fits, so callers must make sure of the length first.
 */
#include "common/record_bytes.h"

#include <algorithm>

#include "platform/numbers.h"

namespace common {

void append_word(std::vector<uint8_t>& out, int16_t v) {
  const auto w = plat::int16_bytes(v);
  out.insert(out.end(), w.begin(), w.end());
}

float single_at(std::span<const uint8_t> b, size_t off) {
  // The fixed-size span needs exactly four bytes, hence the subspan.
  return plat::mbf4_to_float(std::span<const uint8_t, 4>(b.subspan(off, 4)));
}
void put_single(std::span<uint8_t> b, size_t off, float v) {
  const auto m = plat::float_to_mbf4(v);
  std::copy(m.begin(), m.end(), b.begin() + std::ptrdiff_t(off));
}

double amount_at(std::span<const uint8_t> b, size_t off) {
  return plat::mbf8_to_double(std::span<const uint8_t, 8>(b.subspan(off, 8)));
}
void put_amount(std::span<uint8_t> b, size_t off, double v) {
  const auto m = plat::double_to_mbf8(v);
  std::copy(m.begin(), m.end(), b.begin() + std::ptrdiff_t(off));
}

std::string text_at(std::span<const uint8_t> b, size_t off, size_t width) {
  // Trailing spaces are kept.
  return std::string(b.begin() + std::ptrdiff_t(off), b.begin() + std::ptrdiff_t(off + width));
}
void put_text(std::span<uint8_t> b, size_t off, size_t width, std::string_view text) {
  // Padding overwrites the whole field: "AB" in width 8 is followed by six spaces, leaving no old
  // bytes.
  for (size_t i = 0; i < width; ++i) b[off + i] = i < text.size() ? uint8_t(text[i]) : uint8_t(' ');
}

}  // namespace common
