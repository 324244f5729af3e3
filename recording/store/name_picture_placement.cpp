// The look-ups of channel_info_mgr_t that say which name picture a tile shows, and where.
#include "recording/store/channel_info_mgr.h"

namespace qTarnel {
namespace {

// Areas are compared, not sides: 160 x 90 also makes 14400 pixels, so such a tile shows no placed
// label either.
constexpr int64_t kLargestTileWithoutPlacedLabel = Area({120, 120});
constexpr int64_t kSmallestTileForFullResolution = Area({640, 360});

// The label sits at the tile's bottom, at its own size.
std::optional<rect_t> PlaceUnscaled(extent_t target, extent_t size, LabelAlignment alignment) {
  if (!Contains(RectOf(target), RectOf(size))) return std::nullopt;
  const int32_t x = alignment == LabelAlignment::kCentre ? (target.width - size.width) / 2 : 0;
  // One row stays free below the label. In a tile of 320 x 180, a centred label of 100 x 20 gets x
  // = 110 and y = 159, before rounding. A label as high as the tile would give -1, which is lifted
  // to 0.
  const int32_t y = std::max(target.height - size.height - 1, 0);
  return RectAt({EvenDown(x), EvenDown(y)}, EvenDown(size));
}

// Centres a scaled rectangle along the side on which the tile has room to spare.
void TrimToAspect(extent_t target, extent_t base, rect_t& rect) {
  const float across = Ratio(target.width, base.width);
  const float down = Ratio(target.height, base.height);
  // The scale fits the tighter side, so the spare room is on the other. A base of 320 x 180 on a
  // tile of 640 x 480 has ratios 2 and 2.67, so a scaled height of 200 moves to y = 140.
  if (down > across) rect.y = EvenDown((target.height - rect.height) / 2);
  if (across > down) rect.x = EvenDown((target.width - rect.width) / 2);
}

}  // namespace

placed_picture_t channel_info_mgr_t::GetNamePic0At(channel_key_t key, int64_t time,
                                                   const rect_t& tile, LabelAlignment alignment) {
  const std::lock_guard lock(lock_);
  const name_picture_t* picture = NamePictureAt(key, time, QTN_USER_LABEL);
  if (picture == nullptr) return {};

  const channel_entry_t& entry = picture->full;
  // Without a base there is nothing to scale by, and `ScaleRegion` would refuse it, so this case
  // must be settled first.
  if (entry.base.width == 0 || entry.base.height == 0) {
    const std::optional<rect_t> place = PlaceUnscaled(SizeOf(tile), SizeOf(entry.rect), alignment);
    return place ? HandOut(key, entry, tile, *place) : placed_picture_t{};
  }
  rect_t place = entry.rect;
  if (Failed(ScaleRegion(SizeOf(tile), entry.base, place))) return {};
  return HandOut(key, entry, tile, place);
}

placed_picture_t channel_info_mgr_t::GetNamePic1At(channel_key_t key, int64_t time,
                                                   const rect_t& tile) {
  const int64_t area = Area(SizeOf(tile));
  if (area <= kLargestTileWithoutPlacedLabel) return {};

  const std::lock_guard lock(lock_);
  const name_picture_t* picture = NamePictureAt(key, time, QTN_USER_PLACED_LABEL);
  if (picture == nullptr) return {};

  // A tile of 320 x 180 is below the limit and takes the low resolution if there is one; exactly
  // 640 x 360 takes the full one.
  const bool low_res = area < kSmallestTileForFullResolution && picture->low_res;
  const channel_entry_t& entry = low_res ? *picture->low_res : picture->full;
  rect_t place = entry.rect;
  if (Failed(ScaleRegion(SizeOf(tile), entry.base, place))) return {};
  return HandOut(key, entry, tile, place);
}

placed_picture_t channel_info_mgr_t::GetNamePic2At(channel_key_t key, int64_t time,
                                                   const rect_t& tile) {
  const std::lock_guard lock(lock_);
  const name_picture_t* picture = NamePictureAt(key, time, QTN_USER_AVATAR_LABEL);
  if (picture == nullptr) return {};

  const channel_entry_t& entry = picture->full;
  rect_t place = entry.rect;
  if (Failed(ScaleRegion(SizeOf(tile), entry.base, place))) return {};
  // Needs the scaled sizes, and a base that `ScaleRegion` has found not to be empty.
  TrimToAspect(SizeOf(tile), entry.base, place);
  return HandOut(key, entry, tile, place);
}

// Null when there is none, or none any more.
const channel_info_mgr_t::name_picture_t* channel_info_mgr_t::NamePictureAt(
    channel_key_t key, int64_t time, qtnUserInfoKind kind) const {
  // The caller must hold `lock_` for as long as it uses the result, which points into the list.
  const auto found = name_pictures_[kind].find(key.Participant());
  if (time < 1 || found == name_pictures_[kind].end()) return nullptr;
  const name_picture_t* picture = found->second.At(time);
  return picture != nullptr && !picture->full.ended ? picture : nullptr;
}

// Takes a rectangle from a tile of the base size to one of the target size.
result_t channel_info_mgr_t::ScaleRegion(extent_t target, extent_t base, rect_t& rect) {
  if (IsEmpty(base) || rect.x >= base.width || rect.y >= base.height) {
    if (scaling_failures_.Spend()) {
      LogError("[Q%d]:rc(%d,%d,%d,%d), B:w*h(%d,%d)", 1857, rect.x, rect.y, rect.width, rect.height,
               base.width, base.height);
    }
    return Result(0x742, Kind::kBadArgument);
  }

  // The smaller ratio keeps the shape and fits both sides. From 320 x 180 to 480 x 270 the scale
  // is 1.5, so a width of 101 becomes 151.5, then 151, then 150.
  const double scale = std::min(Ratio(target.width, base.width), Ratio(target.height, base.height));
  const auto scaled = [scale](int32_t value) { return EvenDown(Truncate(value * scale)); };
  rect = {scaled(rect.x), scaled(rect.y), scaled(rect.width), scaled(rect.height)};
  // A rectangle that begins inside the base may still reach past its edge, so the scaled one is
  // checked too.
  if (Contains(RectOf(target), rect)) return kOk;

  if (scaling_failures_.Spend()) {
    LogError("[Q%d]:rc(%d,%d,%d,%d), T:w*h(%d,%d)", 1891, rect.x, rect.y, rect.width, rect.height,
             target.width, target.height);
  }
  return Result(0x764, Kind::kBadArgument);
}

placed_picture_t channel_info_mgr_t::HandOut(channel_key_t key, const channel_entry_t& entry,
                                             const rect_t& tile, const rect_t& place) {
  const picture_block_t picture = entry.picture.Bytes();
  // One slot serves both resolutions of a kind, and addresses are compared, not pixels: a first
  // picture meets null and a switch of resolution meets another address, so both count as changed.
  const uint8_t*& last = states_[key.Participant()].handed_out[entry.kind];
  return {.picture = picture,
          .time = entry.time,
          .rect = RectAt({tile.x + place.x, tile.y + place.y}, SizeOf(place)),
          .changed = std::exchange(last, picture.data()) != picture.data()};
}

}  // namespace qTarnel
