#pragma once

#include <deque>
#include <utility>

#include "foundation/result.h"

namespace qTarnel {

// Bounds the memory that a stalled disk can cost. Its owner locks it.
template <typename T>
class bounded_queue_t {
 public:
  static constexpr size_t kCapacity = 4096;

  bool IsEmpty() const { return entries_.empty(); }

  result_t Push(T entry) {
    if (entries_.size() == kCapacity) return Result(0x65, Kind::kQueueFull);
    entries_.push_back(std::move(entry));
    return kOk;
  }

  // The queue must not be empty.
  const T& Front() const { return entries_.front(); }
  T Pop() {
    T entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
  }

 private:
  std::deque<T> entries_;
};

// How much the writer takes from the queues.
enum class Portion {
  kOnePass,  // a little from each, so that none starves the others
  kAll,
};

}  // namespace qTarnel
