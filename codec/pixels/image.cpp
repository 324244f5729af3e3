#include "codec/pixels/image.h"

namespace qpk {
namespace {

constexpr int64_t kMaxStride = int64_t{4} * kMaxSide;

size_t PlaneCount(uint32_t format) {
  if (format == QPK_FORMAT_I420) return image_t::kColourPlanes;
  return format == QPK_FORMAT_I400 ? 1 : 0;
}

qtnRect InPlane(const qtnRect& rect, size_t plane) {
  if (plane == 0) return rect;
  return {rect.x / 2, rect.y / 2, (rect.width + 1) / 2, (rect.height + 1) / 2};
}

qpkSize WholeMacroblocks(qpkSize size) {
  return {Macroblocks(size.width) * kMacroblockSize, Macroblocks(size.height) * kMacroblockSize};
}

uint32_t PlaneBytes(qpkSize size, size_t plane) {
  const qtnRect rect = InPlane(RectOf(size), plane);
  return static_cast<uint32_t>(rect.width * rect.height);
}

}  // namespace

image_t image_t::Part(const qtnRect& rect) const {
  image_t part = *this;
  for (size_t i = 0; i < plane_count; ++i) {
    const qtnRect area = InPlane(rect, i);
    part.planes[i] = {planes[i].Row(area.y) + area.x, planes[i].stride, area.width, area.height};
  }
  return part;
}

overlay_t overlay_t::Part(const qtnRect& rect) const {
  return {colour.Part(rect), alpha ? std::optional(alpha->Part(rect)) : std::nullopt};
}

std::optional<image_t> ImageOf(const qpkPicture& picture, uint32_t format) {
  const qpkSize size = {picture.aligned_width, picture.aligned_height};
  image_t whole = {.plane_count = PlaneCount(format)};
  if (picture.format != format || whole.plane_count == 0) return std::nullopt;
  if (!IsPictureSize(size) || !LiesInside(picture.visible, size)) return std::nullopt;

  for (size_t i = 0; i < whole.plane_count; ++i) {
    const qtnRect visible = InPlane(picture.visible, i);
    const int64_t stride = picture.strides[i];
    if (picture.planes[i] == nullptr) return std::nullopt;
    if (stride < visible.x + visible.width || stride > kMaxStride) return std::nullopt;
    whole.planes[i] = {picture.planes[i], static_cast<int32_t>(stride)};
  }
  return whole.Part(picture.visible);
}

std::optional<overlay_t> OverlayOf(qpkPicture picture, uint8_t* alpha) {
  const std::optional<image_t> colour = ImageOf(picture, QPK_FORMAT_I420);
  if (!colour) return std::nullopt;
  picture.format = QPK_FORMAT_I400;
  picture.planes[0] = alpha;
  return overlay_t{*colour, ImageOf(picture, QPK_FORMAT_I400)};
}

std::optional<overlay_t> OverlayOfXyuv(qpkPicture picture) {
  uint8_t* const alpha = picture.planes[0];
  if (alpha == nullptr) return std::nullopt;
  picture.format = QPK_FORMAT_I420;
  picture.planes[0] = alpha + picture.plane_bytes[0];
  const std::optional<overlay_t> overlay = OverlayOf(picture, alpha);
  if (!overlay) return std::nullopt;

  const plane_t& plane = overlay->alpha->planes[0];
  const bool planes_overlap = plane.Row(plane.height - 1) + plane.width > picture.planes[0];
  return planes_overlap ? std::nullopt : overlay;
}

size_t PictureBytes(qpkSize size, qpkPixelFormat format) {
  size_t bytes = 0;
  for (size_t i = 0; i < PlaneCount(format); ++i) bytes += PlaneBytes(WholeMacroblocks(size), i);
  return bytes;
}

qpkPicture DescribePicture(uint8_t* block, qpkSize size, qpkPixelFormat format) {
  const qpkSize aligned = WholeMacroblocks(size);
  qpkPicture picture = {.aligned_width = aligned.width,
                        .aligned_height = aligned.height,
                        .visible = RectOf(size),
                        .format = format};
  for (size_t i = 0; i < PlaneCount(format); ++i) {
    picture.planes[i] = block;
    picture.plane_bytes[i] = PlaneBytes(aligned, i);
    picture.strides[i] = InPlane(RectOf(aligned), i).width;
    block += picture.plane_bytes[i];
  }
  return picture;
}

const image_t& image_buffer_t::Reshape(qpkSize size, qpkPixelFormat format) {
  const size_t needed = PictureBytes(size, format);
  if (bytes_.size() < needed) bytes_.resize(needed);
  descriptor_ = DescribePicture(bytes_.data(), size, format);
  image_ = ImageOf(descriptor_, format).value_or(image_t{});
  return image_;
}

}  // namespace qpk
