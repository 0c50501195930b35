// The launcher area: the launcher's fixed resident record of 177 bytes,
// found through the far pointer at 0000:04F0. Every program reads and writes
// it by offset, so each field below is an accessor over those bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "launcher/memory_view.h"
#include "platform/memory.h"

namespace launcher {

// Offsets of the launcher area's fields.
namespace area {
inline constexpr int signature = 0;  // "ZEB"
inline constexpr int service_table_offset = 3;
inline constexpr int file_initial = 5;
inline constexpr int reserved_6 = 6;
inline constexpr int block_directory_address = 7;
// The launcher's loop clears this byte before it starts a further program, for run flags 1 and 2
// alike.
inline constexpr int cleared_before_run = 9;
// Set to 0 before a program starts, so one that leaves the byte alone ends the session.
inline constexpr int run_flag = 10;
inline constexpr int compiled_flag = 12;
// Read by the launcher's loop when the run flag is 1; with run flag 2 the shared memory keeps its
// size.
inline constexpr int requested_size = 13;
inline constexpr int hand_over_word_2 = 15;
inline constexpr int hand_over_word_3 = 17;
// While this is 0 the console hook draws no characters itself and passes them to the previous
// handler.
inline constexpr int text_attribute = 20;
inline constexpr int file_name = 21;
// Twelve characters and the 0 byte: the field fills 21 to 33 and the command tail follows at 34. A
// wider field would run into it.
inline constexpr int file_name_width = 13;
inline constexpr int command_tail = 34;
inline constexpr int command_tail_width = 20;
inline constexpr int cursor_off_shape = 54;
inline constexpr int cursor_on_shape = 56;
inline constexpr int start_page = 58;
inline constexpr int machine_type = 59;
inline constexpr int start_video_mode = 60;
inline constexpr int start_drive = 61;
inline constexpr int dos_version_major = 62;
inline constexpr int dos_version_minor = 63;
inline constexpr int screen_rows = 64;
inline constexpr int fkey_lead_code = 65;
inline constexpr int fkey_base_code = 66;
inline constexpr int enter_key_name_length = 67;
inline constexpr int enter_key_name = 68;
// The text may fill 68 to 78, as its length is kept apart in byte 67. The initial " RETURN " takes
// 8 of the 11 bytes.
inline constexpr int enter_key_name_width = 11;
inline constexpr int initial_session_ready = 79;
inline constexpr int initial_colour_range = 80;
inline constexpr int cpu_speed_count = 81;
inline constexpr int fkey_prefix_length = 83;
inline constexpr int fkey_prefix = 84;
inline constexpr int fkey_prefix_width = 5;
// The largest memory block less 74h paragraphs, held within a word: a block of 100h gives 8Ch, one
// of 74h or less gives 0, and a very large one gives FFFFh.
inline constexpr int free_paragraphs = 89;
// Ten pairs of two bytes take 91 to 110; the next named field starts at 130.
inline constexpr int printer_item_layout = 91;
inline constexpr int printer_item_count = 10;
inline constexpr int clear_attribute_mono = 130;
inline constexpr int clear_attribute_colour = 131;
inline constexpr int serial_port = 132;
// Sixteen words in bytes 134 to 165, used from the top down: block 1 is at 164, block 16 at 134.
inline constexpr int block_directory = 134;
inline constexpr int block_count = 166;
inline constexpr int second_signature = 167;
inline constexpr int memory_start = 171;
inline constexpr int memory_end = 173;
inline constexpr int memory_size = 175;
// The last field is the word at 175, so the record ends with byte 176. The initial clearing runs
// over this many bytes, so a field added behind it must raise the number.
inline constexpr int size = 177;
}  // namespace area

// The run flag a program leaves for the launcher.
enum class RunFlag : uint8_t { end_session = 0, resize_then_run = 1, run = 2 };

// A view over the record, with no copy of the fields: two objects made for the same address see
// each other's writes at once. The setters are const because they change the machine's memory and
// not the object, which lets the launcher build a fresh view whenever it needs one.
class LauncherArea {
 public:
  // Making a view writes nothing and does not look for the signature; find does that check for an
  // address taken from the pointer.
  LauncherArea(plat::Memory& memory, uint16_t segment, uint16_t offset) : v_(memory, segment, offset) {}

