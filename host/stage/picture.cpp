/*
 * Draws simple shapes and text into an array of 32-bit pixels and converts the result to BGRA,
 * I420 or a bitmap file. Text is made of strokes, and a stroke finds its pixels by their distance
 * from a line, which also gives it soft edges. Drawing changes the pixels in place, so later
 * shapes cover earlier ones, while the conversions return fresh copies.
 */
#include "host/stage/picture.h"

#include <libyuv/convert.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace host {
namespace {

// Each glyph is a list of pen strokes, and each stroke a run of x and y digits on a 4 x 6 grid.
constexpr std::string_view kGlyphNames = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The order must be that of kGlyphNames. T is "0040 2026": a stroke from (0,0) to (4,0), a space
// to lift the pen, then one from (2,0) to (2,6).
constexpr std::array<std::string_view, kGlyphNames.size()> kGlyphs = {
    "062046 1434",
    "06003041423303 3344453606",
    "4130100105163645",
    "00304145360600",
    "40000646 0333",
    "400006 0333",
    "41301001051636454323",
    "0006 4046 0343",
    "1030 2026 1636",
    "4045361605",
    "0006 4004 1346",
    "000646",
    "0600234046",
    "06004640",
    "100105163645413010",
    "06003041423303",
    "100105163645413010 2446",
    "06003041423303 2346",
    "413010010213334445361605",
    "0040 2026",
    "000516364540",
    "002640",
    "0016223640",
    "0046 4006",
    "002340 2326",
    "00400646",
    "100105163645413010",
    "112026 1636",
    "01103041420646",
    "0110304142334445361605 2333",
    "36300444",
    "400002324345361605",
    "30100105163645443303",
    "004016",
    "13020110304142331304051636454433",
    "16364541301001021343"};
constexpr double kGridHeight = 6;
// A glyph is 4 units wide, which leaves 1.8 units between letters.
constexpr double kGridAdvance = 5.8;
constexpr double kGridPenRadius = 0.42;

#pragma pack(push, 1)
// Written to the file byte for byte. Without the packing, padding after the two-byte signature
// would shift the fields that follow.
struct bitmap_header_t {
  char signature[2] = {'B', 'M'};
  uint32_t file_size;
  uint32_t reserved = 0;
  uint32_t pixel_offset = 54;
  uint32_t info_size = 40;
  int32_t width;
  int32_t height;  // negative: the top row comes first
  uint16_t planes = 1;
  uint16_t bits_per_pixel = 32;
  uint32_t unused[6] = {};
};
#pragma pack(pop)
static_assert(sizeof(bitmap_header_t) == 54);

// Blends each of the four bytes separately, alpha included. A share of 0 keeps the lower colour
// and 1 gives the upper one; halfway between 0 and 255 is 127.5, rounded to 128.
colour_t Mix(colour_t under, colour_t over, double share) {
  colour_t mixed = 0;
  for (const int shift : {0, 8, 16, 24}) {
    const double value = std::lerp(under >> shift & 0xFF, over >> shift & 0xFF, share);
    mixed |= static_cast<colour_t>(std::lround(value)) << shift;
  }
  return mixed;
}

double DistanceToLine(spot_t spot, spot_t from, spot_t to) {
  const spot_t line = {to.x - from.x, to.y - from.y};
  const spot_t offset = {spot.x - from.x, spot.y - from.y};
  // The lower limit avoids a division by zero when both ends are the same spot. The distance is
  // then the one to that spot, and the stroke becomes a disc.
  const double length_squared = std::max(line.x * line.x + line.y * line.y, 1e-9);
  // The clamp keeps the nearest point between the two ends, which is what makes the ends of a
  // stroke round.
  const double along = std::clamp((offset.x * line.x + offset.y * line.y) / length_squared, 0., 1.);
  const spot_t away = {offset.x - along * line.x, offset.y - along * line.y};
  return std::sqrt(away.x * away.x + away.y * away.y);
}

}  // namespace

picture_t::picture_t(int32_t width, int32_t height, colour_t colour)
    : width_(width), height_(height), pixels_(width * height, colour) {}

