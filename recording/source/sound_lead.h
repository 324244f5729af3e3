// How far the place of a stream of sound runs ahead of its stamps, for good.
//
// Sound is placed by what it holds: each packet follows on where the one before ended. A host that
// stamps its packets as they come out of a jitter buffer stamps a burst of them a millisecond
// apart, so within a burst the sound runs ahead of its stamps, and catches up at the next. A
// device whose clock runs fast, stamped by the host's clock, runs ahead for good, as does sound
// after the host's clock was set back; and there the stamps must be followed, or the sound would
// leave the pictures behind. So the lead that lasts is the least of the last second, or of the
// time since the clock last stepped back; the rest of it is a burst's. A source subtracts the
// lasting lead from the sound's place to find its time on the meeting's clock. A source keeps one
// for the meeting's sound, on its thread.
#pragma once

#include <cstdint>
#include <deque>

#include "pipeline/pcm_format.h"

namespace qTarnel {

class sound_lead_t {
 public:
  static constexpr int64_t kWindowMs = 1000;
  // Stamps of sound that lag where it runs by more than this come of a host that stamps it in
  // bursts.
  static constexpr int64_t kStampJitterMs = kAudioPacketMs;

  // A packet that begins `place` ms into the sound, stamped `time`.
  void Follow(int64_t place, int64_t time);
  int64_t Lasting() const { return leads_.empty() ? 0 : leads_.front().lead; }
  // Where sound that runs to `place`, and by its stamps to `stamped`, ends on the meeting's clock:
  // where it runs, when its stamps lag that by more than their unevenness, as after a burst.
  int64_t EndOf(int64_t place, int64_t stamped) const {
    const int64_t ahead = place - Lasting();
    return ahead - stamped > kStampJitterMs ? ahead : stamped;
  }

 private:
  struct lead_t {
    int64_t place;
    int64_t lead;
  };

  std::deque<lead_t> leads_;  // of the window, each less than all that follow it
  int64_t last_lead_ = 0;
};

}  // namespace qTarnel
