// Dates and their pieces as the screens, forms and reports show them.
#pragma once

#include <string>

namespace common {

// The last two digits of n as two characters: 5 -> "05", 86 -> "86".
std::string two_digits(long n);
// A date held as the number YYMMDD as "MM/DD/YY"; 0 gives "00/00/00".
std::string mmddyy_of(double yymmdd);

}  // namespace common
