// The date and time in the bottom right corner of every frame: white digits on a plate of
// half-transparent black. The video converter owns the helper and uses it on the composing thread.
#pragma once

#include <optional>
#include <string_view>

#include "video/overlay/glyph_atlas.h"
#include "video/overlay/overlay_decoders.h"

namespace qTarnel {

// Renders the two overlays. Both have one size, and stand at the origin.
class qtnCTimeStampWaterMark : public overlay_decoder_t {
 public:
  using overlay_decoder_t::overlay_decoder_t;

  // Takes a text such as "2020-09-13 12:26:41".
  result_t RenderTimeStamp(std::string_view text, picture_pair_t& out);
  // Empty before the first text.
  const picture_holder_t& GetPlate() const { return plate_; }

 private:
  result_t CheckText(std::string_view text) const;
  int32_t MeasureText(std::string_view text) const;
  result_t AllocCanvas(int32_t text_width);
  void RenderText(std::string_view text);

  const glyph_atlas_t glyphs_ = DrawGlyphAtlas();
  picture_buffer_t plate_buffer_;
  picture_holder_t plate_;
};

class qtnCWaterMarkHelper : no_copy {
 public:
  explicit qtnCWaterMarkHelper(const qpk_lib_t& lib) : lib_(lib) {}

  void Reset();

  // At `time` on the meeting's clock it was `seconds` since 1970. Ignored unless that is later
  // than the second last shown, so it may be said for every frame. An impossible zone is ignored.
  void SetClock(int64_t seconds, int64_t time, int32_t zone_minutes);
  // Makes the overlays ready for the frame at `time`. After a failure there is no text.
  result_t UpdateTimeStamp(int64_t time, extent_t canvas_size);
  // Once a frame was updated with a clock.
  bool IsActive() const { return renderer_.has_value(); }

  // Draws the plate and then the text.
  void Draw(const picture_holder_t& canvas);
  // Overlays in their places, or empty.
  const overlay_slot_t& Plate() const { return plate_; }
  const overlay_slot_t& Text() const { return text_; }

 private:
  result_t OpenRenderer();
  std::optional<int64_t> SecondsAt(int64_t time) const;
  result_t Place(extent_t canvas_size);

  const qpk_lib_t& lib_;
  std::optional<qtnCTimeStampWaterMark> renderer_;
  overlay_slot_t text_;
  overlay_slot_t plate_;
  picture_pair_t rendered_;  // shows current_seconds_
  int64_t base_seconds_ = 0;
  int64_t base_time_ = 0;
  int64_t current_seconds_ = 0;
  int32_t zone_minutes_ = 0;
};

}  // namespace qTarnel
