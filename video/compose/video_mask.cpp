/*
 * Supplies alpha pictures resized to a tile and faded to its level, and keeps them for reuse.
 * ApplyVideoMask first makes sure that the mask for the given time is loaded, then looks for a
 * faded copy of the right size and level and makes one if there is none.
 */
#include "video/compose/video_mask.h"

#include <algorithm>

namespace qTarnel {
namespace {

// More sizes and levels than one layout uses. Beyond them, all are made anew.
constexpr size_t kMostFadedMasks = 16;

}  // namespace

result_t faded_alpha_t::Make(picture_context_t& context, const picture_holder_t& source,
                             extent_t size, float wanted_level) {
  if (Is(size, wanted_level)) return kOk;
  // The old picture goes before anything can fail, so after a failure Is() does not take it for a
  // finished one.
  picture = {};
  picture_holder_t made = context.pool.Get(QPK_FORMAT_I400, size);
  if (!made.IsUsable()) return Result(0x181, Kind::kOutOfPictureMemory);
  if (ResizePicture(context, made, source) != QPK_OK) return Result(0xF89, Kind::kVppFailed);
  QTN_RETURN_IF_FAILED(AlphaOpInPlace(context, AlphaFill::kScale, made, wanted_level));
  *this = {std::move(made), wanted_level};
  return kOk;
}

result_t video_mask_t::ApplyVideoMask(picture_pair_t& pair, int64_t time, float level) {
  QTN_RETURN_IF_FAILED(LoadMaskAt(time));
  const extent_t size = pair.colour.Size();
  auto faded = std::ranges::find_if(faded_, [&](const auto& one) { return one.Is(size, level); });
  if (faded == faded_.end()) {
    faded_alpha_t made;
    QTN_RETURN_IF_FAILED(made.Make(context_.pictures, mask_.Picture().alpha, size, level));
    // The seventeenth combination empties the whole list, and those still needed are made again on
    // demand.
    if (faded_.size() == kMostFadedMasks) faded_.clear();
    faded = faded_.insert(faded_.end(), std::move(made));
  }
  pair.alpha = faded->picture;
  return kOk;
}

result_t video_mask_t::LoadMaskAt(int64_t time) {
  const resource_mgr_t& masks = context_.index->VideoMasks();
  if (!masks.Has(kVideoMaskKey)) return Result(0xF5E, Kind::kNotReady);
  const auto* unit = dynamic_cast<const videomask_unit_t*>(masks.GetAt(kVideoMaskKey, time));
  // A missing unit and one of another type both end here, since the cast gives null for either.
  if (unit == nullptr) return Result(0xF64, Kind::kBadArgument);
  if (mask_.Holds(unit->Desc().time)) return kOk;
  // Faded copies are matched by size and level alone, so those of the old mask would be taken for
  // the new one's. They go before the load, so none remain if it fails.
  faded_.clear();
  return mask_.Load(context_.lib, unit->Desc().time, unit->Bitmap());
}

}  // namespace qTarnel
