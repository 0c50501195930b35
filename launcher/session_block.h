// Block 3 of the shared memory (300 bytes): company, dates, printer
// settings, print destination, the command queue and the session's
// identity. Fields are numbered from 1: field n is the byte at the block's
// address - 1 + n, so field 1 is the block's first byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/memory_view.h"

namespace launcher {

namespace session_field {
// Fields 1 to 6. These numbers serve directly as view offsets, because the view's base lies one
// byte below the block.
inline constexpr int company_code = 1;  // 6
inline constexpr int company_code_width = 6;
// The two dates lie back to back, at 7..14 and 15..22.
inline constexpr int as_of_date = 7;   // 8
inline constexpr int today_date = 15;  // 8
inline constexpr int date_width = 8;
// Length byte for the text at 177; the two must be written together.
inline constexpr int system_title_length = 23;
inline constexpr int error_trap_off = 24;
inline constexpr int screen_width_copy = 25;
// Length byte for the text at 107.
inline constexpr int printer_id_line_length = 26;
// Only four of the five copies are adjacent, since field 31 has another use; colour_copy_field()
// bridges the gap.
inline constexpr int colour_copies = 27;  // copies of system bytes 3..6 at 27..30
inline constexpr int owner_system = 31;
inline constexpr int inverse_colour_copy = 32;  // copy of system byte 7
inline constexpr int print_upper_case = 33;
// Fills 34 and 35, low byte first.
inline constexpr int baud_rate = 34;  // word
inline constexpr int page_foot_lines = 36;
inline constexpr int printer_option = 37;
inline constexpr int line_end_mode = 38;
inline constexpr int form_feed_flag = 39;
inline constexpr int advance_blank_flag = 40;
inline constexpr int printer_kind = 41;
inline constexpr int lines_per_page = 42;
inline constexpr int left_margin = 43;
inline constexpr int print_destination = 44;
// Says how many of the bytes at 46..50 are in use.
inline constexpr int printer_setup_code_count = 45;
inline constexpr int printer_setup_codes = 46;  // 5
inline constexpr int printer_setup_code_capacity = 5;
inline constexpr int option_byte = 51;
inline constexpr int current_menu = 52;
inline constexpr int index_loaded = 53;
inline constexpr int version_letter = 54;
inline constexpr int version_major = 55;
inline constexpr int version_minor = 56;
inline constexpr int video_mode_copy = 57;
inline constexpr int program_drive_type_copy = 58;
inline constexpr int program_drive_letter_copy = 59;
inline constexpr int data_drive_letter = 60;
// Fills 61..63 in the same three-byte form as a queue slot.
inline constexpr int current_command = 61;  // QueueEntry
// 14 slots of 3 bytes fill 64..105, ending just before field 106; more slots would run into the
// fields behind.
inline constexpr int queued_commands = 64;  // 14 QueueEntry slots
inline constexpr int queue_slots = 14;
inline constexpr int reserved_106 = 106;
// Fills 107..176, right up to the system title.
inline constexpr int printer_id_line = 107;  // 70
inline constexpr int printer_id_line_width = 70;
// Fills 177..246, right up to the entered password.
inline constexpr int system_title = 177;  // 70
inline constexpr int system_title_width = 70;
inline constexpr int entered_password = 247;  // 6
inline constexpr int entered_password_width = 6;
// Fills 261 and 262.
inline constexpr int index_capacity = 261;     // word
// Fills 264 and 265, right before the sort phase cell.
inline constexpr int low_balance_count = 264;  // word
inline constexpr int sort_phase_cell = 266;
// Counts the whole block; the last field named here is 266.
inline constexpr int size = 300;
}  // namespace session_field

// One command of the queue: menu number (1 or 2), command number (11..99,
// 0 = no command), option number (0 = none, 99 = all).
struct QueueEntry {
  // The three numbers lie in memory in this order, one byte each.
  uint8_t menu_number = 0;
  uint8_t command_number = 0;
  uint8_t option_number = 0;
  // The command number alone decides: an entry with menu 1 and option 99 but command 0 is still
  // empty.
  bool empty() const { return command_number == 0; }
  // Compares all three numbers, so two entries that are both empty can still be unequal.
  bool operator==(const QueueEntry&) const = default;
};

// A view that keeps no field values of its own: each getter reads emulated memory and each setter
// writes it at once, which is why setters can be const. Copies of a SessionBlock work on the same
// bytes, and the Memory must outlive them all.
class SessionBlock {
 public:
  // `address`: the block's address in `segment` (block 3's directory entry).
  SessionBlock(plat::Memory& memory, uint16_t segment, uint16_t address)
      : v_(memory, segment, uint16_t(address - 1)) {}

