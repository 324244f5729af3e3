#pragma once

#include <cstdint>

namespace qTarnel {

// The clock of the output file being written, shared by a graph's transcoders and muxers on the
// source's thread. Audio advances it and video follows, which keeps the two together and cuts out
// pauses. Times are in ms.
class timeline_t {
 public:
  void OnNewFile();
  void AddOffset(int64_t audio_duration) { offset_ += audio_duration; }
  // The place in the file of a video frame recorded at `time`. Places rise strictly.
  int64_t FixTime(int64_t time);
  // The length of the earlier files that got no video, unless it is too short to notice.
  int64_t TakeGap(bool clear);

 private:
  int64_t offset_ = 0;  // the audio in this file so far
  int64_t first_ = 0;   // 0 until the file's first frame
  int64_t last_ = 0;
  int64_t pending_gap_ = 0;
};

}  // namespace qTarnel
