// The two-digit year window: full years, leap years, valid dates and the
// keys that order stored dates across the turn of the century.
#include "platform/year_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The window runs from 1977 to 2076, so each two-digit year has exactly one full year: 77 is the
// first, 1977, and 76 wraps round to the last, 2076. The range checks together with the
// last-two-digits check leave no other year that could pass.
TEST(YearWindow, FullYearOfEveryTwoDigitYear) {
  for (int yy = 0; yy < 100; ++yy) {
    SCOPED_TRACE(yy);
    const int year = plat::full_year(yy);
    EXPECT_EQ(year % 100, yy);
    EXPECT_GE(year, 1977);
    EXPECT_LE(year, 2076);
    EXPECT_EQ(year < 2000, yy >= 77);
  }
  EXPECT_EQ(plat::full_year(26), 2026);
  EXPECT_EQ(plat::full_year(77), 1977);
  EXPECT_EQ(plat::full_year(76), 2076);
  EXPECT_EQ(plat::full_year(126), 2026);  // only the last two digits count
}

TEST(YearWindow, CalendarDates) {
  struct Case {
    int yy, mm, dd;
    bool valid;
  };
  // Unlike full_year, which reduces 126 to 26, valid_date refuses a year outside 0 to 99, so 100
  // and -1 fail even with a good month and day.
  const Case cases[] = {
      {0, 2, 29, true},  // 2000 is a leap year
      {4, 2, 29, true},   {88, 2, 29, true},   {26, 2, 29, false}, {99, 2, 28, true},  {26, 12, 17, true},
      {26, 12, 31, true}, {26, 12, 32, false}, {26, 4, 31, false}, {26, 13, 1, false}, {26, 0, 1, false},
      {26, 1, 0, false},  {100, 1, 1, false},  {-1, 1, 1, false},  {76, 6, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mm) + "/" + std::to_string(c.dd) + "/" + std::to_string(c.yy));
    EXPECT_EQ(plat::valid_date(c.yy, c.mm, c.dd), c.valid);
  }
  EXPECT_TRUE(plat::leap_year(2000));
  EXPECT_EQ(plat::days_in_month(2000, 2), 29);
  EXPECT_EQ(plat::days_in_month(1999, 2), 28);
  // A month outside the calendar has 0 days, so no day number can fit in it.
  EXPECT_EQ(plat::days_in_month(26, 13), 0);
}

TEST(YearWindow, KeysOrderDatesAcrossTheCentury) {
  struct Case {
    long yymmdd;
    long key;
  };
  // The dates are plain numbers without leading zeros: 102 stands for 00/01/02 and becomes
  // 20000102. Even 0, which is no calendar date, must survive the trip to a key and back.
  const Case cases[] = {
      {770101, 19770101}, {991231, 19991231}, {102, 20000102},
      {261217, 20261217}, {761231, 20761231}, {0, 20000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yymmdd);
    EXPECT_EQ(plat::windowed_date_key(c.yymmdd), c.key);
    // A float holds whole numbers exactly up to 16777216, so a six-digit date loses nothing on the
    // way through it.
    EXPECT_EQ(plat::windowed_date_key(double(float(c.yymmdd))), c.key);  // as the files hold it
    EXPECT_EQ(plat::yymmdd_of_key(c.key), c.yymmdd);
  }
  EXPECT_LT(plat::compare_yymmdd(991231, 102), 0);
  EXPECT_GT(plat::compare_yymmdd(261217, 770101), 0);
  EXPECT_EQ(plat::compare_yymmdd(261217, 261217.0f), 0);
  EXPECT_LT(plat::compare_yymmdd(860105, 860106), 0);
  // Posting dates never read before 01/01/77; no month is no date.
  EXPECT_EQ(plat::posting_date_key(0), 19770101);
  // Day 0 gives the key 19770100, one below the floor, and is raised to it. A floor alone would
  // not settle the 0 above, whose plain key 20000000 lies past 1977.
  EXPECT_EQ(plat::posting_date_key(770100), 19770101);
  EXPECT_EQ(plat::posting_date_key(-5), 19770101);
  EXPECT_EQ(plat::posting_date_key(261217), 20261217);
  EXPECT_EQ(plat::posting_date_key(102), 20000102);
}

TEST(YearWindow, KeysOfTypedDates) {
  struct Case {
    const char* text;
    long key;  // 0: not a date text
  };
  const Case cases[] = {
      {"12/17/26", 20261217}, {"12/31/99", 19991231}, {"01/02/00", 20000102}, {"1/5/86", 19860105},
      {"12/17/2026", 0},      {"12-17-26", 0},        {"12/17/6", 0},         {"", 0},
      {"12/17/26 ", 0},       {"/17/26", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text overload returns an optional; value_or(0) turns a refusal into the 0 used in the
    // table, which no real date has as its key.
    const auto key = plat::windowed_date_key(std::string_view(c.text));
    EXPECT_EQ(key.value_or(0), c.key);
  }
}

}  // namespace
