/*
 * Does the integer arithmetic that puts pictures, overlays and cursors on the canvas. Scale
 * factors are fixed-point with 10 fraction bits; products are formed in 64 bits and clamped when
 * narrowed, so large coordinates saturate instead of wrapping.
 */
#include "video/compose/placement.h"

#include <algorithm>

#include "tarnel/layouts.h"

namespace qTarnel {
namespace {

constexpr int32_t kScaleBits = 10;
constexpr int32_t kScaleOfEmptySource = 10;
constexpr int32_t kMacroblockBits = 4;

int32_t Saturated(int64_t value) { return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX); }

// A side of 1920 shown at 960 gives 960 * 1024 / 1920 = 512, that is, one half. A `from` of zero
// or less never reaches the division.
int32_t ScaleFactor(int32_t to, int32_t from) {
  return from > 0 ? Saturated((int64_t{to} << kScaleBits) / from) : kScaleOfEmptySource;
}

// With origin 20 and factor 512, the value 101 becomes 20 + (101 * 512 >> 10) = 70.
int32_t Mapped(int32_t value, int32_t origin, int32_t factor) {
  return EvenDown(Saturated(origin + (int64_t{value} * factor >> kScaleBits)));
}

int32_t EvenShare(int32_t value, int32_t numerator, int32_t denominator) {
  return EvenDown(Saturated(int64_t{value} * numerator / denominator));
}

}  // namespace

placement_t ComputePlacement(extent_t source, const rect_t& target, Scaling scaling) {
  // Without scaling, the place takes the source's own size, so both factors are 1024 for a source
  // with positive sides, and only the target's origin counts.
  const rect_t place = scaling == Scaling::kFitAspect ? FittedInto(target, source)
                                                      : RectAt(OriginOf(target), source);
  return {OriginOf(place), ScaleFactor(place.width, source.width),
          ScaleFactor(place.height, source.height)};
}

bool MapRectOrigin(rect_t& rect, const placement_t& placement, const rect_t& bounds) {
  // A zero factor, as in the empty placement, makes the product zero, and the rectangle stays
  // untouched. When the bounds test below fails, it has already been moved.
  if (int64_t{placement.kx} * placement.ky < 1) return false;
  rect.x = Mapped(rect.x, placement.origin.x, placement.kx);
  rect.y = Mapped(rect.y, placement.origin.y, placement.ky);
  return !IsRectOutside(rect, bounds);
}

rect_t CentredBeside(extent_t size, const rect_t& area, int32_t margin) {
  // An area 400 wide with a margin of 40 and a size of 100 leaves 260 spare, so x lies 130 in. A
  // size that doesn't fit has no spare room and starts at the area's origin.
  const int64_t spare_width = std::max<int64_t>(int64_t{area.width} - size.width - margin, 0);
  const int64_t spare_height = std::max<int64_t>(int64_t{area.height} - size.height, 0);
  return {EvenDown(Saturated(area.x + spare_width / 2)),
          EvenDown(Saturated(area.y + spare_height / 2)),
          EvenDown(std::min(size.width, area.width)), EvenDown(std::min(size.height, area.height))};
}

rect_t FittedInto(const rect_t& box, extent_t shape) {
  return MovedBy(FitAspect(SizeOf(box), shape), OriginOf(box));
}

rect_t FractionRectToPixels(const rect_t& fractions, extent_t size) {
  if (IsEmpty(size)) return fractions;
  return {EvenShare(fractions.x, size.width, QTN_WHOLE_CONTAINER),
          EvenShare(fractions.y, size.height, QTN_WHOLE_CONTAINER),
          EvenShare(fractions.width, size.width, QTN_WHOLE_CONTAINER),
          EvenShare(fractions.height, size.height, QTN_WHOLE_CONTAINER)};
}

rect_t ToMacroblockRect(const rect_t& pixels, Rounding rounding) {
  // The origin is rounded down in both modes. A width of 40 gives (40 + 15) >> 4 = 3 macroblocks
  // rounded up, and 2 rounded down.
  const int64_t slack = rounding == Rounding::kUp ? kMacroblockSize - 1 : 0;
  return {pixels.x >> kMacroblockBits, pixels.y >> kMacroblockBits,
          Saturated((pixels.width + slack) >> kMacroblockBits),
          Saturated((pixels.height + slack) >> kMacroblockBits)};
}

point_t ScaledToPicture(point_t point, extent_t screen, extent_t picture) {
  if (IsEmpty(screen) || IsEmpty(picture)) return point;
  // An axis of equal length is skipped, since `EvenShare` would needlessly make an odd coordinate
  // even.
  if (screen.width != picture.width) point.x = EvenShare(point.x, picture.width, screen.width);
  if (screen.height != picture.height) point.y = EvenShare(point.y, picture.height, screen.height);
  return point;
}

bool ClampCursorRect(const rect_t& bounds, rect_t& cursor) {
  const bool overlaps = Right(cursor) > bounds.x && Bottom(cursor) > bounds.y &&
                        cursor.x < Right(bounds) && cursor.y < Bottom(bounds);
  if (!overlaps || IsEmpty(SizeOf(cursor))) return false;

  // With bounds from 100 to 300, a cursor 32 wide at 290 is pulled back to 268 and becomes 168
  // relative to the bounds.
  cursor.x = Saturated(
      std::min<int64_t>(std::max(cursor.x, bounds.x), Right(bounds) - cursor.width) - bounds.x);
  cursor.y = Saturated(
      std::min<int64_t>(std::max(cursor.y, bounds.y), Bottom(bounds) - cursor.height) - bounds.y);
  // A cursor larger than the bounds has been pushed past their near edge by now, which shows as a
  // negative coordinate.
  return cursor.x >= 0 && cursor.y >= 0;
}

}  // namespace qTarnel
