// What every program holds after its start-up: where the launcher area, the
// system block and the session block lie, and the values copied from them
// (drives, colours, keys, the current command, the data drive, the title).
// Also the small access routines every program carries: bytes and words in
// the launcher's segment, and the far call of a launcher service.
//
// A program does not use these directly as a rule: common::ModuleProgram
// (module_program.h) runs the start-up and hands the context to main().
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/system_block.h"
#include "platform/runtime.h"

namespace common {

// How a program's default error trap (the terminal-error handler) behaves.
enum class ErrorTrapVariant {
  // The message, Enter, then the queue runner starts over and every other
  // program ends the command queue and chains to the queue runner.
  standard,
  // As standard, but a full disk (error 61) shows "Disk Capacity Exceeded"
  // on the message row instead of the terminal-error text.
  disk_full_message,
  // C00INIT and C99GATE: trapping is switched off at once and the
  // platform's own report ends the program.
  platform_report,
  // C99TAB and C99GRID: the message, Enter, then the program starts over.
  always_start_over,
};

// What the start-up needs to know of the running program; everything
// follows from its file name (program_traits).
struct ProgramTraits {
  std::string name;              // "C03SLE"
  std::string system_number;     // "03": first part of every chained name after the prefix
  float program_number = 0;      // 313, shown in the terminal-error message
  bool patches_runtime = false;  // calls launcher service -1 at start-up
  ErrorTrapVariant error_trap = ErrorTrapVariant::standard;
  bool clears_screen_id_area = false;  // clears row 0 from width - 10 before the screen id
};

// The program numbers shown in the terminal-error message.
struct ProgramNumber {
  std::string_view program;
  float number = 0;
};
inline constexpr std::array<ProgramNumber, 23> program_numbers = {{
    {"C00INIT", 100},
    {"C03QRN", 303},
    {"C03MNU", 304},
    {"C03POE", 311},
    {"C03FRM", 311.1f},
    {"C03RCV", 312},
    {"C03SLE", 313},
    {"C03JNL", 314},
    {"C03TRN", 351},
    {"C03UPG", 351},
    {"C03RCL", 375},
    {"C03PCL", 341},
    {"C03PLD", 331},
    {"C03SEQ", 331.1f},
    {"C03GLP", 331.2f},
    {"C03FST", 332},
    {"C03ANL", 334},
    {"C03JRP", 321},
    {"C03STK", 325},
    {"C03CMP", 371},
    {"C03EDA", 372.1f},
    {"C99GRID", 9902},
    // C99TAB's own number, beside C99GRID's.
    {"C99TAB", 9901},
}};

// The number of a program; none for a name the table does not hold.
std::optional<float> program_number_of(std::string_view program);
// The traits of a program by its file name ("C03SLE"). Unknown names get
// the standard handler and program number 0.
ProgramTraits program_traits(std::string_view program);
// True when the terminal-error handler starts this program over instead of
// returning to the queue runner: its number, rounded, modulo 100 is below 4
// (the queue runner, 303).
bool restarts_after_error(const ProgramTraits& traits);

// The program-wide values read at start-up.
struct SharedContext {
  ProgramTraits program;

  uint16_t area_offset = 0;        // word at 0000:04F0
  uint16_t area_segment = 0;       // word at 0000:04F2; every shared access uses it
  uint16_t directory_address = 0;  // address of block_count
  uint16_t system_base = 0;        // B: address of the system block
  uint16_t service_base = 0;       // address of launcher service 0
  int block_count = 0;

  int program_drive_type = 0;  // 1 removable, 2 fixed
  std::string program_prefix;  // "C:C": program drive, ":", file initial
  std::string enter_key_name;  // " RETURN "
  int normal_colour = 7;
  int heading_colour = 7;
  int field_colour = 7;
  int background_colour = 0;
  int inverse_colour = 7;
  int screen_width = 80;
  int centre_column = 40;
  int video_mode = 3;
  int current_foreground = 7;  // changed by the colour routines
  int message_row = 24;
  int fkey_lead_code = 0;
  int fkey_base_code = 58;
  bool compiled_mode = false;
  std::string system_number;
  float program_number = 0;
  std::string media_word = "Disk";
  std::string media_word_lower = "disk";
  std::string fkey_prefix;  // " F"

