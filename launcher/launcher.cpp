#include "launcher/launcher.h"

#include <algorithm>
#include <array>

#include "launcher/layout.h"

namespace launcher {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

// The rows of the machine table: a maker string and the ROM segment it is
// looked for in (start offsets 1..3Eh). The effect of each row is in
// identify_maker, by its place in this table.
struct MakerRow {
  std::string_view maker;
  uint16_t segment;
};
constexpr std::array<MakerRow, 10> machine_table = {{
    {"IBM ", 0xFE00},
    {"Tandy Corp", 0xFE00},
    {"COMPAQ", 0xFE00},
    {"Corona", 0xFE00},
    {"Columbia", 0xFF73},
    {"TVS ", 0xF000},
    {"Matsus", 0xFF9B},
    {"ITT Corp", 0xF800},
    {"OLIVETTI", 0xFC04},
    {"Tandon", 0xFE00},
}};
constexpr uint16_t first_search_offset = 0x01;
constexpr uint16_t last_search_offset = 0x3E;

constexpr uint16_t shape_colour = 0x0607;
constexpr uint16_t shape_mono = 0x0B0C;

// One entry of the code patch table: L old bytes at an offset of the
// segment the divide-error vector points to, replaced by L new bytes.
struct CodePatch {
  uint16_t offset;
  std::array<uint8_t, 9> old_bytes;
  std::array<uint8_t, 9> new_bytes;
};
constexpr std::array<CodePatch, 1> code_patch_table = {{
    {0x0BD2,
     {0x8B, 0x26, 0xD1, 0x02, 0x2E, 0x8E, 0x16, 0xD3, 0x02},
     {0x8E, 0x16, 0xD3, 0x02, 0x2E, 0x8B, 0x26, 0xD1, 0x02}},
}};

// A bound on time-of-day calls in one speed measurement, so that a clock
// that never moves cannot hold the start up.
constexpr uint32_t speed_call_limit = 1u << 20;

}  // namespace

Launcher::Launcher(plat::Machine& machine)
    : machine_(machine),
      launcher_segment_(launcher_segment),
      area_offset_(area_offset),
      services_(machine, LauncherArea(machine.memory(), launcher_segment, area_offset)) {}

Launcher::~Launcher() {
  unhook_console_output();
  services_.remove();
}

bool Launcher::development_tail(std::string_view tail) {
  return tail.size() >= 2 && tail[0] == ' ' && (tail[1] == 'I' || tail[1] == 'i');
}

void Launcher::load_image(std::string_view command_tail) {
  plat::Memory& m = machine_.memory();
  const uint16_t seg = launcher_segment_;
  // Program prefix: INT 20h at its start, the two file-control blocks empty,
  // the command tail at 80h (length, text, CR).
  m.set_byte(seg, 0, 0xCD);
  m.set_byte(seg, 1, 0x20);
  for (uint16_t i = 0; i < 0x20; ++i) m.set_byte(seg, uint16_t(prefix_fcb_1 + i), 0);
  const size_t tail_length = std::min<size_t>(command_tail.size(), 126);
  m.set_byte(seg, prefix_command_tail, uint8_t(tail_length));
  for (size_t i = 0; i < tail_length; ++i)
    m.set_byte(seg, uint16_t(prefix_command_tail + 1 + i), uint8_t(command_tail[i]));
  m.set_byte(seg, uint16_t(prefix_command_tail + 1 + tail_length), 0x0D);
  area().write_initial_values(service_table_offset);
  m.set_byte(seg, console_hook_entry, 0xCF);
  for (uint16_t i = 0; i < 8; ++i) m.set_byte(seg, uint16_t(saved_output_vector + i), 0);
}

int Launcher::run(std::string_view command_tail) {
  boot_error_ = 0;
  closing_text_.clear();
  load_image(command_tail);
  services_.install();
  const LauncherArea a = area();
  plat::Memory& m = machine_.memory();

  // Steps 1-2: the largest size the memory block could take.
  const uint32_t largest = m.largest_block_paragraphs();
  a.set_free_paragraphs(uint16_t(std::clamp<uint32_t>(largest, 0x74, 0xFFFF + 0x74) - 0x74));
  // Step 3: video mode and page.
  a.set_start_video_mode(uint8_t(machine_.video().mode()));
  a.set_start_page(m.byte(plat::Memory::bda, 0x62));
  // Steps 4-5.
  detect_machine();
  apply_code_patches();
  // Step 6.
  services_.cursor_off();
  // Step 7.
  a.set_start_drive(uint8_t(machine_.dos().current_drive() - 'A'));
  const auto [major, minor] = machine_.dos().version();
  a.set_dos_version(uint8_t(major), uint8_t(minor));
  // Steps 8 and 10: the shared memory of 512 bytes, cleared, with block 1.
  if (!shared_memory().create(initial_shared_size)) {
    fail(8);
    return 0;
  }
  // Step 9.
  hook_console_output();
  // Step 11.
  publish_area();
  // Step 12: development mode would start an outside development host with
  // the programs inside it; this machine has none.
  if (development_tail(command_tail)) {
    a.set_compiled_flag(0);
    write_through_dos("\r\nDevelopment mode needs a development host; none is installed.\r\n");
    end_session();
    return 0;
  }
  // Step 13.
  run_loop();
  return 0;
}

