// Where content of one size goes in a box of another.
#pragma once

#include "foundation/geometry.h"

namespace qTarnel {

// Values beyond these stretch.
enum class FitMode : uint32_t {
  kInside = 0,  // as large as fits, in its own shape
  kStretch = 1,
  kCover = 2,  // as small as fills the box, in its own shape; the overflow is cropped
  kOwnSize = 3,
  kInsideNoEnlarging = 4,
};

// Values beyond these centre.
enum class Align : uint32_t { kCentre = 0, kStart = 1, kEnd = 2 };

struct alignment_t {
  Align horizontal = Align::kCentre;
  Align vertical = Align::kCentre;
};

// Whether a mode that fits inside may give up the content's shape to fill the box.
enum class Stretch : bool { kNo, kYes };

// The part of the content that shows, and the part of the box that it covers.
struct layout_rects_t {
  friend bool operator==(const layout_rects_t&, const layout_rects_t&) = default;

  rect_t destination{};
  rect_t source{};
};

// Empty content takes the whole box.
extent_t FitSize(extent_t box, extent_t content, FitMode mode, Stretch stretch = Stretch::kNo);

// Lays fitted content over the box and cuts off what overhangs.
layout_rects_t AlignRect(extent_t box, extent_t fitted, alignment_t alignment);

// Fits and aligns. All positions and sizes are even.
layout_rects_t LayoutRects(extent_t box, extent_t content, FitMode mode, alignment_t alignment = {},
                           Stretch stretch = Stretch::kNo);
// The same in the coordinates that the box and the content are given in.
layout_rects_t LayoutRectsAt(const rect_t& box, const rect_t& content, FitMode mode,
                             alignment_t alignment = {}, Stretch stretch = Stretch::kNo);

constexpr rect_t MovedBy(const rect_t& rect, point_t offset) {
  return {rect.x + offset.x, rect.y + offset.y, rect.width, rect.height};
}

}  // namespace qTarnel
