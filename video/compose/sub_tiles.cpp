/*
 * Turns the fractional rectangles of sub-tiles into canvas pixels and closes the gaps that fitting
 * to 16:9 leaves. PlaceSubTiles converts, filters, moves and fits the tiles one by one, and then
 * hands the whole list to ReflowFittedTiles if every tile allows it. That function groups pointers
 * to the rectangles by size, and Reflow rewrites them in place, so the list must not grow or
 * shrink in between.
 */
#include "video/compose/sub_tiles.h"

#include <algorithm>
#include <map>

#include "video/compose/placement.h"

namespace qTarnel {
namespace {

constexpr extent_t kWidescreen = {16, 9};

using tile_group_t = std::vector<rect_t*>;

bool IsFitted(const layout_entry_t& tile) {
  return tile.channel != QTN_NO_CHANNEL && IsWidescreen(tile);
}

// One tile that fails this test stops the reflow for the whole list. A tile without a channel
// fails it too.
bool AllowsReflow(const layout_entry_t& tile) {
  return tile.channel != QTN_NO_CHANNEL &&
         (IsWidescreen(tile) || tile.IsShare() || IsUnlabelled(tile));
}

// The group must not be empty and its tiles must share one size, since only origins are compared
// and the first tile's size is added once at the end.
rect_t BoundingBox(const tile_group_t& group) {
  point_t first = OriginOf(*group.front());
  point_t last = first;
  for (const rect_t* tile : group) {
    first = {std::min(first.x, tile->x), std::min(first.y, tile->y)};
    last = {std::max(last.x, tile->x), std::max(last.y, tile->y)};
  }
  const extent_t size = SizeOf(*group.front());
  return RectAt(first, {last.x - first.x + size.width, last.y - first.y + size.height});
}

// Packs tiles of one size into touching rows, centred in their bounding box. False, with nothing
// moved, when they would not fit.
bool Reflow(const tile_group_t& group) {
  const extent_t size = SizeOf(*group.front());
  const rect_t box = BoundingBox(group);
  std::map<int32_t, tile_group_t> rows;
  // Tiles share a row only when their y is exactly equal. Within a row they keep the order of the
  // list, not that of their x.
  for (rect_t* tile : group) rows[tile->y].push_back(tile);

  const auto spare_width = [&](const auto& row) {
    return box.width - std::ssize(row.second) * size.width;
  };
  const int64_t spare_height = box.height - std::ssize(rows) * size.height;
  if (spare_height < 0) return false;
  if (std::ranges::any_of(rows, [&](const auto& row) { return spare_width(row) < 0; })) {
    return false;
  }

  // Two 640x360 tiles at y 60 and 540 have a box 840 high, which leaves 120 spare. The rows then
  // start at 120 and 480 and touch.
  int32_t y = EvenDown(box.y + static_cast<int32_t>(spare_height / 2));
  for (const auto& row : rows) {
    int32_t x = EvenDown(box.x + static_cast<int32_t>(spare_width(row) / 2));
    for (rect_t* tile : row.second) {
      *tile = RectAt({x, y}, size);
      x += size.width;
    }
    y += size.height;
  }
  return true;
}

void ReflowFittedTiles(std::vector<layout_entry_t>& tiles) {
  std::map<std::pair<int32_t, int32_t>, tile_group_t> by_size;
  for (layout_entry_t& tile : tiles) {
    if (IsFitted(tile)) by_size[{tile.rect.width, tile.rect.height}].push_back(&tile.rect);
  }
  // Groups come in order of width, then height. The first one that does not fit ends the pass, and
  // those before it stay moved.
  for (const auto& [size, group] : by_size) {
    if (!Reflow(group)) return;
  }
}

}  // namespace

std::vector<layout_entry_t> PlaceSubTiles(const std::vector<layout_entry_t>& extras,
                                          const rect_t& container) {
  std::vector<layout_entry_t> tiles;
  for (layout_entry_t tile : extras) {
    tile.rect = FractionRectToPixels(tile.rect, SizeOf(container));
    // The tile is still relative to the container here, so it is compared with a rectangle at the
    // origin. Only then is it moved onto the canvas.
    if (IsRectOutside(tile.rect, RectOf(SizeOf(container)))) continue;
    tile.rect = MovedBy(tile.rect, OriginOf(container));
    if (IsFitted(tile)) tile.rect = FittedInto(tile.rect, kWidescreen);
    tiles.push_back(tile);
  }
  if (std::ranges::all_of(tiles, AllowsReflow)) ReflowFittedTiles(tiles);
  return tiles;
}

}  // namespace qTarnel
