// The screen of a headless machine as it stood when a program waited for a
// key: its rows as text, every cell with its attribute, and the beeps so far.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"

namespace test_support {

struct Shot {
  std::vector<std::string> rows;
  std::vector<std::vector<plat::Cell>> cells;
  int beeps = 0;
  std::string row(int r) const { return rows[size_t(r)]; }
  uint8_t attr(int r, int c) const { return cells[size_t(r)][size_t(c)].attr; }
  bool shows(std::string_view text) const {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& r) { return r.find(text) != std::string::npos; });
  }
};

// The screen of `hm` now.
inline Shot shot_of(plat::HeadlessMachine& hm) {
  Shot s;
  const plat::Video& v = hm.video();
  for (int r = 0; r < v.rows(); ++r) {
    s.rows.push_back(hm.row(r));
    std::vector<plat::Cell> cells;
    for (int c = 0; c < v.columns(); ++c) cells.push_back(v.cell(r, c));
    s.cells.push_back(cells);
  }
  s.beeps = v.beeps();
  return s;
}

}  // namespace test_support
