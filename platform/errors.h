// Error numbers of the run-time and the types that unwind a program.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace plat {

// The run-time's error numbers, as the programs test them.
namespace err {
inline constexpr int out_of_data = 4;
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
inline constexpr int bad_file_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int file_already_exists = 58;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_record_number = 63;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int device_unavailable = 68;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace err

// The run-time's own message text for an error number ("File not found").
std::string error_text(int code);

// A failing run-time call. `line` is the source line of the program's call
// (0 when the call came from inside the platform itself).
struct RuntimeError {
  int code = 0;
  int line = 0;
};

// Thrown by the platform to leave a running program. Program code never
// catches these: they unwind to the program runner, which closes the
// program's files in the program's destructor and acts on them.
struct ProgramTransfer {
  std::string file;  // "C:C03QRN" or "C03QRN.EXE" style name, resolved on the drive
};
struct ProgramEnd {
  int return_code = 0;
};
struct ProgramRestart {};
// The key script is used up while a program waits for a key (headless runs).
struct ScriptExhausted {};

// Raises the run-time's error `code` carrying the line of the caller's
// source, the "line" of the terminal-error message (a run-time call
// replaces it with the line of the program's own call).
[[noreturn]] void raise(int code, std::source_location at = std::source_location::current());
// The same with the line given: an error trapped and passed on keeps the
// line it was raised at.
[[noreturn]] void raise(int code, int line);
[[noreturn]] inline void raise(const RuntimeError& e) { raise(e.code, e.line); }

// A local trap for the platform's own work, as a program sets one: runs `f`
// and gives the run-time error number it raised, or 0. Every failure in the
// platform is raised; where the work goes on after one, it is trapped.
// `caught`, when given, takes the error trapped.
template <class F>
int trap(F&& f, RuntimeError* caught = nullptr) {
  try {
    f();
    return 0;
  } catch (const RuntimeError& e) {
    if (caught != nullptr) *caught = e;
    return e.code;
  }
}

}  // namespace plat
