// A very small paint box, for the made-up meeting's faces, labels and slides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tarnel/common.h"

namespace host {

// 0xAARRGGBB.
using colour_t = uint32_t;

inline constexpr colour_t kWhite = 0xFFFFFFFF;
inline constexpr colour_t kInk = 0xFF22262E;

// Where the planes of an I420 picture lie in one block: Y, then U and V at half its width and
// height.
struct i420_planes_t {
  constexpr i420_planes_t(int32_t width, int32_t height)
      : luma_stride(width),
        chroma_stride(width / 2),
        u_offset(static_cast<size_t>(width) * height),
        v_offset(u_offset + u_offset / 4),
        total(u_offset * 3 / 2) {}

  int32_t luma_stride;
  int32_t chroma_stride;
  size_t u_offset;
  size_t v_offset;
  size_t total;
};

struct spot_t {
  double x;
  double y;
};

class picture_t {
 public:
  picture_t(int32_t width, int32_t height, colour_t colour);

  void Fill(const qtnRect& rect, colour_t colour);
  // A smooth line with round ends; from a spot to itself it is a disc.
  void Stroke(spot_t from, spot_t to, double radius, colour_t colour);
  void Disc(spot_t centre, double radius, colour_t colour) {
    Stroke(centre, centre, radius, colour);
  }
  // Letters and digits, as capitals `height` pixels tall.
  void Text(std::string_view text, spot_t top_left, double height, colour_t colour);
  static double TextWidth(std::string_view text, double height);

  qtnRect Bounds() const { return {0, 0, width_, height_}; }
  std::vector<uint8_t> Bgra() const;
  std::vector<uint8_t> I420() const;
  // A 32-bit BMP file.
  std::vector<uint8_t> Bitmap() const;

 private:
  int32_t width_;
  int32_t height_;
  std::vector<colour_t> pixels_;
};

}  // namespace host
