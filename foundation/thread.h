// Threads, locks and waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/no_copy.h"
#include "foundation/result.h"

namespace qTarnel {

using mutex_t = std::recursive_mutex;
using auto_lock_t = std::lock_guard<mutex_t>;

// The body of a thread.
class runable_if {
 public:
  virtual void Run() = 0;
  virtual ~runable_if() = default;
};

// A joinable thread around a body that outlives it. There is no stop signal: the owner makes the
// body return, then joins. `Start` and `Join` are called by one thread at a time.
//
// The thread logs to the same run as the thread that started it.
class runable_t : no_copy {
 public:
  explicit runable_t(runable_if& target) : target_(target) {}
  ~runable_t() { Join(); }

  // Does nothing while the body runs; once it has returned, runs it again.
  result_t Start();
  void Join();
  bool IsRunning() const { return running_; }

 private:
  void Run();

  runable_if& target_;
  std::thread thread_;
  std::atomic<bool> running_ = false;
};

// A sleep that another thread can end early. A `Notify` that finds nobody waiting ends the next
// wait at once, so none is lost.
class wakeup_t : no_copy {
 public:
  void Notify();
  void Wait();
  void WaitFor(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool notified_ = false;  // guarded by mutex_
};

void SleepMs(uint32_t milliseconds);

}  // namespace qTarnel
