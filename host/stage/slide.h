// The made-up shared screen: a chart whose bars grow, and a cursor that follows them. `progress`
// runs from 0 to 1.
#pragma once

#include "host/stage/picture.h"

namespace host {

// With a column of thumbnails beside it, this fills 1280 x 720.
inline constexpr int32_t kSlideWidth = 1056;
inline constexpr int32_t kSlideHeight = 720;

picture_t DrawSlide(double progress);
picture_t DrawCursor();
qtnRect CursorRect(double progress);

}  // namespace host
