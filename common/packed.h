// Packed numbers: an unsigned whole number in 1 to 4 bytes, most significant
// byte first, as the item file keeps quantities and prices.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace common {

// Rounds `value` to a whole number (x + 0.5, integer part) and stores it in
// all of `out` (1 to 4 bytes). A value that rounds below 0 or beyond the
// width (256^n - 1) is error 5 at the caller's line; `out` is then unchanged.
void put_packed(std::span<uint8_t> out, double value,
                std::source_location loc = std::source_location::current());
// The bytes of `in` (1 to 4) as a big-endian number.
double get_packed(std::span<const uint8_t> in);

// The same as texts of 1 .. 4 characters, the form the records are built of.
std::string fn_pack1(double x, std::source_location loc = std::source_location::current());
std::string fn_pack2(double x, std::source_location loc = std::source_location::current());
std::string fn_pack3(double x, std::source_location loc = std::source_location::current());
std::string fn_pack4(double x, std::source_location loc = std::source_location::current());
// The first 1 .. 4 characters of `t` as a big-endian number; a shorter text
// is error 5.
double fn_unpack1(std::string_view t, std::source_location loc = std::source_location::current());
double fn_unpack2(std::string_view t, std::source_location loc = std::source_location::current());
double fn_unpack3(std::string_view t, std::source_location loc = std::source_location::current());
double fn_unpack4(std::string_view t, std::source_location loc = std::source_location::current());

}  // namespace common
