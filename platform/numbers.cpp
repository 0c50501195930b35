// Number forms of the run-time: MBF reals, number text, VAL and 16-bit
// integers. Every conversion checks its range before any cast, so that no
// value (huge, tiny, infinite or NaN) reaches undefined behaviour.
#include "platform/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

#include "platform/errors.h"

namespace plat {

// ---------------------------------------------------------------------------
// Microsoft Binary Format
//
// A 4-byte MBF single is stored as: mantissa low, mantissa middle, sign bit +
// top 7 mantissa bits, exponent. The value is 1.m * 2^(exponent - 129) with a
// hidden leading 1, so the exponent byte is the IEEE single exponent + 2
// (IEEE biases by 127 with the point after the hidden bit, MBF by 128 with
// the point before it). Exponent byte 0 means 0.0 whatever the mantissa.
//
// The 8-byte form has 55 mantissa bits after the hidden one (a double has 52)
// and the same exponent byte; the exponent byte is the IEEE double exponent
// - 894. Writing a double shifts in three zero bits; reading rounds the three
// extra bits to nearest, a tie going to the even double (cut instead where
// rounding up would leave the MBF range). Every double of the
// MBF range therefore survives double -> MBF -> double, and every MBF value
// whose last three bits are zero survives MBF -> double -> MBF.
//
// Values too large for the exponent byte (and infinities and NaN) are error
// 6. Values too small for it become 0, as do IEEE denormals when writing a
// single; reading an MBF single below the smallest normal float gives the
// nearest float.
// ---------------------------------------------------------------------------

namespace {

constexpr int single_exponent_offset = 2;     // MBF exponent - IEEE single exponent
constexpr int double_exponent_offset = -894;  // MBF exponent - IEEE double exponent
constexpr uint32_t single_fraction_mask = 0x7FFFFFu;
constexpr uint64_t double_fraction_mask = (uint64_t{1} << 52) - 1;
constexpr uint64_t mbf8_fraction_mask = (uint64_t{1} << 55) - 1;
constexpr int mbf8_extra_bits = 3;

}  // namespace

std::array<uint8_t, 4> float_to_mbf4(float value) {
  if (!std::isfinite(value)) raise(err::overflow);
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t sign = bits >> 31;
  const int ieee_exponent = static_cast<int>((bits >> 23) & 0xFFu);
  const uint32_t fraction = bits & single_fraction_mask;
  if (ieee_exponent == 0) return {0, 0, 0, 0};  // zero, -0 and denormals
  const int mbf_exponent = ieee_exponent + single_exponent_offset;
  if (mbf_exponent > 255) raise(err::overflow);
  return {static_cast<uint8_t>(fraction & 0xFFu), static_cast<uint8_t>((fraction >> 8) & 0xFFu),
          static_cast<uint8_t>(((fraction >> 16) & 0x7Fu) | (sign << 7)), static_cast<uint8_t>(mbf_exponent)};
}

float mbf4_to_float(std::span<const uint8_t, 4> bytes) {
  const int mbf_exponent = bytes[3];
  if (mbf_exponent == 0) return 0.0f;
  const uint32_t sign = bytes[2] >> 7;
  const uint32_t fraction =
      (static_cast<uint32_t>(bytes[2] & 0x7Fu) << 16) | (static_cast<uint32_t>(bytes[1]) << 8) | bytes[0];
  const int ieee_exponent = mbf_exponent - single_exponent_offset;
  if (ieee_exponent >= 1) {
    return std::bit_cast<float>((sign << 31) | (static_cast<uint32_t>(ieee_exponent) << 23) | fraction);
  }
  // Below the smallest normal float: the exact value is well inside the
  // float range, so the narrowing cast only rounds to the nearest denormal.
  const double magnitude = std::ldexp(1.0 + static_cast<double>(fraction) / 8388608.0, mbf_exponent - 129);
  const float result = static_cast<float>(magnitude);
  return sign != 0 ? -result : result;
}

std::array<uint8_t, 8> double_to_mbf8(double value) {
  if (!std::isfinite(value)) raise(err::overflow);
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint64_t sign = bits >> 63;
  const int ieee_exponent = static_cast<int>((bits >> 52) & 0x7FFu);
  const uint64_t fraction = bits & double_fraction_mask;
  std::array<uint8_t, 8> out{};
  if (ieee_exponent == 0) return out;  // zero, -0 and denormals
  const int mbf_exponent = ieee_exponent + double_exponent_offset;
  if (mbf_exponent > 255) raise(err::overflow);
  if (mbf_exponent < 1) return out;  // below the smallest MBF value
  const uint64_t mantissa = (fraction << mbf8_extra_bits) | (sign << 55);
  for (size_t i = 0; i < 7; ++i) out[i] = static_cast<uint8_t>((mantissa >> (8 * i)) & 0xFFu);
  out[7] = static_cast<uint8_t>(mbf_exponent);
  return out;
}

double mbf8_to_double(std::span<const uint8_t, 8> bytes) {
  const int mbf_exponent = bytes[7];
  if (mbf_exponent == 0) return 0.0;
  uint64_t mantissa = 0;
  for (size_t i = 0; i < 7; ++i) mantissa |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  const uint64_t sign = (mantissa >> 55) & 1u;
  const uint64_t fraction55 = mantissa & mbf8_fraction_mask;
  uint64_t fraction = fraction55 >> mbf8_extra_bits;
  const uint64_t dropped = fraction55 & ((uint64_t{1} << mbf8_extra_bits) - 1);
  constexpr uint64_t half = uint64_t{1} << (mbf8_extra_bits - 1);
  // Nearest, ties to even.
  if (dropped > half || (dropped == half && (fraction & 1u) != 0)) ++fraction;
  uint64_t ieee_exponent = static_cast<uint64_t>(mbf_exponent - double_exponent_offset);
  if ((fraction >> 52) != 0) {  // the rounding carried into the hidden bit
    if (mbf_exponent == 255) {
      // Rounding up would leave the MBF range, and the value could never
      // be written back: the largest values are cut instead.
      fraction = fraction55 >> mbf8_extra_bits;
    } else {
      fraction = 0;
      ++ieee_exponent;
    }
  }
  return std::bit_cast<double>((sign << 63) | (ieee_exponent << 52) | fraction);
}

// ---------------------------------------------------------------------------
// Number text (PRINT, STR$ and the sequential file form)
//
// The value is rounded to 7 significant digits (singles) or 16 (doubles),
// halves away from zero as the run-time rounds, trailing zeros dropped. The
// plain form is used when it needs no more digits than that precision,
// counting the zeros between the point and the first digit of a number below
// 1; otherwise the exponent form is used:
//   single: 1234567 -> "1234567", 10000000 -> "1E+07", 12345678 -> "1.234568E+07"
//           .0000001 -> ".0000001", .00000001 -> "1E-08", .00001234567 -> "1.234567E-05"
//   double: 9999999999999999 -> "9999999999999999", 1D16 -> "1D+16",
//           1D-16 -> ".0000000000000001", 1D-17 -> "1D-17"
// No "0" stands before the point (".5", "-.25") and a bare point is dropped.
// The exponent has a sign and at least two digits. Infinities and NaN cannot
// be shown and are error 6.
// ---------------------------------------------------------------------------

namespace {

// The decimal digits of a positive value rounded to `precision` significant
// digits: value ~ d.ddd * 10^exponent, `digits` holding exactly `precision`
// characters.
struct Rounded {
  std::string digits;
  int exponent = 0;
};

// Splits to_chars scientific output "d.ddddde+xx" into digits and exponent.
Rounded split_scientific(const char* first, const char* last) {
  Rounded out;
  const char* e_pos = std::find(first, last, 'e');
  for (const char* p = first; p != e_pos; ++p) {
    if (*p != '.') out.digits += *p;
  }
  int exponent = 0;
  std::from_chars(e_pos + (e_pos[1] == '+' ? 2 : 1), last, exponent);
  out.exponent = exponent;
  return out;
}

Rounded round_significant(double magnitude, int precision) {
  // A first look with some guard digits decides the rounding unless the guard
  // digits read exactly "5000...": only then is the full exact expansion of
  // the binary value needed to tell a true half from a near one.
  constexpr int guard_digits = 24;
  std::array<char, 64> short_buf{};
  const auto short_res = std::to_chars(short_buf.data(), short_buf.data() + short_buf.size(), magnitude,
                                       std::chars_format::scientific, precision - 1 + guard_digits);
  Rounded r = split_scientific(short_buf.data(), short_res.ptr);
  std::string tail = r.digits.substr(static_cast<size_t>(precision));
  bool round_up = false;
  const bool ambiguous = tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
  if (!ambiguous) {
    round_up = tail[0] >= '5';
  } else {
    // 767 significant digits cover the exact expansion of any double.
    std::array<char, 832> long_buf{};
    const auto long_res = std::to_chars(long_buf.data(), long_buf.data() + long_buf.size(), magnitude,
                                        std::chars_format::scientific, 800);
    r = split_scientific(long_buf.data(), long_res.ptr);
    round_up = r.digits[static_cast<size_t>(precision)] >= '5';  // a true half goes up
  }
  r.digits.resize(static_cast<size_t>(precision));
  if (round_up) {
    int i = precision - 1;
    while (i >= 0 && r.digits[static_cast<size_t>(i)] == '9') r.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++r.digits[static_cast<size_t>(i)];
    } else {
      r.digits.insert(r.digits.begin(), '1');
      r.digits.pop_back();
      ++r.exponent;
    }
  }
  return r;
}

// 10^precision: the whole numbers below it have at most `precision` digits.
double whole_limit(int precision) {
  double limit = 1;
  for (int i = 0; i < precision; ++i) limit *= 10;  // exact up to 10^22
  return limit;
}

std::string whole_number_text(bool negative, uint64_t n) {
  std::array<char, 24> buf{};
  char* end = buf.data() + buf.size();
  char* p = end;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  if (negative) *--p = '-';
  return std::string(p, end);
}

// The number without sign position: "-" for a negative value, then the body.
std::string format_digits(double value, int precision, char exponent_letter) {
  if (!std::isfinite(value)) raise(err::overflow);
  if (value == 0.0) return "0";
  // A whole number of at most `precision` digits is its digits as they
  // stand: no rounding and always the plain form. Money in cents, counts
  // and record numbers take this way.
  const double magnitude = std::fabs(value);
  if (magnitude < whole_limit(precision) && std::trunc(magnitude) == magnitude)
    return whole_number_text(value < 0, static_cast<uint64_t>(magnitude));
  Rounded r = round_significant(std::fabs(value), precision);
  const size_t last = r.digits.find_last_not_of('0');
  r.digits.resize(last + 1);  // the leading digit is never 0
  const int count = static_cast<int>(r.digits.size());
  const int x = r.exponent;
  const bool plain = x >= 0 ? x + 1 <= precision : (-x - 1) + count <= precision;

  std::string out = value < 0 ? "-" : "";
  if (plain && x >= 0) {
    const int int_digits = x + 1;
    if (count <= int_digits) {
      out += r.digits;
      out.append(static_cast<size_t>(int_digits - count), '0');
    } else {
      out.append(r.digits, 0, static_cast<size_t>(int_digits));
      out += '.';
      out.append(r.digits, static_cast<size_t>(int_digits));
    }
  } else if (plain) {
    out += '.';
    out.append(static_cast<size_t>(-x - 1), '0');
    out += r.digits;
  } else {
    out += r.digits[0];
    if (count > 1) {
      out += '.';
      out.append(r.digits, 1);
    }
    out += exponent_letter;
    out += x < 0 ? '-' : '+';
    const int abs_x = x < 0 ? -x : x;
    if (abs_x < 10) out += '0';
    out += std::to_string(abs_x);
  }
  return out;
}

std::string with_sign_position(const std::string& digits) {
  if (!digits.empty() && digits[0] == '-') return digits + " ";
  return " " + digits + " ";
}

constexpr int single_precision_digits = 7;
constexpr int double_precision_digits = 16;

}  // namespace

