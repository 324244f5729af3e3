// The time of day, and the clock that timers read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qTarnel {

// Media times and the meeting's clock count milliseconds.
inline constexpr int64_t kMsPerSecond = 1000;

struct date_time_t {
  uint16_t year = 0;
  uint16_t month = 0;  // 1 to 12
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
};

date_time_t GetLocalDateTime();

// Seconds since 1970.
int64_t TimeNow();

// Whether any place on earth is this many minutes east of UTC.
constexpr bool IsTimeZone(int32_t minutes) {
  constexpr int32_t kWestmost = -720;
  constexpr int32_t kEastmost = 840;
  return minutes >= kWestmost && minutes <= kEastmost;
}

// "1970-01-01 01:30:00" for 0 seconds and 90 minutes; empty for a time that has no date.
std::string FormatUtcTime(int64_t seconds, int32_t minutes);

// Steady, so that setting the machine's time neither fires nor starves a timer.
struct timer_clock_t {
  using time_point = std::chrono::steady_clock::time_point;

  static time_point Now();
  // Moves every timer of the process forward. For tests.
  static void Advance(std::chrono::milliseconds step);
};

// Fires on its first use and then at most once per interval. It belongs to one caller.
class interval_timer_t {
 public:
  void Clear() { start_.reset(); }
  bool Elapsed(std::chrono::milliseconds interval);

 private:
  std::optional<timer_clock_t::time_point> start_;
};

}  // namespace qTarnel
