// Brings 16-bit interleaved PCM of one format into another, for an encoder that was opened for the
// first format of its file: a host may switch its sound device in the middle of a meeting, and an
// AAC track has one rate and one channel count from start to end. The audio transcoder owns one
// while its input differs from the encoder's format, on its source's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes.h"
#include "pipeline/pcm_format.h"

namespace qTarnel {

class pcm_reshape_t {
 public:
  pcm_reshape_t(pcm_format_t from, pcm_format_t to);

  pcm_format_t From() const { return from_; }

  // The input in the target format, valid until the next call. Channels are mixed down to mono,
  // or copied out (the last one for those beyond it); the rate is changed by linear interpolation.
  // Over a run of calls the output keeps the input's length to the sample.
  bytes_t Convert(bytes_t input);
  // The length in bytes that this much silence of the source format has in the target format.
  size_t ConvertSilence(size_t length);

 private:
  // How many output frames the next `frames` input frames make.
  int64_t TakeFrames(int64_t frames);
  int16_t Channel(bytes_t input, int64_t frame, uint32_t channel) const;
  void KeepHistory();

  const pcm_format_t from_;
  const pcm_format_t to_;
  int64_t input_frames_ = 0;
  int64_t output_frames_ = 0;
  std::vector<int16_t> mixed_;  // the last input frames, already in the target's channels
  std::vector<int16_t> output_;
};

}  // namespace qTarnel
