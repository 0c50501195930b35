/*
 * Keeps the text screen as character and attribute byte pairs in emulated video memory, with mode,
 * size and cursor in the BIOS data area, so code that reads that memory directly sees the same
 * state. Plain output enters at dos_output, which offers it to the hook and otherwise passes it to
 * teletype; that works on a local copy of the cursor and stores it at the end. Changes to cells or
 * cursor bump the generation counter that tells a painter to look again.
 */
#include "platform/video.h"

#include <algorithm>
#include <vector>

namespace plat {

namespace {
constexpr uint16_t bda = Memory::bda;
}

Video::Video(Memory& memory) : mem_(memory) {}

void Video::set_mode(int m) {
  // Any mode outside the five text modes becomes 3, 80 columns in colour.
  if (m != 0 && m != 1 && m != 2 && m != 3 && m != 7) m = 3;
  // The mode must be stored first: columns() and segment() derive from it, and the fill below also
  // needs the row count at 84h.
  mem_.set_byte(bda, 0x49, uint8_t(m));
  mem_.set_word(bda, 0x4A, uint16_t(columns()));
  mem_.set_byte(bda, 0x84, 24);
  mem_.set_byte(bda, 0x62, 0);
  mem_.set_word(bda, 0x60, m == 7 ? 0x0B0C : 0x0607);
  for (int r = 0; r < rows(); ++r)
    for (int c = 0; c < columns(); ++c) set_cell(r, c, Cell{0x20, 0x07});
  set_cursor(0, 0);
  touch();
}

std::string Video::row_text(int row) const {
  const int cols = columns();
  std::string s(size_t(cols), ' ');
  if (row < 0 || row >= rows()) return s;
  const uint16_t seg = segment();
  const int first = row * cols * 2;
  for (int c = 0; c < cols; ++c) s[size_t(c)] = char(mem_.byte(seg, uint16_t(first + c * 2)));
  return s;
}

void Video::set_cursor(int row, int col) {
  // The limit is what a byte holds, not the screen, so the cursor may lie off-screen, where
  // set_cell drops writes.
  row = std::clamp(row, 0, 255);
  col = std::clamp(col, 0, 255);
  mem_.set_byte(bda, 0x50, uint8_t(col));
  mem_.set_byte(bda, 0x51, uint8_t(row));
  touch();
}

uint16_t Video::cursor_shape() const {
  // The BIOS keeps the end line in the low byte and the start line in the high byte.
  return mem_.word(bda, 0x60);
}

void Video::set_cursor_shape(uint16_t shape) {
  mem_.set_word(bda, 0x60, shape);
  touch();
}

void Video::write_char_attr(uint8_t ch, uint8_t attr, int count) {
  int r = cursor_row();
  int c = cursor_col();
  for (int i = 0; i < count; ++i) {
    set_cell(r, c, Cell{ch, attr});
    // Runs wrap to the next row but never scroll; cells past the last row are dropped.
    if (++c >= columns()) {
      c = 0;
      ++r;
    }
  }
}

void Video::scroll_up(int top, int left, int bottom, int right, int n, uint8_t fill_attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows() - 1);
  right = std::min(right, columns() - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (n <= 0 || n >= height) n = height;
  // Row by row: each kept row's span moves up in one copy, the rows that
  // come free are filled with blanks of the fill attribute.
  const uint32_t base = uint32_t(segment()) << 4;
  const auto at = [&](int row) { return base + uint32_t((row * columns() + left) * 2); };
  const uint32_t span = uint32_t(right - left + 1) * 2;
  // Going downwards reads each source row before it is overwritten. With rows 0 to 24 and n = 1,
  // rows 1 to 24 move to 0 to 23 and row 24 is blanked.
  for (int r = top; r + n <= bottom; ++r) mem_.move(at(r + n), at(r), span);
  std::vector<uint8_t> blanks(span);
  for (uint32_t i = 0; i < span; i += 2) {
    blanks[i] = 0x20;
    blanks[i + 1] = fill_attr;
  }
  for (int r = std::max(top, bottom - n + 1); r <= bottom; ++r) mem_.write(at(r), blanks);
  // The copies above bypass set_cell, so the change is counted here.
  touch();
}

void Video::beep() {
  ++beeps_;
  if (beep_listener_) beep_listener_();
}

void Video::teletype(uint8_t ch) {
  int r = cursor_row();
  int c = cursor_col();
  const int last = rows() - 1;
  auto line_feed = [&] {
    if (r >= last) {
      // The new row takes the attribute of the bottom right cell, read before the scroll moves it.
      scroll_up(0, 0, last, columns() - 1, 1, cell(last, columns() - 1).attr);
      r = last;
    } else {
      ++r;
    }
  };
  switch (ch) {
    case 7:
      beep();
      return;
    case 13:
      c = 0;
      break;
    case 10:
      line_feed();
      break;
    case 8:
      if (c > 0) --c;
      break;
    case 9: {
      // Next multiple of 8: column 5 goes to 8, and column 79 to 80, which wraps.
      const int next = (c / 8 + 1) * 8;
      while (c < next && c < columns()) {
        set_cell(r, c, Cell{0x20, cell(r, c).attr});
        ++c;
      }
      if (c >= columns()) {
        c = 0;
        line_feed();
      }
      break;
    }
    default:
      set_cell(r, c, Cell{ch, cell(r, c).attr});
      if (++c >= columns()) {
        c = 0;
        line_feed();
      }
      break;
  }
  set_cursor(r, c);
}

void Video::dos_output(uint8_t ch, uint8_t function) {
  if (hook_ && hook_(function, ch)) return;
  teletype(ch);
}

}  // namespace plat