std::string number_digits_single(float value) {
  return format_digits(static_cast<double>(value), single_precision_digits, 'E');
}

std::string number_digits_double(double value) { return format_digits(value, double_precision_digits, 'D'); }

std::string number_text_single(float value) { return with_sign_position(number_digits_single(value)); }

std::string number_text_double(double value) { return with_sign_position(number_digits_double(value)); }

// ---------------------------------------------------------------------------
// VAL
//
// Leading blanks (space, tab, line feed) are skipped, then an optional sign,
// digits with at most one point, and an optional exponent: E, e, D or d, an
// optional sign and digits. Blanks anywhere inside are ignored ("1 2 3" is
// 123). Reading stops at the first other character ("12abc" is 12, "1.2.3" is
// 1.2); with no digits the value is 0. "&H" hexadecimal is not read (0).
// The result is the nearest double to the decimal text. The run-time's reals
// cannot exceed the MBF range: a value of 2^127 or more is error 6, one below
// the smallest MBF value (2^-128) is 0. The result is never -0.
// ---------------------------------------------------------------------------

namespace {

bool is_val_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Beyond these many significant digits only whether any later digit is
// non-zero matters for the nearest double.
constexpr size_t max_kept_digits = 800;
// Decimal exponents are clamped here; anything beyond is overflow or 0.
constexpr int64_t exponent_clamp = 100000;

}  // namespace

