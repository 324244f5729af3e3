/*
 * Checks that a raw I420 picture lies wholly within its buffer, encodes it, and describes the
 * frame as a shared-screen sample. The encoder is opened by the first usable picture and then
 * kept. Every failure returns before `encoded` is written, which lets the sample path push the raw
 * picture as it is instead.
 */
#include "control/recorder/share_encoder.h"

#include <utility>

namespace qTarnel {
namespace {

// The host's I420 picture, less an odd last column or row; empty unless `pixels` holds all of it.
picture_holder_t DescribeRawPicture(writable_bytes_t pixels, const raw_picture_side_info_t& side) {
  const extent_t size = EvenDown(extent_t{side.video.width, side.video.height});
  if (!IsPictureSize(size)) return {};
  const extent_t chroma = PlaneSizes(QPK_FORMAT_I420, size)[kPlaneV];
  if (side.luma_stride < size.width || side.chroma_stride < chroma.width) return {};

  // The chroma planes hold a row for every two rows of the whole picture, a last odd one included.
  const int32_t chroma_rows =
      PlaneSizes(QPK_FORMAT_I420, {size.width, side.video.height})[kPlaneU].height;
  // The offsets follow the host's full height, not the even one. A 5x5 picture with strides 8 and
  // 4 has U at 40 and, after three chroma rows, V at 52. Its end is 52 + 4 + 2 = 58, since the
  // last row needs only its width. The 64-bit sums keep large strides from overflowing.
  const int64_t u_start = int64_t{side.luma_stride} * side.video.height;
  const int64_t v_start = u_start + int64_t{side.chroma_stride} * chroma_rows;
  const int64_t end = v_start + int64_t{side.chroma_stride} * (chroma.height - 1) + chroma.width;
  if (end > std::ssize(pixels)) return {};

  return picture_holder_t(
      qpkPicture{.planes = {pixels.data(), &pixels[u_start], &pixels[v_start]},
                 .aligned_width = size.width,
                 .aligned_height = size.height,
                 .visible = RectOf(size),
                 .strides = {side.luma_stride, side.chroma_stride, side.chroma_stride},
                 .format = QPK_FORMAT_I420});
}

// Copies the host's fields that lie before `extension_size`. The key-frame flag comes from the
// encoded frame, not from the host, and the source size keeps an odd column or row that the
// encoding left out.
video_side_info_t EncodedSide(const video_side_info_t& raw, const media_packet_t& frame) {
  video_side_info_t side{};
  StorePrefix(WritableBytesOf(side).first(offsetof(video_side_info_t, extension_size)), raw);
  side.flags &= ~QTN_VIDEO_KEY_FRAME;
  if (FrameInfoOf(frame).kind == QPK_FRAME_KEY) side.flags |= QTN_VIDEO_KEY_FRAME;
  side.extension_size = QTN_VIDEO_EXTENSION_SIZE;
  side.source_width = raw.width;
  side.source_height = raw.height;
  return side;
}

}  // namespace

result_t share_encoder_t::EncodeAsFrame(const qtnSampleInfo& raw, qtnSampleInfo& encoded) {
  const bytes_t side_bytes = BytesAt(raw.side_info, raw.side_length);
  if (side_bytes.empty()) return Result(0x4F4, Kind::kBadArgument);
  const auto side = LoadPrefix<raw_picture_side_info_t>(side_bytes);
  const picture_holder_t picture = DescribeRawPicture(WritableBytesAt(raw.data, raw.length), side);
  if (!picture.IsUsable()) return Result(0x4F8, Kind::kBadSize);
  QTN_RETURN_IF_FAILED(OpenEncoder());

  // Each channel has its own decoder, which never sees the pictures of another.
  const channel_key_t channel = {raw.meeting, side.video.channel};
  if (std::exchange(last_channel_, channel) != channel) RequestKeyFrame();
  // The request is taken and cleared in one step, so one that another thread makes during the
  // encoding is kept for the next picture.
  const encode_params_t params = {.size = picture.Size(),
                                  .key_frame = key_frame_wanted_.exchange(false)};
  media_packet_t frame;
  QTN_RETURN_IF_FAILED(encoder_->Encode(params, picture, frame));

  encoded_side_ = EncodedSide(side.video, frame);
  encoded = raw;
  encoded.data = frame.data.data();
  encoded.length = static_cast<int32_t>(frame.data.size());
  encoded.type = QTN_MEDIA_SHARE;
  encoded.side_info = &encoded_side_;
  encoded.side_length = sizeof(encoded_side_);
  return kOk;
}

result_t share_encoder_t::OpenEncoder() {
  // The module is loaded once at most, but Init is tried again for each picture until it succeeds.
  // A failed encoder is removed, so that `encoder_` holds only a working one.
  if (encoder_) return kOk;
  if (!std::exchange(lib_sought_, true)) lib_.Load(TraceSink::kWithhold);
  const result_t result = encoder_.emplace(lib_).Init();
  if (Failed(result)) encoder_.reset();
  return result;
}

}  // namespace qTarnel