// Does not clip as Stroke does, so the rectangle must lie within the picture.
void picture_t::Fill(const qtnRect& rect, colour_t colour) {
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    std::fill_n(&pixels_[y * width_ + rect.x], rect.width, colour);
  }
}

void picture_t::Stroke(spot_t from, spot_t to, double radius, colour_t colour) {
  // The box reaches a little beyond the radius to take in the soft edge, and is cut off at the
  // picture's borders, so a stroke may run over them.
  const int left = std::max<int>(std::min(from.x, to.x) - radius - 1, 0);
  const int right = std::min<int>(std::max(from.x, to.x) + radius + 2, width_);
  const int top = std::max<int>(std::min(from.y, to.y) - radius - 1, 0);
  const int bottom = std::min<int>(std::max(from.y, to.y) + radius + 2, height_);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // Measures from the pixel's centre. With a radius of 6, a distance of 5.5 or less is covered
      // in full, 6.2 is blended at 0.3, and 6.5 or more leaves the pixel alone.
      const double cover = radius + 0.5 - DistanceToLine({x + 0.5, y + 0.5}, from, to);
      colour_t& pixel = pixels_[y * width_ + x];
      if (cover > 0) pixel = cover >= 1 ? colour : Mix(pixel, colour, cover);
    }
  }
}

void picture_t::Text(std::string_view text, spot_t top_left, double height, colour_t colour) {
  const double unit = height / kGridHeight;
  for (const unsigned char letter : text) {
    // toupper needs a value that fits an unsigned char, hence the type of letter. A character
    // without a glyph, such as a space, draws nothing but still takes up its width.
    const size_t index = kGlyphNames.find(static_cast<char>(std::toupper(letter)));
    std::string_view path = index != std::string_view::npos ? kGlyphs[index] : "";
    const auto spot = [&](size_t at) {
      return spot_t{top_left.x + (path[at] - '0') * unit, top_left.y + (path[at + 1] - '0') * unit};
    };
    while (path.size() > 2) {
      // The path starts with the pen's current point. If a space follows it, the point and the
      // space are dropped and the next stroke starts afresh; otherwise a line is drawn and its end
      // becomes the new start.
      const bool pen_lifts = path[2] == ' ';
      if (!pen_lifts) Stroke(spot(0), spot(2), kGridPenRadius * unit, colour);
      path.remove_prefix(pen_lifts ? 3 : 2);
    }
    top_left.x += kGridAdvance * unit;
  }
}

double picture_t::TextWidth(std::string_view text, double height) {
  // Counts bytes and includes the gap after the last letter, in step with how Text moves along.
  return static_cast<double>(text.size()) * kGridAdvance * height / kGridHeight;
}

std::vector<uint8_t> picture_t::Bgra() const {
  // A colour is 0xAARRGGBB, which a little-endian machine stores as blue, green, red, alpha.
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels_.data());
  return {bytes, bytes + pixels_.size() * sizeof(colour_t)};
}

std::vector<uint8_t> picture_t::I420() const {
  const i420_planes_t layout(width_, height_);
  std::vector<uint8_t> planes(layout.total);
  // libyuv names ARGB after the 32-bit value too, so the pixels fit without reordering.
  libyuv::ARGBToI420(reinterpret_cast<const uint8_t*>(pixels_.data()), width_ * sizeof(colour_t),
                     planes.data(), layout.luma_stride, planes.data() + layout.u_offset,
                     layout.chroma_stride, planes.data() + layout.v_offset, layout.chroma_stride,
                     width_, height_);
  return planes;
}

std::vector<uint8_t> picture_t::Bitmap() const {
  std::vector<uint8_t> file = Bgra();
  // The size covers header and pixels: a picture of 640 x 360 gives 54 + 921600 = 921654 bytes.
  const bitmap_header_t header = {.file_size = static_cast<uint32_t>(sizeof(header) + file.size()),
                                  .width = width_,
                                  .height = -height_};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  // The header goes in front of pixels that are already in the file's order, with the top row
  // first as the negative height says.
  file.insert(file.begin(), bytes, bytes + sizeof(header));
  return file;
}

}  // namespace host
