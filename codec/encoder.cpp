/*
 * Encodes I420 pictures into one H.264 stream, and shrinks a screen that is larger than the level
 * allows. The calls have an order: Initialize, then the parameters through SetOption, which open
 * the stream, then Encode. A refresh asked for in between is used up by the next Encode. The
 * encoded frame lives in the encoder, so the next one replaces it.
 */
#include "codec/encoder.h"

#include <algorithm>
#include <utility>

#include "codec/engine.h"

namespace qpk {
namespace {

constexpr status_t kNotConfigured = {QPK_ERROR_STATE, "no parameters are set"};

// H.264 level 5.1 bounds a frame's macroblocks, and each side to sqrt(8 x that) of them.
constexpr int32_t kLevelMacroblocks = 36864;
// 8 * 36864 = 294912, whose root is just over 543.
constexpr int32_t kLevelSideMacroblocks = 543;

bool ExceedsLevel(qpkSize size) {
  return Macroblocks(size.width) > kLevelSideMacroblocks ||
         Macroblocks(size.height) > kLevelSideMacroblocks ||
         Macroblocks(size.width) * Macroblocks(size.height) > kLevelMacroblocks;
}

// The other side of a picture shrunk to this one, in the picture's shape. However thin the picture,
// it keeps a macroblock.
int32_t ShrunkSide(int32_t side, int32_t other, int32_t shrunk_other) {
  // The product is taken in 64 bits, as two sides multiplied can exceed 32. A side of 16 in a
  // picture 20000 wide, shrunk to 8688, would come to 6 and is kept at 16.
  return std::max(EvenDown(static_cast<int32_t>(int64_t{side} * shrunk_other / other)),
                  kMacroblockSize);
}

// A screen may be larger than H.264 allows, and is better recorded smaller than not at all. Each
// step takes a macroblock off the longer side.
qpkSize ShrunkToLevel(qpkSize size) {
  // An impossible size goes back unchanged and never reaches the division in ShrunkSide.
  if (!IsPictureSize(size)) return size;
  qpkSize shrunk = size;
  // 5120 x 2880 is 320 x 180 = 57600 macroblocks; 64 steps bring it to 4096 x 2304, which is
  // exactly 36864. The other side is worked out from the original size each time, so rounding does
  // not add up.
  while (ExceedsLevel(shrunk)) {
    if (shrunk.width >= shrunk.height) {
      shrunk.width = (Macroblocks(shrunk.width) - 1) * kMacroblockSize;
      shrunk.height = ShrunkSide(size.height, size.width, shrunk.width);
    } else {
      shrunk.height = (Macroblocks(shrunk.height) - 1) * kMacroblockSize;
      shrunk.width = ShrunkSide(size.width, size.height, shrunk.height);
    }
  }
  return shrunk;
}

uint32_t FrameWordOf(const qpkPicture& picture) {
  const auto* info = InfoAs<const qpkSourceInfo>(picture.info, picture.info_length);
  return info != nullptr ? info->frame_word : 0;
}

status_t CheckDirtyRects(const qpkDirtyRects& dirty) {
  if (dirty.count < 0 || dirty.count > dirty.capacity) {
    return {QPK_ERROR_ARGUMENT, "the list's count is out of range"};
  }
  // An empty list may have null entries.
  return dirty.count > 0 && dirty.entries == nullptr ? kNullArgument : kOk;
}

}  // namespace

qpkResult encoder_t::Initialize(const qpkOwner* owner, int32_t mode) {
  return reporter_.Run([&]() -> status_t {
    if (owner == nullptr) return kNullArgument;
    reporter_.SetOwner(owner->events);
    if (mode != QPK_ENCODER_MODE_FRAME_BY_FRAME) return {QPK_ERROR_UNSUPPORTED, "unknown mode"};
    initialized_ = true;
    return kOk;
  });
}

qpkResult encoder_t::Encode(const qpkPicture* picture, const qpkEncodedFrame** out) {
  return reporter_.Run([&] {
    // Cleared before the checks, so one request covers one call, even a call that fails.
    const bool refresh = std::exchange(refresh_, false);
    if (picture == nullptr || out == nullptr) return kNullArgument;
    *out = nullptr;
    if (!stream_.IsOpen()) return kNotConfigured;

    // If the stream cannot repeat, the given picture is encoded as usual. A repeat needs the
    // picture too, for its frame word.
    const bool repeat = refresh && stream_.CanRepeat();
    QPK_RETURN_IF_FAILED(repeat ? stream_.Repeat(frame_) : EncodePicture(*picture));
    *out = frame_.Record(FrameWordOf(*picture));
    return kOk;
  });
}

qpkResult encoder_t::SetOption(int32_t option, const void* value) {
  return reporter_.Run([&] {
    if (!initialized_) return kNotInitialized;
    if (value == nullptr) return kNullArgument;
    switch (option) {
      case QPK_ENCODER_PARAMETERS:
        return Configure(As<qpkEncoderParams>(value));
      case QPK_ENCODER_KEY_FRAME:
        stream_.RequestKeyFrame();
        return kOk;
      case QPK_ENCODER_REFRESH:
        refresh_ = true;
        return kOk;
      case QPK_ENCODER_FRAME_BUFFERS:
        return CheckFrameBuffers(As<qpkFrameBuffers>(value));
      default:
        return kUnknownCode;
    }
  });
}

qpkResult encoder_t::Control(uint32_t code, const void* in, void*) {
  return reporter_.Run([&] {
    switch (code) {
      case QPK_CONTROL_ENGINE:
        return ChooseEngine(in);
      case QPK_CONTROL_LINK:
        // The value travels in the pointer itself and is not read through it.
        Link(reinterpret_cast<uintptr_t>(in));
        return kOk;
      case QPK_CONTROL_DIRTY_RECTS:
        return in != nullptr ? CheckDirtyRects(As<qpkDirtyRects>(in)) : kOk;
      default:
        return kUnknownCode;
    }
  });
}

status_t encoder_t::Configure(const qpkEncoderParams& params) {
  if (params.layers == nullptr) return kNullArgument;
  if (params.layer_count != 1) return {QPK_ERROR_UNSUPPORTED, "a stream has one layer"};
  const qpkEncoderLayer& layer = params.layers[0];
  size_ = {layer.width, layer.height};
  // size_ stays what the caller asked for, as pictures and frame buffers are compared with it; the
  // stream is opened with the coded size.
  coded_size_ = type_ == QPK_ENCODER_SCREEN ? ShrunkToLevel(size_) : size_;
  return stream_.Open(type_, coded_size_);
}

status_t encoder_t::EncodePicture(const qpkPicture& picture) {
  const std::optional<image_t> image = ImageOf(picture, QPK_FORMAT_I420);
  if (!image) return kBadPicture;
  if (coded_size_ == size_) return stream_.Encode(*image, frame_);
  // A larger picture is accepted and cut to its top left part, and the check has to come before
  // Part.
  if (!LiesInside(RectOf(size_), image->Size())) return kSizesDiffer;
  scaler_.Scale(image->Part(RectOf(size_)), shrunk_.Reshape(coded_size_, QPK_FORMAT_I420));
  return stream_.Encode(shrunk_.Image(), frame_);
}

status_t encoder_t::CheckFrameBuffers(const qpkFrameBuffers& buffers) const {
  if (!stream_.IsOpen()) return kNotConfigured;
  if (buffers.size != size_) return kSizesDiffer;
  if (buffers.count < 1) return {QPK_ERROR_ARGUMENT, "a stream needs one frame buffer"};
  return kOk;
}

// Another stream's picture has nothing in common with the last one.
void encoder_t::Link(uintptr_t link) {
  // While link_ is 0 there is no last stream to differ from: the values 5, 5, 7 ask for one key
  // frame, at 7.
  if (link_ != 0 && link != link_) stream_.RequestKeyFrame();
  link_ = link;
}

}  // namespace qpk
