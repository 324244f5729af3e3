/*
 * Reads the system clock for dates and Unix seconds, and the steady clock for timers. The timers'
 * clock adds an atomic offset shared by the whole process, which Advance moves and Now reads, so
 * an interval_timer_t sees the jump at its next call.
 */
#include "foundation/clock.h"

#include <atomic>
#include <ctime>

namespace qTarnel {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

constexpr int kFirstCalendarYear = 1900;
// "2023-11-14 10:13:20" and its terminator, with room for years of more digits.
constexpr size_t kUtcTextCapacity = 64;

std::atomic<milliseconds::rep> timer_offset = 0;

}  // namespace

date_time_t GetLocalDateTime() {
  const auto now = system_clock::now();
  // Rounding down keeps the milliseconds within 0 to 999 and in step with the second they belong
  // to.
  const auto whole_seconds = std::chrono::floor<std::chrono::seconds>(now);
  date_time_t result;
  result.millisecond = std::chrono::floor<milliseconds>(now - whole_seconds).count();

  const std::time_t seconds = system_clock::to_time_t(whole_seconds);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return result;
  result.year = local.tm_year + kFirstCalendarYear;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  return result;
}

int64_t TimeNow() { return system_clock::to_time_t(system_clock::now()); }

std::string FormatUtcTime(int64_t seconds, int32_t minutes) {
  const std::chrono::seconds offset = std::chrono::minutes(minutes);
  std::time_t shifted = 0;
  std::tm utc{};
  // Ninety minutes add 5400 seconds; a sum that does not fit time_t gives an empty text instead of
  // a wrapped date.
  if (__builtin_add_overflow(seconds, offset.count(), &shifted)) return {};
  if (gmtime_r(&shifted, &utc) == nullptr) return {};
  char text[kUtcTextCapacity];
  return {text, std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &utc)};
}

timer_clock_t::time_point timer_clock_t::Now() {
  return std::chrono::steady_clock::now() + milliseconds(timer_offset);
}

void timer_clock_t::Advance(milliseconds step) { timer_offset += step.count(); }

bool interval_timer_t::Elapsed(milliseconds interval) {
  const timer_clock_t::time_point now = timer_clock_t::Now();
  // Counts from the call that fired last, not from a fixed beat: with 100 ms and calls at 0, 250
  // and 300, it fires at 0 and 250.
  if (start_ && now - *start_ < interval) return false;
  start_ = now;
  return true;
}

}  // namespace qTarnel
