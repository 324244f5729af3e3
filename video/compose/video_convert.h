// The video converter as the transcode nodes see it: recorded packets go in, and for each output
// time one composed H.264 frame comes out. One thread at a time calls it.
#pragma once

#include <memory>
#include <string>

#include "foundation/geometry.h"
#include "foundation/result.h"
#include "pipeline/media_packet.h"
#include "video/bridge/codec_owner.h"

namespace qTarnel {

enum class FrameKind : uint32_t { kPlain = 0, kParameterSets = 1, kKeyFrame = 2 };

struct frame_info_t {
  FrameKind kind = FrameKind::kPlain;
  extent_t size;
};

// The output sink's one message. Its block is an encoded_frame_msg_t.
inline constexpr uint32_t QTN_MSG_ENCODED_FRAME = 0;

// A frame that the encoder thread has finished with. It is valid only during the call.
struct encoded_frame_msg_t {
  result_t result = kOk;
  std::string message;
  frame_info_t info;
  media_packet_t frame;  // empty after a failure
};

// Parameter ids, with what the value points to. The converter only borrows it.
inline constexpr int32_t kConvertFrameInfo = 2;     // frame_info_t of the last frame returned
inline constexpr int32_t kConvertLayoutSource = 5;  // record_index_t
inline constexpr int32_t kConvertOutputSink = 6;    // qtnIMsgCallBack

enum class ResetKind : uint32_t {
  kPartial = 0,  // the channels keep their packets, decoders and pictures
  kFull = 1,
};

}  // namespace qTarnel

class qtnIVideoConvert {
 public:
  virtual ~qtnIVideoConvert() = default;

  virtual qTarnel::result_t Init() = 0;
  virtual void Uninit() = 0;
  // Keeps a copy of the packet until it is due.
  virtual qTarnel::result_t PushPacket(const qTarnel::media_packet_t& packet) = 0;
  // Makes the frame for `frame.time`. It comes back empty when the output sink will get it later.
  virtual qTarnel::result_t ComposeFrame(qTarnel::media_packet_t& frame) = 0;
  // Unknown ids and null values are ignored.
  virtual void SetParam(int32_t id, void* value) = 0;
  // Null for an unknown id.
  virtual const void* GetParam(int32_t id) const = 0;
  // Drops the frames that the output sink has not got yet.
  virtual void Reset(qTarnel::ResetKind kind) = 0;
  // Hands the output sink every frame that it has not got yet.
  virtual void Flush() = 0;
  // Nothing that the streams bring later goes before the pictures that they hold back, as at their
  // end. Those still leave with their times.
  virtual void EndStreams() = 0;
  // A stream holds back a picture for the frame of this time.
  virtual bool HoldsPictureFor(int64_t time) const = 0;
  virtual qTarnel::codec_status_t GetLastError() const = 0;
};

namespace qTarnel {

std::unique_ptr<qtnIVideoConvert> CreateMcVideoConvert();

}  // namespace qTarnel
