// The run-time's error messages and the call that raises an error.
#include "platform/errors.h"

namespace plat {

// Turns an error code into its message text with a plain switch: it keeps no state and never
// raises, so a handler can call it for a code caught from either raise overload below.
std::string error_text(int code) {
  switch (code) {
    case err::out_of_data:
      return "Out of data";
    case err::illegal_function_call:
      return "Illegal function call";
    case err::overflow:
      return "Overflow";
    case err::out_of_memory:
      return "Out of memory";
    case err::device_timeout:
      return "Device timeout";
    case err::device_fault:
      return "Device fault";
    case err::out_of_paper:
      return "Out of paper";
    case err::bad_file_number:
      return "Bad file number";
    case err::file_not_found:
      return "File not found";
    case err::bad_file_mode:
      return "Bad file mode";
    case err::file_already_open:
      return "File already open";
    case err::device_io_error:
      return "Device I/O error";
    case err::file_already_exists:
      return "File already exists";
    case err::disk_full:
      return "Disk full";
    case err::input_past_end:
      return "Input past end";
    case err::bad_record_number:
      return "Bad record number";
    case err::bad_file_name:
      return "Bad file name";
    case err::too_many_files:
      return "Too many files";
    case err::device_unavailable:
      return "Device unavailable";
    case err::permission_denied:
      return "Permission denied";
    case err::disk_not_ready:
      return "Disk not ready";
    case err::path_file_access_error:
      return "Path/File access error";
    case err::path_not_found:
      return "Path not found";
    // A code with no case of its own still gets a text, so callers never receive an empty string;
    // a new code shows this one until it is given a case.
    default:
      return "Unprintable error";
  }
}

// Throws, so it never returns: Dos::get relies on this to stop before it computes record - 1 for a
// record below 1. The cast is there because line() is unsigned and braces refuse a narrowing to
// int.
void raise(int code, std::source_location at) { throw RuntimeError{code, int(at.line())}; }

// For a caller that already has a line number to report, which goes into the error unchanged.
void raise(int code, int line) { throw RuntimeError{code, line}; }

}  // namespace plat
