// Events of the host's that wait for the meeting's next mixed sound: each is stamped so far behind
// the sound that the host's clock may just have been set back, and only that sound tells. Its
// mark then goes to the event file first, and the event is timed on the clock it was stamped on.
//
// The recorder calls it under its settings lock, but for `HasAny`, which the host's thread that
// pushes the sound asks without.
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/no_copy.h"

namespace qTarnel {

class waiting_events_t : no_copy {
 public:
  bool IsEmpty() const { return events_.empty(); }
  bool HasAny() const { return has_any_; }

  // The event owns what it needs, the bytes of a picture say, and is moved, never copied.
  template <typename Event>
  void Add(Event event) {
    events_.push_back(std::make_unique<held_t<Event>>(std::move(event)));
    has_any_ = true;
  }

  // In the order they were set. What they answer, the host has been told already: they succeeded.
  void SetAll() {
    has_any_ = false;
    for (const std::unique_ptr<event_t>& event : std::exchange(events_, {})) event->Set();
  }

 private:
  struct event_t {
    virtual ~event_t() = default;
    virtual void Set() = 0;
  };
  template <typename Event>
  struct held_t final : event_t {
    explicit held_t(Event held) : event(std::move(held)) {}
    void Set() override { event(); }
    Event event;
  };

  std::vector<std::unique_ptr<event_t>> events_;
  std::atomic<bool> has_any_ = false;
};

}  // namespace qTarnel
