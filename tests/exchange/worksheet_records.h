// The records of a worksheet file as the tests read them back: opcode and
// body, with the cell's column, row and 8-byte value where it has them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace exchange_test {

struct WksRecord {
  uint16_t op = 0;
  std::vector<uint8_t> body;
  int column() const { return body.size() >= 3 ? body[1] | body[2] << 8 : -1; }
  int row() const { return body.size() >= 5 ? body[3] | body[4] << 8 : -1; }
  // A NUMBER's value, or the value a FORMULA holds.
  double number() const {
    double v = 0;
    if (body.size() >= 13) std::memcpy(&v, body.data() + 5, 8);
    return v;
  }
};

inline std::vector<WksRecord> records(const std::vector<uint8_t>& f) {
  std::vector<WksRecord> out;
  for (size_t at = 0; at + 4 <= f.size();) {
    const uint16_t op = uint16_t(f[at] | f[at + 1] << 8);
    const uint16_t len = uint16_t(f[at + 2] | f[at + 3] << 8);
    if (at + 4 + len > f.size()) break;
    out.push_back({op, std::vector<uint8_t>(f.begin() + long(at + 4), f.begin() + long(at + 4 + len))});
    at += 4 + len;
  }
  return out;
}

inline const WksRecord* cell_at(const std::vector<WksRecord>& rs, uint16_t op, int column, int row) {
  for (const WksRecord& r : rs)
    if (r.op == op && r.column() == column && r.row() == row) return &r;
  return nullptr;
}

namespace wks_op {
inline constexpr uint16_t colw1 = 8, name = 11, integer = 13, number = 14, label = 15, formula = 16;
}

}  // namespace exchange_test
