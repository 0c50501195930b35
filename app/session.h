// The two ways invctl runs a session: in this terminal, or headless with a
// key script, printing the final screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace app {

// Types `key_script`; prints the 25 screen rows to `out` when the session
// ends or the script is used up. With `screens`, every screen shown at a key
// wait is written there headed "--- screen N". A notice the session gives
// at its start (app/start_notice.h) is shown on the screen, waits for a key,
// and goes to `err` too. Returns the exit status.
int run_headless(const plat::MachineSettings& settings, const plat::ProgramTable& programs,
                 std::string_view key_script, std::ostream* screens, std::ostream& out, std::ostream& err);
// The same with the keys of `keys`: the run ends when a program waits for a
// key and none will ever come.
int run_headless(const plat::MachineSettings& settings, const plat::ProgramTable& programs,
                 plat::KeySource& keys, std::ostream* screens, std::ostream& out, std::ostream& err);

// Whether this process has a terminal to run a session in (standard input
// and output both one); when not, `error` says so in one line. Asked before
// anything is installed, so that a refused start leaves nothing behind.
bool terminal_at_hand(std::string& error);

// Runs the session in this terminal. Exit status 2 with a one-line message
// on `err` when the terminal cannot be used (`term`, the TERM found, names
// it). `input_polls`, when given, gets
// the poll calls the session made on the terminal's input.
int run_terminal(const plat::MachineSettings& settings, const plat::ProgramTable& programs, std::ostream& out,
                 std::ostream& err, std::string_view term = {}, uint64_t* input_polls = nullptr);

}  // namespace app
