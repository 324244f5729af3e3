// The engine's channels, each with its queue of samples. The host's threads fill the queues and
// the writer's empties them; no operation waits for anything but another of these.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "pipeline/sample.h"
#include "recording/writer/bounded_queue.h"
#include "recording/writer/render_params.h"

namespace qTarnel {

class channel_table_t : no_copy {
 public:
  static constexpr int32_t kNoSlot = -1;

  explicit channel_table_t(size_t slot_count) : slot_count_(slot_count) {}

  // These answer with the number of the channel's slot. A closed channel keeps it until its queue
  // is empty and another channel is added.
  int32_t Add(channel_key_t key, int64_t time);
  int32_t Close(channel_key_t key);

  result_t Push(channel_key_t key, sample_ptr_t sample);
  // Appends queued samples to `samples`, in the order in which to write them.
  void Take(Portion portion, std::vector<sample_ptr_t>& samples);

  void FillStats(record_stats_t& stats) const;

 private:
  struct channel_slot_t {
    bool IsFree() const { return key.channel == QTN_NO_CHANNEL; }

    channel_key_t key;
    bool closing = false;
    bounded_queue_t<sample_ptr_t> queue;
    record_stats_t::share_t share;
  };

  int32_t Find(channel_key_t key) const;
  int32_t ClaimSlot();
  void Count(int32_t slot, sample_if& sample);
  // The earliest time that a queue of the media file begins with.
  std::optional<int64_t> FrontTime() const;
  void TakeBurst(int32_t slot, std::optional<int64_t> front, std::vector<sample_ptr_t>& samples);

  const size_t slot_count_;
  mutable std::mutex lock_;           // guards the members below
  std::deque<channel_slot_t> slots_;  // made as they are needed
  record_stats_t::samples_in_t in_;
  int32_t last_share_slot_ = kNoSlot;
};

}  // namespace qTarnel