  // Session values: only when block_count >= 3.
  bool has_session = false;
  uint16_t session_base = 0;  // S: session field n is the byte at S + n
  launcher::QueueEntry current_command;
  std::string screen_id;   // " 1.13 "
  std::string data_drive;  // "B:"
  std::string system_title;
};

// " " + menu + "." + command, then "." + option when option > 0, then " ".
std::string make_screen_id(launcher::QueueEntry command);

// True when "ZEB" stands at the area the far pointer at 0000:04F0 names.
bool launcher_resident(const plat::Runtime& rt);

// The start-up: reads into `ctx` (whose `program` names the running
// program) the launcher area, the system block and (with three blocks or
// more) the session block; every other value of `ctx` is read anew. Without "ZEB" at the area the program
// ends at once, without a message and without touching any file. When
// compiled, the two output widths become 255; programs that patch the
// run-time call launcher service -1.
void read_shared_context(plat::Runtime& rt, SharedContext& ctx);

// Bytes and words in the launcher's segment (words low byte first).
int peek_byte(const plat::Runtime& rt, const SharedContext& ctx, uint16_t address);
void poke_byte(plat::Runtime& rt, const SharedContext& ctx, uint16_t address, int value,
               plat::SrcLoc loc = plat::SrcLoc::current());
int peek_word(const plat::Runtime& rt, const SharedContext& ctx, uint16_t address);
// A word anywhere, low byte first; the high byte is at address + 1 in the
// same segment.
uint16_t peek_word(const plat::Runtime& rt, uint16_t segment, uint16_t address);
// Writes high = integer part of value / 256 and low = the rest. Only whole
// numbers 0..65535 are taken; anything else is error 5 and writes nothing.
void poke_word(plat::Runtime& rt, const SharedContext& ctx, uint16_t address, double value,
               plat::SrcLoc loc = plat::SrcLoc::current());

// Session field n (1..300) and system block byte n (0..76).
int session_byte(const plat::Runtime& rt, const SharedContext& ctx, int n);
void set_session_byte(plat::Runtime& rt, const SharedContext& ctx, int n, int value,
                      plat::SrcLoc loc = plat::SrcLoc::current());
int system_byte(const plat::Runtime& rt, const SharedContext& ctx, int n);
void set_system_byte(plat::Runtime& rt, const SharedContext& ctx, int n, int value,
                     plat::SrcLoc loc = plat::SrcLoc::current());
// Typed views over the same bytes (the session view only with has_session).
launcher::LauncherArea shared_area(plat::Runtime& rt, const SharedContext& ctx);
launcher::SystemBlock system_block(plat::Runtime& rt, const SharedContext& ctx);
launcher::SessionBlock session_block(plat::Runtime& rt, const SharedContext& ctx);

// Session byte 24, read when it is needed; 0 while there is no session.
int error_trap_off(const plat::Runtime& rt, const SharedContext& ctx);

// Address of launcher service k as the signed 16-bit value the far call
// takes: service_base + 3k, 32768 and above becoming the value - 65536.
int16_t service_address(const SharedContext& ctx, int k);
// Far call of launcher service k; each argument is the address of a 16-bit
// integer, a result comes back through the last one.
void call_service(plat::Runtime& rt, const SharedContext& ctx, int k,
                  std::initializer_list<int16_t*> args = {}, plat::SrcLoc loc = plat::SrcLoc::current());

// The platform's free memory in bytes: what is left of conventional memory
// above the launcher's block and a loaded program.
int64_t free_memory_bytes(plat::Runtime& rt);

}  // namespace common
