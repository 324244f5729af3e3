#pragma once

#include "foundation/geometry.h"
#include "mp4/box/box.h"

namespace qTarnel {

inline constexpr uint32_t kAacFrameLength = 1024;  // in samples of each channel

// What tells one AAC stream from another. It starts out as AAC-LC in stereo at 44100 Hz.
struct aac_config_t {
  // The widths in bits of the fields of an AudioSpecificConfig.
  static constexpr int kObjectTypeBits = 5;
  static constexpr int kFrequencyIndexBits = 4;
  static constexpr int kChannelConfigBits = 4;

  friend bool operator==(const aac_config_t&, const aac_config_t&) = default;

  uint8_t object_type_indication = 0x40;
  uint8_t audio_object_type = 2;
  uint8_t sampling_frequency_index = 4;
  uint8_t channel_config = 2;
};

constexpr uint8_t LowBits(uint32_t value, int width) { return value & ((1u << width) - 1); }

// A sample on its way into a track.
struct CMp4Sample {
  Handler kind = Handler::kVideo;
  uint32_t track_id = 0;
  uint32_t timescale = 0;
  uint32_t duration = 0;
  bytes_t data;  // NAL units, each after a 4-byte length; or one raw AAC frame
  bool no_copy = false;
  bool sync = false;
  bool config = false;  // bears on the sample description
  bool checkpoint = false;

  extent_t picture_size;  // video

  uint32_t sample_rate = 44100;  // sound
  aac_config_t aac;
};

}  // namespace qTarnel
