/*
 * Turns the time of a frame into a line of text and keeps it as two overlays, the characters and a
 * dark plate behind them. SetClock ties a second to a frame time, UpdateTimeStamp derives the
 * second to show and places both overlays, and Draw blends them. Characters are redrawn only when
 * the second or the clock changes, while placing follows each update because the canvas size may
 * differ. The pixels are laid out for the first text and drawn over for later ones.
 */
#include "video/overlay/watermark.h"

#include <algorithm>

#include "foundation/clock.h"
#include "video/picture/planes.h"

namespace qTarnel {
namespace {

constexpr size_t kTextLength = std::string_view("YYYY-MM-DD hh:mm:ss").size();
constexpr int32_t kLeastPadding = 8;  // both sides together
constexpr int32_t kPlateHeight = 2 * kGlyphHeight;
constexpr extent_t kLeastCornerGap = {15, 7};
constexpr yuv_colour_t kWhite = {0xFF, kNoChroma, kNoChroma};
constexpr yuv_colour_t kHalfOpaque = {0x80};

// On a macroblock border, as near to the far edge as the gap allows.
int32_t CornerOffset(int32_t canvas_side, int32_t side, int32_t gap) {
  // With 16-pixel macroblocks, a side of 320 on a canvas of 1280 with a gap of 15 leaves 945,
  // which rounds down to 944.
  return std::max(canvas_side - side - gap, 0) / kMacroblockSize * kMacroblockSize;
}

}  // namespace

result_t qtnCTimeStampWaterMark::RenderTimeStamp(std::string_view text, picture_pair_t& out) {
  QTN_RETURN_IF_FAILED(CheckText(text));
  if (!picture_.colour.HasPlanes()) QTN_RETURN_IF_FAILED(AllocCanvas(MeasureText(text)));
  // The pictures were measured for the first text.
  if (MeasureText(text) > picture_.colour.Size().width) return Result(0x6C0, Kind::kBadSize);
  RenderText(text);
  out = picture_;
  return kOk;
}

// MeasureText and RenderText look characters up without a test of their own, so this has to run
// before them.
result_t qtnCTimeStampWaterMark::CheckText(std::string_view text) const {
  if (text.size() != kTextLength) return Result(0x6B1, Kind::kBadSize);
  const bool drawable = std::ranges::all_of(text, [&](char c) { return glyphs_.contains(c); });
  return drawable ? kOk : Result(0x6B9, Kind::kBadArgument);
}

int32_t qtnCTimeStampWaterMark::MeasureText(std::string_view text) const {
  int32_t width = 0;
  for (const char character : text) width += glyphs_.at(character).width;
  return width;
}

result_t qtnCTimeStampWaterMark::AllocCanvas(int32_t text_width) {
  const rect_t area = RectOf(MacroblockAligned({text_width + kLeastPadding, kPlateHeight}));
  const picture_holder_t text = colour_buffer_.MakeOverlay(area);
  if (!text.HasPlanes()) return Result(0x635, Kind::kOutOfPictureMemory);
  // A buffer holds one picture at a time, so the plate needs a buffer of its own or it would
  // overwrite the text.
  plate_ = plate_buffer_.MakeOverlay(area);
  if (!plate_.HasPlanes()) return Result(0x64B, Kind::kOutOfPictureMemory);

  FillPicture(PlanesOfOverlay(plate_).colour, kBlack);
  FillPicture(PlanesOfOverlay(plate_).alpha, kHalfOpaque);
  // The text is white all over: its alpha alone shapes the characters.
  FillPicture(PlanesOfOverlay(text).colour, kWhite);
  // Set last: RenderTimeStamp takes planes here as the sign that both overlays exist, so a failure
  // above is tried again with the next text.
  picture_.colour = text;
  return kOk;
}

void qtnCTimeStampWaterMark::RenderText(std::string_view text) {
  const picture_holder_t alpha = PlanesOfOverlay(picture_.colour).alpha;
  // The glyphs do not cover the margins, and the previous text may have been wider, so its remains
  // must go first.
  FillPicture(alpha, kTransparent);

  point_t pen = {(alpha.Size().width - MeasureText(text)) / 2, (kPlateHeight - kGlyphHeight) / 2};
  for (const char character : text) {
    const glyph_t& glyph = glyphs_.at(character);
    for (int32_t y = 0; y < kGlyphHeight; ++y) {
      std::ranges::copy(glyph.Row(y), alpha.Row(kPlaneY, pen.y + y).begin() + pen.x);
    }
    pen.x += glyph.width;
  }
}

void qtnCWaterMarkHelper::Reset() {
  renderer_.reset();
  text_.Reset();
  plate_.Reset();
  rendered_ = {};
  base_seconds_ = base_time_ = current_seconds_ = 0;
  zone_minutes_ = 0;
}

void qtnCWaterMarkHelper::SetClock(int64_t seconds, int64_t time, int32_t zone_minutes) {
  if (seconds <= current_seconds_) return;
  base_seconds_ = current_seconds_ = seconds;
  base_time_ = time;
  if (IsTimeZone(zone_minutes)) zone_minutes_ = zone_minutes;
  // current_seconds_ already equals the new second, so only an empty picture makes the next update
  // render, perhaps in a new zone.
  rendered_ = {};
}

result_t qtnCWaterMarkHelper::UpdateTimeStamp(int64_t time, extent_t canvas_size) {
  // Cleared before anything can fail, so that each early return leaves no text.
  text_.Reset();
  if (base_seconds_ < 1) return kOk;
  if (!renderer_) QTN_RETURN_IF_FAILED(OpenRenderer());
  // A clock that came without a time starts at the first frame updated after it.
  if (base_time_ < 1) base_time_ = time;

  const std::optional<int64_t> seconds = SecondsAt(time);
  if (!seconds) return Result(0xFE5, Kind::kBadSize);
  if (!rendered_.colour.HasPlanes() || *seconds != current_seconds_) {
    const std::string text = FormatUtcTime(*seconds, zone_minutes_);
    QTN_RETURN_IF_FAILED(renderer_->RenderTimeStamp(text, rendered_));
    // Stored only after a successful rendering, so a failed second is tried again on the next
    // frame.
    current_seconds_ = *seconds;
  }
  return Place(canvas_size);
}

void qtnCWaterMarkHelper::Draw(const picture_holder_t& canvas) {
  // A filled slot implies a renderer: Place alone fills the slots, and Reset clears both. The
  // plate comes first because it would otherwise darken the text.
  for (const overlay_slot_t* slot : {&plate_, &text_}) {
    if (HoldsOverlay(slot->colour)) renderer_->Draw(canvas, slot->colour);
  }
}

result_t qtnCWaterMarkHelper::OpenRenderer() {
  const result_t result = renderer_.emplace(lib_).Open();
  if (Failed(result)) renderer_.reset();
  return result;
}

// Both times and the clock come from a file.
std::optional<int64_t> qtnCWaterMarkHelper::SecondsAt(int64_t time) const {
  int64_t elapsed = 0;
  int64_t seconds = 0;
  // From base second 100 at 5000 ms, a frame at 7999 ms has 2999 ms elapsed and shows second 102.
  if (__builtin_sub_overflow(time, base_time_, &elapsed) ||
      __builtin_add_overflow(base_seconds_, elapsed / kMsPerSecond, &seconds)) {
    return std::nullopt;
  }
  return seconds;
}

result_t qtnCWaterMarkHelper::Place(extent_t canvas_size) {
  const extent_t size = rendered_.colour.Size();
  if (size.width >= canvas_size.width || size.height >= canvas_size.height) {
    return Result(0xFF0, Kind::kBadSize);
  }
  const rect_t place =
      RectAt({CornerOffset(canvas_size.width, size.width, kLeastCornerGap.width),
              CornerOffset(canvas_size.height, size.height, kLeastCornerGap.height)},
             size);
  // Only the visible rectangle moves; the pixels stay shared with the renderer.
  text_.colour = rendered_.colour.View(place);
  plate_.colour = renderer_->GetPlate().View(place);
  return kOk;
}

}  // namespace qTarnel
