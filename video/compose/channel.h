// One recorded stream: its waiting packets, its decoders and its newest picture. The channel set
// owns it. Its job on the decoding crew may touch it while that job runs; the source's thread
// touches it at all other times.
#pragma once

#include <optional>

#include "video/bridge/video_decoder.h"
#include "video/bridge/vpp.h"
#include "video/compose/packet_queue.h"
#include "video/compose/scaled_picture.h"
#include "video/compose/video_mask.h"

namespace qTarnel {

// Bits of a channel's flags. Log lines quote them.
inline constexpr uint32_t kChannelNewPicture = 0x1;    // not drawn yet
inline constexpr uint32_t kChannelOnShow = 0x20;       // its packet had kSampleOnShow
inline constexpr uint32_t kChannelSawKeyFrame = 0x40;  // since it was last drawn
inline constexpr uint32_t kChannelPredicted = 0x80;    // the picture is no key frame
// The picture is the first of any shared screen since a reset. It is left out of one frame.
inline constexpr uint32_t kChannelFirstShare = 0x100;
inline constexpr uint32_t kChannelTwoLayer = 0x1000000;

struct mc_channel_t : no_copy {
  explicit mc_channel_t(int32_t channel) : id(channel) {}

  bool Has(uint32_t any_of) const { return (flags & any_of) != 0; }
  void Clear(uint32_t bits) { flags &= ~bits; }

  bool IsSingleLayerScreen() const { return last_type == QTN_MEDIA_SHARE || screen_as_camera; }
  bool IsScreen() const { return IsSingleLayerScreen() || Has(kChannelTwoLayer); }
  bool IsCamera() const { return last_type == QTN_MEDIA_H264 && !IsScreen(); }
  bool IsAvatar() const { return last_type == QTN_MEDIA_AVATAR; }

  void DropPicture() {
    picture.Reset();
    scaled.Forget();
    faded_alpha = {};
    rotation = QPK_ROTATION_0;
    source_size = {};
    Clear(kChannelNewPicture);
  }

  void BlankPicture() {
    FillPicture(picture.colour, kBlack);
    scaled.Forget();
  }

  const int32_t id;
  int64_t last_time = 0;   // of the newest packet pushed or decoded
  uint32_t last_type = 0;  // what the last packet was decoded as
  uint32_t flags = 0;
  bool reopened = false;          // closed and added again, and silent since
  bool anchors = false;           // its tile had QTN_TILE_ANCHOR when the decoder was made
  bool screen_as_camera = false;  // a shared screen that is decoded like a camera
  bool had_layer_header = false;  // the last video packet
  bool prefers_label = false;     // an avatar that gives way to its QTN_USER_AVATAR_LABEL
  bool dimmed = false;

  packet_queue_t queue;
  std::optional<owned_packet_t> cursor_packet;  // the newest
  std::optional<qtnCVideoDec> decoder;
  std::optional<qtnCAvatarDec> avatar_decoder;
  std::optional<qtnCCursorDec> cursor_decoder;

  overlay_slot_t picture;  // in a decoder's memory
  qpkRotation rotation = QPK_ROTATION_0;
  extent_t source_size;  // of the screen that the cursor moves on; empty when it is the picture's
  // Made of the picture, and kept for as long as it stays.
  scaled_picture_t scaled;
  faded_alpha_t faded_alpha;

  // What the channel's job makes its alpha and its scaled picture with, beside the other channels'
  // jobs. Opened when the job first needs it.
  vpp_t vpp;
  picture_context_t pictures;
};

}  // namespace qTarnel
