// The two-digit year window and the date arithmetic built on it.
#include "platform/year_window.h"

#include <cmath>

namespace plat {

int full_year(int two_digit_year) {
  // Adding 100 before the second remainder brings a negative input into 0-99: -1 gives 99, so
  // 1999.
  const int yy = ((two_digit_year % 100) + 100) % 100;
  return yy >= year_window_start ? 1900 + yy : 2000 + yy;
}

// Two-digit years work too, since 1900 and 2000 are both multiples of 4.
bool leap_year(int year) { return year % 4 == 0; }

int days_in_month(int year, int month) {
  static constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index within 0-11.
  if (month < 1 || month > 12) return 0;
  return month == 2 && leap_year(year) ? 29 : month_days[month - 1];
}

bool valid_date(int two_digit_year, int month, int day) {
  // A month outside 1-12 has 0 days, so no day passes both tests.
  return two_digit_year >= 0 && two_digit_year <= 99 && day >= 1 &&
         day <= days_in_month(two_digit_year, month);
}

long windowed_date_key(long yymmdd) {
  const long yy = yymmdd / 10000 % 100;
  return long(full_year(int(yy))) * 10000 + yymmdd % 10000;
}

long windowed_date_key(double yymmdd) { return windowed_date_key(std::lround(yymmdd)); }

std::optional<long> windowed_date_key(std::string_view text) {
  // Up to two digits, "/", up to two digits, "/", exactly two digits.
  int parts[3] = {};
  std::size_t pos = 0;
  for (int part = 0; part < 3; ++part) {
    int digits = 0;
    // A third digit is left unread and fails the slash or end-of-text test below.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 2) {
      parts[part] = parts[part] * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || (part == 2 && digits != 2)) return std::nullopt;
    if (part < 2) {
      if (pos >= text.size() || text[pos] != '/') return std::nullopt;
      ++pos;
    }
  }
  if (pos != text.size()) return std::nullopt;
  return long(full_year(parts[2])) * 10000 + parts[0] * 100 + parts[1];
}

long posting_date_key(double yymmdd) {
  const long earliest = windowed_date_key(earliest_windowed_date);
  const long whole = std::lround(yymmdd);
  // Must come before the comparison: 260000 would give 20260000, which is above the earliest key.
  if (whole % 10000 < 100) return earliest;  // no month: never a date
  const long key = windowed_date_key(whole);
  // With a month present, only 770100 (key 19770100) still falls below.
  return key < earliest ? earliest : key;
}

// A leading zero of the year is lost: 20050607 gives 50607.
long yymmdd_of_key(long key) { return key / 10000 % 100 * 10000 + key % 10000; }

int compare_yymmdd(double a, double b) {
  // Raw numbers would put 991231 after 260101; their keys, 19991231 and 20260101, order them
  // rightly.
  const long ka = windowed_date_key(a), kb = windowed_date_key(b);
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

}  // namespace plat
