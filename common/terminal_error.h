// The terminal-error handler: every program's default error trap. It shows
// an unexpected error on rows 19 to 21, waits for Enter and leaves the
// program: the queue runner starts over; every other program ends the
// command queue after the current command and chains to the queue runner,
// which then drops the failed command and returns to the module menu.
//
// It never loops. A restart of the queue runner is marked in the launcher
// area (byte 9, which the launcher clears before every program it starts);
// when the restarted queue runner fails again before its queue shift, or
// when the handler's own chain to the queue runner fails, the message has
// been shown once and the session ends through the launcher.
#pragma once

#include "common/context.h"
#include "common/screen.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace common {

// The handler, by the program's variant. It leaves the program by a chain,
// a restart or an end; when it returns, error trapping is off and the
// platform's own report ("<text> in line <n> of program <name>") takes over
// for this same error.
void terminal_error_handler(plat::Runtime& rt, SharedContext& ctx, Screen& screen,
                            const plat::RuntimeError& error);

// Steps 1 to 5 alone: the normal colour, a beep, from row 19 column 0
// "Terminal error  53  at line  120  of program  313 ", for error 70 the
// row "Data Disk Write Protected", then "Press  RETURN  to continue." and a
// wait for Enter that ignores every other key.
void show_terminal_error(plat::Runtime& rt, SharedContext& ctx, Screen& screen,
                         const plat::RuntimeError& error);

// The text of the first row.
std::string terminal_error_text(const plat::RuntimeError& error, float program_number);

// Ends the command queue after the current command: session byte 65 (the
// command byte of the first queued entry) := 0. Nothing without a session.
void end_command_queue(plat::Runtime& rt, const SharedContext& ctx);

// The restart mark of the queue runner. The queue runner clears it once its
// queue shift is done (every program that the handler does not restart
// clears it at start-up too), so that only a failure before the shift counts
// as failing again.
bool restart_marked(const plat::Runtime& rt, const SharedContext& ctx);
void mark_restart(plat::Runtime& rt, const SharedContext& ctx);
void clear_restart_mark(plat::Runtime& rt, const SharedContext& ctx);

}  // namespace common
