#include "foundation/geometry.h"

#include <algorithm>
#include <cmath>

namespace qTarnel {
namespace {

constexpr int64_t kScaleOne = 1024;

// ITU-T H.264 Annex A, level 5.1.
constexpr int64_t kMaxFrameMacroblocks = 36864;
constexpr int32_t kMaxSideMacroblocks = 543;

int32_t ScaleSide(int32_t side, int64_t scale, int32_t limit) {
  const int64_t scaled = (side * scale + kScaleOne / 2) / kScaleOne;
  return static_cast<int32_t>(std::min<int64_t>(scaled + (scaled & 1), limit));
}

bool ExceedsLevel(extent_t size) {
  return Macroblocks(size.width) > kMaxSideMacroblocks ||
         Macroblocks(size.height) > kMaxSideMacroblocks || Macroblocks(size) > kMaxFrameMacroblocks;
}

// However thin the picture, a side keeps one chroma sample.
int32_t DerivedSide(double exact) { return std::max(EvenUp(static_cast<int32_t>(exact + 0.5)), 2); }

extent_t WithWidth(int32_t width, double aspect) { return {width, DerivedSide(width / aspect)}; }
extent_t WithHeight(int32_t height, double aspect) {
  return {DerivedSide(height * aspect), height};
}

// The longer side of a picture that is just too large, given the ratio of its longer to its
// shorter side.
int32_t FirstOversizedSide(double ratio) {
  const double fitting =
      std::min<double>(std::sqrt(kMaxFrameMacroblocks * ratio), kMaxSideMacroblocks);
  return (static_cast<int32_t>(fitting) + 1) * kMacroblockSize;
}

// Drops the last row or column of macroblocks, whichever shrinks the picture less.
extent_t DropMacroblocks(extent_t size, double aspect) {
  const int32_t width = (Macroblocks(size.width) - 1) * kMacroblockSize;
  const int32_t height = (Macroblocks(size.height) - 1) * kMacroblockSize;
  const bool row_costs_less =
      int64_t{size.width - width} * size.height > int64_t{size.height - height} * size.width;
  return row_costs_less ? WithHeight(height, aspect) : WithWidth(width, aspect);
}

}  // namespace

rect_t FitAspect(extent_t box, extent_t source) {
  if (IsEmpty(source) || IsEmpty(box)) return RectOf(box);
  const bool by_width = int64_t{box.height} * source.width >= int64_t{box.width} * source.height;
  const int64_t scale =
      by_width ? box.width * kScaleOne / source.width : box.height * kScaleOne / source.height;
  const int32_t width = ScaleSide(source.width, scale, box.width);
  const int32_t height = ScaleSide(source.height, scale, box.height);
  return {EvenDown((box.width - width) / 2), EvenDown((box.height - height) / 2), width, height};
}

bool ClampToH264Level(extent_t& size) {
  if (IsEmpty(size) || !ExceedsLevel(size)) return false;

  const double aspect = static_cast<double>(size.width) / size.height;
  if (size.width > size.height) {
    const int32_t width = FirstOversizedSide(aspect);
    if (size.width > width - kMacroblockSize) size = WithWidth(width, aspect);
  } else {
    const int32_t height = FirstOversizedSide(1 / aspect);
    if (size.height > height - kMacroblockSize) size = WithHeight(height, aspect);
  }
  while (ExceedsLevel(size)) size = DropMacroblocks(size, aspect);
  return true;
}

}  // namespace qTarnel
