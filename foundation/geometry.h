// Sizes and rectangles in pixels. They often come from a file, so products are taken in 64 bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tarnel/common.h"

namespace qTarnel {

using rect_t = qtnRect;

struct point_t {
  int32_t x = 0;
  int32_t y = 0;

  friend bool operator==(const point_t&, const point_t&) = default;
};

struct extent_t {
  int32_t width = 0;
  int32_t height = 0;

  friend bool operator==(const extent_t&, const extent_t&) = default;
};

// The largest picture that Tarnel takes from a recording.
inline constexpr extent_t kMaxPictureSize = {8192, 4608};
inline constexpr int32_t kMacroblockSize = 16;

constexpr int32_t EvenDown(int32_t value) { return value & ~1; }
constexpr int32_t EvenUp(int32_t value) {
  return value == INT32_MAX ? value - 1 : (value + 1) & ~1;
}
constexpr extent_t EvenDown(extent_t size) { return {EvenDown(size.width), EvenDown(size.height)}; }
constexpr extent_t EvenUp(extent_t size) { return {EvenUp(size.width), EvenUp(size.height)}; }

// Scale factors are taken in single precision.
constexpr float Ratio(int32_t a, int32_t b) {
  return static_cast<float>(a) / static_cast<float>(b);
}
// A scaled value without its fraction, or the nearest that 32 bits hold.
constexpr int32_t Truncate(double value) {
  return static_cast<int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX));
}

constexpr extent_t SizeOf(const rect_t& rect) { return {rect.width, rect.height}; }
constexpr point_t OriginOf(const rect_t& rect) { return {rect.x, rect.y}; }
constexpr rect_t RectAt(point_t origin, extent_t size) {
  return {origin.x, origin.y, size.width, size.height};
}
constexpr rect_t RectOf(extent_t size) { return RectAt({}, size); }
constexpr int64_t Right(const rect_t& rect) { return int64_t{rect.x} + rect.width; }
constexpr int64_t Bottom(const rect_t& rect) { return int64_t{rect.y} + rect.height; }

constexpr int64_t Area(extent_t size) { return int64_t{size.width} * size.height; }
constexpr bool IsEmpty(extent_t size) { return size.width < 1 || size.height < 1; }

// For each side on its own: the larger of the two, or the smaller.
constexpr extent_t Larger(extent_t a, extent_t b) {
  return {std::max(a.width, b.width), std::max(a.height, b.height)};
}
constexpr extent_t Smaller(extent_t a, extent_t b) {
  return {std::min(a.width, b.width), std::min(a.height, b.height)};
}

constexpr bool IsPictureSize(extent_t size) {
  return !IsEmpty(size) && size.width <= kMaxPictureSize.width &&
         size.height <= kMaxPictureSize.height;
}

// A rectangle of negative size lies inside nothing.
constexpr bool Contains(const rect_t& outer, const rect_t& inner) {
  return inner.width >= 0 && inner.height >= 0 && inner.x >= outer.x && inner.y >= outer.y &&
         Right(inner) <= Right(outer) && Bottom(inner) <= Bottom(outer);
}

// The macroblocks that cover a side, or a picture.
constexpr int64_t Macroblocks(int32_t side) {
  return (int64_t{side} + kMacroblockSize - 1) / kMacroblockSize;
}
constexpr int64_t Macroblocks(extent_t size) {
  return Macroblocks(size.width) * Macroblocks(size.height);
}

// The largest rectangle of the source's shape, centred in the box, with even sides and position.
// An empty source takes the whole box.
rect_t FitAspect(extent_t box, extent_t source);

// Shrinks a size, keeping its shape, until H.264 level 5.1 allows it. True when it had to.
bool ClampToH264Level(extent_t& size);

}  // namespace qTarnel