  // Undoes the subtraction made in the constructor. The arithmetic is 16-bit, so even address 0
  // comes back as 0.
  uint16_t address() const { return uint16_t(v_.base() + 1); }
  // Field n (1..300) as a byte or a little-endian word.
  uint8_t byte(int n) const { return v_.byte(n); }
  // The field number is not checked; one outside 1..300 reaches memory outside the block.
  void set_byte(int n, uint8_t value) const { v_.set_byte(n, value); }
  uint16_t word(int n) const { return v_.word(n); }
  // Writes fields n and n + 1, so the last usable n is 299.
  void set_word(int n, uint16_t value) const { v_.set_word(n, value); }

  // Fixed-width texts, padded with blanks when written shorter.
  std::string company_code() const {
    // The padding is returned too: a code stored as "AB" reads back with four blanks behind it,
    // which matters in comparisons.
    return v_.text(session_field::company_code, session_field::company_code_width);
  }
  void set_company_code(std::string_view code) const {
    // A code longer than six characters is cut, so it cannot run into the date at field 7.
    v_.set_text(session_field::company_code, session_field::company_code_width, code);
  }
  std::string as_of_date() const { return v_.text(session_field::as_of_date, session_field::date_width); }
  void set_as_of_date(std::string_view d) const {
    // The text is stored as given, without a check that it is a date.
    v_.set_text(session_field::as_of_date, session_field::date_width, d);
  }
  std::string today_date() const { return v_.text(session_field::today_date, session_field::date_width); }
  void set_today_date(std::string_view d) const {
    v_.set_text(session_field::today_date, session_field::date_width, d);
  }
  std::string entered_password() const {
    // Gives six characters whatever was entered, blanks included.
    return v_.text(session_field::entered_password, session_field::entered_password_width);
  }
  void set_entered_password(std::string_view p) const {
    // Padding overwrites the whole field, so a short password leaves nothing of a longer one
    // before it.
    v_.set_text(session_field::entered_password, session_field::entered_password_width, p);
  }

  // Length-and-text fields (the length byte apart from the text).
  std::string system_title() const {
    // A length byte above 70 counts as 70, so a damaged length does not read on into the password
    // field.
    return v_.counted_text(session_field::system_title_length, session_field::system_title,
                           session_field::system_title_width);
  }
  void set_system_title(std::string_view t) const {
    // Replacing ten characters by four leaves the old last six in memory, but the new length keeps
    // readers away from them.
    v_.set_counted_text(session_field::system_title_length, session_field::system_title,
                        session_field::system_title_width, t);
  }
  std::string printer_id_line() const {
    return v_.counted_text(session_field::printer_id_line_length, session_field::printer_id_line,
                           session_field::printer_id_line_width);
  }
  void set_printer_id_line(std::string_view t) const {
    // The cut at 70 characters protects the first byte of the system title.
    v_.set_counted_text(session_field::printer_id_line_length, session_field::printer_id_line,
                        session_field::printer_id_line_width, t);
  }
  // Up to five printer set-up codes; more are cut.
  std::string printer_setup_codes() const {
    // The codes are counted, not terminated, so a 0 byte among them is returned like any other
    // code.
    return v_.counted_text(session_field::printer_setup_code_count, session_field::printer_setup_codes,
                           session_field::printer_setup_code_capacity);
  }
  void set_printer_setup_codes(std::string_view codes) const {
    // Seven codes store the first five and a count of 5.
    v_.set_counted_text(session_field::printer_setup_code_count, session_field::printer_setup_codes,
                        session_field::printer_setup_code_capacity, codes);
  }

