/*
 * Keeps the extremes of the shared screens' sizes, and answers questions by time about channels
 * and backgrounds.
 */
#include "recording/index/segment.h"

namespace qTarnel {
namespace {

// 0 when there is none.
int64_t LatestUpTo(const std::set<int64_t>& times, int64_t time) {
  const auto later = times.upper_bound(time);
  return later != times.begin() ? *std::prev(later) : 0;
}

void EraseUpTo(std::set<int64_t>& times, int64_t time) {
  times.erase(times.begin(), times.upper_bound(time));
}

void KeepSmallest(int32_t& smallest, int32_t side) {
  if (smallest < 1 || side < smallest) smallest = side;
}

}  // namespace

void segment_t::SetOutSize(extent_t size) {
  out_w = size.width;
  out_h = size.height;
}

void segment_t::TrackShareSize(extent_t size) {
  share_max_h = std::max(share_max_h, size.height);
  // Width decides and height only breaks ties: 1920x1080 beats 1280x2000. The greatest height is
  // therefore kept apart, in share_max_h.
  if (std::pair(size.width, size.height) > std::pair(share_size.width, share_size.height)) {
    share_size = size;
  }
  KeepSmallest(share_min.width, size.width);
  KeepSmallest(share_min.height, size.height);
}

bool segment_t::PruneReopenedChannel(int32_t channel, int64_t time, int64_t last_packet_time) {
  const auto found = shares.find(channel);
  if (found == shares.end()) return false;
  share_events_t& events = found->second;
  const int64_t close = LatestUpTo(events.closes, time);
  // With adds at 10 and 30, a close at 20, a last packet at 15 and `time` 35, the close is 20 and
  // the latest add comes after it, so this goes on. Erasing up to 20 leaves the add at 30, and a
  // second call returns false.
  if (close < 1 || close < last_packet_time || LatestUpTo(events.adds, time) <= close) return false;
  EraseUpTo(events.adds, close);
  EraseUpTo(events.closes, close);
  return true;
}

const backsplash_unit_t* GetTimedValueAt(const background_list_t& backgrounds, int64_t time) {
  const auto* unit = backgrounds.At(time);
  return unit != nullptr ? unit->get() : nullptr;
}

}  // namespace qTarnel
