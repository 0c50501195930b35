// One emulated PC: memory, video, keyboard, drives, clock, printer and
// serial port, the far-call table of resident code, and program execution.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/decoded_store.h"
#include "platform/devices.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/program.h"
#include "platform/video.h"

namespace plat {

class Runtime;

struct MachineSettings {
  std::vector<Drive> drives;  // C: fixed on a new machine
  char start_drive = 'C';
  std::filesystem::path printer_file;  // empty: printer output kept in memory only
  std::filesystem::path serial_file;
  uint16_t memory_top = 0xA000;
  MachineProfile profile;
  // Commits kept in memory until the user's next answer (Dos::
  // keep_commits_for_answer), as the invctl session runs; off, every
  // commit reaches the disk before it returns.
  bool keep_commits_for_answer = false;
};

class Machine {
 public:
  Machine(MachineSettings settings, const ProgramTable& programs, KeySource* keys, Display* display);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory() { return memory_; }
  Video& video() { return video_; }
  Keyboard& keyboard() { return keyboard_; }
  Dos& dos() { return dos_; }
  Clock& clock() { return clock_; }
  Printer& printer() { return printer_; }
  SerialPort& serial() { return serial_; }
  DecodedStore& decoded() { return decoded_; }
  Display* display() { return display_; }
  const ProgramTable& programs() const { return programs_; }
  const MachineSettings& settings() const { return settings_; }

  // Resident native code entered by a far call at segment:offset. Arguments
  // are 16-bit integers passed by reference; a result goes through the last.
  using FarEntry = std::function<void(std::span<int16_t* const> args)>;
  void register_far(uint16_t segment, uint16_t offset, FarEntry entry);
  void unregister_far(uint16_t segment, uint16_t offset);
  void far_call(uint16_t segment, uint16_t offset, std::span<int16_t* const> args);  // 5 when none

  // DOS program execution with return. The file must exist on its drive
  // (DOS error 2), memory must suffice (8), and it must name a built-in
  // program (11). The program and every program it transfers to run until
  // one ends; then exec returns.
  struct ExecResult {
    int dos_error = 0;
    int return_code = 0;
  };
  ExecResult exec(std::string_view file_name, std::string_view command_tail);
  // Paragraphs a program needs free above the launcher's block to be loaded.
  static constexpr uint32_t program_paragraphs = 0x1000;

  // The program running now ("C03QRN"), empty between programs.
  const std::string& running_program() const { return running_; }
  // Count of program instances started, for tests.
  int programs_started() const { return started_; }
  // Called at every program start with its name (tests record the road).
  void set_program_listener(std::function<void(const std::string&)> f) { listener_ = std::move(f); }

  // The commits kept for the answer made durable, as before the user next
  // sees the screen or is asked for a key. A failure drops them (they are
  // not saved) and is kept until the program at hand raises it at its next
  // key call (Runtime), so that it shows its own disk message.
  void make_answer_durable();
  // The error number of kept commits that could not be made durable and
  // that no program has raised yet; 0 when none. Taking it clears it.
  int take_answer_failure() {
    const int code = answer_failure_;
    answer_failure_ = 0;
    return code;
  }
  bool answer_failed() const { return answer_failure_ != 0; }
  // The session's end: what is kept is made durable. The error number of
  // work that could not be saved (and that no program was left to show),
  // or 0: the session then says so and ends with a failure.
  int finish_session();

 private:
  friend class Runtime;
  void end_deferred_flushes();
  int answer_failure_ = 0;
  MachineSettings settings_;
  const ProgramTable& programs_;
  Display* display_;
  Memory memory_;
  Video video_;
  Keyboard keyboard_;
  Dos dos_;
  Clock clock_;
  Printer printer_;
  SerialPort serial_;
  DecodedStore decoded_;
  std::map<uint32_t, FarEntry> far_entries_;
  std::string running_;
  int started_ = 0;
  std::function<void(const std::string&)> listener_;
};

}  // namespace plat
