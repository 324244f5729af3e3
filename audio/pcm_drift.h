// Keeps a file's sound on the times of its packets. Each packet of sound stands for 10 ms, but a
// sound device whose clock runs apart from the host's gives a few samples more or fewer in each;
// joined end to end, they would slip away from the pictures minute by minute. Once the slip passes
// a small bound the sound is resampled slightly, by a ratio that glides rather than jumps, so that
// no click and no change of pitch can be heard; silence takes up a slip at once. Packets of the
// right length pass untouched. The audio transcoder owns one per file, on its source's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes.h"
#include "pipeline/pcm_format.h"

namespace qTarnel {

class pcm_drift_t {
 public:
  explicit pcm_drift_t(pcm_format_t format);

  // One packet of sound, in the format given; the result is valid until the next call.
  bytes_t Packet(bytes_t pcm);
  // The length in bytes of the silence that is to stand for this much.
  size_t Silence(size_t length);

  // How many frames the sound so far runs ahead of its packets' times; below 0, behind them.
  int64_t Slip() const { return slip_; }

 private:
  // Whether packets of this length, on average, come of a device that drifts.
  bool IsDrift() const;
  void Glide();
  bytes_t Resample(bytes_t pcm, int64_t frames);
  void KeepHistory(bytes_t pcm, int64_t frames);

  const pcm_format_t format_;
  const int64_t packet_frames_;  // in 10 ms
  const int64_t bound_frames_;   // of a slip that is left alone
  double average_frames_ = 0;    // of the packets so far, weighted to the last second or so
  int64_t slip_ = 0;
  bool corrects_ = false;  // for the rest of the file, once it has started
  double ratio_ = 1;       // output frames for each input frame
  // Where the last output frame was taken from, counted in frames from the next packet's first.
  double last_taken_ = -1;
  std::vector<int16_t> window_;  // the last input frames, and the packet while it is resampled
  std::vector<int16_t> output_;
};

}  // namespace qTarnel
