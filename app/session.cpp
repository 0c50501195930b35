#include "app/session.h"

#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/start_notice.h"
#include "launcher/launcher.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

namespace app {

namespace {

// What a session that ends with work it could not save says, after its
// last screen: the reason, and that the work is lost.
std::string lost_work_notice(int code) {
  std::string reason;
  switch (code) {
    case plat::err::permission_denied:
      reason = "a drive cannot be written (read-only, or not this user's to write)";
      break;
    case plat::err::disk_full:
      reason = "the disk is full";
      break;
    case plat::err::device_io_error:
      reason = "the disk reported an error";
      break;
    default:
      reason = plat::error_text(code);
      break;
  }
  return "invctl: the last work of this session could not be saved: " + reason + " (error " +
         std::to_string(code) + "). It is not on the disk.\n";
}

}  // namespace

int run_headless(const plat::MachineSettings& settings, const plat::ProgramTable& programs,
                 std::string_view key_script, std::ostream* screens, std::ostream& out, std::ostream& err) {
  plat::ScriptKeySource keys(plat::parse_key_script(key_script));
  return run_headless(settings, programs, keys, screens, out, err);
}

int run_headless(const plat::MachineSettings& settings, const plat::ProgramTable& programs,
                 plat::KeySource& keys, std::ostream* screens, std::ostream& out, std::ostream& err) {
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
  try {
    if (const auto notice = start_notice(machine); !notice.empty()) show_start_notice(machine, notice, err);
    launcher::Launcher launcher(machine);
    launcher.run({});
  } catch (const plat::ScriptExhausted&) {
    // The script is used up while a program waits for a key: the screen
    // as it stands is the result.
  }
  const int lost = machine.finish_session();
  out << plat::screen_text_utf8(machine.video()) << '\n';
  if (lost != 0) out << lost_work_notice(lost);
  out.flush();
  return lost != 0 ? 1 : 0;
}

bool terminal_at_hand(std::string& error) {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) return true;
  error = "invctl needs a terminal (a headless run takes --keys)";
  return false;
}

int run_terminal(const plat::MachineSettings& settings, const plat::ProgramTable& programs, std::ostream& out,
                 std::ostream& err, std::string_view term, uint64_t* input_polls) {
  std::string error;
  std::unique_ptr<plat::TerminalBackend> terminal = plat::TerminalBackend::open(error, term);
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
  // The start's notice stays readable once the screen is gone, too.
  std::ostringstream notice_text;
  try {
    if (const auto notice = start_notice(machine); !notice.empty())
      show_start_notice(machine, notice, notice_text);
    launcher::Launcher launcher(machine);
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
      // The terminal's input has ended: nothing more can be typed.
    }
    closing = launcher.closing_text();
  } catch (const plat::ScriptExhausted&) {
    // The input ended at the notice.
  }
  const int lost = machine.finish_session();
  if (input_polls != nullptr) *input_polls = terminal->input_polls();
  terminal.reset();  // the terminal as it was before
  // What the launcher itself wrote at its end (a boot error) stays readable
  // once the screen is gone, as it stayed on the PC's screen.
  out << notice_text.str() << closing;
  if (lost != 0) out << lost_work_notice(lost);
  out.flush();
  return lost != 0 ? 1 : 0;
}

}  // namespace app
