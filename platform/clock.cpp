// The machine's clock. The date the programs see is the host's (or the
// fixed test clock's) moved by a whole number of days, which is all that
// setting the date changes.
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace plat {
namespace {

constexpr int64_t hundredths_per_day = 24 * 60 * 60 * 100;
constexpr int default_calls_per_second = 1000;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

DateTime host_now() {
  const auto now = std::chrono::system_clock::now();
  const auto since = now.time_since_epoch();
  const time_t t = time_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  // The local time of a second once: the conversion reads the time zone
  // rules, and the clock is read many times a second (the launcher's speed
  // count reads it in a loop).
  thread_local time_t cached_t = -1;
  thread_local std::tm cached_tm{};
  if (t != cached_t) {
    std::tm fresh{};
    localtime_r(&t, &fresh);
    cached_tm = fresh;
    cached_t = t;
  }
  const std::tm& tm = cached_tm;
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,  tm.tm_hour,
                  tm.tm_min,         tm.tm_sec,     int(ms / 10)};
}

// `t` moved by whole days and hundredths of a second.
DateTime shifted(DateTime t, int64_t days, int64_t hundredths) {
  int64_t of_day = ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths + hundredths;
  days += of_day / hundredths_per_day;
  of_day %= hundredths_per_day;
  if (of_day < 0) {
    of_day += hundredths_per_day;
    --days;
  }
  if (days != 0) civil_from_days(days_from_civil(t.year, t.month, t.day) + days, t.year, t.month, t.day);
  t.hundredths = int(of_day % 100);
  t.second = int(of_day / 100 % 60);
  t.minute = int(of_day / 6000 % 60);
  t.hour = int(of_day / 360000);
  return t;
}

// Reads 1 or 2 digits (`max_digits` more for a year) at `pos`.
bool read_number(std::string_view s, std::size_t& pos, std::size_t max_digits, int& out,
                 std::size_t& digits) {
  out = 0;
  digits = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < max_digits) {
    out = out * 10 + (s[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits > 0;
}

}  // namespace

bool valid_dos_date(int year, int month, int day) {
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = month == 2 && leap ? 29 : month_days[month - 1];
  return day <= last;
}

DateTime Clock::now() const {
  const DateTime base = fixed_ ? *fixed_ : host_now();
  return day_offset_ == 0 ? base : shifted(base, day_offset_, 0);
}

std::string Clock::date_text() const {
  const DateTime t = now();
  char text[16] = {};
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

bool Clock::set_date(std::string_view text) {
  // MM-DD-YY, MM/DD/YY, MM-DD-YYYY or MM/DD/YYYY; a single-digit month or
  // day is taken too.
  std::size_t pos = 0, digits = 0;
  int month = 0, day = 0, year = 0;
  const auto separator = [&] {
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '/')) {
      ++pos;
      return true;
    }
    return false;
  };
  if (!read_number(text, pos, 2, month, digits) || !separator()) return false;
  if (!read_number(text, pos, 2, day, digits) || !separator()) return false;
  if (!read_number(text, pos, 4, year, digits) || pos != text.size()) return false;
  if (digits == 2)
    year += year >= 80 ? 1900 : 2000;
  else if (digits != 4)
    return false;
  return set_date(year, month, day);
}

bool Clock::set_date(int year, int month, int day) {
  if (!valid_dos_date(year, month, day)) return false;
  const DateTime base = fixed_ ? *fixed_ : host_now();
  day_offset_ = days_from_civil(year, month, day) - days_from_civil(base.year, base.month, base.day);
  return true;
}

DateTime Clock::time_of_day_call() {
  // Each call costs 100 / calls_per_second hundredths; the remainder is
  // carried in call_count_ so that no fraction is lost.
  const int per_second = calls_per_second_ > 0 ? calls_per_second_ : default_calls_per_second;
  call_count_ += 100;
  virtual_hundredths_ += call_count_ / per_second;
  call_count_ %= per_second;
  return shifted(now(), 0, virtual_hundredths_);
}

void Clock::delay(uint32_t rounds, int speed_count) {
  delayed_ += rounds;
  if (!live_ || rounds == 0) return;
  const int count = speed_count > 0 ? speed_count : default_speed_count;
  const auto length = std::chrono::microseconds(int64_t(rounds) * round_ms_times_speed_count * 1000 / count);
  if (before_sleep_) before_sleep_(length);
  if (sleeper_)
    sleeper_(length);
  else
    std::this_thread::sleep_for(length);
}

}  // namespace plat
