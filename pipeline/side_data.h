// The side data of the samples that transcoders hand to muxers. That of recorded samples is the
// host's, in "tarnel/samples.h".
#pragma once

#include <cstddef>
#include <cstdint>

namespace qTarnel {

// Describes the ADTS frame that is an AAC sample's payload.
struct aac_side_info_t {
  uint8_t audio_object_type;
  uint8_t object_type_indication;
  uint8_t sampling_frequency_index;
  uint8_t channel_config;
  uint32_t sample_rate;
  uint32_t header_length;
  uint32_t payload_length;  // of the raw AAC frame after the header
};
static_assert(sizeof(aac_side_info_t) == 16 && offsetof(aac_side_info_t, sample_rate) == 4);

// Describes an H.264 sample: NAL units, each after a 4-byte big-endian length, whose time 2 is the
// frame's duration in ms.
struct video_frame_side_t {
  uint32_t config;      // 1: carries parameter sets
  uint32_t sync;        // 1: a key frame
  uint32_t checkpoint;  // 1: the file takes a checkpoint before it
  uint32_t frame_word;
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(video_frame_side_t) == 24);

}  // namespace qTarnel
