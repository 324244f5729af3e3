// The picture sizes of one scan pass's key frames, from which its views get their sizes.
#pragma once

#include <map>
#include <queue>
#include <vector>

#include "foundation/geometry.h"

namespace qTarnel {

// The usual sizes of a camera's picture.
inline constexpr extent_t k360p = {640, 360};
inline constexpr extent_t k720p = {1280, 720};
inline constexpr extent_t k1080p = {1920, 1080};

class stream_sizes_t {
 public:
  void AddCamera(int64_t time, extent_t size);
  void AddShare(int32_t channel, int64_t time, extent_t size);
  bool HasShares() const { return !shares_.empty(); }

  // These use up the key frames before `limit`, and give a size that holds them all: for the
  // cameras one of the usual ones.
  extent_t TakeCameraSize(int64_t limit);
  extent_t TakeShareSize(int32_t channel, int64_t limit);

 private:
  struct stream_desc_t {
    bool operator<(const stream_desc_t& other) const { return time > other.time; }

    int64_t time;
    extent_t size;
  };
  using key_frames_t = std::priority_queue<stream_desc_t>;  // the earliest on top

  static extent_t TakeLargest(key_frames_t& frames, int64_t limit);

  key_frames_t large_cameras_;
  std::map<int32_t, key_frames_t> shares_;
};

}  // namespace qTarnel
