/*
 * Passes encoded frames on one step late, so that each can be given a duration. Advance delivers
 * the held frame with the time up to the new one, then copies the new one into the same sample.
 * Flush delivers what is held with a duration from the caller.
 */
#include "video/frame_delivery.h"

#include <algorithm>

#include "pipeline/side_data.h"

namespace qTarnel {
namespace {

video_frame_side_t SideDataOf(const frame_info_t& info) {
  video_frame_side_t side{};
  // A key frame sets both flags, parameter sets alone only this one.
  side.config = info.kind != FrameKind::kPlain;
  side.sync = info.kind == FrameKind::kKeyFrame;
  side.width = info.size.width;
  side.height = info.size.height;
  return side;
}

}  // namespace

result_t frame_delivery_t::Advance(qtnINodePort& output, const media_packet_t& frame,
                                   const frame_info_t& info) {
  // A frame held at 4000 and followed by one at 4400 lasts 400. Equal or backward times give 1,
  // never zero or less.
  const result_t delivered =
      HeldTime() > 0 ? Flush(output, std::max<int64_t>(frame.output_time - HeldTime(), 1)) : kOk;
  return FirstFailure(delivered, Hold(frame, info));
}

result_t frame_delivery_t::Flush(qtnINodePort& output, int64_t duration) {
  if (!IsHolding()) return kOk;
  held_.SetTimes({HeldTime(), duration});
  const result_t result = output.Deliver(&held_);
  // The sample is emptied even when delivery failed, so the frame is not sent again.
  held_.Reset();
  return result;
}

result_t frame_delivery_t::Hold(const media_packet_t& frame, const frame_info_t& info) {
  held_.Reset();
  if (held_.GetCapacity() < frame.data.size()) {
    QTN_RETURN_IF_FAILED(held_.Reserve(std::ssize(frame.data)));
  }
  std::ranges::copy(frame.data, held_.GetBuffer().begin());
  held_.SetTimes({frame.output_time, 0});
  held_.SetMediaType({QTN_MEDIA_H264});
  held_.SetSideData(kSideData, BytesOf(SideDataOf(info)));
  // The length is set last because it is what marks a frame as held. If Reserve fails, nothing is
  // held.
  return held_.SetLength(frame.data.size());
}

}  // namespace qTarnel
