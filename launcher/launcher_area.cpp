/*
 * Gives the launcher's resident record its starting contents and finds the record again through
 * the published far pointer. A session writes these values before anything else in the record,
 * then overwrites the fields that depend on the machine, and stores the pointer later. A lookup
 * follows that pointer back and accepts the place by its signature.
 */
#include "launcher/launcher_area.h"

#include <array>

#include "launcher/layout.h"

namespace launcher {

namespace {

// (item number, screen row) of the printer configuration screen's items.
constexpr std::array<std::pair<uint8_t, uint8_t>, area::printer_item_count> printer_layout = {{
    {1, 4},
    {4, 6},
    {5, 8},
    {7, 10},
    {9, 13},
    {6, 14},
    {3, 15},
    {8, 16},
    {2, 17},
    {10, 18},
}};

}  // namespace

std::pair<uint16_t, uint16_t> LauncherArea::published_address(const plat::Memory& memory) {
  return {memory.word(area_pointer_address), memory.word(area_pointer_address + 2)};
}

std::optional<LauncherArea> LauncherArea::find(plat::Memory& memory) {
  // The pointer comes back offset first, while the constructor takes the segment first.
  const auto [offset, segment] = published_address(memory);
  LauncherArea a(memory, segment, offset);
  // The end of a session zeroes the pointer, so a later lookup reads at 0000:0000 and this test
  // decides.
  if (!a.has_signature()) return std::nullopt;
  return a;
}

void LauncherArea::write_initial_values(uint16_t service_table_offset_value) {
  // Clearing comes first: fields not set below, such as the run flag and the block count, start at
  // 0 through it.
  for (int n = 0; n < area::size; ++n) v_.set_byte(n, 0);
  v_.set_text(area::signature, 3, "ZEB");
  v_.set_word(area::service_table_offset, service_table_offset_value);
  v_.set_byte(area::file_initial, 'C');
  v_.set_byte(area::reserved_6, 2);
  // The directory is named by its count byte because its words run downward from there.
  v_.set_word(area::block_directory_address, v_.at(area::block_count));
  set_file_name("C00INIT.EXE");
  set_command_tail(" C00INIT");
  v_.set_word(area::cursor_off_shape, 0x2000);
  v_.set_word(area::cursor_on_shape, 0x0607);
  v_.set_byte(area::screen_rows, 25);
  v_.set_byte(area::fkey_lead_code, 0);
  v_.set_byte(area::fkey_base_code, 58);
  v_.set_counted_text(area::enter_key_name_length, area::enter_key_name, area::enter_key_name_width,
                      " RETURN ");
  v_.set_byte(area::initial_session_ready, 0);
  v_.set_byte(area::initial_colour_range, 2);
  v_.set_counted_text(area::fkey_prefix_length, area::fkey_prefix, area::fkey_prefix_width, " F");
  for (int i = 0; i < area::printer_item_count; ++i) {
    v_.set_byte(area::printer_item_layout + 2 * i, printer_layout[size_t(i)].first);
    v_.set_byte(area::printer_item_layout + 2 * i + 1, printer_layout[size_t(i)].second);
  }
  v_.set_byte(area::clear_attribute_mono, 0x07);
  v_.set_byte(area::clear_attribute_colour, 0x11);
  v_.set_word(area::serial_port, 0);
  v_.set_text(area::second_signature, 3, "ZEB");
  v_.set_word(area::memory_start, shared_memory_start);
}

}  // namespace launcher
