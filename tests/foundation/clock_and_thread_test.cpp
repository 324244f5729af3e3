#include <gtest/gtest.h>

#include <new>

#include "foundation/clock.h"
#include "foundation/thread.h"
#include "tests/support/logged_run.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

using namespace std::chrono_literals;

TEST(Clock, ATimerFiresAtOnceAndThenOncePerInterval) {
  interval_timer_t timer;
  EXPECT_TRUE(timer.Elapsed(1h));
  timer_clock_t::Advance(40min);
  EXPECT_FALSE(timer.Elapsed(1h));
  timer_clock_t::Advance(20min);
  EXPECT_TRUE(timer.Elapsed(1h));
  EXPECT_FALSE(timer.Elapsed(1h));
  timer.Clear();
  EXPECT_TRUE(timer.Elapsed(1h));
}

TEST(Clock, FormatsTheTimeInAZone) {
  EXPECT_EQ(FormatUtcTime(0, 90), "1970-01-01 01:30:00");
  EXPECT_EQ(FormatUtcTime(1'700'000'000, -720), "2023-11-14 10:13:20");
  EXPECT_EQ(FormatUtcTime(INT64_MAX, 1), "");
}

TEST(Thread, StartsAgainOnlyAfterItsBodyHasReturned) {
  struct : runable_if {
    void Run() override {
      ++runs;
      go.Wait();
    }
    std::atomic<int> runs = 0;
    wakeup_t go;
  } body;
  runable_t thread(body);
  for (const int runs : {1, 2}) {
    EXPECT_EQ(thread.Start(), kOk);
    EXPECT_EQ(thread.Start(), kOk);
    body.go.Notify();
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(body.runs, runs);
  }
}

TEST(Thread, AnExceptionFailsTheRunInsteadOfTheProcess) {
  struct : runable_if {
    void Run() override { throw std::bad_alloc(); }
  } body;
  const logged_run_t run;
  EXPECT_EQ(runable_t(body).Start(), kOk);
  EXPECT_TRUE(run.HasError());
}

}  // namespace
}  // namespace qTarnel
