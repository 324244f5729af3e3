/*
 * Runs a body on its own thread, and lets threads sleep until another signals them.
 */
#include "foundation/thread.h"

#include "foundation/log.h"

namespace qTarnel {

result_t runable_t::Start() {
  if (running_) return kOk;
  // The body has returned but its thread may be unjoined, and assigning over a joinable
  // std::thread terminates the process.
  Join();

  // Set before the thread exists, or a quick body could clear it first and leave it true for good.
  running_ = true;
  try {
    thread_ = std::thread([this, logger = CurrentTaskLogger()] {
      const current_logger_scope_t scope(logger);
      Run();
    });
  } catch (const std::exception&) {
    running_ = false;
    return Result(0xC5, Kind::kThreadFailed);
  }
  return kOk;
}

void runable_t::Join() {
  if (thread_.joinable()) thread_.join();
}

void runable_t::Run() {
  const result_t result = Guarded([this] {
    target_.Run();
    return kOk;
  });
  if (Failed(result)) MarkRunFailed();
  running_ = false;
}

void wakeup_t::Notify() {
  // Notifying under the lock lets the waiter destroy this object as soon as it wakes.
  const std::lock_guard lock(mutex_);
  notified_ = true;
  condition_.notify_one();
}

void wakeup_t::Wait() {
  std::unique_lock lock(mutex_);
  // The flag, not the wake itself, ends the wait, as a condition variable may wake for no reason.
  condition_.wait(lock, [this] { return notified_; });
  notified_ = false;
}

void wakeup_t::WaitFor(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  condition_.wait_for(lock, limit, [this] { return notified_; });
  notified_ = false;
}

void SleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace qTarnel
