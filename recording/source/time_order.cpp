#include "recording/source/time_order.h"

namespace qTarnel {
namespace {

// What a held record costs beside its payload and side data: the sample, and its place in its
// channel's queue.
constexpr int64_t kQueuePlaceBytes = 64;
constexpr int64_t kBookkeepingBytes = sizeof(sample_t) + kQueuePlaceBytes;

}  // namespace

result_t time_order_t::ReadNext(sample_t*& sample) {
  sample = nullptr;
  given_out_.reset();
  while (true) {
    std::deque<held_t>* earliest = Earliest();
    if (earliest != nullptr && (IsDraining() || IsDue(earliest->front()))) {
      sample = Release(*earliest);
      return kOk;
    }
    if (!IsDraining()) {
      const result_t result = ReadFromFile();
      if (Failed(result)) return result;
      continue;
    }
    if (barrier_) {
      last_released_.reset();
      newest_ = barrier_->time;
      Admit(*std::exchange(barrier_, std::nullopt));
      continue;
    }
    return marker_ ? ReleaseMarker() : *end_;
  }
}

sample_t* time_order_t::NextOf(int32_t channel, int64_t& time) const {
  const auto queue = channels_.find(channel);
  if (queue == channels_.end() || queue->second.empty()) return nullptr;
  time = queue->second.front().time;
  return queue->second.front().sample.get();
}

bool time_order_t::IsDue(const held_t& record) const {
  return record.turn <= newest_ - kWindowMs || held_bytes_ > kMostHeldBytes;
}

std::deque<time_order_t::held_t>* time_order_t::Earliest() {
  std::deque<held_t>* earliest = nullptr;
  for (auto& [channel, queue] : channels_) {
    if (queue.empty()) continue;
    const held_t& head = queue.front();
    if (earliest == nullptr || std::pair(head.turn, head.sequence) <
                                   std::pair(earliest->front().turn, earliest->front().sequence)) {
      earliest = &queue;
    }
  }
  return earliest;
}

// A failure passes through at once: it stands for no record to be put in order.
result_t time_order_t::ReadFromFile() {
  sample_t* sample = nullptr;
  const result_t result = readers_.ReadNext(sample);
  if (sample != nullptr) return Hold(*sample);
  if (IsPartMarker(result)) {
    marker_ = result;
    marker_time_ = readers_.SteadyTime();
  } else if (KindOf(result) == Kind::kEndOfInput) {
    end_ = result;
  }
  return Failed(result) ? result : kOk;
}

result_t time_order_t::Hold(sample_t& sample) {
  const int64_t time = readers_.SteadyTime();
  held_t record = {MakeSample(), time, time, sequence_++, 0};
  QTN_RETURN_IF_FAILED(record.sample->CopyFrom(sample));
  record.bytes =
      kBookkeepingBytes + record.sample->GetCapacity() + record.sample->SideBytes().size();
  const bool clock_set_back =
      held_bytes_ > 0 && last_released_ && record.time < *last_released_ - kWindowMs;
  held_bytes_ += record.bytes;
  if (clock_set_back) {
    barrier_ = std::move(record);
    return kOk;
  }
  Admit(std::move(record));
  return kOk;
}

void time_order_t::Admit(held_t record) {
  newest_ = std::max(newest_, record.time);
  std::deque<held_t>& queue = channels_[record.sample->GetInfo().channel];
  for (auto before = queue.rbegin(); before != queue.rend() && before->turn > record.time;
       ++before) {
    before->turn = record.time;
  }
  queue.push_back(std::move(record));
}

sample_t* time_order_t::Release(std::deque<held_t>& queue) {
  held_t& record = queue.front();
  steady_time_ = record.time;
  turn_time_ = record.turn;
  last_released_ = record.time;
  held_bytes_ -= record.bytes;
  given_out_ = std::move(record.sample);
  queue.pop_front();
  return given_out_.get();
}

result_t time_order_t::ReleaseMarker() {
  steady_time_ = marker_time_;
  turn_time_ = marker_time_;
  newest_ = 0;
  last_released_.reset();
  return *std::exchange(marker_, std::nullopt);
}

}  // namespace qTarnel
