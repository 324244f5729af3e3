#include "codec/transcoder.h"

#include <algorithm>

namespace qpk {
namespace {

constexpr size_t kEmptyFrames = 2;

// The largest even size of the content's shape that the box holds.
qpkSize Fit(qpkSize content, qpkSize box) {
  const auto scaled = [](int32_t side, int32_t to, int32_t from) {
    return static_cast<int32_t>((int64_t{side} * to + from / 2) / from);
  };
  const bool by_width = int64_t{box.width} * content.height <= int64_t{box.height} * content.width;
  if (by_width) return {box.width, EvenDown(scaled(content.height, box.width, content.width))};
  return {EvenDown(scaled(content.width, box.height, content.height)), box.height};
}

qtnRect Centred(qpkSize size, const qtnRect& box) {
  return {box.x + EvenDown((box.width - size.width) / 2),
          box.y + EvenDown((box.height - size.height) / 2), size.width, size.height};
}

// What an overlay's alpha plane, of the luma's stride, must hold to reach its last pixel.
int64_t AlphaBytes(const qpkPicture& overlay) {
  return std::max<int64_t>(overlay.aligned_height - 1, 0) * overlay.strides[0] +
         overlay.aligned_width;
}

void Append(const image_t& image, std::vector<uint8_t>& bytes) {
  for (const plane_t& plane : image.Planes()) {
    for (int32_t y = 0; y < plane.height; ++y) {
      bytes.insert(bytes.end(), plane.Row(y), plane.Row(y) + plane.width);
    }
  }
}

void Append(const qtnRect& rect, std::vector<uint8_t>& bytes) {
  const auto* first = reinterpret_cast<const uint8_t*>(&rect);
  bytes.insert(bytes.end(), first, first + sizeof(rect));
}

}  // namespace

transcoder_t::transcoder_t(const qpkCanvas& canvas)
    : size_(canvas.size),
      picture_area_(IsEmpty(canvas.picture_area)
                        ? size_
                        : qpkSize{std::min(canvas.picture_area.width, size_.width),
                                  std::min(canvas.picture_area.height, size_.height)}) {}

status_t transcoder_t::SetPicturePlace(const qtnRect& place) {
  if (!LiesInside(place, size_)) return kOutsidePicture;
  picture_place_ = place;
  return kOk;
}

std::optional<transcoder_t::Level> transcoder_t::LevelOf(uint32_t mode) {
  if (mode == QPK_OVERLAY_TILES || mode == QPK_OVERLAY_TILES_FORCED) return kTiles;
  if (mode == QPK_OVERLAY_CURSOR) return kCursor;
  if (mode == QPK_OVERLAY_TIME_STAMP) return kTimeStamp;
  return std::nullopt;
}

status_t transcoder_t::SetOverlays(const qpkOverlayList& list) {
  if (list.count > QPK_MAX_OVERLAYS) return {QPK_ERROR_ARGUMENT, "too many overlays"};
  if (list.count > 0 && list.pictures == nullptr) return kNullArgument;
  const std::optional<Level> index = LevelOf(list.mode);
  if (!index) return kUnknownCode;
  if (index == kTiles) tiles_forced_ = list.mode == QPK_OVERLAY_TILES_FORCED;

  auto& level = overlays_[*index];
  level.clear();
  // One bad overlay does not cost the frame the others.
  status_t outcome;
  for (const qpkPicture& picture : std::span(list.pictures, list.count)) {
    if (const status_t added = AddOverlay(picture, level); added.Failed()) outcome = added;
  }
  return outcome;
}

status_t transcoder_t::AddOverlay(qpkPicture picture, std::vector<placed_overlay_t>& level) const {
  const int64_t x = int64_t{picture.visible.x} * QPK_OVERLAY_UNIT + picture.overlay_offset.x;
  const int64_t y = int64_t{picture.visible.y} * QPK_OVERLAY_UNIT + picture.overlay_offset.y;
  picture.visible = {0, 0, picture.aligned_width, picture.aligned_height};
  auto* alpha = picture.info_length > 0 ? static_cast<uint8_t*>(picture.info) : nullptr;
  if (alpha != nullptr && picture.info_length < AlphaBytes(picture)) return kBadPicture;
  const std::optional<overlay_t> overlay = OverlayOf(picture, alpha);
  if (!overlay) return kBadPicture;

  const auto across = [&](int64_t at) { return std::clamp<int64_t>(at, 0, size_.width); };
  const auto down = [&](int64_t at) { return std::clamp<int64_t>(at, 0, size_.height); };
  const qtnRect place = {static_cast<int32_t>(across(x)), static_cast<int32_t>(down(y)),
                         static_cast<int32_t>(across(x + picture.aligned_width) - across(x)),
                         static_cast<int32_t>(down(y + picture.aligned_height) - down(y))};
  if (IsEmpty(SizeOf(place))) return kOutsidePicture;
  const qtnRect part = {static_cast<int32_t>(place.x - x), static_cast<int32_t>(place.y - y),
                        place.width, place.height};
  level.push_back({overlay->Part(part), place});
  return kOk;
}

status_t transcoder_t::Fetch(const image_t* picture, uint32_t number, const qpkFetch& fetch) {
  const status_t status = MakeFrame(picture, number, fetch);
  for (auto& level : overlays_) level.clear();
  tiles_forced_ = false;
  if (!status.Failed()) *fetch.frame = frame_.Record(0);
  return status;
}

status_t transcoder_t::MakeFrame(const image_t* picture, uint32_t number, const qpkFetch& fetch) {
  if (!encoder_.IsOpen()) QPK_RETURN_IF_FAILED(encoder_.Open(QPK_ENCODER_VIDEO, size_));
  DescribeScene(picture, number);
  if (fetch.key_frame != 0) {
    // Drawn anew in any case: the caller has been elsewhere, and may have drawn on the picture.
    encoder_.RequestKeyFrame();
  } else if (encoder_.CanRepeat() && scene_ == encoded_scene_) {
    return encoder_.Repeat(frame_);
  }
  return EncodeScene(picture);
}

qtnRect transcoder_t::PicturePlace(qpkSize picture) const {
  const qtnRect box = picture_place_.value_or(RectOf(tiles_forced_ ? size_ : picture_area_));
  const bool stays_as_it_is =
      picture == SizeOf(box) || (!picture_place_ && LiesInside(RectOf(picture), SizeOf(box)));
  return Centred(stays_as_it_is ? picture : Fit(picture, SizeOf(box)), box);
}

void transcoder_t::DescribeScene(const image_t* picture, uint32_t number) {
  scene_.picture_number = number;
  scene_.picture_place = picture != nullptr ? PicturePlace(picture->Size()) : qtnRect{};
  scene_.overlays.clear();
  for (const auto& level : overlays_) {
    for (const placed_overlay_t& overlay : level) {
      Append(overlay.place, scene_.overlays);
      Append(overlay.pixels.colour, scene_.overlays);
      if (overlay.pixels.alpha) Append(*overlay.pixels.alpha, scene_.overlays);
    }
  }
}

status_t transcoder_t::EncodeScene(const image_t* picture) {
  const bool picture_is_all = picture != nullptr && picture->Size() == size_ &&
                              scene_.picture_place == RectOf(size_) && scene_.overlays.empty();
  QPK_RETURN_IF_FAILED(encoder_.Encode(picture_is_all ? *picture : DrawScene(picture), frame_));
  std::swap(scene_, encoded_scene_);
  return kOk;
}

const image_t& transcoder_t::DrawScene(const image_t* picture) {
  const image_t& canvas = canvas_.Reshape(size_, QPK_FORMAT_I420);
  const qtnRect& place = scene_.picture_place;
  if (place != RectOf(size_)) FillBlack(canvas);
  if (!IsEmpty(SizeOf(place))) scaler_.Scale(*picture, canvas.Part(place));
  for (const auto& level : overlays_) {
    for (const placed_overlay_t& overlay : level) Draw(overlay.pixels, canvas.Part(overlay.place));
  }
  return canvas;
}

status_t transcoder_t::FetchEmpty(const qpkFetch& fetch) {
  if (empty_frames_.empty()) QPK_RETURN_IF_FAILED(MakeEmptyFrames());
  encoder_.RequestKeyFrame();
  *fetch.frame = empty_frames_[empty_frames_given_++ % empty_frames_.size()].Record(0);
  return kOk;
}

status_t transcoder_t::MakeEmptyFrames() {
  stream_encoder_t encoder;
  QPK_RETURN_IF_FAILED(encoder.Open(QPK_ENCODER_VIDEO, size_));
  image_buffer_t black;
  FillBlack(black.Reshape(size_, QPK_FORMAT_I420));

  std::vector<coded_frame_t> frames(kEmptyFrames);
  for (coded_frame_t& frame : frames) {
    encoder.RequestKeyFrame();
    QPK_RETURN_IF_FAILED(encoder.Encode(black.Image(), frame));
  }
  empty_frames_ = std::move(frames);
  return kOk;
}

}  // namespace qpk
