/*
 * Builds the atlas from two tables of strokes: DrawGlyphAtlas makes a blank cell for each
 * character, then puts every line and arc into the cell of its character. An arc becomes 24 short
 * lines, so DrawLine is the one place that writes ink. The cells must come first, because a glyph
 * that the map makes by itself has no width and takes no ink.
 */
#include "video/overlay/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace qTarnel {
namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSeparators = "-: ";
constexpr int32_t kDigitWidth = 12;
constexpr int32_t kSeparatorWidth = 10;

constexpr double kPenRadius = 0.95;
constexpr double kHalfPixel = 0.5;
constexpr int32_t kLinesPerArc = 24;

// In pixels from the top left corner of a glyph's cell.
struct spot_t {
  double x;
  double y;
};

struct line_t {
  char character;
  spot_t from;
  spot_t to;
};

// Part of an ellipse, in degrees clockwise from three o'clock.
struct arc_t {
  char character;
  spot_t centre;
  spot_t radii;
  double from;
  double to;
};

// Level and upright strokes run along the borders of pixels, where the pen leaves sharp edges.
constexpr line_t kLines[] = {
    {'1', {3, 4.6}, {6.6, 2}},   {'1', {7, 2}, {7, 14}},       {'2', {8.7, 7.3}, {2.6, 13.8}},
    {'2', {2.6, 14}, {9.6, 14}}, {'4', {7.6, 2}, {1.9, 10.8}}, {'4', {1.9, 11}, {10.2, 11}},
    {'4', {8, 2}, {8, 14}},      {'5', {3.5, 2}, {9, 2}},      {'5', {3.5, 2}, {3, 7.5}},
    {'7', {2.4, 2}, {9.6, 2}},   {'7', {9.6, 2.2}, {4.8, 14}}, {'-', {2.8, 9}, {7.2, 9}},
};

constexpr arc_t kArcs[] = {
    {'0', {6, 8}, {3.7, 6}, 0, 360},           {'2', {6, 5.2}, {3.4, 3.2}, -170, 40},
    {'3', {5.8, 4.9}, {3.2, 2.9}, -155, 95},   {'3', {5.8, 10.9}, {3.7, 3.1}, -95, 155},
    {'5', {5.6, 10.2}, {3.9, 3.8}, -132, 145}, {'6', {6.1, 10.3}, {3.6, 3.7}, 0, 360},
    {'6', {7.4, 9.4}, {4.95, 7.4}, 175, 283},  {'8', {6, 4.85}, {3.1, 2.85}, 0, 360},
    {'8', {6, 10.85}, {3.7, 3.15}, 0, 360},    {'9', {5.9, 5.7}, {3.6, 3.7}, 0, 360},
    {'9', {4.6, 6.6}, {4.95, 7.4}, -5, 103},   {':', {5, 5.5}, {0.45, 0.45}, 0, 360},
    {':', {5, 12.5}, {0.45, 0.45}, 0, 360},
};

// Finds the nearest point of the line and clamps it to the two ends, which is what makes strokes
// end round. The ends must differ, since the squared length is the divisor.
double DistanceToLine(spot_t spot, spot_t from, spot_t to) {
  const spot_t line = {to.x - from.x, to.y - from.y};
  const spot_t reach = {spot.x - from.x, spot.y - from.y};
  const double along = std::clamp(
      (reach.x * line.x + reach.y * line.y) / (line.x * line.x + line.y * line.y), 0.0, 1.0);
  return std::hypot(reach.x - along * line.x, reach.y - along * line.y);
}

// A pixel takes ink by how far the pen reaches into it.
void DrawLine(glyph_t& glyph, spot_t from, spot_t to) {
  for (int32_t y = 0; y < kGlyphHeight; ++y) {
    for (int32_t x = 0; x < glyph.width; ++x) {
      const double distance = DistanceToLine({x + kHalfPixel, y + kHalfPixel}, from, to);
      // An upright stroke at x = 7 is 0.5 away from the pixel centres at 6.5 and 7.5, which gives
      // 0.95, or 242 of 255. The centres at 5.5 and 8.5 are 1.5 away and get nothing.
      const double ink = std::clamp(kPenRadius + kHalfPixel - distance, 0.0, 1.0);
      uint8_t& pixel = glyph.coverage[y * glyph.width + x];
      // Taking the larger value instead of a sum keeps crossings, and the joints between an arc's
      // lines, no darker than a single stroke.
      pixel = std::max(pixel, static_cast<uint8_t>(std::lround(ink * UINT8_MAX)));
    }
  }
}

spot_t SpotOnArc(const arc_t& arc, int32_t step) {
  constexpr double kRadiansPerDegree = std::numbers::pi / 180;
  // Because y grows downwards, a growing angle turns clockwise: step 6 of '0' is at 90 degrees,
  // which is (6, 14), the bottom of the digit.
  const double angle = (arc.from + (arc.to - arc.from) * step / kLinesPerArc) * kRadiansPerDegree;
  return {arc.centre.x + arc.radii.x * std::cos(angle),
          arc.centre.y + arc.radii.y * std::sin(angle)};
}

void DrawArc(glyph_t& glyph, const arc_t& arc) {
  for (int32_t step = 0; step < kLinesPerArc; ++step) {
    DrawLine(glyph, SpotOnArc(arc, step), SpotOnArc(arc, step + 1));
  }
}

glyph_t BlankGlyph(int32_t width) {
  return {width, std::vector<uint8_t>(static_cast<size_t>(width) * kGlyphHeight)};
}

}  // namespace

glyph_atlas_t DrawGlyphAtlas() {
  glyph_atlas_t atlas;
  for (const char digit : kDigits) atlas[digit] = BlankGlyph(kDigitWidth);
  // The space has no stroke in either table and stays a blank 10 pixels wide.
  for (const char separator : kSeparators) atlas[separator] = BlankGlyph(kSeparatorWidth);
  for (const line_t& line : kLines) DrawLine(atlas[line.character], line.from, line.to);
  for (const arc_t& arc : kArcs) DrawArc(atlas[arc.character], arc);
  return atlas;
}

}  // namespace qTarnel
