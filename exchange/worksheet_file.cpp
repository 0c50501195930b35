/*
 * Builds the records of a Lotus worksheet as byte vectors, one whole record per call. Each builder
 * fills a body in field order and hands it to record(), which puts the opcode and the length of
 * the body in front. The builders share no state, so the caller sets the order of the records:
 * bof() first, eof() last.
 */
#include "exchange/worksheet_file.h"

#include <bit>
#include <cstring>

#include "common/record_bytes.h"

namespace exchange::wks {

namespace {

// Words are written from ints: the sheet's codes and coordinates run to 0xFFFF.
void put_word(Bytes& b, int value) { common::append_word(b, int16_t(uint16_t(value))); }

Bytes record(uint16_t op, const Bytes& body) {
  Bytes b;
  put_word(b, op);
  put_word(b, int(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

void put_cell(Bytes& b, uint8_t format_byte, int column, int row) {
  b.push_back(format_byte);
  put_word(b, column);
  put_word(b, row);
}

void put_double(Bytes& b, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
}

}  // namespace

Bytes bof() {
  Bytes body;
  put_word(body, 0x0404);
  return record(opcode::bof, body);
}

Bytes eof() { return record(opcode::eof, {}); }

Bytes window1() {
  Bytes b;
  put_word(b, 2);  // cursor column
  put_word(b, 5);  // cursor row
  b.push_back(format::window);
  b.push_back(0);
  for (int w : {6, 4, 20, 2, 5, 2, 5, 0, 0, 4, 4, 72}) put_word(b, w);
  b.push_back(0);
  return record(opcode::window1, b);
}

Bytes colw1(int column, int width) {
  Bytes b;
  put_word(b, column);
  b.push_back(uint8_t(width));
  return record(opcode::colw1, b);
}

Bytes name(std::string_view text, int column, int first_row, int last_row) {
  // At most 15 bytes are copied over the 16 zeros, so a zero byte always ends the name.
  Bytes b(16, 0);
  const size_t n = std::min<size_t>(text.size(), 15);
  std::memcpy(b.data(), text.data(), n);
  put_word(b, column);
  put_word(b, first_row);
  put_word(b, column);
  put_word(b, last_row);
  return record(opcode::name, b);
}

// The value must already fit 16 bits: put_word keeps just the low half, so 40000 would be stored
// as -25536.
Bytes integer(int column, int row, int value) {
  Bytes b;
  put_cell(b, format::integer, column, row);
  put_word(b, value);
  return record(opcode::integer, b);
}

Bytes number(uint8_t format_byte, int column, int row, double value) {
  Bytes b;
  put_cell(b, format_byte, column, row);
  put_double(b, value);
  return record(opcode::number, b);
}

Bytes label(char alignment, int column, int row, std::string_view text) {
  Bytes b;
  put_cell(b, format::label, column, row);
  b.push_back(uint8_t(alignment));
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return record(opcode::label, b);
}

Bytes sum_formula(uint8_t format_byte, int column, int row, double total) {
  Bytes b;
  put_cell(b, format_byte, column, row);
  put_double(b, total);
  // Length of the expression that follows: 1 byte, 4 words and 3 bytes make 12.
  put_word(b, 12);
  b.push_back(0x02);
  put_word(b, 0x8000);
  // Rows are stored relative to the formula: at row 10 this gives 0xBFFA, six rows up, which is
  // row 4; 0xBFFE below is two rows up, row 8.
  put_word(b, 0xC000 - (row - 4));
  put_word(b, 0x8000);
  put_word(b, 0xBFFE);
  b.push_back(0x50);
  b.push_back(0x01);
  b.push_back(0x03);
  return record(opcode::formula, b);
}

double decimal_value(double units, int decimals) {
  // Catches -0 as well, which compares equal to 0 and would otherwise keep its sign through the
  // division.
  if (units == 0) return 0.0;
  // The quotient of two exact doubles is rounded once, to the nearest.
  double scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  return units / scale;
}

}  // namespace exchange::wks