  uint8_t error_trap_off() const { return v_.byte(session_field::error_trap_off); }
  // This and the one-byte setters below store the value as it is, with no range check.
  void set_error_trap_off(uint8_t f) const { v_.set_byte(session_field::error_trap_off, f); }
  uint8_t screen_width_copy() const { return v_.byte(session_field::screen_width_copy); }
  void set_screen_width_copy(uint8_t w) const { v_.set_byte(session_field::screen_width_copy, w); }
  // Copy i (0..4) of the system block's colours (bytes 3..7).
  uint8_t colour_copy(int i) const { return v_.byte(colour_copy_field(i)); }
  // Changes only the copy here; the system block's own colour has to be set separately.
  void set_colour_copy(int i, uint8_t c) const { v_.set_byte(colour_copy_field(i), c); }
  uint8_t owner_system() const { return v_.byte(session_field::owner_system); }
  void set_owner_system(uint8_t s) const { v_.set_byte(session_field::owner_system, s); }
  uint8_t print_upper_case() const { return v_.byte(session_field::print_upper_case); }
  void set_print_upper_case(uint8_t f) const { v_.set_byte(session_field::print_upper_case, f); }
  uint16_t baud_rate() const { return v_.word(session_field::baud_rate); }
  // 9600 is 2580h, so field 34 gets 80h and field 35 gets 25h.
  void set_baud_rate(uint16_t b) const { v_.set_word(session_field::baud_rate, b); }
  uint8_t page_foot_lines() const { return v_.byte(session_field::page_foot_lines); }
  void set_page_foot_lines(uint8_t n) const { v_.set_byte(session_field::page_foot_lines, n); }
  uint8_t printer_option() const { return v_.byte(session_field::printer_option); }
  void set_printer_option(uint8_t n) const { v_.set_byte(session_field::printer_option, n); }
  uint8_t line_end_mode() const { return v_.byte(session_field::line_end_mode); }
  void set_line_end_mode(uint8_t n) const { v_.set_byte(session_field::line_end_mode, n); }
  uint8_t form_feed_flag() const { return v_.byte(session_field::form_feed_flag); }
  void set_form_feed_flag(uint8_t f) const { v_.set_byte(session_field::form_feed_flag, f); }
  uint8_t advance_blank_flag() const { return v_.byte(session_field::advance_blank_flag); }
  void set_advance_blank_flag(uint8_t f) const { v_.set_byte(session_field::advance_blank_flag, f); }
  uint8_t printer_kind() const { return v_.byte(session_field::printer_kind); }
  void set_printer_kind(uint8_t k) const { v_.set_byte(session_field::printer_kind, k); }
  uint8_t lines_per_page() const { return v_.byte(session_field::lines_per_page); }
  void set_lines_per_page(uint8_t n) const { v_.set_byte(session_field::lines_per_page, n); }
  uint8_t left_margin() const { return v_.byte(session_field::left_margin); }
  void set_left_margin(uint8_t n) const { v_.set_byte(session_field::left_margin, n); }
  uint8_t print_destination() const { return v_.byte(session_field::print_destination); }
  void set_print_destination(uint8_t d) const { v_.set_byte(session_field::print_destination, d); }
  uint8_t option_byte() const { return v_.byte(session_field::option_byte); }
  void set_option_byte(uint8_t o) const { v_.set_byte(session_field::option_byte, o); }
  uint8_t current_menu() const { return v_.byte(session_field::current_menu); }
  void set_current_menu(uint8_t m) const { v_.set_byte(session_field::current_menu, m); }
  uint8_t index_loaded() const { return v_.byte(session_field::index_loaded); }
  void set_index_loaded(uint8_t f) const { v_.set_byte(session_field::index_loaded, f); }
  uint8_t version_letter() const { return v_.byte(session_field::version_letter); }
  void set_version_letter(uint8_t c) const { v_.set_byte(session_field::version_letter, c); }
  uint8_t version_major() const { return v_.byte(session_field::version_major); }
  uint8_t version_minor() const { return v_.byte(session_field::version_minor); }
  // Sets the two numbers together; the version letter has its own setter and stays as it was.
  void set_version_numbers(uint8_t major, uint8_t minor) const {
    v_.set_byte(session_field::version_major, major);
    v_.set_byte(session_field::version_minor, minor);
  }
  uint8_t video_mode_copy() const { return v_.byte(session_field::video_mode_copy); }
  void set_video_mode_copy(uint8_t m) const { v_.set_byte(session_field::video_mode_copy, m); }
  uint8_t program_drive_type_copy() const { return v_.byte(session_field::program_drive_type_copy); }
  void set_program_drive_type_copy(uint8_t t) const {
    v_.set_byte(session_field::program_drive_type_copy, t);
  }
  char program_drive_letter_copy() const { return char(v_.byte(session_field::program_drive_letter_copy)); }
  void set_program_drive_letter_copy(char c) const {
    v_.set_byte(session_field::program_drive_letter_copy, uint8_t(c));
  }
  char data_drive_letter() const { return char(v_.byte(session_field::data_drive_letter)); }
  void set_data_drive_letter(char c) const { v_.set_byte(session_field::data_drive_letter, uint8_t(c)); }

