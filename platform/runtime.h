// The run-time services in the form the programs use them: text at the
// cursor, keys, sequential and record files, printer, absolute memory, far
// calls, the date, error trapping and program transfer.
//
// Every call that can fail takes the caller's source location: a failure is
// raised as RuntimeError carrying the program's line, which the terminal-error
// message shows. Program code passes nothing; the default argument does it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/memory.h"

namespace plat {

class DecodedStore;

// Only named here: a program never sees the Machine (platform/machine.h is
// for the platform's own owners and the tests).
class Machine;
struct Key;

using SrcLoc = std::source_location;

class Runtime {
 public:
  Runtime(Machine& machine, std::string program_name);

  // A program reaches the emulated PC only through the services below, never
  // the Machine itself (and so never a drive's host folder); the platform's
  // own owners and the tests take it through RuntimeMachine.
  const std::string& program_name() const { return name_; }

  // What the programs of the session decoded from files, kept for the next
  // one that reads the same bytes (common/decoded_files.h).
  DecodedStore& decoded_store();

  // ---- absolute memory ----
  // The 1 MiB image, for the typed views over the shared blocks.
  Memory& memory();
  const Memory& memory() const;
  int peek(uint16_t segment, uint16_t offset) const;
  void poke(uint16_t segment, uint16_t offset, int value,
            SrcLoc loc = SrcLoc::current());  // 5 outside 0..255
  void far_call(uint16_t segment, uint16_t offset, std::initializer_list<int16_t*> args,
                SrcLoc loc = SrcLoc::current());

  // ---- console text ----
  // Text through DOS character output (the launcher's hook may colour it).
  void print(std::string_view text);
  void print_line(std::string_view text = {});  // text, then CR LF
  void locate(int row, int col);                // 0-based; off-screen is error 5
  int cursor_row() const;
  int cursor_col() const;
  void beep();
  // The two output widths (screen and printer); 255 = never break lines.
  void set_widths(int screen, int printer) {
    screen_width_ = screen;
    printer_width_ = printer;
  }
  // Character and attribute on the screen (the run-time's SCREEN function).
  int screen_char(int row, int col) const;

  // ---- keys ----
  // INKEY$: "", one character, or CHR$(0) + scan code. Never waits.
  //
  // The key calls are where a save is answered: work kept for the answer
  // that could not be made durable (Machine::make_answer_durable) is
  // raised by them as their error, the work not saved.
  std::string inkey(SrcLoc loc = SrcLoc::current());
  // Whether inkey() could give a key now, without taking it: the cheap
  // question a loop asks before every step. A false answer does what an
  // inkey() that finds nothing does (the terminal's screen is brought up
  // to date now and then).
  bool key_waiting(SrcLoc loc = SrcLoc::current());
  // Waits for a key; same form as inkey().
  std::string wait_key(SrcLoc loc = SrcLoc::current());

  // ---- files ----
  void open(int number, std::string_view name, FileMode mode, int record_length = 128,
            SrcLoc loc = SrcLoc::current());
  void close(int number, SrcLoc loc = SrcLoc::current());
  void close_all(SrcLoc loc = SrcLoc::current());
  void write_text(int number, std::string_view text, SrcLoc loc = SrcLoc::current());  // no line end
  void write_line(int number, std::string_view text, SrcLoc loc = SrcLoc::current());
  void write_single(int number, float value, SrcLoc loc = SrcLoc::current());  // " 1.5 " CR LF
  void write_double(int number, double value, SrcLoc loc = SrcLoc::current());
  std::string line_input(int number, SrcLoc loc = SrcLoc::current());
  double input_number(int number, SrcLoc loc = SrcLoc::current());
  std::string input_string(int number, SrcLoc loc = SrcLoc::current());
  bool eof(int number, SrcLoc loc = SrcLoc::current());
  std::vector<uint8_t> get(int number, int32_t record, SrcLoc loc = SrcLoc::current());
  // Into the caller's buffer (its first record-length bytes, the rest zeros):
  // nothing allocated, for records read by the thousand.
  void get(int number, int32_t record, std::span<uint8_t> out, SrcLoc loc = SrcLoc::current());
  void put(int number, int32_t record, std::span<const uint8_t> bytes, SrcLoc loc = SrcLoc::current());
  // Records first, first + 1, ... in bulk, back to back, a whole number of
  // them: as that many gets or puts, in one read or one write.
  void get_records(int number, int32_t first, std::span<uint8_t> out, SrcLoc loc = SrcLoc::current());
  void put_records(int number, int32_t first, std::span<const uint8_t> bytes, SrcLoc loc = SrcLoc::current());
  int64_t lof(int number, SrcLoc loc = SrcLoc::current());
  void kill(std::string_view pattern, SrcLoc loc = SrcLoc::current());
  void rename(std::string_view from, std::string_view to, SrcLoc loc = SrcLoc::current());
  std::vector<FoundFile> find(std::string_view pattern, SrcLoc loc = SrcLoc::current());
  FreeSpace free_space(char drive, SrcLoc loc = SrcLoc::current());

