// The frames that the codec module's encoders and transcoder give.
#pragma once

#include "foundation/geometry.h"
#include "pipeline/media_packet.h"
#include "qpk/encoder.h"

namespace qTarnel {

// What the module said about a frame; all zero when none was made. Ask before the next call to
// whatever made it.
inline qpkFrameInfo FrameInfoOf(const media_packet_t& frame) {
  return LoadPrefix<qpkFrameInfo>(frame.side_info);
}

// Takes the room that the caller gave for a frame, and leaves the frame empty until it is made.
writable_bytes_t TakeRoom(media_packet_t& frame);

// Writes the NAL units into `room`, each after its 4-byte big-endian length, and makes `frame` of
// them. False, with `frame` left alone, when they do not fit.
bool CopyNalUnits(const qpkEncodedFrame* coded, writable_bytes_t room, media_packet_t& frame);

// Makes `frame` of the module's own Annex B bytes.
void BorrowCodedFrame(const qpkEncodedFrame* coded, media_packet_t& frame);

// The pictures of this size that fit into an H.264 level 5.1 decoder; 8 for no size.
int32_t GetDpbFrameCount(extent_t size);
// As many of those as a stream may use: 1 to 8.
uint8_t FrameBufferCount(extent_t size);

}  // namespace qTarnel
