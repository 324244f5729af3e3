/*
 * Fits a second stream's picture into its place on a main picture, or cuts it out as an overlay of
 * its own. The caller sets the main picture, then the rotation, then calls Merge or Cut. Both let
 * TakeJob check the input and Render bring colour and mask to the size of the place. A main
 * picture serves one such call, even a failed one.
 */
#include "codec/vpp/second_stream.h"

#include <utility>

namespace qpk {

const qpkPictureExtras* ExtrasOf(const qpkPicture& picture) {
  const auto* info = InfoAs<const qpkPictureInfo>(picture.info, picture.info_length);
  return info != nullptr ? info->extras : nullptr;
}

std::optional<image_t> MaskOf(const qpkPicture& picture) {
  const qpkPictureExtras* extras = ExtrasOf(picture);
  if (extras == nullptr || extras->mask == nullptr) return std::nullopt;
  return ImageOf(*extras->mask, QPK_FORMAT_I400);
}

status_t second_stream_painter_t::SetMainPicture(const qpkPicture& picture) {
  main_ = ImageOf(picture, QPK_FORMAT_I420);
  // Each main picture starts unturned, so a rotation set before this call is lost.
  rotation_ = QPK_ROTATION_0;
  return main_ ? kOk : kBadPicture;
}

status_t second_stream_painter_t::Merge(const qpkPicture& second, const qpkPicture& out) {
  job_t job;
  QPK_RETURN_IF_FAILED(TakeJob(second, job));
  const std::optional<image_t> target = ImageOf(out, QPK_FORMAT_I420);
  if (!target) return kBadPicture;
  if (target->Size() != job.main.Size()) return kSizesDiffer;

  const overlay_t placed = {colour_.Reshape(SizeOf(job.place), QPK_FORMAT_I420),
                            alpha_.Reshape(SizeOf(job.place), QPK_FORMAT_I400)};
  Render(job.second, placed);
  Copy(job.main, *target);
  Draw(placed, target->Part(job.place));
  return kOk;
}

status_t second_stream_painter_t::Cut(const qpkPicture& second, const qpkPicture& out) {
  job_t job;
  QPK_RETURN_IF_FAILED(TakeJob(second, job));
  const std::optional<overlay_t> target = OverlayOfXyuv(out);
  if (!target) return kBadPicture;
  // The output holds the place alone: a place of 320 by 180 needs a picture of that size, whatever
  // the main one measures.
  if (target->colour.Size() != SizeOf(job.place)) return kSizesDiffer;
  Render(job.second, *target);
  return kOk;
}

status_t second_stream_painter_t::TakeJob(const qpkPicture& second, job_t& job) {
  const std::optional<image_t> main = std::exchange(main_, std::nullopt);
  if (!main) return {QPK_ERROR_STATE, "no main picture is set"};
  const std::optional<image_t> colour = ImageOf(second, QPK_FORMAT_I420);
  if (!colour) return kBadPicture;
  const qpkPictureExtras* extras = ExtrasOf(second);
  if (extras == nullptr) return {QPK_ERROR_ARGUMENT, "the picture is no second stream"};
  // Merge takes this place as a part of the target, which has the main picture's size.
  if (!LiesInside(extras->place, main->Size())) return kOutsidePicture;
  job = {*main, {*colour, MaskOf(second)}, extras->place};
  return kOk;
}

void second_stream_painter_t::Render(const overlay_t& source, const overlay_t& target) {
  TurnAndScale(source.colour, target.colour);
  if (source.alpha) {
    TurnAndScale(*source.alpha, *target.alpha);
  } else {
    // Without this, alpha_ would still hold the mask of an earlier picture.
    FillPlane(target.alpha->planes[0], kOpaque);
  }
}

void second_stream_painter_t::TurnAndScale(const image_t& source, const image_t& target) {
  if (rotation_ == QPK_ROTATION_0) return scaler_.Scale(source, target);
  // The target has the place's shape, so turning comes first: 640 by 360 at a quarter turn becomes
  // 360 by 640 and is then scaled.
  const image_t& turned = turned_.Reshape(RotatedSize(source.Size(), rotation_), source.Format());
  Rotate(source, turned, rotation_);
  scaler_.Scale(turned, target);
}

}  // namespace qpk
