// The sound that a recorded PCM sample holds, as its side information describes it. The audio
// transcoder reads a sample so, and whatever stands in for missing samples must be sized so too.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tarnel/samples.h"

namespace qTarnel {

struct pcm_format_t {
  // Of 16-bit samples, interleaved.
  constexpr int64_t BytesPerFrame() const { return int64_t{channels} * int64_t{sizeof(int16_t)}; }
  constexpr int64_t BytesPerSecond() const { return int64_t{sample_rate} * BytesPerFrame(); }
  friend constexpr bool operator==(const pcm_format_t&, const pcm_format_t&) = default;

  uint32_t sample_rate = 0;
  uint32_t channels = 0;
};

// Recorders send 32000 Hz or 48000 Hz; any other rate is taken for the first.
constexpr pcm_format_t PcmFormatOf(const audio_side_info_t& side) {
  constexpr uint32_t kUsualRate = 32000;
  constexpr uint32_t kHighRate = 48000;
  return {side.sample_rate == kHighRate ? kHighRate : kUsualRate, std::max(side.channels, 1u)};
}

}  // namespace qTarnel
