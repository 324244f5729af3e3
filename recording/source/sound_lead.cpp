#include "recording/source/sound_lead.h"

#include "pipeline/clock_follower.h"

namespace qTarnel {

void sound_lead_t::Follow(int64_t place, int64_t time) {
  const int64_t lead = place - time;
  // A lead that grows this much at once is a clock that was set back, not a burst.
  if (lead - last_lead_ >= kLeastSoundStepMs) leads_.clear();
  last_lead_ = lead;
  while (!leads_.empty() && leads_.back().lead >= lead) leads_.pop_back();
  leads_.push_back({place, lead});
  while (leads_.front().place < place - kWindowMs) leads_.pop_front();
}

}  // namespace qTarnel
