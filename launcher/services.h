// The launcher's services: screen, cursor, serial-port and keyboard-chain
// routines that programs reach by a far call to the launcher's service
// table (entry k at service_table_offset + 3k, k = -1 .. 12). Arguments are
// 16-bit integers passed by address; a result goes through the last one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "launcher/launcher_area.h"
#include "platform/machine.h"

namespace launcher {

// Service numbers (entry order of the table).
namespace service {
inline constexpr int patch_runtime = -1;
inline constexpr int clear_lines = 0;
inline constexpr int set_colour = 1;
inline constexpr int set_cursor = 2;
inline constexpr int set_cursor_column = 3;
inline constexpr int cursor_off = 4;
inline constexpr int cursor_on = 5;
inline constexpr int set_video_mode = 6;
inline constexpr int scroll_work_area = 7;
inline constexpr int clear_screen = 8;
inline constexpr int serial_init = 9;
inline constexpr int serial_send = 10;
inline constexpr int unhook_keyboard = 11;
inline constexpr int rehook_keyboard = 12;
}  // namespace service

// The 11 bytes that mark the resident keyboard handler services 11 and 12
// work with. The handler starts with a 2-byte jump over them, and keeps the
// vector it replaced at +13 (offset) and +15 (segment).
inline constexpr std::array<uint8_t, 11> keyboard_handler_signature = {'Z', 'E', 'B', ' ', 'K', 'B',
                                                                       'D', ' ', '1', '.', '0'};
inline constexpr int keyboard_signature_at = 2;
inline constexpr int keyboard_chained_offset_at = 13;
inline constexpr int keyboard_chained_segment_at = 15;

// The keyboard-services interrupt and the character-output interrupt.
inline constexpr int keyboard_interrupt = 0x16;
inline constexpr int dos_interrupt = 0x21;

class Services {
 public:
  Services(plat::Machine& machine, LauncherArea area) : machine_(machine), area_(area) {}
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Writes the jump table into the launcher's segment and registers every
  // entry with the machine's far-call table; remove() takes them out again.
  void install();
  void remove();

  // The services themselves (the far entries call these).
  void patch_runtime();
  void clear_lines(int n);
  void set_colour(int foreground, int background);
  void set_cursor(int row, int column);
  void set_cursor_column(int column);
  void cursor_off();
  void cursor_on();
  void set_video_mode(int mode);
  void scroll_work_area();
  void clear_screen();
  int16_t serial_init(int baud);
  int16_t serial_send(int character);
  void unhook_keyboard();
  void rehook_keyboard();

  // `delay_loop`: c rounds of the launcher's inner loop.
  void delay_loop(uint32_t rounds);

 private:
  using Args = std::span<int16_t* const>;
  void dispatch(int k, Args args);
  int last_row() const;
  plat::Machine& machine_;
  LauncherArea area_;
  bool installed_ = false;
};

}  // namespace launcher
