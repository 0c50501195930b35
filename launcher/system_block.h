// Block 1 of the shared memory (77 bytes): the machine, drive and screen
// set-up of the session and the name of the next program. Field n is the
// byte at the block's address + n.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/memory_view.h"

namespace launcher {

namespace system_field {
// The launcher's create() puts 77 here as the block's first byte. This class has a named reader
// for it and no named setter.
inline constexpr int block_size = 0;
inline constexpr int program_drive_type = 1;
inline constexpr int program_drive_letter = 2;
inline constexpr int normal_colour = 3;
inline constexpr int heading_colour = 4;
inline constexpr int field_colour = 5;
inline constexpr int background_colour = 6;
inline constexpr int inverse_colour = 7;
inline constexpr int screen_width = 8;
inline constexpr int video_mode = 9;
inline constexpr int file_initial = 10;
inline constexpr int dos_version_major = 11;
inline constexpr int dos_version_minor = 12;
// A plain count in byte 13; the letters' entries start one byte later. drive_field in
// system_block.cpp adds a letter's number, counted from 1, to this offset, so count and table must
// stay neighbours.
inline constexpr int drive_count = 13;
// A is 65 - 64 = 1 and lands on 14; Z is 26 and lands on 39. The 26 entries therefore end just
// before machine_type at 40.
inline constexpr int drive_table = 14;  // A..Z; letter L at 13 + (L - 64)
inline constexpr int machine_type = 40;
inline constexpr int last_row = 41;
inline constexpr int drive_setup_request = 42;
// Length byte for the text that follows. The 15 characters take bytes 44 to 58, so fkey_lead_code
// at 59 is the first byte behind them; a wider name would run into it.
inline constexpr int next_program_name_length = 43;
inline constexpr int next_program_name = 44;
inline constexpr int next_program_name_width = 15;
inline constexpr int fkey_lead_code = 59;
inline constexpr int fkey_base_code = 60;
// Same layout as the program name: the length at 61, then 11 characters in bytes 62 to 72, with
// colour_range next at 73.
inline constexpr int enter_key_name_length = 61;
inline constexpr int enter_key_name = 62;
inline constexpr int enter_key_name_width = 11;
inline constexpr int colour_range = 73;
inline constexpr int session_ready = 74;
// Must agree with system_block_size in shared_memory.h. The last named field is at 74, so bytes 75
// and 76 belong to the block without a name here.
inline constexpr int size = 77;
}  // namespace system_field

// What a drive table entry says of a drive letter.
enum class DriveType : uint8_t { none = 0, removable = 1, fixed = 2 };

// A typed window on block 1: each accessor turns a system_field offset into a read or write
// through v_, so a change is at once in shared memory and nothing is held back for a later store.
// Setters are const because they alter that memory and not this object. The address is given at
// construction, while SharedMemory::resize can move the blocks; after a resize, build a new
// SystemBlock from the directory entry.
class SystemBlock {
 public:
  // `address`: the block's address in `segment` (block 1's directory entry).
  SystemBlock(plat::Memory& memory, uint16_t segment, uint16_t address) : v_(memory, segment, address) {}

  uint16_t address() const { return v_.base(); }
  // Raw access by offset, for callers that work with field numbers. n counts from the block's
  // start, and no comparison with system_field::size is made here.
  uint8_t byte(int n) const { return v_.byte(n); }
  void set_byte(int n, uint8_t value) const { v_.set_byte(n, value); }

  uint8_t block_size() const { return v_.byte(system_field::block_size); }
  uint8_t program_drive_type() const { return v_.byte(system_field::program_drive_type); }
  void set_program_drive_type(uint8_t t) const { v_.set_byte(system_field::program_drive_type, t); }
  char program_drive_letter() const { return char(v_.byte(system_field::program_drive_letter)); }
  void set_program_drive_letter(char c) const { v_.set_byte(system_field::program_drive_letter, uint8_t(c)); }