  // The far pointer at 0000:04F0 (offset, segment).
  static std::pair<uint16_t, uint16_t> published_address(const plat::Memory& memory);
  // The area that pointer names, when "ZEB" is found there; none when the
  // launcher is not resident.
  static std::optional<LauncherArea> find(plat::Memory& memory);

  // Writes every field's initial value (the launcher's image).
  void write_initial_values(uint16_t service_table_offset_value);

  plat::Memory& memory() const { return v_.memory(); }
  uint16_t segment() const { return v_.segment(); }
  uint16_t offset() const { return v_.base(); }
  // Raw bytes and words of the area, by offset (reserved fields).
  uint8_t byte(int n) const { return v_.byte(n); }
  // The launcher clears cleared_before_run through this, as that field has no setter of its own.
  void set_byte(int n, uint8_t value) const { v_.set_byte(n, value); }
  uint16_t word(int n) const { return v_.word(n); }
  void set_word(int n, uint16_t value) const { v_.set_word(n, value); }

  // Tests the first signature alone; the second one at 167 plays no part in finding the area.
  bool has_signature() const { return v_.text(area::signature, 3) == "ZEB"; }
  std::string signature() const { return v_.text(area::signature, 3); }
  std::string second_signature() const { return v_.text(area::second_signature, 3); }

  // Services lie 3 bytes apart counted from here: service -1 is 3 bytes before this offset and
  // service 12 is 36 bytes after it.
  uint16_t service_table_offset() const { return v_.word(area::service_table_offset); }
  // Offset of launcher service k (k = -1 .. 12).
  uint16_t service_address(int k) const { return uint16_t(service_table_offset() + 3 * k); }
  char file_initial() const { return char(v_.byte(area::file_initial)); }
  uint16_t block_directory_address() const { return v_.word(area::block_directory_address); }

  uint8_t run_flag() const { return v_.byte(area::run_flag); }
  // Takes the raw byte, not a RunFlag. The launcher's loop ends the session on any value other
  // than 1 and 2.
  void set_run_flag(uint8_t flag) const { v_.set_byte(area::run_flag, flag); }
  uint8_t compiled_flag() const { return v_.byte(area::compiled_flag); }
  // The launcher writes 1 before it starts a program, and 0 when development mode was asked for.
  void set_compiled_flag(uint8_t flag) const { v_.set_byte(area::compiled_flag, flag); }
  uint16_t requested_size() const { return v_.word(area::requested_size); }
  void set_requested_size(uint16_t bytes) const { v_.set_word(area::requested_size, bytes); }
  uint16_t hand_over_word_2() const { return v_.word(area::hand_over_word_2); }
  void set_hand_over_word_2(uint16_t w) const { v_.set_word(area::hand_over_word_2, w); }
  uint16_t hand_over_word_3() const { return v_.word(area::hand_over_word_3); }
  void set_hand_over_word_3(uint16_t w) const { v_.set_word(area::hand_over_word_3, w); }
  uint8_t text_attribute() const { return v_.byte(area::text_attribute); }
  void set_text_attribute(uint8_t attr) const { v_.set_byte(area::text_attribute, attr); }

  // The next program file and its command tail, zero-terminated. A longer
  // name (12) or tail (19) is cut, so the 0 byte always stays in its field.
  std::string file_name() const { return v_.zero_terminated(area::file_name, area::file_name_width); }
  // The launcher reads the name when it starts the next program, so a program that wants a
  // successor must set it, along with the tail and the run flag, before it ends.
  void set_file_name(std::string_view name) const {
    v_.set_zero_terminated(area::file_name, area::file_name_width, name);
  }
  std::string command_tail() const {
    return v_.zero_terminated(area::command_tail, area::command_tail_width);
  }
  void set_command_tail(std::string_view tail) const {
    v_.set_zero_terminated(area::command_tail, area::command_tail_width, tail);
  }

