/*
 * Computes which part of some content shows and which part of a box it covers, using sizes alone.
 * FitSize scales the content, AlignRect lays the result over the box, and LayoutRects turns the
 * visible part back into the content's own pixels. LayoutRectsAt does the same for rectangles that
 * do not start at the origin.
 */
#include "video/picture/layout_geometry.h"

#include <algorithm>

namespace qTarnel {
namespace {

// Scale factors are 16.16 fixed point.
constexpr int64_t kScaleOne = 0x10000;

// Rounds down, and divides by the content's side, so FitSize turns empty content away first.
int64_t WidthScale(extent_t box, extent_t content) { return box.width * kScaleOne / content.width; }
int64_t HeightScale(extent_t box, extent_t content) {
  return box.height * kScaleOne / content.height;
}
int64_t InsideScale(extent_t box, extent_t content) {
  return std::min(WidthScale(box, content), HeightScale(box, content));
}
int64_t CoverScale(extent_t box, extent_t content) {
  return std::max(WidthScale(box, content), HeightScale(box, content));
}

int32_t Scaled(int32_t side, int64_t scale) {
  // Compares before multiplying, so that the product below cannot overflow; an oversized result
  // becomes INT32_MAX.
  if (scale > INT32_MAX * kScaleOne / side) return INT32_MAX;
  // Rounds to nearest to make up for the scale rounded down: 1920 into 640 gives scale 21845, and
  // truncating 1920 * 21845 / 65536 would give 639.
  return static_cast<int32_t>((side * scale + kScaleOne / 2) / kScaleOne);
}

extent_t Scaled(extent_t size, int64_t scale) {
  return {Scaled(size.width, scale), Scaled(size.height, scale)};
}

// Where the shorter of two lengths starts within the longer, when `longer` is that.
int32_t AlignedStart(int32_t longer, int32_t shorter, Align align) {
  const int32_t slack = std::max(longer - shorter, 0);
  if (align == Align::kStart) return 0;
  return align == Align::kEnd ? slack : slack / 2;
}

point_t AlignedOrigin(extent_t outer, extent_t inner, alignment_t alignment) {
  return {AlignedStart(outer.width, inner.width, alignment.horizontal),
          AlignedStart(outer.height, inner.height, alignment.vertical)};
}

rect_t Evened(const rect_t& rect) {
  return RectAt({EvenDown(rect.x), EvenDown(rect.y)}, EvenDown(SizeOf(rect)));
}

}  // namespace

extent_t FitSize(extent_t box, extent_t content, FitMode mode, Stretch stretch) {
  if (IsEmpty(content)) return box;
  switch (mode) {
    case FitMode::kInsideNoEnlarging:
      if (InsideScale(box, content) >= kScaleOne) return content;
      [[fallthrough]];
    case FitMode::kInside:
      return stretch == Stretch::kYes ? box : Scaled(content, InsideScale(box, content));
    case FitMode::kCover:
      return Scaled(content, CoverScale(box, content));
    case FitMode::kOwnSize:
      return content;
    default:
      return box;
  }
}

layout_rects_t AlignRect(extent_t box, extent_t fitted, alignment_t alignment) {
  // On each axis at most one rectangle is offset. A centred 140 over a box of 100 starts at 0 in
  // the box and at 20 in the content, 100 long.
  const extent_t shown = {std::min(box.width, fitted.width), std::min(box.height, fitted.height)};
  return {.destination = RectAt(AlignedOrigin(box, fitted, alignment), shown),
          .source = RectAt(AlignedOrigin(fitted, box, alignment), shown)};
}

layout_rects_t LayoutRects(extent_t box, extent_t content, FitMode mode, alignment_t alignment,
                           Stretch stretch) {
  const extent_t fitted = FitSize(box, content, mode, stretch);
  layout_rects_t rects = AlignRect(box, fitted, alignment);
  if (rects.source == RectOf(fitted)) {
    rects.source = RectOf(content);
  } else if (mode == FitMode::kCover) {
    // The crop, in the content's own pixels, is the largest part of it in the shape of the box.
    const extent_t crop = FitSize(content, box, FitMode::kInside);
    rects.source = AlignRect(content, crop, alignment).destination;
  }
  // I420 chroma covers two pixels each way, hence even values. A side of 1 becomes 0.
  return {Evened(rects.destination), Evened(rects.source)};
}

layout_rects_t LayoutRectsAt(const rect_t& box, const rect_t& content, FitMode mode,
                             alignment_t alignment, Stretch stretch) {
  const layout_rects_t rects = LayoutRects(SizeOf(box), SizeOf(content), mode, alignment, stretch);
  return {MovedBy(rects.destination, OriginOf(box)), MovedBy(rects.source, OriginOf(content))};
}

}  // namespace qTarnel
