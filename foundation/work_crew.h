// Runs a batch of independent jobs on a few threads, the calling thread among them, and returns
// when every job is done. The owner calls `RunBatch` from one thread at a time. The crew's threads
// start with the first batch that has work for them, log to the run of the thread that started
// them, and are joined when the crew is destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/thread.h"

namespace qTarnel {

class work_crew_t : no_copy {
 public:
  // As many helpers as the machine has cores to spare, up to `most`.
  static int32_t SpareCores(int32_t most);

  explicit work_crew_t(int32_t helpers) : helper_count_(helpers) {}
  ~work_crew_t();

  // Calls `job(i)` once for each i below `count`, in any order and on any of the threads. A job
  // must not throw. Without helpers, or with one job, the calling thread does it all.
  template <typename Job>
  void RunBatch(size_t count, Job& job) {
    RunBatch(count, &job, [](void* target, size_t i) { (*static_cast<Job*>(target))(i); });
  }

 private:
  using call_t = void (*)(void* target, size_t i);

  // A helper's body, with the thread that runs it.
  class helper_t : public runable_if {
   public:
    explicit helper_t(work_crew_t& crew) : crew_(crew) {}
    ~helper_t() override { thread.Join(); }
    void Run() override { crew_.Serve(); }

    runable_t thread{*this};

   private:
    work_crew_t& crew_;
  };

  void RunBatch(size_t count, void* target, call_t call);
  // False when a helper could not be started; the caller then works alone.
  bool StartHelpers();
  void StopHelpers();
  // A helper's loop: one share of every batch until the crew ends.
  void Serve();
  void TakeJobs();

  const int32_t helper_count_;
  std::vector<std::unique_ptr<helper_t>> helpers_;
  bool helpers_failed_ = false;

  std::mutex mutex_;
  std::condition_variable batch_ready_;
  std::condition_variable batch_done_;
  uint64_t batch_ = 0;       // counts the batches handed out; guarded by mutex_
  uint64_t started_at_ = 0;  // the count when the helpers started; they take part in every later
  size_t busy_ = 0;          // helpers still at the current batch; guarded by mutex_
  bool stopping_ = false;    // guarded by mutex_
  void* target_ = nullptr;   // of the current batch; written under mutex_ before it is handed out
  call_t call_ = nullptr;    // likewise
  size_t count_ = 0;         // likewise
  std::atomic<size_t> next_ = 0;  // the next job of the current batch that nobody has taken
};

}  // namespace qTarnel