  uint16_t cursor_off_shape() const { return v_.word(area::cursor_off_shape); }
  uint16_t cursor_on_shape() const { return v_.word(area::cursor_on_shape); }
  // The start value 0607h is replaced once the maker is known, for example by 0B0Ch on a machine
  // that started in monochrome.
  void set_cursor_on_shape(uint16_t shape) const { v_.set_word(area::cursor_on_shape, shape); }
  uint8_t start_page() const { return v_.byte(area::start_page); }
  void set_start_page(uint8_t page) const { v_.set_byte(area::start_page, page); }
  uint8_t machine_type() const { return v_.byte(area::machine_type); }
  void set_machine_type(uint8_t type) const { v_.set_byte(area::machine_type, type); }
  uint8_t start_video_mode() const { return v_.byte(area::start_video_mode); }
  // Must be stored before the maker is identified, which reads it back and takes mode 7 as a
  // monochrome start.
  void set_start_video_mode(uint8_t mode) const { v_.set_byte(area::start_video_mode, mode); }
  uint8_t start_drive() const { return v_.byte(area::start_drive); }
  // Counted from 0 for drive A, so a start from C stores 2.
  void set_start_drive(uint8_t drive) const { v_.set_byte(area::start_drive, drive); }
  std::pair<uint8_t, uint8_t> dos_version() const {
    return {v_.byte(area::dos_version_major), v_.byte(area::dos_version_minor)};
  }
  void set_dos_version(uint8_t major, uint8_t minor) const {
    v_.set_byte(area::dos_version_major, major);
    v_.set_byte(area::dos_version_minor, minor);
  }
  uint8_t screen_rows() const { return v_.byte(area::screen_rows); }
  uint8_t fkey_lead_code() const { return v_.byte(area::fkey_lead_code); }
  uint8_t fkey_base_code() const { return v_.byte(area::fkey_base_code); }
  std::string enter_key_name() const {
    return v_.counted_text(area::enter_key_name_length, area::enter_key_name, area::enter_key_name_width);
  }
  uint8_t initial_session_ready() const { return v_.byte(area::initial_session_ready); }
  uint8_t initial_colour_range() const { return v_.byte(area::initial_colour_range); }
  uint16_t cpu_speed_count() const { return v_.word(area::cpu_speed_count); }
  // The number of clock reads made in a little over one second, cut off at FFFFh; a faster machine
  // gives a higher count.
  void set_cpu_speed_count(uint16_t count) const { v_.set_word(area::cpu_speed_count, count); }
  std::string fkey_prefix() const {
    return v_.counted_text(area::fkey_prefix_length, area::fkey_prefix, area::fkey_prefix_width);
  }
  uint16_t free_paragraphs() const { return v_.word(area::free_paragraphs); }
  void set_free_paragraphs(uint16_t paragraphs) const { v_.set_word(area::free_paragraphs, paragraphs); }
  // Pair i (0..9) of the printer configuration screen: (item number, row).
  std::pair<uint8_t, uint8_t> printer_item(int i) const {
    // Pair 0 is at 91 and 92, pair 9 at 109 and 110. The index is not checked, so it must stay
    // within 0 to 9.
    return {v_.byte(area::printer_item_layout + 2 * i), v_.byte(area::printer_item_layout + 2 * i + 1)};
  }
  uint8_t clear_attribute_mono() const { return v_.byte(area::clear_attribute_mono); }
  uint8_t clear_attribute_colour() const { return v_.byte(area::clear_attribute_colour); }
  // Used for one maker in the machine table, where the monochrome attribute is copied over the
  // colour one.
  void set_clear_attribute_colour(uint8_t attr) const { v_.set_byte(area::clear_attribute_colour, attr); }
  uint16_t serial_port() const { return v_.word(area::serial_port); }

  // The block directory: block k (1..16) at the word 166 - 2k.
  uint8_t block_count() const { return v_.byte(area::block_count); }
  // Changes the count byte alone; the directory words are written separately through
  // set_block_address.
  void set_block_count(uint8_t count) const { v_.set_byte(area::block_count, count); }
  // The number is not checked and must be 1 to 16: 0 would read the count byte with the first
  // letter of the second signature, and 17 would read the serial port word at 132.
  uint16_t block_address(int k) const { return v_.word(area::block_count - 2 * k); }
  void set_block_address(int k, uint16_t address) const { v_.set_word(area::block_count - 2 * k, address); }

  // Written with the initial values and given no setter here, unlike the end and the size, which
  // start at 0 and are filled in later.
  uint16_t memory_start() const { return v_.word(area::memory_start); }
  uint16_t memory_end() const { return v_.word(area::memory_end); }
  void set_memory_end(uint16_t end) const { v_.set_word(area::memory_end, end); }
  uint16_t memory_size() const { return v_.word(area::memory_size); }
  void set_memory_size(uint16_t size) const { v_.set_word(area::memory_size, size); }

 private:
  // The sole member, so copying an area copies the view and leaves the record's bytes where they
  // are.
  MemoryView v_;
};

}  // namespace launcher
