/*
 * Queues key frame sizes by time and uses them up as views ask for them. A frame counts for one
 * Take call only, so a stream's views have to ask in order of time.
 */
#include "recording/index/stream_sizes.h"

namespace qTarnel {

void stream_sizes_t::AddCamera(int64_t time, extent_t size) {
  if (Area(size) > Area(k360p)) large_cameras_.push({time, size});
}

void stream_sizes_t::AddShare(int32_t channel, int64_t time, extent_t size) {
  shares_[channel].push({time, size});
}

extent_t stream_sizes_t::TakeCameraSize(int64_t limit) {
  const int64_t area = Area(Larger(k360p, TakeLargest(large_cameras_, limit)));
  // A largest camera of 960x540 gives 720p; more than 921600 pixels gives 1080p.
  if (area > Area(k720p)) return k1080p;
  return area > Area(k360p) ? k720p : k360p;
}

extent_t stream_sizes_t::TakeShareSize(int32_t channel, int64_t limit) {
  const auto found = shares_.find(channel);
  return found != shares_.end() ? EvenUp(TakeLargest(found->second, limit)) : extent_t();
}

extent_t stream_sizes_t::TakeLargest(key_frames_t& frames, int64_t limit) {
  extent_t largest;
  for (; !frames.empty() && frames.top().time < limit; frames.pop()) {
    largest = Larger(largest, frames.top().size);
  }
  return largest;
}

}  // namespace qTarnel