void Launcher::detect_machine() {
  area().set_cpu_speed_count(measure_cpu_speed());
  identify_maker();
}

uint16_t Launcher::measure_cpu_speed() {
  plat::Clock& clock = machine_.clock();
  const auto stamp = [&clock] {
    const plat::DateTime t = clock.time_of_day_call();
    return uint16_t(((t.second & 0xFF) << 8) | (t.hundredths & 0xFF));
  };
  uint16_t t0 = stamp();
  uint32_t count = 0;
  for (uint32_t calls = 0; calls < speed_call_limit; ++calls) {
    const uint16_t t = stamp();
    if (t < t0) {  // the minute wrapped: start over
      t0 = stamp();
      count = 0;
      continue;
    }
    ++count;
    const int seconds = (t >> 8) - (t0 >> 8);
    if (seconds >= 2 || (seconds == 1 && (t & 0xFF) > (t0 & 0xFF))) break;
  }
  return uint16_t(std::min<uint32_t>(count, 0xFFFF));
}

void Launcher::identify_maker() {
  const LauncherArea a = area();
  plat::Memory& m = machine_.memory();
  const bool mono_start = a.start_video_mode() == 7;
  const uint8_t model = m.byte(0xF000, 0xFFFE);
  const auto found_at = [&m](const MakerRow& row) {
    for (uint16_t start = first_search_offset; start <= last_search_offset; ++start) {
      bool same = true;
      for (size_t i = 0; i < row.maker.size() && same; ++i)
        same = m.byte(row.segment, uint16_t(start + i)) == uint8_t(row.maker[i]);
      if (same) return true;
    }
    return false;
  };
  size_t row = 0;
  while (row < machine_table.size() && !found_at(machine_table[row])) ++row;
  uint8_t type = 0;
  uint16_t shape = shape_colour;
  switch (row) {
    case 0:  // IBM
      type = model;
      shape = mono_start ? shape_mono : shape_colour;
      break;
    case 1:  // Tandy
      type = 2;
      shape = 0x0006;
      machine_.video().set_mode(2);
      break;
    case 2:  // COMPAQ
      type = model == 0xFE ? 0x0B : 3;
      break;
    case 3:  // Corona
      type = 4;
      shape = 0x0A0B;
      break;
    case 4:
      type = 5;
      break;  // Columbia
    case 5:
      type = 6;
      break;  // TVS
    case 6:
      type = 7;
      break;  // Matsushita
    case 7:   // ITT
      type = 8;
      shape = mono_start ? shape_mono : shape_colour;
      break;
    case 8:  // Olivetti: the colour clear attribute becomes the monochrome one
      type = 9;
      a.set_clear_attribute_colour(a.clear_attribute_mono());
      break;
    case 9:  // Tandon
      type = 0x0A;
      shape = shape_mono;
      break;
    default:  // none found: by the equipment word's initial video mode
      type = 0;
      shape = ((m.equipment_word() >> 4) & 3) == 3 ? shape_mono : shape_colour;
      break;
  }
  a.set_machine_type(type);
  a.set_cursor_on_shape(shape);
}

void Launcher::apply_code_patches() {
  plat::Memory& m = machine_.memory();
  const uint16_t seg = m.vector(0).first;
  for (const CodePatch& p : code_patch_table) {
    bool same = true;
    for (size_t i = 0; i < p.old_bytes.size() && same; ++i)
      same = m.byte(seg, uint16_t(p.offset + i)) == p.old_bytes[i];
    if (!same) continue;
    for (size_t i = 0; i < p.new_bytes.size(); ++i) m.set_byte(seg, uint16_t(p.offset + i), p.new_bytes[i]);
  }
}

void Launcher::hook_console_output() {
  plat::Memory& m = machine_.memory();
  const auto [seg, off] = m.vector(dos_interrupt);
  m.set_word(launcher_segment_, saved_output_vector, off);
  m.set_word(launcher_segment_, uint16_t(saved_output_vector + 2), seg);
  m.set_vector(dos_interrupt, launcher_segment_, console_hook_entry);
  machine_.video().set_console_hook(
      [this](uint8_t function, uint8_t character) { return console_output_hook(function, character); });
}

