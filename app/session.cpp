#include "app/session.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "launcher/launcher.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace app {

int run_headless(const plat::MachineSettings& settings, const plat::ProgramTable& programs,
                 std::string_view key_script, std::ostream* screens, std::ostream& out) {
  plat::ScriptKeySource keys(plat::parse_key_script(key_script));
  plat::HeadlessDisplay display;
  plat::Machine machine(settings, programs, &keys, &display);
  int screen_number = 0;
  machine.keyboard().set_before_wait([&machine, &display, screens, &screen_number] {
    display.present(machine.video());
    if (screens != nullptr) {
      *screens << "--- screen " << ++screen_number << '\n' << plat::screen_text_utf8(machine.video()) << '\n';
      screens->flush();
    }
  });
  {
    launcher::Launcher launcher(machine);
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
      // The script is used up while a program waits for a key: the screen
      // as it stands is the result.
    }
  }
  out << plat::screen_text_utf8(machine.video()) << '\n';
  out.flush();
  return 0;
}

bool terminal_at_hand(std::string& error) {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) return true;
  error = "invctl needs a terminal (a headless run takes --keys)";
  return false;
}

int run_terminal(const plat::MachineSettings& settings, const plat::ProgramTable& programs, std::ostream& out,
                 std::ostream& err, uint64_t* input_polls) {
  std::string error;
  std::unique_ptr<plat::TerminalBackend> terminal = plat::TerminalBackend::open(error);
  if (!terminal) {
    err << "invctl: " << error << '\n';
    return 2;
  }
  plat::Machine machine(settings, programs, terminal.get(), terminal.get());
  terminal->set_video(&machine.video());
  // The terminal paints at its own wait, and only when no key is there yet.
  machine.keyboard().set_before_wait({});
  machine.clock().set_live(true);
  std::string closing;
  {
    launcher::Launcher launcher(machine);
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
      // The terminal's input has ended: nothing more can be typed.
    }
    closing = launcher.closing_text();
  }
  if (input_polls != nullptr) *input_polls = terminal->input_polls();
  terminal.reset();  // the terminal as it was before
  // What the launcher itself wrote at its end (a boot error) stays readable
  // once the screen is gone, as it stayed on the PC's screen.
  out << closing;
  out.flush();
  return 0;
}

}  // namespace app
