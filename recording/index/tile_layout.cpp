/*
 * Gives each tile of a layout its rect within video_area, which has to be set beforehand.
 * TileLayout centres galleries and puts a screen's thumbnails at the right edge or at the host's
 * place. ShareThumbStrip and ShareSmallThumbs choose a grid for a strip at the right, and
 * ShareBesideStrip gives the screen the rest. All of them read the host's rects from the entries
 * and overwrite them, so a layout is tiled once, and DropThumbnailsOutside follows.
 */
#include "recording/index/tile_layout.h"

#include "recording/index/tile_geometry.h"

namespace qTarnel {
namespace {

// A gallery strip's tiles are multiples of this.
constexpr extent_t kStripTileStep = {160, 90};
constexpr int32_t kStripGap = 8;
// With no more than this left beside a strip, the screen lies behind it instead.
constexpr int32_t kUselessShareWidth = 64;

extent_t VideoSize(const index_record_t& layout) { return SizeOf(layout.video_area); }

void Resize(rect_t& rect, extent_t size) { rect = RectAt(OriginOf(rect), size); }

void PlaceTiles(std::span<layout_entry_t> tiles, const rect_t& area, const grid_t& grid,
                GridAlignment alignment) {
  const int32_t count = tiles.size();
  for (int32_t i = 0; i < count; ++i) tiles[i].rect = PlaceTile(i, count, area, grid, alignment);
}

// Where something of this length starts when it ends at the edge.
int32_t AgainstEdge(int32_t edge, int32_t length) { return EvenDown(std::max(edge - length, 0)); }

void PlaceShare(index_record_t& layout, extent_t size) {
  layout_entry_t& share = layout.entries.front();
  // The host's size for the screen is saved before the rect is overwritten; the thumbnail code
  // still needs it.
  layout.share_size = SizeOf(share.rect);
  share.rect = RectOf(size);
}

void ThumbsOverlay(index_record_t& layout, const grid_t& host_grid) {
  const grid_t grid = host_grid.Upright();
  const point_t corner = {AgainstEdge(VideoSize(layout).width, grid.Size().width), 0};
  PlaceTiles(Thumbnails(layout), RectAt(corner, grid.Size()), grid, GridAlignment::kTop);
}

void ThumbsSideBySide(index_record_t& layout, grid_t grid) {
  // Thumbnails that would not fit on the screen as the host sized it shrink to the small size at
  // most.
  if (!Contains(RectOf(layout.share_size), RectOf(grid.Size()))) {
    grid.tile = Smaller(grid.tile, kSmallThumbnail);
  }
  const rect_t& first = Thumbnails(layout).front().rect;
  const extent_t area = VideoSize(layout);
  const extent_t strip = grid.Size();
  // Keeps the host's corner unless the strip would stick out: in a width of 1280, a strip of 448
  // can start at 832 at most, so a host x of 1001 becomes 832. AgainstEdge never goes below 0,
  // which keeps the bounds in order.
  const point_t corner = {std::clamp(EvenDown(first.x), 0, AgainstEdge(area.width, strip.width)),
                          std::clamp(EvenDown(first.y), 0, AgainstEdge(area.height, strip.height))};
  PlaceTiles(Thumbnails(layout), RectAt(corner, strip), grid, GridAlignment::kTop);
}

void ShareWithThumbnails(index_record_t& layout, extent_t share_area, float thumbnail_scale) {
  const extent_t area = VideoSize(layout);
  const bool fills_area = layout.entries.front().Has(QTN_TILE_CONTAINER) || IsEmpty(share_area);
  PlaceShare(layout, fills_area ? area : share_area);
  const bool has_host_place =
      !IsEmpty(layout.share_size) && Contains(RectOf(area), RectOf(layout.share_size));
  // Has to come before AnchorsThumbnails is asked: with the kind changed, it returns false and the
  // thumbnails go to the right edge instead of the host's place.
  if (!has_host_place && layout.kind == QTN_LAYOUT_SHARE_THUMBNAILS) layout.kind = QTN_LAYOUT_SHARE;

  const std::span<layout_entry_t> thumbnails = Thumbnails(layout);
  if (thumbnails.empty()) return;
  rect_t& first = thumbnails.front().rect;
  // Resized before HostGrid reads the tile size from it. The origin stays, for the grid count and
  // for ThumbsSideBySide.
  Resize(first, TileTier(ScaledEven(SizeOf(first), thumbnail_scale)));
  if (AnchorsThumbnails(layout)) {
    ThumbsSideBySide(layout, HostGrid(thumbnails));
  } else {
    ThumbsOverlay(layout, HostGrid(thumbnails));
  }
}

// Puts the thumbnails at the right edge, and the screen in what is left.
void ShareBesideStrip(index_record_t& layout, const grid_t& grid, GridAlignment alignment,
                      int32_t gap) {
  const extent_t area = VideoSize(layout);
  const int32_t width = std::min(area.width, grid.Size().width);
  const rect_t strip = {AgainstEdge(area.width, width), 0, width, area.height};
  layout.side_width = width;
  PlaceTiles(Thumbnails(layout), strip, grid, alignment);
  // In 1920x1080 with a strip of 320 and a gap of 8, the strip starts at 1600 and the screen gets
  // 1592x1080.
  PlaceShare(layout, strip.x > kUselessShareWidth ? extent_t{strip.x - gap, area.height} : area);
}

void ShareAlone(index_record_t& layout) {
  layout.side_width = 0;
  PlaceShare(layout, VideoSize(layout));
}

grid_t StripGrid(int32_t count, int32_t host_width, extent_t area, float scale) {
  constexpr double kNearlyEnough = 0.2;
  const float wanted = static_cast<float>(host_width) * scale / kStripTileStep.width;
  // Rounds down, unless the next step is at most 0.2 away: a width of 300 is 1.875 steps and gives
  // 2, while 280 is 1.75 and gives 1.
  int32_t steps = std::max(Truncate(wanted + kNearlyEnough), 1);
  // Captures `steps` by reference, so each call below gives the grid for its current value.
  const auto grid = [&] { return ColumnGrid(count, Times(kStripTileStep, steps), area.height); };

  // Leaves the screen at least one step of 160, except that a strip at one step is accepted
  // however wide it is.
  const int32_t room = area.width - kStripTileStep.width;
  // A strip may end up filling the room exactly, but not start out so.
  if (steps > 1 && grid().Size().width == room) --steps;
  while (steps > 1 && grid().Size().width > room) --steps;
  return grid();
}

}  // namespace

bool AnchorsThumbnails(const index_record_t& layout) {
  const layout_entry_t& main = layout.entries.front();
  // The planner asks this too, and sets no column aside when it is true; both must agree on where
  // the thumbnails go.
  return layout.kind == QTN_LAYOUT_SHARE_THUMBNAILS && main.IsShare() &&
         main.Has(QTN_TILE_ANCHOR) && !main.Has(QTN_TILE_KEEP_COLUMN);
}

void TileLayout(index_record_t& layout, extent_t share_area, float thumbnail_scale) {
  if (layout.ShowsShare()) return ShareWithThumbnails(layout, share_area, thumbnail_scale);
  const extent_t area = VideoSize(layout);
  PlaceTiles(layout.entries, RectOf(area), GalleryGrid(layout.count, area), GridAlignment::kMiddle);
}

void ShareThumbStrip(index_record_t& layout, float thumbnail_scale) {
  const std::span<layout_entry_t> thumbnails = Thumbnails(layout);
  if (thumbnails.empty()) return ShareAlone(layout);
  const grid_t grid = StripGrid(thumbnails.size(), thumbnails.front().rect.width, VideoSize(layout),
                                thumbnail_scale);
  ShareBesideStrip(layout, grid, GridAlignment::kMiddle, kStripGap);
}

void ShareSmallThumbs(index_record_t& layout, float thumbnail_scale) {
  const std::span<layout_entry_t> thumbnails = Thumbnails(layout);
  if (thumbnails.empty()) return ShareAlone(layout);
  const extent_t area = VideoSize(layout);
  const extent_t tile = TileTier(ScaledEven(SizeOf(thumbnails.front().rect), thumbnail_scale));
  grid_t grid = ColumnGrid(thumbnails.size(), tile, area.height);
  // The strip has to leave the screen more than 224. In a width of 1280, two columns of 640 exceed
  // 1056, so the small tiles are used.
  if (grid.Size().width >= area.width - kSmallThumbnail.width) {
    grid = ColumnGrid(thumbnails.size(), kSmallThumbnail, area.height);
  }
  ShareBesideStrip(layout, grid, GridAlignment::kTop, 0);
}

void DropThumbnailsOutside(index_record_t& layout) {
  const rect_t area = RectOf(VideoSize(layout));
  const auto is_outside = [&](const layout_entry_t& tile) { return !Contains(area, tile.rect); };
  std::vector<layout_entry_t>& tiles = layout.entries;
  // Starts at the second entry, so the main tile stays wherever it lies; the layout needs at least
  // one entry. The count is then set again to match.
  tiles.erase(std::remove_if(tiles.begin() + 1, tiles.end(), is_outside), tiles.end());
  layout.count = tiles.size();
}

}  // namespace qTarnel
