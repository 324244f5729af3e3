// Follows the clock of one stream of stamped records, and tells when it was set back: by an NTP
// step, or by a host that corrects a clock of its own. The recorder follows the meeting's sound
// with one, so that the event file says where the host's clock stepped; a conversion follows each
// channel of the media file with one, so that what follows a step follows what came before it.
#pragma once

#include <cstdint>
#include <optional>

namespace qTarnel {

// The meeting's sound comes in the order it was taken: when it goes back further than this, the
// host's clock was set back. The recorder and a conversion must see the same steps.
inline constexpr int64_t kLeastSoundStepMs = 100;

class clock_follower_t {
 public:
  // A stream whose stamps go back further than `least_step_ms` had its clock set back. Less is
  // its own disorder, as a camera's that stamps B-frames as it sends them.
  explicit clock_follower_t(int64_t least_step_ms) : least_step_ms_(least_step_ms) {}

  // How far the clock was set back just before this record: so far that the record would follow
  // the stream's newest at the stream's own pace. None while the clock goes on.
  std::optional<int64_t> Follow(int64_t time);
  // Whether a record of this time would tell a step, without following it.
  bool WouldStep(int64_t time) const { return newest_ && time < *newest_ - least_step_ms_; }

 private:
  int64_t least_step_ms_;
  std::optional<int64_t> newest_;  // since the last step
  int64_t last_ = 0;
  int64_t interval_ = 0;  // between the last two records that went forward
};

}  // namespace qTarnel
