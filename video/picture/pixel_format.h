// The pixel formats, and how the planar ones lie in memory.
#pragma once

#include <array>
#include <string_view>

#include "foundation/geometry.h"
#include "qpk/picture.h"

namespace qTarnel {

inline constexpr int kPlaneY = 0;  // also the only plane of an alpha picture
inline constexpr int kPlaneU = 1;
inline constexpr int kPlaneV = 2;

// Only I420 and I400 have planes, each of one byte a sample. Tarnel leaves the pixels of every
// other format to the codec module.
struct pixel_format_row_t {
  uint32_t code;
  std::string_view name;
  int plane_count = 0;
  int chroma_shift_x = 0;
  int chroma_shift_y = 0;
};

// The row "unknown" for a code that is none.
const pixel_format_row_t& PixelFormatRow(uint32_t code);

// Entries beyond a format's planes are zero.
template <typename T>
using per_plane_t = std::array<T, QPK_MAX_PLANES>;

// Bytes a row, and rows, that a part of this size takes in each plane.
per_plane_t<extent_t> PlaneSizes(uint32_t format, extent_t size);
// Where a pixel's samples lie in each plane.
per_plane_t<point_t> PlaneOffsets(uint32_t format, point_t pixel);

// A picture's planes, one after the other in one block.
struct plane_layout_t {
  uint32_t format = QPK_FORMAT_UNKNOWN;
  extent_t aligned_size;
  per_plane_t<extent_t> sizes{};
  per_plane_t<int64_t> offsets{};
  int64_t total_bytes = 0;
};

plane_layout_t PlaneLayout(uint32_t format, extent_t aligned_size);

// A descriptor of the layout over `block`, with the top left `visible_size` of it visible.
qpkPicture DescribePlanes(const plane_layout_t& layout, uint8_t* block, extent_t visible_size);

// Rounded up to whole macroblocks.
constexpr extent_t MacroblockAligned(extent_t size) {
  return {static_cast<int32_t>(Macroblocks(size.width) * kMacroblockSize),
          static_cast<int32_t>(Macroblocks(size.height) * kMacroblockSize)};
}

}  // namespace qTarnel
