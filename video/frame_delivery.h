// A frame's duration is the time until the next one, so a video node holds each frame back until
// it has the next.
#pragma once

#include "pipeline/port.h"
#include "video/compose/video_convert.h"

namespace qTarnel {

class frame_delivery_t {
 public:
  // Delivers the frame held so far, and holds a copy of this one even when that fails.
  result_t Advance(qtnINodePort& output, const media_packet_t& frame, const frame_info_t& info);
  // Delivers the frame held, if there is one.
  result_t Flush(qtnINodePort& output, int64_t duration);

  bool IsHolding() const { return held_.GetLength() > 0; }
  // On the output file's timeline; 0 when no frame is held.
  int64_t HeldTime() const { return IsHolding() ? held_.GetTimes().time1 : 0; }

 private:
  result_t Hold(const media_packet_t& frame, const frame_info_t& info);

  sample_t held_;
};

}  // namespace qTarnel
