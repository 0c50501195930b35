// The escape sequences terminals send for the keys the programs use, read
// the same whatever TERM says: Home and End in every common form, the
// cursor and editing keys, and the F-keys of xterm, rxvt, the Linux console
// and screen/tmux.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace plat {

enum class SequenceState {
  key,         // a whole sequence of a known key
  incomplete,  // a start that more bytes may finish
  unknown,     // a whole sequence, or a start, that names no key: dropped whole
};

struct SequenceResult {
  SequenceState state = SequenceState::incomplete;
  std::optional<Key> key;
};

// Decodes `bytes`, which begin with ESC. A lone ESC is incomplete: the
// caller takes it as the Esc key when nothing follows in time.
SequenceResult decode_escape_sequence(std::string_view bytes);

}  // namespace plat