  uint8_t normal_colour() const { return v_.byte(system_field::normal_colour); }
  void set_normal_colour(uint8_t c) const { v_.set_byte(system_field::normal_colour, c); }
  uint8_t heading_colour() const { return v_.byte(system_field::heading_colour); }
  void set_heading_colour(uint8_t c) const { v_.set_byte(system_field::heading_colour, c); }
  uint8_t field_colour() const { return v_.byte(system_field::field_colour); }
  void set_field_colour(uint8_t c) const { v_.set_byte(system_field::field_colour, c); }
  uint8_t background_colour() const { return v_.byte(system_field::background_colour); }
  void set_background_colour(uint8_t c) const { v_.set_byte(system_field::background_colour, c); }
  uint8_t inverse_colour() const { return v_.byte(system_field::inverse_colour); }
  void set_inverse_colour(uint8_t c) const { v_.set_byte(system_field::inverse_colour, c); }
  uint8_t screen_width() const { return v_.byte(system_field::screen_width); }
  void set_screen_width(uint8_t w) const { v_.set_byte(system_field::screen_width, w); }
  uint8_t video_mode() const { return v_.byte(system_field::video_mode); }
  void set_video_mode(uint8_t m) const { v_.set_byte(system_field::video_mode, m); }
  char file_initial() const { return char(v_.byte(system_field::file_initial)); }
  void set_file_initial(char c) const { v_.set_byte(system_field::file_initial, uint8_t(c)); }
  uint8_t dos_version_major() const { return v_.byte(system_field::dos_version_major); }
  uint8_t dos_version_minor() const { return v_.byte(system_field::dos_version_minor); }
  // Stores the two halves in neighbouring bytes: 3 and 30 go to bytes 11 and 12.
  void set_dos_version(uint8_t major, uint8_t minor) const {
    v_.set_byte(system_field::dos_version_major, major);
    v_.set_byte(system_field::dos_version_minor, minor);
  }
  uint8_t drive_count() const { return v_.byte(system_field::drive_count); }
  // Writes byte 13 alone. The table entries are separate, so a caller that changes the drives also
  // has to call set_drive_type for each letter concerned.
  void set_drive_count(uint8_t n) const { v_.set_byte(system_field::drive_count, n); }
  // The drive table entry of a letter A..Z (any case); none for other characters.
  DriveType drive_type(char letter) const;
  // Accepts either case: 'c' becomes 'C', number 3, and byte 16 is written. A character that is no
  // letter gives field -1 and is ignored, since writing there would hit the byte before the block.
  void set_drive_type(char letter, DriveType type) const;
  uint8_t machine_type() const { return v_.byte(system_field::machine_type); }
  void set_machine_type(uint8_t t) const { v_.set_byte(system_field::machine_type, t); }
  uint8_t last_row() const { return v_.byte(system_field::last_row); }
  void set_last_row(uint8_t r) const { v_.set_byte(system_field::last_row, r); }
  uint8_t drive_setup_request() const { return v_.byte(system_field::drive_setup_request); }
  void set_drive_setup_request(uint8_t r) const { v_.set_byte(system_field::drive_setup_request, r); }
  // Up to 15 characters ("C:C03QRN"); a longer name is cut.
  std::string next_program_name() const {
    return v_.counted_text(system_field::next_program_name_length, system_field::next_program_name,
                           system_field::next_program_name_width);
  }
  void set_next_program_name(std::string_view name) const {
    // The width passed here must match the room between the text's first byte and the next field,
    // because it is the limit at which a long name is cut.
    v_.set_counted_text(system_field::next_program_name_length, system_field::next_program_name,
                        system_field::next_program_name_width, name);
  }
  uint8_t fkey_lead_code() const { return v_.byte(system_field::fkey_lead_code); }
  void set_fkey_lead_code(uint8_t c) const { v_.set_byte(system_field::fkey_lead_code, c); }
  uint8_t fkey_base_code() const { return v_.byte(system_field::fkey_base_code); }
  void set_fkey_base_code(uint8_t c) const { v_.set_byte(system_field::fkey_base_code, c); }
  std::string enter_key_name() const {
    return v_.counted_text(system_field::enter_key_name_length, system_field::enter_key_name,
                           system_field::enter_key_name_width);
  }
  void set_enter_key_name(std::string_view name) const {
    // Limited to 11 characters by the width passed, which keeps the text clear of colour_range.
    v_.set_counted_text(system_field::enter_key_name_length, system_field::enter_key_name,
                        system_field::enter_key_name_width, name);
  }
  uint8_t colour_range() const { return v_.byte(system_field::colour_range); }
  void set_colour_range(uint8_t r) const { v_.set_byte(system_field::colour_range, r); }
  uint8_t session_ready() const { return v_.byte(system_field::session_ready); }
  void set_session_ready(uint8_t r) const { v_.set_byte(system_field::session_ready, r); }

 private:
  MemoryView v_;
};

}  // namespace launcher
