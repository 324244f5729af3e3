#include "codec/pixels/painting.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qpk {
namespace {

// Pixels are made and coded in limited range.
constexpr uint8_t kBlackLuma = 16;
constexpr uint8_t kNoChroma = 128;
constexpr int kDegreesPerRotation = 90;
constexpr int kFractionBits = 8;
constexpr int kWhole = 1 << kFractionBits;
constexpr int64_t kBgraPixelBytes = 4;
constexpr int64_t kBgrPixelBytes = 3;

void ScalePlane(const plane_t& source, const plane_t& target) {
  libyuv::ScalePlane(source.data, source.stride, source.width, source.height, target.data,
                     target.stride, target.width, target.height, libyuv::kFilterBox);
}

}  // namespace

void Copy(const image_t& source, const image_t& target) {
  for (size_t i = 0; i < target.plane_count; ++i) {
    const plane_t& from = source.planes[i];
    const plane_t& to = target.planes[i];
    libyuv::CopyPlane(from.data, from.stride, to.data, to.stride, to.width, to.height);
  }
}

bool CopyChanges(const image_t& source, const image_t& target) {
  bool changed = false;
  for (size_t i = 0; i < target.plane_count; ++i) {
    const plane_t& from = source.planes[i];
    const plane_t& to = target.planes[i];
    for (int32_t y = 0; y < to.height; ++y) {
      if (std::memcmp(to.Row(y), from.Row(y), to.width) == 0) continue;
      std::memcpy(to.Row(y), from.Row(y), to.width);
      changed = true;
    }
  }
  return changed;
}

void FillPlane(const plane_t& plane, uint8_t value) {
  libyuv::SetPlane(plane.data, plane.stride, plane.width, plane.height, value);
}

void FillBlack(const image_t& target) {
  for (size_t i = 0; i < target.plane_count; ++i)
    FillPlane(target.planes[i], i == 0 ? kBlackLuma : kNoChroma);
}

qpkSize RotatedSize(qpkSize size, qpkRotation rotation) {
  const bool on_its_side = rotation == QPK_ROTATION_90 || rotation == QPK_ROTATION_270;
  return on_its_side ? qpkSize{size.height, size.width} : size;
}

void Rotate(const image_t& source, const image_t& target, qpkRotation rotation) {
  const auto mode = static_cast<libyuv::RotationMode>(rotation * kDegreesPerRotation);
  for (size_t i = 0; i < target.plane_count; ++i) {
    const plane_t& from = source.planes[i];
    const plane_t& to = target.planes[i];
    libyuv::RotatePlane(from.data, from.stride, to.data, to.stride, from.width, from.height, mode);
  }
}

void Draw(const overlay_t& overlay, const image_t& target) {
  if (!overlay.alpha) return Copy(overlay.colour, target);
  const auto& [top_y, top_u, top_v] = overlay.colour.planes;
  const auto& [y, u, v] = target.planes;
  const plane_t& alpha = overlay.alpha->planes[0];
  libyuv::I420Blend(top_y.data, top_y.stride, top_u.data, top_u.stride, top_v.data, top_v.stride,
                    y.data, y.stride, u.data, u.stride, v.data, v.stride, alpha.data, alpha.stride,
                    y.data, y.stride, u.data, u.stride, v.data, v.stride, y.width, y.height);
}

void FadeTowards(const image_t& source, const image_t& target, double share) {
  const int fraction = std::clamp(static_cast<int>(std::lround(share * kWhole)), 1, kWhole - 1);
  for (size_t i = 0; i < target.plane_count; ++i) {
    const plane_t& from = source.planes[i];
    const plane_t& to = target.planes[i];
    libyuv::InterpolatePlane(to.data, to.stride, from.data, from.stride, to.data, to.stride,
                             to.width, to.height, fraction);
  }
}

void Multiply(const plane_t& source, const plane_t& target, float factor) {
  const auto fraction = static_cast<uint16_t>(std::lround(factor * kWhole));
  for (int32_t y = 0; y < target.height; ++y) {
    std::transform(source.Row(y), source.Row(y) + source.width, target.Row(y), [=](uint8_t value) {
      return static_cast<uint8_t>((value * fraction + kWhole / 2) >> kFractionBits);
    });
  }
}

status_t ConvertPacked(const qpkPicture& source, const image_t& target) {
  const bool has_alpha = source.format == QPK_FORMAT_BGRA;
  if (!has_alpha && source.format != QPK_FORMAT_BGR888) return kBadPicture;
  const int64_t pixel_bytes = has_alpha ? kBgraPixelBytes : kBgrPixelBytes;
  const qtnRect& area = source.visible;
  if (source.planes[0] == nullptr) return kBadPicture;
  if (!LiesInside(area, {source.aligned_width, source.aligned_height})) return kBadPicture;
  const int64_t stride = source.strides[0];
  if (stride < -INT32_MAX || stride > INT32_MAX) return kBadPicture;
  if (std::abs(stride) < (area.x + area.width) * pixel_bytes) return kBadPicture;
  if (SizeOf(area) != target.Size()) return kSizesDiffer;

  // libyuv names formats by the order of a little-endian word, not of the bytes.
  const auto convert = has_alpha ? libyuv::ARGBToI420 : libyuv::RGB24ToI420;
  const auto& [y, u, v] = target.planes;
  convert(source.planes[0] + area.y * stride + area.x * pixel_bytes, static_cast<int>(stride),
          y.data, y.stride, u.data, u.stride, v.data, v.stride, y.width, y.height);
  return kOk;
}

void scaler_t::Scale(const image_t& source, const image_t& target) {
  ScaleSmoothly(source.planes[0], target.planes[0]);
  for (size_t i = 1; i < target.plane_count; ++i) ScalePlane(source.planes[i], target.planes[i]);
}

// To shrink by more than half, libyuv averages boxes of whole pixels, which makes edges jump: up to
// 8 dB are won by going to twice the size first. The eye does not miss that in the chroma.
void scaler_t::ScaleSmoothly(const plane_t& source, const plane_t& target) {
  const qpkSize twice = {2 * target.width, 2 * target.height};
  if (source.width <= twice.width || source.height <= twice.height) {
    return ScalePlane(source, target);
  }
  const plane_t& halfway = halfway_.Reshape(twice, QPK_FORMAT_I400).planes[0];
  ScalePlane(source, halfway);
  ScalePlane(halfway, target);
}

}  // namespace qpk
