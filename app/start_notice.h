// What a session says before it starts when the host keeps it from going on
// as it should: a drive that holds an earlier session's unfinished work it
// may not finish now, work that could not be finished at the mount, or a
// record of such work found damaged and kept aside unwritten. The
// notice names the drive and its folder, says why, and what to do; it is
// shown on the screen (and written to standard error for a log) before the
// launcher starts, which then goes on as it does on such a drive.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace app {

// The notice's paragraphs for the machine's drives as mounted; none when
// every drive started cleanly.
std::vector<std::string> start_notice(plat::Machine& machine);

// Shows the paragraphs on the machine's screen, each word-wrapped, with a
// last line asking for a key, and waits for it (ScriptExhausted when a key
// script has none left). The same text goes to `log`.
void show_start_notice(plat::Machine& machine, const std::vector<std::string>& paragraphs, std::ostream& log);

}  // namespace app