  // The command being run, and queue slot i (0..13).
  QueueEntry current_command() const { return entry_at(session_field::current_command); }
  // Writes the three bytes only; the queue is not advanced.
  void set_current_command(QueueEntry e) const { set_entry_at(session_field::current_command, e); }
  // A slot outside 0..13 reads as empty and is never written.
  QueueEntry queued(int i) const { return in_queue(i) ? entry_at(queued_field(i)) : QueueEntry{}; }
  void set_queued(int i, QueueEntry e) const {
    // No other slot moves. Writing an empty entry to slot 2 hides slots 3 to 13 from
    // queue_length(), though their bytes remain.
    if (in_queue(i)) set_entry_at(queued_field(i), e);
  }
  // A command byte 0 in the first slot ends the queue, whatever follows.
  bool queue_empty() const { return queued(0).empty(); }
  // Commands before the first empty slot.
  int queue_length() const;

  uint16_t index_capacity() const { return v_.word(session_field::index_capacity); }
  // A 16-bit count, so a caller must keep it within 65535.
  void set_index_capacity(uint16_t n) const { v_.set_word(session_field::index_capacity, n); }
  uint16_t low_balance_count() const { return v_.word(session_field::low_balance_count); }
  void set_low_balance_count(uint16_t n) const { v_.set_word(session_field::low_balance_count, n); }
  uint8_t sort_phase_cell() const { return v_.byte(session_field::sort_phase_cell); }
  void set_sort_phase_cell(uint8_t c) const { v_.set_byte(session_field::sort_phase_cell, c); }

 private:
  // Maps a copy's index to its field: 0..3 give 27..30 and 4 gives 32. The index is clamped, so -1
  // acts as 0 and 9 as 4.
  static int colour_copy_field(int i);
  static bool in_queue(int i) { return i >= 0 && i < session_field::queue_slots; }
  // Slot 0 starts at 64 and slot 13 at 103. Callers check the index with in_queue() first.
  static int queued_field(int i) { return session_field::queued_commands + 3 * i; }
  QueueEntry entry_at(int n) const { return QueueEntry{v_.byte(n), v_.byte(n + 1), v_.byte(n + 2)}; }
  // Must keep the byte order entry_at() reads, which is also what programs see in memory.
  void set_entry_at(int n, QueueEntry e) const {
    v_.set_byte(n, e.menu_number);
    v_.set_byte(n + 1, e.command_number);
    v_.set_byte(n + 2, e.option_number);
  }
  // Its base is the block's address - 1, so field numbers need no adjusting at each access.
  MemoryView v_;
};

}  // namespace launcher
