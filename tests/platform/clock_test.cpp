// The machine's clock: the date the programs set, DOS date rules, and the
// time-of-day call whose cost makes the speed count stable.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

plat::DateTime at(int y, int mo, int d, int h = 10, int mi = 30, int s = 0, int hs = 0) {
  return plat::DateTime{y, mo, d, h, mi, s, hs};
}

TEST(Clock, FixedClockAndDateText) {
  plat::Clock clock;
  clock.set_fixed(at(1987, 6, 5));
  EXPECT_EQ(clock.date_text(), "06-05-1987");
  EXPECT_EQ(clock.now().hour, 10);
  EXPECT_EQ(clock.now().minute, 30);
}

TEST(Clock, SettingTheDateMovesOnlyTheMachinesDays) {
  struct Case {
    const char* text;
    bool ok;
    const char* shown;
  };
  const Case cases[] = {
      {"12-31-99", true, "12-31-1999"},
      {"01/01/00", true, "01-01-2000"},
      {"01-01-79", true, "01-01-2079"},
      {"01-01-80", true, "01-01-1980"},
      {"02-29-1988", true, "02-29-1988"},
      {"02-29-2000", true, "02-29-2000"},
      {"12-31-2099", true, "12-31-2099"},
      {"1-5-87", true, "01-05-1987"},
      {"02-29-1987", false, ""},
      {"13-01-87", false, ""},
      {"00-10-87", false, ""},
      {"04-31-87", false, ""},
      {"01-01-1979", false, ""},
      {"01-01-2100", false, ""},
      {"01-01-987", false, ""},
      {"", false, ""},
      {"06-15-87x", false, ""},
      {"06.15.87", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    plat::Clock clock;
    clock.set_fixed(at(1987, 6, 15, 23, 59, 58));
    EXPECT_EQ(clock.set_date(c.text), c.ok);
    EXPECT_EQ(clock.date_text(), c.ok ? c.shown : "06-15-1987");
    EXPECT_EQ(clock.now().hour, 23);  // the time of day stays
    EXPECT_EQ(clock.now().second, 58);
  }
  // The offset stays a number of days while the underlying clock runs on.
  plat::Clock clock;
  clock.set_fixed(at(1987, 6, 15));
  ASSERT_TRUE(clock.set_date(1988, 2, 28));
  clock.set_fixed(at(1987, 6, 16));
  EXPECT_EQ(clock.date_text(), "02-29-1988");
}

TEST(Clock, ValidDosDates) {
  EXPECT_TRUE(plat::valid_dos_date(1980, 1, 1));
  EXPECT_TRUE(plat::valid_dos_date(2099, 12, 31));
  EXPECT_FALSE(plat::valid_dos_date(1979, 12, 31));
  EXPECT_FALSE(plat::valid_dos_date(2100, 1, 1));
  EXPECT_TRUE(plat::valid_dos_date(2000, 2, 29));
  EXPECT_FALSE(plat::valid_dos_date(1900 + 100 + 1, 2, 29));
  EXPECT_FALSE(plat::valid_dos_date(1987, 0, 1));
  EXPECT_FALSE(plat::valid_dos_date(1987, 6, 31));
}

// The launcher's speed measurement: count time-of-day calls until the time
// lies more than one second after the first reading.
int speed_count(plat::Clock& clock) {
  auto stamp = [](const plat::DateTime& t) { return t.second * 100 + t.hundredths; };
  for (;;) {
    const int t0 = stamp(clock.time_of_day_call());
    int count = 0;
    for (;;) {
      const int t = stamp(clock.time_of_day_call());
      if (t < t0) break;  // the minute wrapped: measure again
      ++count;
      if (t > t0 + 100) return count;
    }
  }
}

TEST(Clock, SpeedCountIsStableAndFitsSixteenBits) {
  plat::Clock clock;
  clock.set_fixed(at(1987, 6, 15, 10, 30, 0));
  const int first = speed_count(clock);
  EXPECT_GE(first, 990);
  EXPECT_LE(first, 1020);
  EXPECT_NEAR(speed_count(clock), first, 10);

  plat::Clock fast;
  fast.set_fixed(at(1987, 6, 15, 10, 30, 58));  // the minute wraps during the measurement
  fast.set_calls_per_second(60000);
  const int count = speed_count(fast);
  EXPECT_GT(count, 50000);
  EXPECT_LE(count, 65535);
}

TEST(Clock, VirtualTimeCarriesIntoTheNextDay) {
  plat::Clock clock;
  clock.set_fixed(at(1987, 12, 31, 23, 59, 59, 99));
  clock.set_calls_per_second(100);  // one hundredth a call
  const auto t = clock.time_of_day_call();
  EXPECT_EQ(t.year, 1988);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 0);
}

TEST(Clock, DelaysAreRecordedHeadless) {
  plat::Clock clock;
  clock.delay(2500);
  clock.delay(40000000);  // would be forty seconds live
  EXPECT_EQ(clock.recorded_delay_units(), 40002500u);
}

TEST(Clock, LiveDelaysLastThreeHundredMillisecondsPerSpeedCountRound) {
  plat::Clock clock;
  std::vector<std::chrono::microseconds> slept;
  int shown = 0;
  clock.set_live(true);
  clock.set_sleeper([&](std::chrono::microseconds us) { slept.push_back(us); });
  clock.set_before_sleep([&](std::chrono::microseconds) { ++shown; });
  clock.delay(1000, 1000);  // a thousand rounds at count 1000: 300 ms
  clock.delay(312, 2500);   // 312 rounds on a machine 2.5 times as fast
  clock.delay(10, 0);       // no count measured: the usual 1000
  clock.delay(0, 1000);     // nothing to sleep
  ASSERT_EQ(slept.size(), 3u);
  EXPECT_EQ(slept[0].count(), 300000);
  EXPECT_EQ(slept[1].count(), 37440);
  EXPECT_EQ(slept[2].count(), 3000);
  EXPECT_EQ(clock.recorded_delay_units(), 1322u);
  EXPECT_EQ(shown, 3);  // the screen is shown before every pause
  clock.set_live(false);
  clock.delay(1000, 1000);  // headless: recorded only
  EXPECT_EQ(slept.size(), 3u);
  EXPECT_EQ(shown, 3);
}

}  // namespace
