#include "common/date_text.h"

#include <cmath>

namespace common {

std::string two_digits(long n) {
  std::string text = std::to_string(n % 100);
  return text.size() < 2 ? "0" + text : text;
}

std::string mmddyy_of(double yymmdd) {
  const long d = std::lround(yymmdd);
  return two_digits(d / 100) + "/" + two_digits(d) + "/" + two_digits(d / 10000);
}

}  // namespace common
