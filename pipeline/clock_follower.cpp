/*
 * Measures a backward step against the newest stamp since the last step, then starts that maximum
 * afresh.
 */
#include "pipeline/clock_follower.h"

#include <algorithm>

namespace qTarnel {

std::optional<int64_t> clock_follower_t::Follow(int64_t time) {
  std::optional<int64_t> step;
  if (newest_ && time < *newest_ - least_step_ms_) {
    // With the newest at 1000, an interval of 20 and a time of 500, the step is 520, which would
    // put this record at 1020.
    step = *newest_ + interval_ - time;
    newest_ = time;
  } else if (newest_ && time > last_) {
    interval_ = time - last_;
  }
  newest_ = std::max(newest_.value_or(time), time);
  last_ = time;
  return step;
}

}  // namespace qTarnel
