// Copying and filling the pixels of I420 and I400 pictures, without the codec module. A rectangle
// that is negative or that its picture does not hold is refused with Kind::kBadSize, and nothing is
// written.
#pragma once

#include "video/picture/picture.h"

namespace qTarnel {

struct yuv_colour_t {
  uint8_t y = 0;
  uint8_t u = 0;
  uint8_t v = 0;

  friend bool operator==(const yuv_colour_t&, const yuv_colour_t&) = default;
};

// Pictures are coded in limited range, whose black is 16 and whose white is 235.
inline constexpr uint8_t kNoChroma = 0x80;
inline constexpr yuv_colour_t kBlack = {0x10, kNoChroma, kNoChroma};
inline constexpr yuv_colour_t kDarkGrey = {0x28, kNoChroma, kNoChroma};

// An alpha picture is filled with a colour's first value.
inline constexpr yuv_colour_t kOpaque = {0xFF};
inline constexpr yuv_colour_t kTransparent = {0x00};

// Copies the visible rectangle to one of the same format and size.
result_t CopyPicture(const picture_holder_t& destination, const picture_holder_t& source);
// The same between any two rectangles.
result_t CopyRegion(const picture_holder_t& destination, const rect_t& to,
                    const picture_holder_t& source, const rect_t& from);

// Fills the visible rectangle in the planes that the picture has.
result_t FillPicture(const picture_holder_t& picture, yuv_colour_t colour);

}  // namespace qTarnel
