// The number parser of the field editor: the run-time's numeric conversion
// of a typed text, never reading an exponent.
#pragma once

#include <string_view>

namespace common {

// The value of the text up to its first "E" or "e" (at most 38 characters),
// converted as the run-time converts text; a text that cannot be converted
// gives 0, and -0 is 0.
double parse_number(std::string_view text);

}  // namespace common
