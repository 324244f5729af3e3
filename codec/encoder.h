// The encoder behind qpkIEncoder.
#pragma once

#include "codec/h264/stream_encoder.h"
#include "codec/pixels/painting.h"
#include "codec/reporter.h"
#include "qpk/encoder.h"

namespace qpk {

// Implements the interface that CreateEncoderInterface hands out, for a type that is fixed at
// construction. It holds its scaler, buffers, stream and coded frame by value, so deleting the
// object in DestroyEncoderInterface takes them all with it.
class encoder_t final : public qpkIEncoder {
 public:
  explicit encoder_t(qpkEncoderType type) : type_(type) {}

  qpkResult Initialize(const qpkOwner* owner, int32_t mode) override;
  qpkResult Encode(const qpkPicture* picture, const qpkEncodedFrame** out) override;
  qpkResult SetOption(int32_t option, const void* value) override;
  qpkResult Control(uint32_t code, const void* in, void* out) override;

 private:
  status_t Configure(const qpkEncoderParams& params);
  status_t EncodePicture(const qpkPicture& picture);
  status_t CheckFrameBuffers(const qpkFrameBuffers& buffers) const;
  void Link(uintptr_t link);

  const qpkEncoderType type_;
  reporter_t reporter_{Component::kEncoder};
  bool initialized_ = false;
  qpkSize size_ = {};
  qpkSize coded_size_ = {};
  uintptr_t link_ = 0;
  bool refresh_ = false;
  scaler_t scaler_;
  image_buffer_t shrunk_;
  stream_encoder_t stream_;
  // What its Record returns points into this member, so it lives no longer than the next Start or
  // the encoder itself.
  coded_frame_t frame_;
};

}  // namespace qpk
