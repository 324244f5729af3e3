#pragma once

#include "foundation/bytes.h"
#include "pipeline/channel_key.h"
#include "pipeline/media_type.h"

namespace qTarnel {

// One coded packet on its way into the video path, or one frame on its way out. It borrows its
// bytes.
struct media_packet_t {
  video_side_info_t VideoSide() const { return LoadPrefix<video_side_info_t>(side_info); }

  // For a frame to be made: on entry all the room there is, on return the bytes written.
  writable_bytes_t data;
  media_type_t media_type;
  // Of a packet: the host's side information. Of a frame: the codec module's frame information.
  bytes_t side_info;
  int32_t channel = 0;
  uint32_t flags = 0;       // the sample's
  int64_t time = 0;         // ms on the meeting's clock
  int64_t output_time = 0;  // ms on the output file's timeline; frames only
};

}  // namespace qTarnel
