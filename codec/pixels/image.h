// Pixels as the module's inside sees them. A caller's descriptor is checked once, where it becomes
// an image_t; everything after that trusts the image.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "codec/status.h"
#include "qpk/picture.h"

namespace qpk {

inline constexpr int32_t kMacroblockSize = 16;
// Twice what H.264 allows, and small enough that the bytes of a picture fit 31 bits.
inline constexpr int32_t kMaxSide = 16384;

inline constexpr status_t kBadPicture = {
    QPK_ERROR_GEOMETRY, "a picture lacks planes, has the wrong format or does not hold its area"};
inline constexpr status_t kSizesDiffer = {QPK_ERROR_GEOMETRY, "the pictures' sizes do not agree"};
inline constexpr status_t kOutsidePicture = {QPK_ERROR_GEOMETRY,
                                             "a rectangle does not lie inside its picture"};

constexpr int32_t Macroblocks(int32_t side) {
  return (side + kMacroblockSize - 1) / kMacroblockSize;
}
constexpr int32_t EvenDown(int32_t value) { return value & ~1; }
constexpr qpkSize SizeOf(const qtnRect& rect) { return {rect.width, rect.height}; }
constexpr qtnRect RectOf(qpkSize size) { return {0, 0, size.width, size.height}; }
constexpr bool IsEmpty(qpkSize size) { return size.width < 1 || size.height < 1; }
constexpr bool IsPictureSize(qpkSize size) {
  return !IsEmpty(size) && size.width <= kMaxSide && size.height <= kMaxSide;
}

// An empty rectangle lies inside nothing.
constexpr bool LiesInside(const qtnRect& rect, qpkSize size) {
  return !IsEmpty(SizeOf(rect)) && rect.x >= 0 && rect.y >= 0 &&
         int64_t{rect.x} + rect.width <= size.width && int64_t{rect.y} + rect.height <= size.height;
}

struct plane_t {
  uint8_t* Row(int32_t y) const { return data + ptrdiff_t{y} * stride; }

  uint8_t* data = nullptr;
  int32_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A view of an I420 picture, or of a single plane.
struct image_t {
  static constexpr size_t kColourPlanes = 3;

  qpkSize Size() const { return {planes[0].width, planes[0].height}; }
  std::span<const plane_t> Planes() const { return {planes.data(), plane_count}; }
  qpkPixelFormat Format() const { return plane_count == 1 ? QPK_FORMAT_I400 : QPK_FORMAT_I420; }
  // The rectangle must lie inside.
  image_t Part(const qtnRect& rect) const;

  std::array<plane_t, kColourPlanes> planes = {};
  size_t plane_count = 0;
};

// A colour picture, and how opaque it is; wholly so without `alpha`.
struct overlay_t {
  overlay_t Part(const qtnRect& rect) const;

  image_t colour;
  std::optional<image_t> alpha;
};

// The visible rectangle of a sound I420 or I400 descriptor of that format.
std::optional<image_t> ImageOf(const qpkPicture& picture, uint32_t format);
// The same for an I420 descriptor whose luma plane has an alpha plane of its shape elsewhere.
std::optional<overlay_t> OverlayOf(qpkPicture picture, uint8_t* alpha);
// The same for planes laid out as QPK_FORMAT_XYUV says.
std::optional<overlay_t> OverlayOfXyuv(qpkPicture picture);

// Describes a picture of whole macroblocks whose planes follow each other in `block`, which has
// `PictureBytes`.
size_t PictureBytes(qpkSize size, qpkPixelFormat format);
qpkPicture DescribePicture(uint8_t* block, qpkSize size, qpkPixelFormat format);

// A picture of the module's own, whose memory only grows.
class image_buffer_t {
 public:
  // The pixels are kept as long as size and format stay the same.
  const image_t& Reshape(qpkSize size, qpkPixelFormat format);

  const image_t& Image() const { return image_; }
  const qpkPicture& Descriptor() const { return descriptor_; }

 private:
  std::vector<uint8_t> bytes_;
  qpkPicture descriptor_ = {};
  image_t image_;
};

}  // namespace qpk
