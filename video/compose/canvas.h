// The picture of one output frame, before and after its tiles. Each frame gets a canvas from a
// pool, so the encoder thread can keep the last ones without a copy being made.
#pragma once

#include "video/compose/bitmap_cache.h"
#include "video/compose/compose_context.h"
#include "video/compose/scaled_picture.h"

namespace qTarnel {

struct composition_t {
  picture_holder_t canvas;  // all of it visible
  picture_holder_t target;  // for the tiles, with the layout's video area visible
  // The target is the canvas. It is not when the background has no picture: the video area is then
  // drawn on its own, and enlarged to fill the frame.
  bool direct = true;
};

class canvas_t : no_copy {
 public:
  explicit canvas_t(compose_context_t& context) : context_(context) {}

  // Draws the background, or black when there is none that can be drawn.
  result_t PrepareComposition(const rect_t& video_area, int64_t time, composition_t& composition);
  // Brings the target onto the canvas.
  result_t FinishComposition(const composition_t& composition);

 private:
  result_t PrepareCanvas(picture_holder_t& picture);
  result_t PrepareBackground(const picture_holder_t& canvas, const backsplash_unit_t& unit);

  compose_context_t& context_;
  picture_pool_t canvases_;
  bitmap_cache_t background_;
  scaled_picture_t scaled_background_;
};

}  // namespace qTarnel
