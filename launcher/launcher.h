// The resident launcher: publishes its area through 0000:04F0, sizes the
// shared memory and makes block 1, measures the machine, hooks the
// character output, offers its services, and runs the programs handed to
// it until one ends with run flag 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/launcher_area.h"
#include "launcher/services.h"
#include "launcher/shared_memory.h"
#include "platform/machine.h"

namespace launcher {

class Launcher {
 public:
  explicit Launcher(plat::Machine& machine);
  // Takes the hook and the services out of the machine if a session was
  // left without its end (a key script used up while a program waits).
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The whole session, started with the launcher's own command tail
  // (" I" or " i" asks for development mode). Returns the return code, 0.
  int run(std::string_view command_tail);

  LauncherArea area() const { return LauncherArea(machine_.memory(), launcher_segment_, area_offset_); }
  SharedMemory shared_memory() const { return SharedMemory(area()); }
  Services& services() { return services_; }

  // The DOS error of a failed program start (0 when none), and the text the
  // launcher itself wrote when the session ended ("ZEB BOOT ERROR 02").
  int boot_error() const { return boot_error_; }
  const std::string& closing_text() const { return closing_text_; }

  // The character-output hook (functions 02h and 06h); true when it drew the
  // character itself, false when it goes on to the previous handler.
  bool console_output_hook(uint8_t function, uint8_t character);

  // A command tail whose first character after the blank is "I" or "i".
  static bool development_tail(std::string_view tail);

 private:
  void load_image(std::string_view command_tail);
  void detect_machine();
  uint16_t measure_cpu_speed();
  void identify_maker();
  void apply_code_patches();
  void hook_console_output();
  void unhook_console_output();
  void publish_area();
  void run_loop();
  void fill_exec_parameter_block();
  void end_session();
  void fail(int dos_error);
  void write_through_dos(std::string_view text);

  plat::Machine& machine_;
  uint16_t launcher_segment_;
  uint16_t area_offset_;
  Services services_;
  int boot_error_ = 0;
  std::string closing_text_;
};

// Runs one launcher session on the machine.
int run_session(plat::Machine& machine, std::string_view command_tail = {});

}  // namespace launcher
