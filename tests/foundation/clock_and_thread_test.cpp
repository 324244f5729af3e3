/*
 * Runs timers on a clock that is advanced by hand, formats times, restarts threads and shares jobs
 * among a crew. The thread tests hold a body at a known point or let it throw, to see what Start
 * and IsRunning make of it. A logged run gathers the errors that other threads log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <set>
#include <thread>

#include "foundation/clock.h"
#include "foundation/thread.h"
#include "foundation/work_crew.h"
#include "tests/support/logged_run.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

using namespace std::chrono_literals;

TEST(Clock, ATimerFiresAtOnceAndThenOncePerInterval) {
  interval_timer_t timer;
  EXPECT_TRUE(timer.Elapsed(1h));
  // 40 minutes are too few, and the refused call does not restart the interval, so 20 more
  // complete the hour.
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
  // The zone is an offset in minutes, so -720 turns 22:13:20 UTC into 10:13:20 of the same day.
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
    // The body has not returned yet, so this Start succeeds without causing a second run.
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

// The first job of a batch waits for another thread to take a job, so a crew that works alone
// fails; the jobs that a helper does log an error, which must reach the caller's run.
TEST(WorkCrew, DoesEveryJobOnceOnSeveralThreadsThatLogToTheCallersRun) {
  const logged_run_t run;
  work_crew_t crew(3);
  // The run spans all batches, so the counts that must log no error, 0 and 1, come first.
  for (const size_t count : {0, 1, 7, 64}) {
    std::vector<std::atomic<int>> done(count);
    std::mutex lock;
    std::set<std::thread::id> workers;
    const std::thread::id caller = std::this_thread::get_id();
    auto job = [&](size_t i) {
      ++done[i];
      if (std::this_thread::get_id() != caller) LogError("[T%d]:%zu", 1, i);
      {
        // The lock is freed before job 0 waits, because its condition and the other workers need
        // the same lock.
        const std::lock_guard guard(lock);
        workers.insert(std::this_thread::get_id());
      }
      if (i == 0 && count > 1) {
        EXPECT_TRUE(WaitUntil([&] {
          const std::lock_guard guard(lock);
          return workers.size() > 1;
        }));
      }
    };
    crew.RunBatch(count, job);
    EXPECT_TRUE(std::ranges::all_of(done, [](const auto& runs) { return runs == 1; })) << count;
    EXPECT_EQ(run.HasError(), count > 1) << count;
  }
}

}  // namespace
}  // namespace qTarnel
