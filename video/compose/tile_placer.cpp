/*
 * Works out where each tile of a layout goes, with state that builds up from call to call. Place
 * first finds a tile's position on its own and, for a screen, records how its picture lies there.
 * Once an anchor has been placed, all later tiles are moved by one shared shift, so tiles must
 * come in the layout's order and a placer serves one layout only.
 */
#include "video/compose/tile_placer.h"

#include <algorithm>
#include <span>

namespace qTarnel {

rect_t tile_placer_t::Place(const layout_entry_t& tile, const mc_channel_t& channel,
                            extent_t picture) {
  const rect_t place = PlaceAlone(tile, channel, picture);
  if (channel.IsScreen()) {
    screen_ = ComputePlacement(picture, place,
                               FitsToTile(channel) ? Scaling::kFitAspect : Scaling::kNone);
  }
  if (anchored_) return FollowAnchor(place);
  // This is set after the check above, so the anchor itself is not shifted, only the tiles after
  // it.
  anchored_ = IsAnchor(tile, channel);
  return place;
}

bool tile_placer_t::FitsToTile(const mc_channel_t& channel) const {
  return channel.Has(kChannelTwoLayer) ||
         (channel.IsSingleLayerScreen() && share_fit_ == ShareFit::kTile);
}

bool tile_placer_t::IsAnchor(const layout_entry_t& tile, const mc_channel_t& channel) const {
  return tile.Has(QTN_TILE_ANCHOR) && channel.IsSingleLayerScreen() &&
         layout_.kind == QTN_LAYOUT_SHARE_THUMBNAILS;
}

rect_t tile_placer_t::PlaceAlone(const layout_entry_t& tile, const mc_channel_t& channel,
                                 extent_t picture) const {
  // A negative side width counts as no column.
  const int32_t column = std::max(layout_.side_width, 0);
  if (tile.Has(QTN_TILE_CONTAINER) && layout_.entries.size() == 1) {
    return CentredBeside(SizeOf(tile.rect), area_, 0);
  }
  // This is tested before the plain screen case, because a screen scaled to its tile is centred by
  // the tile's size and not by its picture's.
  if (FitsToTile(channel)) return CentredBeside(SizeOf(tile.rect), area_, column);
  if (channel.IsScreen())
    return CentredBeside(picture, area_, IsAnchor(tile, channel) ? 0 : column);
  return MovedBy(tile.rect, OriginOf(area_));
}

// Only the first tile is mapped. The others move with it, so that they still touch.
rect_t tile_placer_t::FollowAnchor(const rect_t& place) {
  if (!shift_) {
    rect_t mapped = place;
    const bool inside = MapRectOrigin(mapped, screen_, area_);
    // The shift is worked out once and kept, even when it is zero because the tile could not be
    // mapped into the area.
    shift_ = inside ? LimitShift({mapped.x - place.x, mapped.y - place.y}) : point_t{};
  }
  return MovedBy(place, *shift_);
}

// No thumbnail is pushed over the edge of the area.
point_t tile_placer_t::LimitShift(point_t shift) const {
  // The first entry is left out, so the list must hold at least one.
  for (const layout_entry_t& tile : std::span(layout_.entries).subspan(1)) {
    const rect_t& rect = tile.rect;
    if (IsRectOutside(rect, RectOf(SizeOf(area_)))) continue;
    // In an area 1280 wide, a tile 320 wide at x 900 allows shifts from -900 to 60. For a tile
    // that lies inside, the range includes 0, so it can only shorten the shift.
    shift.x = std::clamp(shift.x, -EvenDown(rect.x), EvenDown(area_.width - rect.width - rect.x));
    shift.y = std::clamp(shift.y, -EvenDown(rect.y), EvenDown(area_.height - rect.height - rect.y));
  }
  return shift;
}

}  // namespace qTarnel
