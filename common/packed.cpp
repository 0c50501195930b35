/*
 * Converts between numbers and big-endian byte strings of one to four bytes. The text functions
 * differ only in width: they go through two shared helpers, which use a four-byte buffer and leave
 * rounding, range checks and byte order to the span functions. The caller's source location is
 * passed down so that an error carries the caller's line.
 */
#include "common/packed.h"

#include <cmath>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace common {

namespace {

int line_of(const std::source_location& loc) { return int(loc.line()); }

std::string pack_text(double x, size_t width, const std::source_location& loc) {
  uint8_t bytes[4] = {};
  put_packed(std::span<uint8_t>(bytes, width), x, loc);
  std::string text;
  for (size_t i = 0; i < width; ++i) text.push_back(char(bytes[i]));
  return text;
}

double unpack_text(std::string_view t, size_t width, const std::source_location& loc) {
  // Only a shorter text is refused; characters after the first `width` are ignored.
  if (t.size() < width) plat::raise(plat::err::illegal_function_call, line_of(loc));
  uint8_t bytes[4] = {};
  for (size_t i = 0; i < width; ++i) bytes[i] = uint8_t(t[i]);
  return get_packed(std::span<const uint8_t>(bytes, width));
}

}  // namespace

// The whole value is rounded first and then split, so a fraction can never
// carry a byte above 255 (255.6 in two bytes is 01h 00h).
void put_packed(std::span<uint8_t> out, double value, std::source_location loc) {
  if (out.empty() || out.size() > 4) plat::raise(plat::err::illegal_function_call, line_of(loc));
  const double whole = plat::nearest(value);
  // The largest value that fits: 255 for one byte, 65535 for two. A double also holds the
  // four-byte limit, 4294967295, exactly.
  const double top = std::ldexp(1.0, int(8 * out.size())) - 1;
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  // Nothing has been stored yet at this point.
  if (!(whole >= 0 && whole <= top)) plat::raise(plat::err::illegal_function_call, line_of(loc));
  uint32_t n = uint32_t(whole);
  // Fills from the last byte backwards: 1000 in two bytes stores E8h, then 03h before it.
  for (size_t i = out.size(); i-- > 0;) {
    out[i] = uint8_t(n & 0xFF);
    n >>= 8;
  }
}

double get_packed(std::span<const uint8_t> in) {
  double value = 0;
  // Bytes 03h E8h give 3 * 256 + 232 = 1000. An empty span gives 0, and bytes after the fourth are
  // ignored.
  for (size_t i = 0; i < in.size() && i < 4; ++i) value = value * 256 + in[i];
  return value;
}

std::string fn_pack1(double x, std::source_location loc) { return pack_text(x, 1, loc); }
std::string fn_pack2(double x, std::source_location loc) { return pack_text(x, 2, loc); }
std::string fn_pack3(double x, std::source_location loc) { return pack_text(x, 3, loc); }
std::string fn_pack4(double x, std::source_location loc) { return pack_text(x, 4, loc); }

double fn_unpack1(std::string_view t, std::source_location loc) { return unpack_text(t, 1, loc); }
double fn_unpack2(std::string_view t, std::source_location loc) { return unpack_text(t, 2, loc); }
double fn_unpack3(std::string_view t, std::source_location loc) { return unpack_text(t, 3, loc); }
double fn_unpack4(std::string_view t, std::source_location loc) { return unpack_text(t, 4, loc); }

}  // namespace common
