// Where things land on the canvas.
#pragma once

#include "video/picture/layout_geometry.h"

namespace qTarnel {

// Maps a picture's coordinates to the canvas's. The empty one maps nothing.
struct placement_t {
  friend bool operator==(const placement_t&, const placement_t&) = default;

  point_t origin;
  int32_t kx = 0;  // in 1/1024
  int32_t ky = 0;
};

enum class Scaling { kNone, kFitAspect };

placement_t ComputePlacement(extent_t source, const rect_t& target, Scaling scaling);

// Moves the rectangle to where the placement puts its origin, and leaves its size. True when it
// then lies inside the bounds.
bool MapRectOrigin(rect_t& rect, const placement_t& placement, const rect_t& bounds);

inline bool IsRectOutside(const rect_t& a, const rect_t& b) { return !Contains(b, a); }

// A rectangle of at most the area's size, with even sides, centred in what a column of width
// `margin` at the right leaves of the area.
rect_t CentredBeside(extent_t size, const rect_t& area, int32_t margin);

// The largest rectangle of a shape, centred in `box`.
rect_t FittedInto(const rect_t& box, extent_t shape);

// From fractions of QTN_WHOLE_CONTAINER to even pixels.
rect_t FractionRectToPixels(const rect_t& fractions, extent_t size);

// What becomes of a side that ends inside a macroblock.
enum class Rounding { kUp, kDown };

rect_t ToMacroblockRect(const rect_t& pixels, Rounding rounding);

// Where a point of a screen of size `screen` lies in a picture of it. An empty screen size means
// that the picture was not scaled.
point_t ScaledToPicture(point_t point, extent_t screen, extent_t picture);

// Moves a cursor that overlaps the bounds wholly inside, and makes it relative to them. False when
// it misses them, or when it is empty or larger than they are.
bool ClampCursorRect(const rect_t& bounds, rect_t& cursor);

}  // namespace qTarnel
