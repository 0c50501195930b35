// What the record access routines of every program share: the file slot of
// each company file, the company file names and the error a damaged file
// gives.
//
// Each file has one slot; a routine that opens a file closes or reuses only
// its own slot, so routines never close each other's files.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/runtime.h"

namespace common {

namespace slot {
inline constexpr int sequential = 1;  // ".S", ".P", ".CNF", ".FKY", index and list images, ".J"
inline constexpr int ledger = 2;      // ".L"
inline constexpr int item = 3;        // ".INV"
inline constexpr int address = 4;     // ".ADD"; also ".M"
inline constexpr int order = 5;       // ".PO"
inline constexpr int report = 9;      // ".RPT"
}  // namespace slot

// Whether the drive takes a write: `name` is made on the sequential slot,
// closed and erased in a write group that is never committed, so the drive
// answers each call as it would a real write and nothing reaches the disk
// (no file made, flushed and erased, and no failed erase leaves it behind).
// The run-time's error number, or 0.
inline int test_write(plat::Runtime& rt, const std::string& name) {
  plat::WriteGroup probe(rt);
  const int error = rt.trap([&] {
    rt.open(slot::sequential, name, plat::FileMode::output);
    rt.close(slot::sequential);
    rt.kill(name);
  });
  if (error != 0) rt.trap([&] { rt.close(slot::sequential); });
  return error;
}

// The flag a reader sets when its file is missing or could not be read whole.
inline constexpr int file_missing_flag = 101;

// A count or record number read from a company file that lies outside its
// table or outside the file: the reading stops with this error number (to
// the caller's trap, else the terminal-error handler) instead of reaching
// past a table or walking on through a damaged chain.
inline constexpr int damaged_file_error = plat::err::bad_record_number;

// Company file prefix (data drive + "I-" + company code, e.g. "B:I-ACME")
// + extension (".CNF").
inline std::string company_file(std::string_view prefix, std::string_view extension) {
  std::string name(prefix);
  name += extension;
  return name;
}

// Stops the running program's current operation as a damaged file.
[[noreturn]] inline void damaged_file(std::source_location at = std::source_location::current()) {
  plat::raise(damaged_file_error, at);
}

// Runs f, the reading of a company file kept as text: a file that ends
// before its last value (62) or holds a number beyond the run-time's range
// or its field's (6) is a damaged file to the caller, as a bad count is.
template <class F>
auto reading_text_file(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const plat::RuntimeError& e) {
    if (e.code == plat::err::input_past_end || e.code == plat::err::overflow)
      plat::raise(damaged_file_error, e.line);
    throw;
  }
}

// Runs f; when it raises a run-time error, closes the slot's file first so
// that a caller's trap can open it again, then passes the error on.
template <class F>
auto closing_on_error(plat::Runtime& rt, int file_slot, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const plat::RuntimeError&) {
    rt.trap([&] { rt.close(file_slot); });
    throw;
  }
}

// Both of the above, for a reader that opens its text file in `file_slot`.
template <class F>
auto reading_text_file(plat::Runtime& rt, int file_slot, F&& f) -> decltype(f()) {
  return closing_on_error(rt, file_slot, [&] { return reading_text_file(f); });
}

}  // namespace common