void Launcher::unhook_console_output() {
  plat::Memory& m = machine_.memory();
  const uint16_t off = m.word(launcher_segment_, saved_output_vector);
  const uint16_t seg = m.word(launcher_segment_, uint16_t(saved_output_vector + 2));
  if (off != 0 || seg != 0) {
    m.set_vector(dos_interrupt, seg, off);
    m.set_word(launcher_segment_, saved_output_vector, 0);
    m.set_word(launcher_segment_, uint16_t(saved_output_vector + 2), 0);
  }
  machine_.video().set_console_hook({});
}

bool Launcher::console_output_hook(uint8_t function, uint8_t character) {
  if (function != 0x02 && function != 0x06) return false;
  if (function == 0x06 && character == 0xFF) return false;  // keyboard input
  plat::Video& v = machine_.video();
  if (character == 0x1D) character = 0x08;
  if (character == 0x08) {
    // Back one column, from column 0 to the end of the row above; nothing
    // is erased.
    int row = v.cursor_row();
    int col = v.cursor_col() - 1;
    if (col < 0) {
      if (row > 0) {
        --row;
        col = v.columns() - 1;
      } else {
        col = 0;
      }
    }
    v.set_cursor(row, col);
    return true;
  }
  if (character <= 0x1F) return false;
  const uint8_t attr = area().text_attribute();
  if (attr == 0) return false;
  v.write_char_attr(character, attr);
  int row = v.cursor_row();
  int col = v.cursor_col() + 1;
  if (col >= v.columns()) {  // next row, column 0; the screen never scrolls here
    col = 0;
    ++row;
  }
  v.set_cursor(row, col);
  return true;
}

void Launcher::publish_area() {
  plat::Memory& m = machine_.memory();
  m.set_word(area_pointer_address + 2, launcher_segment_);
  m.set_word(area_pointer_address, area_offset_);
}

void Launcher::fill_exec_parameter_block() {
  plat::Memory& m = machine_.memory();
  const uint16_t seg = launcher_segment_;
  const uint16_t prefix = m.block_segment();
  m.set_word(seg, exec_parameter_block, 0);
  m.set_word(seg, uint16_t(exec_parameter_block + 2), uint16_t(area_offset_ + area::command_tail));
  m.set_word(seg, uint16_t(exec_parameter_block + 4), seg);
  m.set_word(seg, uint16_t(exec_parameter_block + 6), prefix_fcb_1);
  m.set_word(seg, uint16_t(exec_parameter_block + 8), prefix);
  m.set_word(seg, uint16_t(exec_parameter_block + 10), prefix_fcb_2);
  m.set_word(seg, uint16_t(exec_parameter_block + 12), prefix);
}

void Launcher::run_loop() {
  const LauncherArea a = area();
  for (;;) {
    services_.cursor_off();
    fill_exec_parameter_block();
    a.set_compiled_flag(1);
    a.set_run_flag(0);
    const plat::Machine::ExecResult result = machine_.exec(a.file_name(), a.command_tail());
    if (result.dos_error != 0) {
      fail(result.dos_error);
      return;
    }
    switch (RunFlag(a.run_flag())) {
      case RunFlag::resize_then_run:
        // A grow the memory cannot give keeps the old size.
        shared_memory().resize(a.requested_size());
        a.set_byte(area::cleared_before_run, 0);
        break;
      case RunFlag::run:
        a.set_byte(area::cleared_before_run, 0);
        break;
      default:
        end_session();
        return;
    }
  }
}

void Launcher::end_session() {
  unhook_console_output();
  services_.cursor_on();
  plat::Memory& m = machine_.memory();
  m.set_word(area_pointer_address, 0);
  m.set_word(area_pointer_address + 2, 0);
  services_.remove();
}

void Launcher::fail(int dos_error) {
  boot_error_ = dos_error;
  unhook_console_output();
  const int low = dos_error & 0xFF;
  write_through_dos(std::string("\r\nZEB BOOT ERROR ") + hex_digits[low >> 4] + hex_digits[low & 15] +
                    "\r\n");
  end_session();
}

void Launcher::write_through_dos(std::string_view text) {
  closing_text_ += text;
  for (char c : text) machine_.video().dos_output(uint8_t(c), 0x02);
}

int run_session(plat::Machine& machine, std::string_view command_tail) {
  Launcher launcher(machine);
  return launcher.run(command_tail);
}

}  // namespace launcher
