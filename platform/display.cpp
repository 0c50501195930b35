// Code page 437 as the PC showed it, and the screen as UTF-8 text.
#include "platform/display.h"

#include <array>

namespace plat {

namespace {

// The glyphs of the PC's character generator. 00h and FFh (the PC's
// non-breaking space) show as blanks; 01h-1Fh and 7Fh are pictures, never
// control characters, because video memory has no controls.
// clang-format off
constexpr std::array<char32_t, 256> cp437_glyphs = {
    // 00h-0Fh
    U' ', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 10h-1Fh
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 20h-7Fh: ASCII, with the house at 7Fh
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 80h-8Fh
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90h-9Fh
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0h-AFh
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h-BFh: shades and box drawing
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0h-CFh
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0h-DFh: box drawing and blocks
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h-EFh: Greek and mathematics
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0h-FFh
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' ',
};
// clang-format on

}  // namespace

char32_t cp437_to_unicode(uint8_t c) { return cp437_glyphs[c]; }

std::optional<uint8_t> unicode_to_cp437(char32_t u) {
  if (u < 0x80) return u >= 0x20 && u < 0x7F ? std::optional<uint8_t>(uint8_t(u)) : std::nullopt;
  if (u == U'\u00A0') return uint8_t(0xFF);
  for (size_t c = 0x80; c < 0xFF; ++c) {
    if (cp437_glyphs[c] == u) return uint8_t(c);
  }
  return std::nullopt;
}

namespace {

// The UTF-8 bytes of a glyph of the table (none lies beyond U+FFFF) at
// `at`; returns the end of them.
char* put_glyph_utf8(char* at, char32_t c) {
  if (c < 0x80) {
    *at++ = char(c);
  } else if (c < 0x800) {
    *at++ = char(0xC0 | (c >> 6));
    *at++ = char(0x80 | (c & 0x3F));
  } else {
    *at++ = char(0xE0 | (c >> 12));
    *at++ = char(0x80 | ((c >> 6) & 0x3F));
    *at++ = char(0x80 | (c & 0x3F));
  }
  return at;
}

// One row's glyphs up to its last one that is not blank, appended to `out`.
void append_row_utf8(std::string& out, const std::string& raw) {
  size_t end = raw.size();
  while (end > 0 && cp437_glyphs[uint8_t(raw[end - 1])] == U' ') --end;
  const size_t start = out.size();
  out.resize(start + end * 3);  // room for the widest glyphs, cut back below
  char* at = out.data() + start;
  for (size_t c = 0; c < end; ++c) at = put_glyph_utf8(at, cp437_glyphs[uint8_t(raw[c])]);
  out.resize(size_t(at - out.data()));
}

}  // namespace

std::string row_text_utf8(const Video& video, int row) {
  std::string out;
  if (row < 0 || row >= video.rows()) return out;
  append_row_utf8(out, video.row_text(row));
  return out;
}

std::string screen_text_utf8(const Video& video) {
  std::string out;
  const int rows = video.rows();
  out.reserve(size_t(rows * (video.columns() + 1)));
  for (int r = 0; r < rows; ++r) {
    if (r > 0) out += '\n';
    append_row_utf8(out, video.row_text(r));
  }
  return out;
}

}  // namespace plat
