// The start-up step the entry programs share.
#pragma once

#include <string>

#include "common/context.h"
#include "common/screen.h"

namespace entry {

// Clears the screen and shows the program's heading, the system title over
// `heading` (which ends with the company tag), then "One moment" on the
// message row while the company's files are read.
void show_entry_heading(common::Screen& s, const common::SharedContext& ctx, const std::string& heading);

}  // namespace entry
