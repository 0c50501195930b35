/*
 * Passes a program's calls on to the emulated machine: its memory, video, keyboard, DOS files,
 * printer and clock. File, printer and far calls run inside at(), which puts the program's line on
 * a RuntimeError passing through, while a few checks here raise their own error. The key calls and
 * delay() also raise a failure the machine holds for an answer. chain(), end() and restart() leave
 * by throwing, so they never return.
 */
#include "platform/runtime.h"

#include <string>

#include "platform/machine.h"
#include "platform/numbers.h"

namespace plat {

Runtime::Runtime(Machine& machine, std::string program_name) : m_(machine), name_(std::move(program_name)) {}

// Runs a platform call; a failure is raised again with the program's line.
template <class F>
auto Runtime::at(SrcLoc loc, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (RuntimeError& e) {
    // Only the line is replaced: the bare throw sends the same object on. Exceptions of other
    // types pass untouched.
    e.line = int(loc.line());
    throw;
  }
}

Memory& Runtime::memory() { return m_.memory(); }
DecodedStore& Runtime::decoded_store() { return m_.decoded(); }
const Memory& Runtime::memory() const { return m_.memory(); }

int Runtime::peek(uint16_t segment, uint16_t offset) const { return m_.memory().byte(segment, offset); }

void Runtime::poke(uint16_t segment, uint16_t offset, int value, SrcLoc loc) {
  // Checked before the value is narrowed to a byte: otherwise 256 would be stored as 0 and -1 as
  // 255.
  if (value < 0 || value > 255) error(err::illegal_function_call, loc);
  m_.memory().set_byte(segment, offset, uint8_t(value));
}

void Runtime::far_call(uint16_t segment, uint16_t offset, std::initializer_list<int16_t*> args, SrcLoc loc) {
  // The arguments are passed where they lie: a call takes no allocation.
  const std::span<int16_t* const> v(args.begin(), args.size());
  // v views the caller's argument list, which lives only until the call expression ends, so
  // nothing may keep it for later.
  at(loc, [&] { m_.far_call(segment, offset, v); });
}

void Runtime::print(std::string_view text) {
  for (char c : text) m_.video().dos_output(uint8_t(c), 0x02);
  if (m_.display() != nullptr) m_.display()->maybe_present(m_.video());
}

void Runtime::print_line(std::string_view text) {
  print(text);
  m_.video().dos_output(13);
  m_.video().dos_output(10);
}

void Runtime::locate(int row, int col) {
  // Rows and columns count from 0, so on an 80x25 screen 24, 79 is the last place accepted.
  if (row < 0 || col < 0 || row >= m_.video().rows() || col >= m_.video().columns())
    raise(err::illegal_function_call);
  m_.video().set_cursor(row, col);
}

int Runtime::cursor_row() const { return m_.video().cursor_row(); }
int Runtime::cursor_col() const { return m_.video().cursor_col(); }
void Runtime::beep() { m_.video().beep(); }
int Runtime::screen_char(int row, int col) const { return m_.video().cell(row, col).ch; }

std::string Runtime::key_text(const Key& k) {
  // Built from a list of two characters, because a C string would end at the leading zero and lose
  // the scan code.
  if (k.extended()) return std::string{char(0), char(k.scan)};
  return std::string(1, char(k.ch));
}

void Runtime::raise_answer_failure(SrcLoc loc) {
  if (m_.answer_failed()) [[unlikely]]
    plat::raise(m_.take_answer_failure(), loc);
}

std::string Runtime::inkey(SrcLoc loc) {
  auto k = m_.keyboard().poll();
  if (!k) {
    // Painting comes before the check, so a failure this paint brings to light is raised now and
    // not at the next key call.
    if (m_.display() != nullptr) m_.display()->maybe_present(m_.video());
    raise_answer_failure(loc);
    return {};
  }
  raise_answer_failure(loc);
  return key_text(*k);
}

bool Runtime::key_waiting(SrcLoc loc) {
  if (m_.keyboard().key_waiting()) {
    raise_answer_failure(loc);
    return true;
  }
  if (m_.display() != nullptr) m_.display()->maybe_present(m_.video());
  raise_answer_failure(loc);
  return false;
}

std::string Runtime::wait_key(SrcLoc loc) {
  // A failure already known is raised before the wait, or it would stay hidden until a key came.
  raise_answer_failure(loc);
  return at(loc, [&] { return key_text(m_.keyboard().read()); });
}

void Runtime::open(int number, std::string_view name, FileMode mode, int record_length, SrcLoc loc) {
  at(loc, [&] { m_.dos().open(number, name, mode, record_length); });
}
void Runtime::close(int number, SrcLoc loc) {
  at(loc, [&] { m_.dos().close(number); });
}
void Runtime::close_all(SrcLoc loc) {
  at(loc, [&] { m_.dos().close_all(); });
}
void Runtime::write_text(int number, std::string_view text, SrcLoc loc) {
  // The last argument asks for the line end: false here, true in write_line() and the number
  // writers below.
  at(loc, [&] { m_.dos().write_text(number, text, false); });
}
void Runtime::write_line(int number, std::string_view text, SrcLoc loc) {
  at(loc, [&] { m_.dos().write_text(number, text, true); });
}
void Runtime::write_single(int number, float value, SrcLoc loc) {
  at(loc, [&] { m_.dos().write_number_single(number, value, true); });
}
void Runtime::write_double(int number, double value, SrcLoc loc) {
  at(loc, [&] { m_.dos().write_number_double(number, value, true); });
}
std::string Runtime::line_input(int number, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().line_input(number); });
}
double Runtime::input_number(int number, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().input_number(number); });
}
std::string Runtime::input_string(int number, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().input_string(number); });
}
bool Runtime::eof(int number, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().eof(number); });
}
std::vector<uint8_t> Runtime::get(int number, int32_t record, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().get(number, record); });
}
void Runtime::get(int number, int32_t record, std::span<uint8_t> out, SrcLoc loc) {
  at(loc, [&] { m_.dos().get(number, record, out); });
}
void Runtime::put(int number, int32_t record, std::span<const uint8_t> bytes, SrcLoc loc) {
  at(loc, [&] { m_.dos().put(number, record, bytes); });
}
void Runtime::get_records(int number, int32_t first, std::span<uint8_t> out, SrcLoc loc) {
  at(loc, [&] { m_.dos().get_records(number, first, out); });
}
void Runtime::put_records(int number, int32_t first, std::span<const uint8_t> bytes, SrcLoc loc) {
  at(loc, [&] { m_.dos().put_records(number, first, bytes); });
}
int64_t Runtime::lof(int number, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().length_of(number); });
}
void Runtime::kill(std::string_view pattern, SrcLoc loc) {
  at(loc, [&] { m_.dos().remove(pattern); });
}
void Runtime::rename(std::string_view from, std::string_view to, SrcLoc loc) {
  at(loc, [&] { m_.dos().rename(from, to); });
}
std::vector<FoundFile> Runtime::find(std::string_view pattern, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().find(pattern); });
}
FreeSpace Runtime::free_space(char drive, SrcLoc loc) {
  return at(loc, [&] { return m_.dos().free_space(drive); });
}

