// The two ways a program ends by naming its successor.
//
// Chain-out (every program of the module): the platform ends this program and
// starts the named one at once; the launcher stays underneath untouched.
// Hand-over (the four shell programs): the program leaves instructions in
// the launcher area and ends to the launcher, which may resize the shared
// memory or end the session before the next program runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/context.h"
#include "common/screen.h"
#include "platform/runtime.h"

namespace common {

// The longest next-program name the system block holds.
inline constexpr int next_program_name_width = 15;
// The hand-over fields hold a name of 12 characters and a tail of 19, each
// with its 0 byte inside the field.
inline constexpr int hand_over_file_name_max = 12;
inline constexpr int hand_over_tail_max = 19;

// Chains to "C" + system number + `code` on the program drive ("QRN" gives
// "C:C03QRN"): shows " One moment please... ", writes the name into the
// system block, closes every file, reads the context and the name back and
// transfers. A failed transfer is tried once more in the platform's second
// form, whose failure goes to the caller's trap (the terminal-error
// handler). The program's variables are cleared by the transfer itself: the
// next program is a new instance.
[[noreturn]] void chain_to_program(plat::Runtime& rt, SharedContext& ctx, Screen& screen,
                                   std::string_view code);
// The same for a name after the prefix given whole ("03QRN", "99GRID").
[[noreturn]] void chain_to_name(plat::Runtime& rt, SharedContext& ctx, Screen& screen, std::string_view name);

// Leaves the run flag, file name, command tail, wanted shared-memory size
// and the two further words in the launcher area and ends the program to
// the launcher. Run flag 0 ends the session, 1 resizes then runs the file,
// 2 runs the file. A longer file name or tail is cut to its field.
[[noreturn]] void hand_over_to_launcher(plat::Runtime& rt, const SharedContext& ctx, int flag,
                                        std::string_view file_name, std::string_view tail, double size,
                                        double word_2 = 0, double word_3 = 0);

}  // namespace common
