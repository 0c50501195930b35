/*
 * Carries out the launcher's services on the emulated screen, cursor, serial port and keyboard
 * vector. install() writes a jump and a return stub for each service and registers the entry
 * address with the machine. A far call then reaches dispatch(), which checks the argument
 * addresses before it runs the matching method. Settings such as colours and cursor shapes come
 * from the launcher area in emulated memory. The keyboard pair also shares a saved vector in the
 * launcher's segment, so unhooking must come before rehooking.
 */
#include "launcher/services.h"

#include <algorithm>

#include "launcher/layout.h"
#include "platform/errors.h"

namespace launcher {

namespace {

// The opcode takes a 16-bit displacement, so an entry fills exactly the table's 3-byte stride.
constexpr uint8_t near_jump = 0xE9;
constexpr uint8_t far_return = 0xCB;
constexpr int serial_send_attempts = 3;
constexpr uint32_t serial_retry_rounds = 1000;
constexpr std::array<int, 8> serial_speeds = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

// Arguments each service takes.
int argument_count(int k) {
  switch (k) {
    case service::clear_lines:
    case service::set_colour:
    case service::set_cursor:
    case service::set_cursor_column:
    case service::serial_init:
    case service::serial_send:
      return 2;
    case service::set_video_mode:
      return 1;
    default:
      return 0;
  }
}

// Stubs lie two bytes apart: service -1 at 0230h, service 12 at 024Ah, below the console hook at
// 0260h.
uint16_t code_address(int k) { return uint16_t(service_code_start + 2 * (k - first_service)); }

}  // namespace

// The registered callbacks hold `this`, so they must be gone before the object is.
Services::~Services() { remove(); }

void Services::install() {
  plat::Memory& m = machine_.memory();
  const uint16_t seg = area_.segment();
  for (int k = first_service; k <= last_service; ++k) {
    const uint16_t entry = area_.service_address(k);
    const uint16_t target = code_address(k);
    m.set_byte(seg, entry, near_jump);
    // The displacement counts from the byte behind the jump. For service 0 with its entry at 0203h
    // and target at 0232h it is 0232h - 0206h = 2Ch.
    m.set_word(seg, uint16_t(entry + 1), uint16_t(target - (entry + 3)));
    m.set_byte(seg, target, far_return);
    machine_.register_far(seg, entry, [this, k](Args args) { dispatch(k, args); });
  }
  installed_ = true;
}

void Services::remove() {
  if (!installed_) return;
  for (int k = first_service; k <= last_service; ++k)
    machine_.unregister_far(area_.segment(), area_.service_address(k));
  installed_ = false;
}

void Services::dispatch(int k, Args args) {
  // A call with too few argument addresses cannot be served.
  if (int(args.size()) < argument_count(k)) plat::raise(plat::err::illegal_function_call);
  // Only the addresses the service uses are checked; extra ones are ignored.
  for (int i = 0; i < argument_count(k); ++i)
    if (args[size_t(i)] == nullptr) plat::raise(plat::err::illegal_function_call);
  switch (k) {
    case service::patch_runtime:
      patch_runtime();
      break;
    case service::clear_lines:
      clear_lines(*args[0]);
      break;
    case service::set_colour:
      set_colour(*args[0], *args[1]);
      break;
    case service::set_cursor:
      set_cursor(*args[0], *args[1]);
      break;
    case service::set_cursor_column:
      // The column is the second argument, as for set_cursor; the first must have an address, but
      // its value is not read.
      set_cursor_column(*args[1]);
      break;
    case service::cursor_off:
      cursor_off();
      break;
    case service::cursor_on:
      cursor_on();
      break;
    case service::set_video_mode:
      set_video_mode(*args[0]);
      break;
    case service::scroll_work_area:
      scroll_work_area();
      break;
    case service::clear_screen:
      clear_screen();
      break;
    case service::serial_init:
      *args[1] = serial_init(*args[0]);
      break;
    case service::serial_send:
      *args[1] = serial_send(*args[0]);
      break;
    case service::unhook_keyboard:
      unhook_keyboard();
      break;
    case service::rehook_keyboard:
      rehook_keyboard();
      break;
    default:
      plat::raise(plat::err::illegal_function_call);
  }
}

// Rows count from 0, so 25 rows give 24; a row count of 0 still gives row 0.
int Services::last_row() const { return std::max(int(area_.screen_rows()) - 1, 0); }

void Services::patch_runtime() {
  // The bytes this service writes belong to one particular run-time layer of
  // the programs; ours is not that one, so there is nothing to change.
}

// Blanks from the cursor to the end of its row, then up to n rows below it. A scroll count of 0
// blanks the window, as in the BIOS call.
void Services::clear_lines(int n) {
  plat::Video& v = machine_.video();
  const int last = last_row();
  const int row = v.cursor_row();
  const uint8_t attr = area_.clear_attribute_mono();
  v.scroll_up(row, v.cursor_col(), row, v.columns() - 1, 0, attr);
  if (n != 0) {
    const int top = std::min(row + 1, last);
    // With 25 rows, the cursor on row 20 and n = 10, rows 21 to 24 are cleared. A negative n
    // leaves bottom above top and clears none.
    const int bottom = std::min(row + n, last);
    if (top <= bottom) v.scroll_up(top, 0, bottom, v.columns() - 1, 0, attr);
  }
}

void Services::set_colour(int foreground, int background) {
  // Foreground bit 4 becomes attribute bit 7, and three background bits go to bits 4 to 6.
  // Foreground 30 on background 1 gives 14 + 128 + 16 = 158.
  const int attr = (foreground & 15) | ((foreground & 16) * 8) | ((background * 16) & 0x70);
  area_.set_text_attribute(uint8_t(attr));
}

void Services::set_cursor(int row, int column) { machine_.video().set_cursor(row, column); }

void Services::set_cursor_column(int column) {
  machine_.video().set_cursor(machine_.video().cursor_row(), column);
}

void Services::cursor_off() { machine_.video().set_cursor_shape(area_.cursor_off_shape()); }

void Services::cursor_on() {
  plat::Video& v = machine_.video();
  v.set_cursor_shape(area_.cursor_on_shape());
  // Draw the character under the cursor again through the direct console
  // output, so that the console hook shows it in the current colour; then
  // put the cursor back where it was.
  const int row = v.cursor_row();
  const int col = v.cursor_col();
  v.dos_output(v.cell(row, col).ch, 0x06);
  v.set_cursor(row, col);
}

void Services::set_video_mode(int mode) {
  // On machine type 2 the mode is made even: 3 becomes 2, 1 becomes 0.
  if (area_.machine_type() == 2) mode &= ~1;
  machine_.video().set_mode(mode);
  // The cursor takes the off shape after each mode change; a program that wants it visible must
  // call cursor_on afterwards.
  cursor_off();
}

void Services::scroll_work_area() {
  plat::Video& v = machine_.video();
  // With 25 rows this moves rows 3 to 23 up by one; rows 0 to 2 and the last row stay.
  v.scroll_up(3, 0, int(area_.screen_rows()) - 2, v.columns() - 1, 1, area_.clear_attribute_mono());
}

void Services::clear_screen() {
  plat::Video& v = machine_.video();
  // Mode 7 is the monochrome text mode.
  const uint8_t attr =
      area_.start_video_mode() == 7 ? area_.clear_attribute_mono() : area_.clear_attribute_colour();
  v.scroll_up(0, 0, last_row(), v.columns() - 1, 0, attr);
}

int16_t Services::serial_init(int baud) {
  // An unlisted speed, such as 19200, returns -1 before the port is touched.
  if (std::find(serial_speeds.begin(), serial_speeds.end(), baud) == serial_speeds.end()) return -1;
  plat::SerialPort& port = machine_.serial();
  port.init(baud);
  (void)port.line_status();
  (void)port.line_status();
  // The status values read above are dropped, so 0 means the speed was accepted, not that a device
  // answered.
  return 0;
}

int16_t Services::serial_send(int character) {
  plat::SerialPort& port = machine_.serial();
  for (int attempt = 1; attempt <= serial_send_attempts; ++attempt) {
    const uint8_t status = port.send(uint8_t(character & 0xFF));
    // Bit 7 of the status marks a failed send, as in the BIOS serial call.
    if ((status & 0x80) == 0) return 0;
    // The wait falls between attempts, so three failures cost two delays.
    if (attempt < serial_send_attempts) delay_loop(serial_retry_rounds);
  }
  (void)port.line_status();
  (void)port.line_status();
  // Line status goes in the high byte and modem status in the low one: 60h and 30h give 6030h.
  return int16_t(uint16_t((port.line_status() << 8) | port.modem_status()));
}

void Services::delay_loop(uint32_t rounds) { machine_.clock().delay(rounds, area_.cpu_speed_count()); }

void Services::unhook_keyboard() {
  plat::Memory& m = machine_.memory();
  const auto [seg, off] = m.vector(keyboard_interrupt);
  // Another handler in front of the chain fails this comparison, and then neither the vector nor
  // the saved pair changes.
  for (size_t i = 0; i < keyboard_handler_signature.size(); ++i)
    if (m.byte(seg, uint16_t(off + keyboard_signature_at + i)) != keyboard_handler_signature[i]) return;
  m.set_word(area_.segment(), saved_keyboard_handler, off);
  m.set_word(area_.segment(), uint16_t(saved_keyboard_handler + 2), seg);
  // The handler stays in memory; only the vector now passes it by.
  m.set_vector(keyboard_interrupt, m.word(seg, uint16_t(off + keyboard_chained_segment_at)),
               m.word(seg, uint16_t(off + keyboard_chained_offset_at)));
}

void Services::rehook_keyboard() {
  plat::Memory& m = machine_.memory();
  const uint16_t off = m.word(area_.segment(), saved_keyboard_handler);
  const uint16_t seg = m.word(area_.segment(), uint16_t(saved_keyboard_handler + 2));
  if (off == 0 && seg == 0) return;
  m.set_vector(keyboard_interrupt, seg, off);
  // Clearing the pair makes a second rehook do nothing.
  m.set_word(area_.segment(), saved_keyboard_handler, 0);
  m.set_word(area_.segment(), uint16_t(saved_keyboard_handler + 2), 0);
}

}  // namespace launcher
