#include "launcher/session_block.h"

#include <algorithm>

namespace launcher {

int SessionBlock::colour_copy_field(int i) {
  // Bytes 27..30 copy the system block's colours 3..6; byte 32 copies its 7.
  i = std::clamp(i, 0, 4);
  return i < 4 ? session_field::colour_copies + i : session_field::inverse_colour_copy;
}

int SessionBlock::queue_length() const {
  int n = 0;
  while (n < session_field::queue_slots && !queued(n).empty()) ++n;
  return n;
}

}  // namespace launcher
