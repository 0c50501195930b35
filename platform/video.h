// Text-mode video in emulated memory: cells, cursor, scrolling and the BIOS
// teletype path that plain console output takes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/memory.h"

namespace plat {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

class Video {
 public:
  explicit Video(Memory& memory);

  // Sets a text mode (0..3, 7): fills the screen with 20h/07h, homes the cursor.
  void set_mode(int mode);
  // The mode, the screen's size and the cursor live in the BIOS data area;
  // these small readers are inline, as every character written asks them.
  int mode() const { return mem_.byte(Memory::bda, 0x49); }
  int columns() const {
    const int m = mode();
    return (m == 0 || m == 1) ? 40 : 80;
  }
  int rows() const { return mem_.byte(Memory::bda, 0x84) + 1; }
  uint16_t segment() const { return mode() == 7 ? 0xB000 : 0xB800; }  // B800h or B000h

  Cell cell(int row, int col) const {
    const int cols = columns();
    if (row < 0 || col < 0 || row >= rows() || col >= cols) return Cell{0x20, 0x07};
    const uint16_t seg = segment();
    const auto off = uint16_t((row * cols + col) * 2);
    return Cell{mem_.byte(seg, off), mem_.byte(seg, uint16_t(off + 1))};
  }
  // Off-screen writes are dropped.
  void set_cell(int row, int col, Cell c) {
    const int cols = columns();
    if (row < 0 || col < 0 || row >= rows() || col >= cols) return;
    const uint16_t seg = segment();
    const auto off = uint16_t((row * cols + col) * 2);
    mem_.set_byte(seg, off, c.ch);
    mem_.set_byte(seg, uint16_t(off + 1), c.attr);
    touch();
  }
  std::string row_text(int row) const;  // raw CP437 bytes of one row

  int cursor_row() const { return mem_.byte(Memory::bda, 0x51); }
  int cursor_col() const { return mem_.byte(Memory::bda, 0x50); }
  void set_cursor(int row, int col);
  uint16_t cursor_shape() const;
  void set_cursor_shape(uint16_t shape);
  bool cursor_visible() const { return (cursor_shape() & 0x2000) == 0; }

  // BIOS: write character and attribute at the cursor, cursor unmoved.
  void write_char_attr(uint8_t ch, uint8_t attr, int count = 1);
  // BIOS: scroll rows top..bottom, cols left..right up by n (0 = clear).
  void scroll_up(int top, int left, int bottom, int right, int n, uint8_t fill_attr);
  // BIOS teletype: BEL, CR, LF (scrolling at the bottom), BS, TAB; others are
  // written keeping the cell's attribute.
  void teletype(uint8_t ch);

  // Plain DOS character output (function 02h/06h); the launcher's hook may
  // take it over. The hook returns true when it handled the character.
  using ConsoleHook = std::function<bool(uint8_t function, uint8_t ch)>;
  void set_console_hook(ConsoleHook hook) { hook_ = std::move(hook); }
  bool hooked() const { return static_cast<bool>(hook_); }
  void dos_output(uint8_t ch, uint8_t function = 0x02);

  int beeps() const { return beeps_; }
  // Called on every beep (the terminal backend rings the bell).
  void set_beep_listener(std::function<void()> f) { beep_listener_ = std::move(f); }
  void beep();

  // Bumped on every change to video memory or the cursor, for repainting.
  uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

 private:
  Memory& mem_;
  ConsoleHook hook_;
  std::function<void()> beep_listener_;
  int beeps_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace plat