double val(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && is_val_blank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  std::string digits;  // significant digits, no leading zeros
  bool dropped_nonzero = false;
  int64_t scale = 0;  // value = digits * 10^scale
  bool seen_point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (is_val_blank(c)) continue;
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (!is_digit(c)) break;
    if (digits.empty() && c == '0') {
      if (seen_point) scale = std::max(scale - 1, -exponent_clamp);
      continue;
    }
    if (digits.size() < max_kept_digits) {
      digits += c;
      if (seen_point) scale = std::max(scale - 1, -exponent_clamp);
    } else {
      if (c != '0') dropped_nonzero = true;
      if (!seen_point) scale = std::min(scale + 1, exponent_clamp);
    }
  }

  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    while (i < n && is_val_blank(text[i])) ++i;
    bool exponent_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    int64_t exponent = 0;
    for (; i < n; ++i) {
      const char c = text[i];
      if (is_val_blank(c)) continue;
      if (!is_digit(c)) break;
      exponent = std::min(exponent * 10 + (c - '0'), exponent_clamp);
    }
    scale += exponent_negative ? -exponent : exponent;
  }

  if (digits.empty()) return 0.0;
  if (dropped_nonzero) {  // a sticky digit keeps the rounding honest
    digits += '1';
    --scale;
  }
  // The value lies in [10^(magnitude-1), 10^magnitude).
  const int64_t magnitude = static_cast<int64_t>(digits.size()) + scale;
  if (magnitude > 400) raise(err::overflow);
  if (magnitude < -400) return 0.0;

  const std::string number = digits + "e" + std::to_string(scale);
  double result = 0.0;
  const auto res = std::from_chars(number.data(), number.data() + number.size(), result);
  if (res.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) raise(err::overflow);
    return 0.0;
  }
  if (result >= std::ldexp(1.0, 127)) raise(err::overflow);
  if (result < std::ldexp(1.0, -128)) return 0.0;
  return negative ? -result : result;
}

// ---------------------------------------------------------------------------
// 16-bit integers
// ---------------------------------------------------------------------------

int16_t to_int16(double value) {
  if (!std::isfinite(value)) raise(err::overflow);
  double rounded = std::round(value);  // halves away from zero ...
  // ... then a half goes to the even neighbour. value - trunc(value) is exact.
  if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(rounded, 2.0) != 0.0) {
    rounded -= std::copysign(1.0, value);
  }
  if (rounded < -32768.0 || rounded > 32767.0) raise(err::overflow);
  return static_cast<int16_t>(rounded);
}

std::array<uint8_t, 2> int16_bytes(int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  return {static_cast<uint8_t>(bits & 0xFFu), static_cast<uint8_t>(bits >> 8)};
}

int16_t int16_from(std::span<const uint8_t, 2> bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace plat