  // ---- write groups (platform/write_group.h) ----
  // One document's writes are held from begin_group() and written whole by
  // commit_group(), or dropped by abandon_group(); WriteGroup below does it
  // for a block of code. A group still open when the program ends is dropped.
  void begin_group();
  void commit_group(SrcLoc loc = SrcLoc::current());
  void abandon_group();

  // ---- printer ----
  void lprint(std::string_view bytes, SrcLoc loc = SrcLoc::current());

  // ---- date and time ----
  // The machine's timed wait: `rounds` delay rounds at the CPU speed count
  // the launcher measured.
  void delay(uint32_t rounds, int speed_count, SrcLoc loc = SrcLoc::current());
  std::string date() const;                                              // "MM-DD-YYYY"
  void set_date(std::string_view text, SrcLoc loc = SrcLoc::current());  // 5 when invalid
  DateTime now() const;

  // ---- errors ----
  [[noreturn]] void error(int code, SrcLoc loc = SrcLoc::current());
  // Local trap: runs f, returns the run-time error number it raised, or 0.
  template <class F>
  int trap(F&& f) {
    return plat::trap(std::forward<F>(f), &last_error_);
  }
  const RuntimeError& last_error() const { return last_error_; }
  // With trapping off, the platform's own report ends the program.
  void set_trapping(bool on) { trapping_ = on; }
  bool trapping() const { return trapping_; }

  // ---- program control ----
  // Transfer to a program file ("C:C03QRN" or "C03QRN.EXE"): 53 in the caller
  // when the file is missing or names no program; the caller's files close.
  [[noreturn]] void chain(std::string_view file, SrcLoc loc = SrcLoc::current());
  // The second transfer form: the same effect, tried after the first failed.
  [[noreturn]] void chain_second_form(std::string_view file, SrcLoc loc = SrcLoc::current());
  [[noreturn]] void end(int return_code = 0);
  [[noreturn]] void restart();

  // The platform's own error report: "<text> in line <n> of program <name>".
  void platform_report(const RuntimeError& e);

 private:
  friend class RuntimeMachine;
  template <class F>
  auto at(SrcLoc loc, F&& f) -> decltype(f());
  static std::string key_text(const Key& k);
  // Raises what the screen's last paint found could not be saved.
  void raise_answer_failure(SrcLoc loc);
  Machine& m_;
  std::string name_;
  bool trapping_ = true;
  RuntimeError last_error_{};
  int screen_width_ = 80;
  int printer_width_ = 80;
};

// One document's writes as a group: held from construction, written whole
// by commit(), dropped when the object goes out of scope uncommitted (an
// error or a transfer that leaves the document half done).
//
//   plat::WriteGroup group(rt);
//   ... the document's puts, rewrites, appends, deletes ...
//   group.commit();
class WriteGroup {
 public:
  explicit WriteGroup(Runtime& rt) : rt_(rt) { rt_.begin_group(); }
  ~WriteGroup() {
    if (open_) rt_.abandon_group();
  }
  WriteGroup(const WriteGroup&) = delete;
  WriteGroup& operator=(const WriteGroup&) = delete;
  void commit(SrcLoc loc = SrcLoc::current()) {
    open_ = false;
    rt_.commit_group(loc);
  }

 private:
  Runtime& rt_;
  bool open_ = true;
};

}  // namespace plat
