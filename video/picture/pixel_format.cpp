/*
 * Looks up what is known of a format and derives from it how a planar picture lies in one block.
 * PlaneLayout places the planes by their sizes, and DescribePlanes turns that layout into a
 * descriptor over real memory. The plane count comes from the table throughout, so a format
 * without one there gets no planes and a total of zero bytes.
 */
#include "video/picture/pixel_format.h"

#include <algorithm>

namespace qTarnel {
namespace {

// RGB formats are numbered in the low byte of the code, YUV formats in the byte above it.
constexpr pixel_format_row_t kFormats[] = {
    {QPK_FORMAT_UNKNOWN, "unknown"},
    {0x001, "bgr565"},
    {0x002, "bgr555"},
    {0x003, "bgr444"},
    {QPK_FORMAT_BGR888, "bgr888"},
    {QPK_FORMAT_BGRA, "bgra"},
    {0x006, "argb"},
    {0x007, "rgb565"},
    {0x008, "rgb555"},
    {0x009, "rgb888"},
    {0x00A, "rgba"},
    {0x00B, "abgr"},
    {0x00C, "rgba444"},
    {0x00D, "rgb_planar"},
    {0x00E, "prgba"},
    {0x00F, "pbgra"},
    {0x010, "rgba_planar"},
    {0x100, "yuy2"},
    {0x200, "yvyu"},
    {0x300, "uyvy"},
    {0x400, "i422"},
    {.code = QPK_FORMAT_I420,
     .name = "i420",
     .plane_count = 3,
     .chroma_shift_x = 1,
     .chroma_shift_y = 1},
    {0x600, "i444"},
    {0x700, "yuyv"},
    {0x800, "nv12"},
    {0x900, "nv21"},
    {0xA00, "yv12"},
    {QPK_FORMAT_XYUV, "xyuv"},
    {0xC00, "a444"},
    {.code = QPK_FORMAT_I400, .name = "i400", .plane_count = 1},
    {0xE00, "a420"},
};
// PixelFormatRow finds a code by binary search, which could miss rows in a table that is out of
// order.
static_assert(std::ranges::is_sorted(kFormats, {}, &pixel_format_row_t::code));

// Divides by a power of two and rounds up.
int32_t ShiftUp(int32_t value, int shift) {
  // A width of 5 with a shift of 1 gives (5 + 1) >> 1 = 3, so an odd last column keeps its chroma
  // sample. The sum is taken in 64 bits because it could overflow 32 for the largest values.
  return static_cast<int32_t>((int64_t{value} + (1 << shift) - 1) >> shift);
}

}  // namespace

const pixel_format_row_t& PixelFormatRow(uint32_t code) {
  const auto* row = std::ranges::lower_bound(kFormats, code, {}, &pixel_format_row_t::code);
  return row != std::end(kFormats) && row->code == code ? *row : kFormats[0];
}

per_plane_t<extent_t> PlaneSizes(uint32_t format, extent_t size) {
  const pixel_format_row_t& row = PixelFormatRow(format);
  const extent_t chroma = {ShiftUp(size.width, row.chroma_shift_x),
                           ShiftUp(size.height, row.chroma_shift_y)};
  per_plane_t<extent_t> sizes{};
  for (int plane = 0; plane < row.plane_count; ++plane) {
    sizes[plane] = plane == kPlaneY ? size : chroma;
  }
  return sizes;
}

per_plane_t<point_t> PlaneOffsets(uint32_t format, point_t pixel) {
  const pixel_format_row_t& row = PixelFormatRow(format);
  // Rounds down where PlaneSizes rounds up: the I420 pixel at x = 5 belongs to chroma column 2,
  // which it shares with x = 4.
  const point_t chroma = {pixel.x >> row.chroma_shift_x, pixel.y >> row.chroma_shift_y};
  per_plane_t<point_t> offsets{};
  for (int plane = 0; plane < row.plane_count; ++plane) {
    offsets[plane] = plane == kPlaneY ? pixel : chroma;
  }
  return offsets;
}

plane_layout_t PlaneLayout(uint32_t format, extent_t aligned_size) {
  plane_layout_t layout{
      .format = format, .aligned_size = aligned_size, .sizes = PlaneSizes(format, aligned_size)};
  for (int plane = 0; plane < PixelFormatRow(format).plane_count; ++plane) {
    // For I420 at 64x48 the offsets are 0, 3072 and 3840, and the total is 3072 + 768 + 768 =
    // 4608.
    layout.offsets[plane] = layout.total_bytes;
    layout.total_bytes += Area(layout.sizes[plane]);
  }
  return layout;
}

qpkPicture DescribePlanes(const plane_layout_t& layout, uint8_t* block, extent_t visible_size) {
  qpkPicture picture{.aligned_width = layout.aligned_size.width,
                     .aligned_height = layout.aligned_size.height,
                     .visible = RectOf(visible_size),
                     .format = layout.format};
  for (int plane = 0; plane < PixelFormatRow(layout.format).plane_count; ++plane) {
    picture.planes[plane] = block + layout.offsets[plane];
    picture.plane_bytes[plane] = static_cast<uint32_t>(Area(layout.sizes[plane]));
    picture.strides[plane] = layout.sizes[plane].width;
  }
  return picture;
}

}  // namespace qTarnel
