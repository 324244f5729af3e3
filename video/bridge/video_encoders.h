// The codec module's H.264 encoder behind one call a frame. Each encoder is used by one thread at a
// time, and the table outlives it.
//
// A key frame comes first, after a change of configuration, when asked for, and after any failure:
// the frames that follow must not build on one that was lost.
#pragma once

#include <optional>

#include "video/bridge/codec_owner.h"
#include "video/bridge/coded_frame.h"
#include "video/bridge/qpk_lib.h"
#include "video/picture/picture.h"

namespace qTarnel {

enum class EncodeMode : uint32_t {
  kPlain = 0,
  kLinked = 1,  // the picture is mostly one decoder's stream
};

enum class LayerMode : uint32_t {
  kCameras = 0,
  kSharedContent = 1,  // the picture shows a shared screen
};

// Filled for every frame. A change of the size, the mode or the layer mode configures the encoder
// anew. The shared-screen encoder reads only the size, the mode and `key_frame`.
struct encode_params_t {
  extent_t size;
  uint32_t frame_word = 0;                     // comes back in the frame's information
  const qpkDirtyRects* dirty_rects = nullptr;  // goes along with a link value
  uint64_t link_value = 0;                     // that decoder's, or 0
  EncodeMode mode = EncodeMode::kPlain;
  bool refresh = false;  // the picture is the same as the last
  bool key_frame = false;
  bool variant = false;  // takes effect when the encoder is configured
  LayerMode layer_mode = LayerMode::kCameras;
};

// What the two encoders share.
class encoder_base_t : public codec_owner_t {
 public:
  result_t Init();
  void Uninit();

 protected:
  // The module's encoder to use, and the sites that its failures are reported from.
  struct flavour_t {
    qpkEncoderType type;
    uint16_t not_created;
    uint16_t not_initialised;
    uint16_t no_encoder;
    uint16_t key_frame_refused;
    uint16_t encode_failed;
  };

  encoder_base_t(const qpk_lib_t& lib, const flavour_t& flavour)
      : codec_owner_t(Kind::kEncoderFailed), lib_(lib), flavour_(flavour) {}

  result_t CheckInitialised() const;
  // Calls `Configure` when the parameters need it.
  result_t Adopt(const encode_params_t& params);
  virtual result_t Configure(const encode_params_t& params) = 0;
  qpkResult SetParameters(qpkEncoderParams records, const qpkEncoderLayer& layer);
  // The frame counts as lost until `OnDelivered`.
  result_t EncodePicture(const qpkPicture& picture, const qpkEncodedFrame*& coded);
  void OnDelivered() { needs_key_frame_ = false; }

  qpkIEncoder& Encoder() const { return *encoder_; }

 private:
  const qpk_lib_t& lib_;
  const flavour_t flavour_;
  module_ptr_t<qpkIEncoder> encoder_;
  std::optional<encode_params_t> configured_;
  bool needs_key_frame_ = true;
};

// Encodes the converter's composed pictures.
class qtnCVideoEncMc : public encoder_base_t {
 public:
  explicit qtnCVideoEncMc(const qpk_lib_t& lib);

  // Writes the frame's NAL units, with 4-byte lengths, into `frame.data`, which is empty after a
  // failure.
  result_t Encode(const encode_params_t& params, const picture_holder_t& picture,
                  media_packet_t& frame);

 private:
  result_t Configure(const encode_params_t& params) override;
  result_t GiveHints(const encode_params_t& params);
};

// Encodes the raw pictures of a shared screen for the recorder.
class qtnCAsEncMc : public encoder_base_t {
 public:
  explicit qtnCAsEncMc(const qpk_lib_t& lib);

  // `frame` gets Annex B bytes that are the module's, until the next call.
  result_t Encode(const encode_params_t& params, const picture_holder_t& picture,
                  media_packet_t& frame);

 private:
  result_t Configure(const encode_params_t& params) override;
};

}  // namespace qTarnel
