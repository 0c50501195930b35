#include "common/parse_number.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace common {

namespace {
constexpr size_t longest_number_text = 38;
}

double parse_number(std::string_view text) {
  // Cutting at the first "E" or "e" keeps "1E99" and its kin from ever
  // being read as a power of ten.
  size_t p = std::min(text.find_first_of("Ee"), text.size());
  p = std::min(p, longest_number_text);
  double value = 0;
  try {
    value = plat::val(text.substr(0, p));
  } catch (const plat::RuntimeError&) {
    value = 0;  // the conversion overflowed ("1D99")
  }
  return value == 0 ? 0.0 : value;
}

}  // namespace common
