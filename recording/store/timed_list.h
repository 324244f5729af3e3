// Values that each hold from a time on, in the order in which they were recorded.
//
// That order decides, also where a time runs backwards: a value never comes into force before the
// ones in front of it. Look-ups are binary searches, so a long meeting costs no more per frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <utility>

namespace qTarnel {

template <typename T>
class timed_list_t {
 public:
  struct element_t {
    int64_t time;
    int64_t in_force_from;  // the latest time up to here
    T value;
  };

  void Append(int64_t time, T value) {
    const int64_t from = IsEmpty() ? time : std::max(time, elements_.back().in_force_from);
    elements_.push_back({time, from, std::move(value)});
  }

  // The value in force at a time; null before the first.
  const T* At(int64_t time) const {
    const auto later = std::ranges::upper_bound(elements_, time, {}, &element_t::in_force_from);
    return later != elements_.begin() ? &std::prev(later)->value : nullptr;
  }

  // The first value of exactly this time that `matches`; null when there is none.
  template <typename Predicate>
  T* Find(int64_t time, Predicate matches) {
    const auto found = std::find_if(
        std::ranges::lower_bound(elements_, time, {}, &element_t::in_force_from), elements_.end(),
        [&](const element_t& element) { return element.time == time && matches(element.value); });
    return found != elements_.end() ? &found->value : nullptr;
  }

  // Takes the place of the first value of exactly this time that `replaces(value, old)` says it
  // replaces, or else is appended.
  template <typename Predicate>
  void Put(int64_t time, T value, Predicate replaces) {
    if (T* old = Find(time, [&](const T& element) { return replaces(value, element); })) {
      *old = std::move(value);
    } else {
      Append(time, std::move(value));
    }
  }

  bool IsEmpty() const { return elements_.empty(); }
  // These two need a list that is not empty.
  T& Last() { return elements_.back().value; }
  T TakeFirst() {
    T first = std::move(elements_.front().value);
    elements_.pop_front();
    return first;
  }

  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }

 private:
  std::deque<element_t> elements_;
};

}  // namespace qTarnel
