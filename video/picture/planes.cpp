/*
 * Copies and fills pictures row by row through plane_rows_t, which steps over the visible part of
 * one plane by its stride. CopyRegion narrows both pictures to views and leaves the rest to
 * CopyPicture. The checks on planes and bounds come before the first row is touched, so a refused
 * call leaves the pixels as they were.
 */
#include "video/picture/planes.h"

#include <algorithm>

namespace qTarnel {
namespace {

// A picture's visible rectangle in one plane.
class plane_rows_t {
 public:
  // The rows must lie within the picture, so the callers check Holds before they make one of
  // these. The count is in samples of this plane: 5 visible rows of I420 make 3 rows of chroma.
  plane_rows_t(const picture_holder_t& picture, int plane)
      : first_(picture.Row(plane, 0)),
        stride_(picture.Descriptor().strides[plane]),
        count_(PlaneSizes(picture.Format(), picture.Size())[plane].height) {}

  int32_t Count() const { return count_; }
  int64_t Width() const { return std::ssize(first_); }
  uint8_t* operator[](int32_t row) const { return first_.data() + row * stride_; }

 private:
  writable_bytes_t first_;
  int64_t stride_;
  int32_t count_;
};

// The planes of its format that the picture has, up to the first that is missing.
int PresentPlanes(const picture_holder_t& picture) {
  const auto planes =
      std::span(picture.Descriptor().planes).first(PixelFormatRow(picture.Format()).plane_count);
  // With Y present, U null and V present this gives 1, as a plane after a gap does not count.
  return static_cast<int>(std::ranges::find(planes, nullptr) - planes.begin());
}

result_t CopyPlanes(const picture_holder_t& destination, const picture_holder_t& source) {
  const int planes = PixelFormatRow(source.Format()).plane_count;
  if (planes == 0) return Result(0x0B4, Kind::kWrongType);
  if (PresentPlanes(destination) < planes || PresentPlanes(source) < planes) {
    return Result(0x0BF, Kind::kNullPointer);
  }
  if (!destination.Holds(destination.Visible()) || !source.Holds(source.Visible())) {
    return Result(0x0C0, Kind::kBadSize);
  }

  for (int plane = 0; plane < planes; ++plane) {
    const plane_rows_t to(destination, plane);
    const plane_rows_t from(source, plane);
    for (int32_t row = 0; row < to.Count(); ++row) {
      BoundedCopy(to[row], to.Width(), from[row], from.Width());
    }
  }
  return kOk;
}

}  // namespace

result_t CopyPicture(const picture_holder_t& destination, const picture_holder_t& source) {
  if (destination.Format() != source.Format() || destination.Size() != source.Size()) {
    return Result(0x169, Kind::kWrongType);
  }
  if (!destination.HasPlanes() || !source.HasPlanes()) return Result(0x16C, Kind::kNullPointer);
  return CopyPlanes(destination, source);
}

result_t CopyRegion(const picture_holder_t& destination, const rect_t& to,
                    const picture_holder_t& source, const rect_t& from) {
  if (SizeOf(to) != SizeOf(from)) return Result(0x0D0, Kind::kBadSize);
  return CopyPicture(destination.View(to), source.View(from));
}

result_t FillPicture(const picture_holder_t& picture, yuv_colour_t colour) {
  const int planes = PresentPlanes(picture);
  // A picture without planes is no error: the loop below runs zero times and the result is kOk.
  if (planes > 0 && !picture.Holds(picture.Visible())) return Result(0x180, Kind::kBadSize);

  const per_plane_t<uint8_t> values = {colour.y, colour.u, colour.v};
  for (int plane = 0; plane < planes; ++plane) {
    const plane_rows_t rows(picture, plane);
    for (int32_t row = 0; row < rows.Count(); ++row) {
      BoundedFill(rows[row], rows.Width(), values[plane], rows.Width());
    }
  }
  return kOk;
}

}  // namespace qTarnel
