// The one window through which the programs read their two-digit years:
// 77-99 are 1977-1999, 00-76 are 2000-2076. The files keep two digits
// (YYMMDD numbers, "MM/DD/YY" texts); whatever compares, orders or prints a
// date goes through here.
#pragma once

#include <optional>
#include <string_view>

namespace plat {

// The first two-digit year of the window and its full year.
inline constexpr int year_window_start = 77;
inline constexpr int year_window_first_year = 1977;
// The lowest date a company can carry: January 1, 1977.
inline constexpr long earliest_windowed_date = 770101;

// The full year of a two-digit year (only its last two digits count):
// 77 -> 1977, 99 -> 1999, 0 -> 2000, 26 -> 2026, 76 -> 2076.
int full_year(int two_digit_year);

// Leap years are those divisible by 4, 2000 among them; the window reaches
// neither 1900 nor 2100. Takes a two-digit or a full year.
bool leap_year(int year);

// Days of `month` (1-12) in the two-digit or full `year`; 0 for no month.
int days_in_month(int year, int month);

// True when month and day make a calendar date of the two-digit year.
bool valid_date(int two_digit_year, int month, int day);

// A key that orders dates across the window: full year * 10000 + MMDD, from
// the stored number YYMMDD (261217 -> 20261217, 991231 -> 19991231). Whole
// numbers only; a stored real is rounded to the nearest whole number.
long windowed_date_key(long yymmdd);
long windowed_date_key(double yymmdd);
// The same of a text "MM/DD/YY" (one-digit month or day taken); nothing
// when the text is not that form.
std::optional<long> windowed_date_key(std::string_view mm_dd_yy);

// The key of a stored posting date that is never before 01/01/77: a date
// before it, and one without a month (0 when none was ever set), is taken
// as January 1, 1977.
long posting_date_key(double yymmdd);

// The stored number YYMMDD of a key (20261217 -> 261217).
long yymmdd_of_key(long key);

// Orders two stored dates YYMMDD through the window: negative, 0, positive.
int compare_yymmdd(double a, double b);

}  // namespace plat
