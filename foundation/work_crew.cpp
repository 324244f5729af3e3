/*
 * Spreads a batch of jobs over helper threads and the calling thread. RunBatch publishes the batch
 * under the mutex, wakes the helpers, takes jobs itself, then waits for the helpers to report
 * back. They are started by the first batch that needs them and sleep in Serve between batches.
 */
#include "foundation/work_crew.h"

#include <algorithm>
#include <thread>

namespace qTarnel {

int32_t work_crew_t::SpareCores(int32_t most) {
  // An unknown core count is reported as 0, which gives -1 and is clamped to 0.
  const auto cores = static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 0, most);
}

work_crew_t::~work_crew_t() { StopHelpers(); }

void work_crew_t::RunBatch(size_t count, void* target, call_t call) {
  if (count <= 1 || helper_count_ <= 0 || !StartHelpers()) {
    for (size_t i = 0; i < count; ++i) call(target, i);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    target_ = target;
    call_ = call;
    count_ = count;
    next_ = 0;
    // Counts helpers, not jobs: the batch's fields must stay as they are until the last helper has
    // left TakeJobs.
    busy_ = helpers_.size();
    ++batch_;
  }
  batch_ready_.notify_all();
  TakeJobs();
  std::unique_lock lock(mutex_);
  batch_done_.wait(lock, [this] { return busy_ == 0; });
}

bool work_crew_t::StartHelpers() {
  if (!helpers_.empty()) return true;
  if (helpers_failed_) return false;

  // Taken before RunBatch raises `batch_`, so a helper that reaches Serve late still sees the
  // first batch as new and lowers `busy_`.
  started_at_ = batch_;
  for (int32_t i = 0; i < helper_count_; ++i) {
    helper_t& helper = *helpers_.emplace_back(std::make_unique<helper_t>(*this));
    if (Failed(helper.thread.Start())) {
      StopHelpers();
      // `stopping_` stays set, so later helpers would leave at once; this keeps further batches on
      // the calling thread.
      helpers_failed_ = true;
      return false;
    }
  }
  return true;
}

void work_crew_t::StopHelpers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  batch_ready_.notify_all();
  helpers_.clear();  // joins them
}

void work_crew_t::Serve() {
  std::unique_lock lock(mutex_);
  uint64_t seen = started_at_;
  while (true) {
    batch_ready_.wait(lock, [&] { return stopping_ || batch_ != seen; });
    if (stopping_) return;
    seen = batch_;
    lock.unlock();
    TakeJobs();
    lock.lock();
    if (--busy_ == 0) batch_done_.notify_one();
  }
}

void work_crew_t::TakeJobs() {
  for (size_t i = next_++; i < count_; i = next_++) call_(target_, i);
}

}  // namespace qTarnel
