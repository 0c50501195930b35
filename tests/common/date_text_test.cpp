/*
 * Runs two_digits and mmddyy_of over tables of numbers and expected texts, including zero,
 * negative numbers and a date with a fraction.
 */
#include "common/date_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DateText, TwoDigitsAndDates) {
  struct Case {
    long n;
    std::string two;
  };
  // The remainder after dividing by 100 decides the text: 1986 leaves 86, -1907 leaves -7, whose
  // minus takes the padding place, and -100 leaves an unsigned 00.
  const std::vector<Case> digits = {{0, "00"},  {5, "05"},    {86, "86"},   {1986, "86"}, {100, "00"},
                                    {-5, "-5"}, {-15, "-15"}, {-100, "00"}, {-1907, "-7"}};
  for (const Case& c : digits) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(common::two_digits(c.n), c.two);
  }
  struct Date {
    double yymmdd;
    std::string text;
  };
  const std::vector<Date> dates = {{860315, "03/15/86"},
                                   {261217.4, "12/17/26"},
                                   {0, "00/00/00"},
                                   {10101, "01/01/01"},
                                   {-860315, "-3/-15/-86"}};
  for (const Date& d : dates) {
    SCOPED_TRACE(d.yymmdd);
    EXPECT_EQ(common::mmddyy_of(d.yymmdd), d.text);
  }
}

}  // namespace
