// Records of the Lotus worksheet file (the form whose BOF carries version
// 0404h): every record is an opcode word, a length word and its body, all
// integers 16-bit little-endian.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace exchange::wks {

using Bytes = std::vector<uint8_t>;

namespace opcode {
inline constexpr uint16_t bof = 0;
inline constexpr uint16_t eof = 1;
inline constexpr uint16_t window1 = 7;
inline constexpr uint16_t colw1 = 8;
inline constexpr uint16_t name = 11;
inline constexpr uint16_t integer = 13;
inline constexpr uint16_t number = 14;
inline constexpr uint16_t label = 15;
inline constexpr uint16_t formula = 16;
}  // namespace opcode

// Format bytes of the cells.
namespace format {
inline constexpr uint8_t integer = 0x00;
inline constexpr uint8_t label = 0x75;
inline constexpr uint8_t comma = 0x40;     // + decimals
inline constexpr uint8_t currency = 0x20;  // + decimals
inline constexpr uint8_t fixed = 0x00;     // + decimals
inline constexpr uint8_t window = 0x71;
}  // namespace format

// Label alignment prefixes.
inline constexpr char left = '\'';
inline constexpr char right = '"';
inline constexpr char centre = '^';

Bytes bof();
Bytes eof();
Bytes window1();
Bytes colw1(int column, int width);
// The name cut to 15 characters, zero-filled to 16 bytes.
Bytes name(std::string_view text, int column, int first_row, int last_row);
Bytes integer(int column, int row, int value);
Bytes number(uint8_t format_byte, int column, int row, double value);
Bytes label(char alignment, int column, int row, std::string_view text);
// The column's SUM from row 4 down to two rows above the formula, holding
// `total`, the value the formula gives, for readers that show stored values.
Bytes sum_formula(uint8_t format_byte, int column, int row, double total);

// The nearest double of a value held in units of its last decimal: 310 with
// 2 decimals is 3.1, equal to the 3.1 a user types in a spreadsheet. Zero
// is always +0.
double decimal_value(double units, int decimals);

}  // namespace exchange::wks
