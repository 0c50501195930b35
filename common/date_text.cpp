#include "common/date_text.h"

#include <cmath>

namespace common {

namespace {

// two_digits(n) appended to `out`: no string made on the way.
void append_two_digits(std::string& out, long n) {
  const long r = n % 100;
  if (r < 0) {
    out += std::to_string(r);  // "-5", "-15": a sign counts as a digit
  } else {
    out += char('0' + r / 10);
    out += char('0' + r % 10);
  }
}

}  // namespace

std::string two_digits(long n) {
  std::string text;
  append_two_digits(text, n);
  return text;
}

std::string mmddyy_of(double yymmdd) {
  const long d = std::lround(yymmdd);
  // Eight characters: held in the string itself, never allocated.
  std::string text;
  append_two_digits(text, d / 100);
  text += '/';
  append_two_digits(text, d);
  text += '/';
  append_two_digits(text, d / 10000);
  return text;
}

}  // namespace common
