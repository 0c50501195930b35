// Number forms of the run-time: Microsoft Binary Format reals, the number
// text of PRINT and STR$, VAL, 16-bit integers and the shared rounding.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// 4-byte MBF single <-> float, exact to the bit. Out of range is error 6.
std::array<uint8_t, 4> float_to_mbf4(float value);
float mbf4_to_float(std::span<const uint8_t, 4> bytes);
// 8-byte MBF double <-> double; reading rounds the 3 extra mantissa bits to nearest.
std::array<uint8_t, 8> double_to_mbf8(double value);
double mbf8_to_double(std::span<const uint8_t, 8> bytes);

// The run-time's number text: a leading blank or "-", the digits, a trailing
// blank. Singles show at most 7 significant digits, doubles 16.
std::string number_text_single(float value);   // " 8000.01 "
std::string number_text_double(double value);  // " 99999999999 "
// The same without the sign position and trailing blank ("8000.01", "-1").
std::string number_digits_single(float value);
std::string number_digits_double(double value);

// VAL: leading blanks ignored, sign, digits, one point, exponent E or D,
// blanks inside ignored, stops at the first other character, 0 when none.
double val(std::string_view text);

// 16-bit integers: out of range is error 6.
int16_t to_int16(double value);  // rounds half to even as CINT does
std::array<uint8_t, 2> int16_bytes(int16_t value);
int16_t int16_from(std::span<const uint8_t, 2> bytes);

// The shared rounding: floor(x + 0.5); halves go up, also for negatives.
inline double nearest(double x) { return std::floor(x + 0.5); }

}  // namespace plat
