// The field editor's number parser: the run-time's conversion of the text
// before its first "E" or "e", at most 38 characters.
#include "common/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/numbers.h"

namespace {

TEST(ParseNumber, Table) {
  struct Case {
    const char* text;
    double value;
  } const cases[] = {
      {"", 0},    {"12", 12},      {"12.5", 12.5},  {"1.50", 1.5},
      {"-7", -7}, {"-.07", -0.07}, {"12.5-", 12.5},  // the trailing minus is the editor's business
      {"  3", 3}, {"1E5", 1},                        // no exponent is ever read
      {"1e5", 1}, {"2e3E4", 2},    {"12E", 12},     {"e", 0},
      {"E12", 0}, {"abc", 0},      {"1D99", 0},  // the conversion overflows: 0
      {"-0", 0},  {"12ab", 12},
  };
  for (const auto& c : cases) {
    const double v = common::parse_number(c.text);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_EQ(std::signbit(v), c.value < 0) << '"' << c.text << '"';  // never -0
  }
}

TEST(ParseNumber, ReadsAtMost38Characters) {
  const std::string nines(45, '9');
  EXPECT_EQ(common::parse_number(nines), plat::val(nines.substr(0, 38)));
  EXPECT_EQ(common::parse_number(std::string(38, '0') + "5"), 0);
}

}  // namespace
