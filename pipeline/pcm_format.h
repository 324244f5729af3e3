// The sound that a recorded PCM sample holds, as its side information describes it. The audio
// transcoder reads a sample so, and whatever stands in for missing samples must be sized so too.
#pragma once

#include <algorithm>
#include <array>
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

// The rates that an AAC file can have.
inline constexpr std::array<uint32_t, 12> kAacSampleRates = {
    8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
inline constexpr uint32_t kUsualSampleRate = 32000;
inline constexpr uint32_t kHighSampleRate = 48000;
inline constexpr uint32_t kMostChannels = 2;

// Recorded sound comes in packets of this length, whatever the host pushes.
inline constexpr int64_t kAudioPacketMs = 10;
inline constexpr int64_t kPacketsPerSecond = 1000 / kAudioPacketMs;
// A device whose clock runs apart from the host's fills a packet with a few frames more or fewer
// than its length holds, never this much more or fewer.
inline constexpr double kLargestDeviceDrift = 1.0 / 32;

constexpr bool IsAacSampleRate(uint32_t rate) {
  return std::ranges::count(kAacSampleRates, rate) > 0;
}

// What a host may push: a field that is left out, or reads as 0, stands for 32000 Hz and mono.
constexpr bool IsRecordable(const audio_side_info_t& side) {
  return (side.sample_rate == 0 || IsAacSampleRate(side.sample_rate)) &&
         side.channels <= kMostChannels;
}

// Sound without a rate is at the usual one; so is sound of a rate that no AAC file can have, which
// only an older recorder let through.
constexpr pcm_format_t PcmFormatOf(const audio_side_info_t& side) {
  return {IsAacSampleRate(side.sample_rate) ? side.sample_rate : kUsualSampleRate,
          std::max(side.channels, 1u)};
}

// Files hold one of two rates, whatever the devices gave: sound of no more than the usual rate is
// brought into that one, and any other into the higher one.
constexpr pcm_format_t EncoderFormatOf(pcm_format_t input) {
  return {input.sample_rate <= kUsualSampleRate ? kUsualSampleRate : kHighSampleRate,
          input.channels};
}

}  // namespace qTarnel