void Runtime::begin_group() { m_.dos().begin_group(); }
void Runtime::commit_group(SrcLoc loc) {
  at(loc, [&] { m_.dos().commit_group(); });
}
// WriteGroup calls this from its destructor, so an exception let out here would end the process.
// It does not call it after commit_group() raises, because it marks itself closed first.
void Runtime::abandon_group() { m_.dos().abandon_group(); }

void Runtime::lprint(std::string_view bytes, SrcLoc loc) {
  at(loc, [&] { m_.printer().send(bytes); });
}

void Runtime::delay(uint32_t rounds, int speed_count, SrcLoc loc) {
  m_.clock().delay(rounds, speed_count);
  // Checked after the pause, so that a failure that came up during it is raised here.
  raise_answer_failure(loc);
}

std::string Runtime::date() const { return m_.clock().date_text(); }

void Runtime::set_date(std::string_view text, SrcLoc loc) {
  if (!m_.clock().set_date(text)) error(err::illegal_function_call, loc);
}

DateTime Runtime::now() const { return m_.clock().now(); }

void Runtime::error(int code, SrcLoc loc) { plat::raise(code, loc); }

void Runtime::chain(std::string_view file, SrcLoc loc) {
  std::string name(file);
  const auto colon = name.find(':');
  std::string base = colon == std::string::npos ? name : name.substr(colon + 1);
  // Only the part after the first colon is searched for a dot: C:C03QRN becomes C:C03QRN.EXE,
  // while C03QRN.EXE stays as it is.
  if (base.find('.') == std::string::npos) name += ".EXE";
  std::vector<uint8_t> bytes;
  at(loc, [&] { bytes = m_.dos().read_all(name); });
  auto program = ProgramTable::named_in(std::string(bytes.begin(), bytes.end()));
  // A file that names no program and a name the table does not hold both count as file not found.
  // The transfer is thrown only after these checks, so a caller that traps the error runs on.
  if (!program || m_.programs().find(*program) == nullptr) error(err::file_not_found, loc);
  throw ProgramTransfer{*program};
}

void Runtime::chain_second_form(std::string_view file, SrcLoc loc) { chain(file, loc); }

// The throw unwinds the program's frames, so a WriteGroup still open on the way drops its writes.
void Runtime::end(int return_code) { throw ProgramEnd{return_code}; }

void Runtime::restart() { throw ProgramRestart{}; }

void Runtime::platform_report(const RuntimeError& e) {
  // The empty line comes first so that the report starts at the left edge even when the cursor
  // stood in the middle of a line.
  print_line();
  print_line(error_text(e.code) + " in line " + std::to_string(e.line) + " of program " + name_);
}

}  // namespace plat
