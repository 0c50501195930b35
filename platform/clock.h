// The machine's clock: the host's time, or a fixed one in tests, plus an
// offset that setting the date moves (never the host's clock).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace plat {

struct DateTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  // A fixed clock in tests; the host's otherwise.
  void set_fixed(DateTime t) { fixed_ = t; }
  DateTime now() const;
  // "MM-DD-YYYY" as the run-time's DATE$ gives it.
  std::string date_text() const;
  // Accepts "MM-DD-YY", "MM/DD/YY", "MM-DD-YYYY"; false (error 5 for the
  // caller) when not a valid DOS date (1980-2099).
  bool set_date(std::string_view text);
  bool set_date(int year, int month, int day);

  // Time of day as the DOS call gives it; every call costs virtual time so
  // that a speed measurement counts about `calls_per_second` calls.
  DateTime time_of_day_call();
  void set_calls_per_second(int n) { calls_per_second_ = n; }
  // `rounds` of the programs' busy loop, on a machine whose speed count
  // (time-of-day calls a second) is `speed_count`: one round lasts
  // 300 / speed_count milliseconds, as on the PC the programs were written
  // for. Slept live, only recorded headless.
  void delay(uint32_t rounds, int speed_count = default_speed_count);
  uint64_t recorded_delay_units() const { return delayed_; }
  void set_live(bool live) { live_ = live; }
  // How a live delay sleeps; a test puts a recorder here.
  using Sleeper = std::function<void(std::chrono::microseconds)>;
  void set_sleeper(Sleeper sleeper) { sleeper_ = std::move(sleeper); }
  // Called with the length of a live delay before it sleeps: the screen is
  // shown as it stands, so that the line just written is seen during its
  // pause.
  void set_before_sleep(std::function<void(std::chrono::microseconds)> f) { before_sleep_ = std::move(f); }

  static constexpr int default_speed_count = 1000;
  // Milliseconds of one busy-loop round times the speed count.
  static constexpr int round_ms_times_speed_count = 300;

 private:
  std::optional<DateTime> fixed_;
  int64_t day_offset_ = 0;  // days added by setting the date
  int64_t virtual_hundredths_ = 0;
  int calls_per_second_ = 1000;
  int call_count_ = 0;
  uint64_t delayed_ = 0;
  bool live_ = false;
  Sleeper sleeper_;
  std::function<void(std::chrono::microseconds)> before_sleep_;
};

bool valid_dos_date(int year, int month, int day);

}  // namespace plat
