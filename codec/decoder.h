// The decoder behind qpkIDecoder.
#pragma once

#include "codec/h264/display_order.h"
#include "codec/h264/picture_order.h"
#include "codec/h264/stream_decoder.h"
#include "codec/pooled_picture.h"
#include "codec/reporter.h"
#include "codec/stream_format.h"
#include "codec/transcoder.h"
#include "qpk/decoder.h"

namespace qpk {

// Serves one stream and keeps a single picture for it. What Describe and ComposeLayers give out
// points into members, so the decoder must outlive any use of that information, and the next
// picture or composition overwrites it.
class decoder_t final : public qpkIDecoder {
 public:
  explicit decoder_t(qpkDecoderType type);

  qpkResult Initialize(const qpkOwner* owner, int32_t mode) override;
  qpkResult Decode(const qpkDecodeInput* input, qpkPicture* out) override;
  qpkResult SetOption(int32_t option, const void* value) override;
  qpkResult Control(uint32_t code, void* in, void* out) override;

 private:
  status_t DecodePacket(bytes_t packet, const qpkPacketInfo& info);
  status_t Order(const image_t& decoded, const std::optional<picture_place_t>& place, int64_t time);
  status_t Keep(const image_t& decoded);
  void Describe(qpkPicture& out) const;
  status_t SetCanvas(const qpkCanvas& canvas);
  status_t Transcode(int32_t option, const void* value);
  status_t ComposeLayers(qpkLayerComposition& composition);
  status_t ShowWithoutPacket(const qpkShowRequest& request, qpkPicture& out);

  const qpkDecoderType type_;
  const uint64_t link_;
  reporter_t reporter_{Component::kDecoder};
  qpkIBufferCallBack* pool_ = nullptr;
  int32_t mode_ = 0;

  stream_decoder_t stream_;
  picture_order_t order_;
  display_order_t display_;
  // Set by each packet whose annotations were taken, and cleared by the next picture kept, which
  // takes them over from incoming_.
  bool has_fresh_annotations_ = false;
  std::vector<uint8_t> annex_b_;
  annotations_t incoming_;

  // The newest picture, and what was said about it.
  pooled_picture_t picture_;
  annotations_t annotations_;
  // Its picture_number counts the pictures kept, and Transcode passes it on with the image.
  qpkPictureExtras extras_ = {};

  pooled_picture_t composed_;
  qpkPictureInfo composed_info_ = {};
  scaler_t scaler_;

  // Empty until SetCanvas accepts a canvas; Transcode refuses its options till then.
  std::optional<transcoder_t> transcoder_;
};

}  // namespace qpk
