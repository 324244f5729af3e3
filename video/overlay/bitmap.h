// The one reader of BMP files. They come from other participants, so nothing in them is trusted.
#pragma once

#include <cstdint>

#include "foundation/bytes.h"
#include "foundation/geometry.h"

namespace qTarnel {

inline constexpr int32_t kBgrPixelSize = 3;
inline constexpr int32_t kBgraPixelSize = 4;

// Packed pixels in someone else's bytes: blue, green, red and, if there is a fourth byte, alpha.
// Every row of `size` lies inside those bytes.
struct packed_pixels_t {
  bool HasAlpha() const { return pixel_size == kBgraPixelSize; }
  const uint8_t* Row(int32_t y) const { return top_row + y * row_step; }

  extent_t size;  // even
  int32_t pixel_size = 0;
  const uint8_t* top_row = nullptr;  // null for a bare header, which stands for a black picture
  int64_t row_step = 0;              // negative when the bottom row is stored first
};

enum class BitmapVerdict {
  kAccepted,
  kNotABitmap,  // too short, or not of the length that it claims
  kUnsupportedEncoding,
  kHeaderWithoutMasks,
  kUnsupportedMasks,
  kBadSize,  // too small, too large, or with rows outside the file
};

struct bitmap_t {
  BitmapVerdict verdict = BitmapVerdict::kNotABitmap;
  packed_pixels_t pixels;  // only when accepted

  // What the log says of a refused file.
  int32_t bits_per_pixel = 0;
  uint32_t compression = 0;
  uint32_t header_size = 0;
  int32_t mask_code = 0;
};

// Takes uncompressed 24- and 32-bit files, and drops an odd last column or stored row.
bitmap_t ParseBitmap(bytes_t file);

}  // namespace qTarnel
