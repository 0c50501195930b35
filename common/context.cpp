/*
 * Gives a program its picture of the memory it shares with the launcher, and the means to read and
 * change that memory. read_shared_context follows a far pointer in low memory to the launcher
 * area, from there to the block directory, the system block and the service table, and to the
 * session block when there is one. The addresses it finds are kept in SharedContext, and the byte,
 * word, block and service helpers build on them, so it must run before they are used. Addresses
 * are 16-bit offsets within a segment and wrap at 64K.
 */
#include "common/context.h"

#include <algorithm>
#include <cmath>

#include "launcher/launcher_area.h"
#include "launcher/services.h"
#include "platform/numbers.h"

namespace common {

namespace {

// The far pointer to the launcher area, in the BIOS inter-application area.
constexpr uint16_t pointer_offset = 0x04F0;
// A far pointer is stored with its offset first and its segment in the next two bytes.
constexpr uint16_t pointer_segment_word = 0x04F2;

// The twelve programs that call launcher service -1 at start-up.
constexpr std::array<std::string_view, 12> patching_programs = {"C03EDA", "C03TRN", "C03FST", "C03STK",
                                                                "C03UPG", "C03ANL", "C03JRP", "C03GLP",
                                                                "C03PCL", "C03SEQ", "C03RCL", "C03PLD"};
// The programs whose handler shows a full disk as an error message.
constexpr std::array<std::string_view, 5> disk_full_programs = {"C03SLE", "C03POE", "C03JNL", "C03UPG",
                                                                "C03CMP"};
// The programs that clear the right end of row 0 before the screen id.
constexpr std::array<std::string_view, 4> screen_id_clearing_programs = {"C03EDA", "C03SLE", "C03RCV",
                                                                         "C03POE"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// `length` characters from `address` on.
std::string peek_text(const plat::Runtime& rt, uint16_t segment, uint16_t address, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) out.push_back(char(rt.peek(segment, uint16_t(address + i))));
  return out;
}

// A length byte at `length_at` and the text behind it, at most `width` long.
std::string peek_counted(const plat::Runtime& rt, uint16_t segment, uint16_t length_at, int width) {
  // The length byte could say up to 255. Cutting it to the field's width keeps the read from
  // running into the fields behind.
  const int length = std::min(rt.peek(segment, length_at), width);
  return peek_text(rt, segment, uint16_t(length_at + 1), length);
}

}  // namespace

std::optional<float> program_number_of(std::string_view program) {
  for (const auto& p : program_numbers)
    if (p.program == program) return p.number;
  return std::nullopt;
}

ProgramTraits program_traits(std::string_view program) {
  ProgramTraits t;
  t.name = std::string(program);
  // "C" + system number + code: "C03SLE" is system 03, "C00INIT" system 00.
  t.system_number = program.size() >= 3 ? std::string(program.substr(1, 2)) : std::string("03");
  // A program missing from the table gets 0, which restarts_after_error takes as unknown and
  // answers with false.
  t.program_number = program_number_of(program).value_or(0.0f);
  // This only records the need. The service itself is called in read_shared_context, once the
  // service table's address is known.
  t.patches_runtime = listed(patching_programs, program);
  t.clears_screen_id_area = listed(screen_id_clearing_programs, program);
  // The groups are tested in this order and the first match wins. A program in none of them keeps
  // the default variant of ProgramTraits.
  if (program == "C00INIT" || program == "C99GATE")
    t.error_trap = ErrorTrapVariant::platform_report;
  else if (program == "C99TAB" || program == "C99GRID")
    t.error_trap = ErrorTrapVariant::always_start_over;
  else if (listed(disk_full_programs, program))
    t.error_trap = ErrorTrapVariant::disk_full_message;
  return t;
}

bool restarts_after_error(const ProgramTraits& traits) {
  if (traits.error_trap != ErrorTrapVariant::standard &&
      traits.error_trap != ErrorTrapVariant::disk_full_message)
    return false;
  if (traits.program_number <= 0) return false;  // a program the table does not know
  // Only the last two digits of the whole number count: 303 leaves 3 and restarts, 304 leaves 4
  // and does not, 400 leaves 0 and restarts.
  const double whole = plat::nearest(traits.program_number);
  return std::fmod(whole, 100.0) < 4;
}

// Menu 3, command 12 without an option gives " 3.12 "; with option 2 it gives " 3.12.2 ". An
// option of 0 means there is none.
std::string make_screen_id(launcher::QueueEntry command) {
  std::string id = " " + std::to_string(command.menu_number) + "." + std::to_string(command.command_number);
  if (command.option_number > 0) id += "." + std::to_string(command.option_number);
  return id + " ";
}

// Takes the pointer from low memory itself instead of from a context, so it can be asked before
// any context has been filled.
bool launcher_resident(const plat::Runtime& rt) {
  const uint16_t offset = peek_word(rt, 0, pointer_offset);
  const uint16_t segment = peek_word(rt, 0, pointer_segment_word);
  return peek_text(rt, segment, uint16_t(offset + launcher::area::signature), 3) == "ZEB";
}

void read_shared_context(plat::Runtime& rt, SharedContext& c) {
  namespace area = launcher::area;
  namespace sys = launcher::system_field;
  namespace ses = launcher::session_field;
  // Everything is read anew; only the program's identity stays.
  ProgramTraits traits = std::move(c.program);
  // The reset puts every field back to its default, so no session values survive from an earlier
  // read when the session block is gone. The traits had to be moved out first and are copied back,
  // as they are needed again in step 7.
  c = SharedContext{};
  c.program = traits;

  // Steps 1-2: the area, and a silent end when the launcher is not there.
  c.area_offset = peek_word(rt, 0, pointer_offset);
  c.area_segment = peek_word(rt, 0, pointer_segment_word);
  // Must come before the reads below: each of them starts from this pointer and would follow stray
  // bytes without the launcher. rt.end does not return.
  if (!launcher_resident(rt)) rt.end(0);
  // Step 3: the terminal-error handler is the default trap from here on.
  rt.set_trapping(true);

  // Step 4.
  const auto area_at = [&c](int n) { return uint16_t(c.area_offset + n); };
  c.directory_address = uint16_t(peek_word(rt, c, area_at(area::block_directory_address)));
  c.block_count = peek_byte(rt, c, c.directory_address);
  // Block addresses are words lying below the count byte, going downwards: the first at -2 is the
  // system block, the third at -6 the session block. That is why a session needs a count of at
  // least 3.
  c.system_base = uint16_t(peek_word(rt, c, uint16_t(c.directory_address - 2)));
  c.service_base = uint16_t(peek_word(rt, c, area_at(area::service_table_offset)));
  const auto sys_at = [&c](int n) { return uint16_t(c.system_base + n); };
  c.program_drive_type = peek_byte(rt, c, sys_at(sys::program_drive_type));
  c.program_prefix = std::string{char(peek_byte(rt, c, sys_at(sys::program_drive_letter))), ':',
                                 char(peek_byte(rt, c, sys_at(sys::file_initial)))};
  c.enter_key_name =
      peek_counted(rt, c.area_segment, sys_at(sys::enter_key_name_length), sys::enter_key_name_width);

  // Step 5.
  c.normal_colour = peek_byte(rt, c, sys_at(sys::normal_colour));
  c.heading_colour = peek_byte(rt, c, sys_at(sys::heading_colour));
  c.field_colour = peek_byte(rt, c, sys_at(sys::field_colour));
  c.background_colour = peek_byte(rt, c, sys_at(sys::background_colour));
  c.inverse_colour = peek_byte(rt, c, sys_at(sys::inverse_colour));
  c.screen_width = peek_byte(rt, c, sys_at(sys::screen_width));
  c.centre_column = c.screen_width / 2;
  c.video_mode = peek_byte(rt, c, sys_at(sys::video_mode));
  c.current_foreground = c.normal_colour;
  c.message_row = peek_byte(rt, c, sys_at(sys::last_row));
  c.fkey_lead_code = peek_byte(rt, c, sys_at(sys::fkey_lead_code));
  c.fkey_base_code = peek_byte(rt, c, sys_at(sys::fkey_base_code));
  c.compiled_mode = peek_byte(rt, c, area_at(area::compiled_flag)) == 1;

  // Step 6: the output layer never breaks a long line by itself.
  if (c.compiled_mode) rt.set_widths(255, 255);

  // Step 7.
  c.system_number = traits.system_number;
  c.program_number = traits.program_number;
  c.fkey_prefix =
      peek_counted(rt, c.area_segment, area_at(area::fkey_prefix_length), area::fkey_prefix_width);
  // Needs area_segment and service_base, so it cannot move ahead of step 4.
  if (traits.patches_runtime) call_service(rt, c, launcher::service::patch_runtime);

  // Step 8: no session yet.
  if (c.block_count < 3) return;

  // Step 9.
  c.has_session = true;
  // The base is one below the block's first byte, so that session fields count from 1. With the
  // block at 2000h the base is 1FFFh and field 1 lies at 2000h.
  c.session_base = uint16_t(peek_word(rt, c, uint16_t(c.directory_address - 6)) - 1);
  const auto ses_at = [&c](int n) { return uint16_t(c.session_base + n); };
  c.current_command = launcher::QueueEntry{uint8_t(peek_byte(rt, c, ses_at(ses::current_command))),
                                           uint8_t(peek_byte(rt, c, ses_at(ses::current_command + 1))),
                                           uint8_t(peek_byte(rt, c, ses_at(ses::current_command + 2)))};
  c.screen_id = make_screen_id(c.current_command);
  c.data_drive = std::string{char(peek_byte(rt, c, ses_at(ses::data_drive_letter))), ':'};
  // The same cut as in peek_counted, but the text is taken from its own field number, not from the
  // byte behind the length.
  const int title_length =
      std::min(peek_byte(rt, c, ses_at(ses::system_title_length)), ses::system_title_width);
  c.system_title = peek_text(rt, c.area_segment, ses_at(ses::system_title), title_length);
}

int peek_byte(const plat::Runtime& rt, const SharedContext& ctx, uint16_t address) {
  return rt.peek(ctx.area_segment, address);
}

void poke_byte(plat::Runtime& rt, const SharedContext& ctx, uint16_t address, int value, plat::SrcLoc loc) {
  rt.poke(ctx.area_segment, address, value, loc);
}

int peek_word(const plat::Runtime& rt, const SharedContext& ctx, uint16_t address) {
  return peek_word(rt, ctx.area_segment, address);
}

uint16_t peek_word(const plat::Runtime& rt, uint16_t segment, uint16_t address) {
  // Low byte first: 34h followed by 12h gives 1234h. The shift binds tighter than the "or", and
  // the address of the high byte wraps from FFFFh to 0.
  return uint16_t(rt.peek(segment, address) | rt.peek(segment, uint16_t(address + 1)) << 8);
}

void poke_word(plat::Runtime& rt, const SharedContext& ctx, uint16_t address, double value,
               plat::SrcLoc loc) {
  // Negative values, fractions, values above 65535 and not-a-number are refused before the first
  // byte is written, so a bad value never leaves half a word behind.
  if (!(value >= 0 && value <= 65535) || std::floor(value) != value)
    plat::raise(plat::err::illegal_function_call, loc);
  // 1000 is split into high 3 and low 232, since 3 * 256 + 232 = 1000.
  const int high = int(std::floor(value / 256));
  const int low = int(value) - 256 * high;
  rt.poke(ctx.area_segment, address, low, loc);
  rt.poke(ctx.area_segment, uint16_t(address + 1), high, loc);
}

// `n` counts from 1. Call it only when has_session is set; otherwise session_base is just its
// default and the byte read belongs to something else.
int session_byte(const plat::Runtime& rt, const SharedContext& ctx, int n) {
  return peek_byte(rt, ctx, uint16_t(ctx.session_base + n));
}

void set_session_byte(plat::Runtime& rt, const SharedContext& ctx, int n, int value, plat::SrcLoc loc) {
  poke_byte(rt, ctx, uint16_t(ctx.session_base + n), value, loc);
}

int system_byte(const plat::Runtime& rt, const SharedContext& ctx, int n) {
  return peek_byte(rt, ctx, uint16_t(ctx.system_base + n));
}

void set_system_byte(plat::Runtime& rt, const SharedContext& ctx, int n, int value, plat::SrcLoc loc) {
  poke_byte(rt, ctx, uint16_t(ctx.system_base + n), value, loc);
}

launcher::LauncherArea shared_area(plat::Runtime& rt, const SharedContext& ctx) {
  return launcher::LauncherArea(rt.memory(), ctx.area_segment, ctx.area_offset);
}

launcher::SystemBlock system_block(plat::Runtime& rt, const SharedContext& ctx) {
  return launcher::SystemBlock(rt.memory(), ctx.area_segment, ctx.system_base);
}

launcher::SessionBlock session_block(plat::Runtime& rt, const SharedContext& ctx) {
  // Adds back the 1 that read_shared_context took off, as SessionBlock is given the address of the
  // block's first byte.
  return launcher::SessionBlock(rt.memory(), ctx.area_segment, uint16_t(ctx.session_base + 1));
}

int error_trap_off(const plat::Runtime& rt, const SharedContext& ctx) {
  // Without a session block there is nothing to read: trapping stays on.
  if (ctx.block_count < 3 || !ctx.has_session) return 0;
  return session_byte(rt, ctx, launcher::session_field::error_trap_off);
}

int16_t service_address(const SharedContext& ctx, int k) {
  // Table entries are 3 bytes apart and `k` may be negative: service -1 lies 3 bytes below the
  // base. The sum is made in 32 bits and then wrapped, so base 2 with k = -1 gives FFFFh.
  const int32_t address = (int32_t(ctx.service_base) + 3 * k) & 0xFFFF;
  // Addresses from 8000h up are returned as negative numbers: 9000h (36864) becomes -28672.
  return int16_t(address >= 32768 ? address - 65536 : address);
}

void call_service(plat::Runtime& rt, const SharedContext& ctx, int k, std::initializer_list<int16_t*> args,
                  plat::SrcLoc loc) {
  // The cast undoes the signed form of service_address: -28672 is 9000h again.
  rt.far_call(ctx.area_segment, uint16_t(service_address(ctx, k)), args, loc);
}

int64_t free_memory_bytes(plat::Runtime& rt) {
  const plat::Memory& m = rt.memory();
  // Segments and sizes are in paragraphs of 16 bytes. With the used part ending at 3000h and the
  // arena at A000h, 7000h paragraphs are free, which is 458752 bytes.
  const int64_t used_to =
      int64_t(m.block_segment()) + m.block_paragraphs() + plat::Machine::program_paragraphs;
  // When the program's share reaches past the top of the arena the difference is negative, and 0
  // is returned instead.
  return std::max<int64_t>(0, (int64_t(m.arena_top()) - used_to) * 16);
}

}  // namespace common
