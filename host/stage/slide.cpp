/*
 * Paints a bar chart and an arrow-shaped cursor in code, and works out where that cursor lies on
 * the chart. The chart and the cursor's path share the constants below and take the same progress,
 * so a layout change moves both. No state is kept between calls.
 */
#include "host/stage/slide.h"

#include <algorithm>
#include <array>
#include <string>

namespace host {
namespace {

constexpr colour_t kPaper = 0xFFF7F7F4;
constexpr colour_t kAccent = 0xFF2D6A8F;
constexpr colour_t kRule = 0xFFDADDE1;
constexpr colour_t kClear = 0x00000000;

// The tallest equals the chart's height, so a full last bar just reaches the top rule.
constexpr std::array<int32_t, 4> kBarHeights = {140, 220, 310, 400};
constexpr qtnRect kChart = {100, 200, 856, 400};
constexpr int32_t kBaseline = kChart.y + kChart.height;
constexpr int32_t kBarPitch = kChart.width / kBarHeights.size();
constexpr int32_t kBarWidth = 130;
constexpr int32_t kRuleSpacing = 100;
constexpr int32_t kCursorSize = 32;

}  // namespace

// The figures in the drawings are places and sizes in pixels.
picture_t DrawSlide(double progress) {
  picture_t slide(kSlideWidth, kSlideHeight, kPaper);
  slide.Fill({0, 0, kSlideWidth, 120}, kAccent);
  slide.Text("Meetings recorded", {kChart.x, 40}, 40, kWhite);
  for (int32_t y = kChart.y; y <= kBaseline; y += kRuleSpacing) {
    slide.Fill({kChart.x, y, kChart.width, 2}, kRule);
  }

  for (int32_t bar = 0; bar < std::ssize(kBarHeights); ++bar) {
    // Bars grow one after another, each over an eighth of the progress: the first is full at 0,
    // the last grows from 0.25 to 0.375.
    const double grown = std::clamp(progress * 2 * kBarHeights.size() - bar + 1, 0., 1.);
    const int32_t height = static_cast<int32_t>(kBarHeights[bar] * grown);
    const int32_t x = kChart.x + bar * kBarPitch + (kBarPitch - kBarWidth) / 2;
    slide.Fill({x, kBaseline - height, kBarWidth, height}, kAccent);
    slide.Text(std::to_string(height), {x + 38., kBaseline - height - 34.}, 20, kInk);
    slide.Text("Quarter " + std::to_string(bar + 1), {x + 6., kBaseline + 24.}, 14, kInk);
  }
  return slide;
}

picture_t DrawCursor() {
  picture_t cursor(kCursorSize, kCursorSize, kClear);
  // Ink goes first, for all three strokes, so that the thinner white leaves a dark edge.
  for (const auto& [radius, colour] : {std::pair{3.5, kInk}, std::pair{1.8, kWhite}}) {
    for (const spot_t end : {spot_t{5, 19}, spot_t{19, 5}, spot_t{25, 25}}) {
      cursor.Stroke({5, 5}, end, radius, colour);
    }
  }
  return cursor;
}

qtnRect CursorRect(double progress) {
  // Runs between the centres of the outer bars, 207 to 849, while y goes from 500 to 240, 40 below
  // each one's full top.
  const double x = kChart.x + kBarPitch / 2. + progress * (kChart.width - kBarPitch);
  const double y = kBaseline - 100 - progress * (kBarHeights.back() - kBarHeights.front());
  return {static_cast<int32_t>(x), static_cast<int32_t>(y), kCursorSize, kCursorSize};
}

}  // namespace host
