// Finds the places of one layout's tiles on the canvas, tile by tile in the layout's order. The
// index has planned them; what it could not know is the size of a shared screen's picture, which
// decides where the screen lies, and with it the thumbnails that are anchored to it.
#pragma once

#include <optional>

#include "recording/index/index_record.h"
#include "video/compose/channel.h"
#include "video/compose/placement.h"

namespace qTarnel {

// How a shared screen of a single layer is shown.
enum class ShareFit {
  kOwnSize,  // pixel for pixel
  kTile,     // scaled to its tile
};

class tile_placer_t {
 public:
  tile_placer_t(const index_record_t& layout, const rect_t& area, ShareFit share_fit)
      : layout_(layout), area_(area), share_fit_(share_fit) {}

  // `picture` is the size of what the channel shows. The place may reach outside the area.
  rect_t Place(const layout_entry_t& tile, const mc_channel_t& channel, extent_t picture);

  bool FitsToTile(const mc_channel_t& channel) const;
  // That of the last shared screen placed.
  const placement_t& ScreenPlacement() const { return screen_; }
  point_t Shift() const { return shift_.value_or(point_t{}); }

 private:
  bool IsAnchor(const layout_entry_t& tile, const mc_channel_t& channel) const;
  rect_t PlaceAlone(const layout_entry_t& tile, const mc_channel_t& channel,
                    extent_t picture) const;
  rect_t FollowAnchor(const rect_t& place);
  point_t LimitShift(point_t shift) const;

  const index_record_t& layout_;
  const rect_t area_;
  const ShareFit share_fit_;
  placement_t screen_;
  bool anchored_ = false;
  std::optional<point_t> shift_;  // what the anchor did to the first tile that followed it
};

}  // namespace qTarnel
