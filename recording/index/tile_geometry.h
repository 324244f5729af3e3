// The arithmetic of tiles in grids.
#pragma once

#include <span>

#include "recording/index/index_record.h"

namespace qTarnel {

inline constexpr extent_t kWideShape = {16, 9};
inline constexpr extent_t kSmallThumbnail = {224, 126};
inline constexpr extent_t kLargeThumbnail = {640, 360};

constexpr extent_t Times(extent_t size, int32_t factor) {
  return {size.width * factor, size.height * factor};
}
int32_t ScaledEven(int32_t side, float scale);
extent_t ScaledEven(extent_t size, float scale);

// The size of a thumbnail that the host gave this size.
extent_t TileTier(extent_t size);

struct grid_t {
  extent_t Size() const { return {columns * tile.width, rows * tile.height}; }
  // The same grid, turned where need be so that it is no wider than high, counted in tiles.
  grid_t Upright() const { return {std::min(columns, rows), std::max(columns, rows), tile}; }

  int32_t columns = 1;
  int32_t rows = 1;
  extent_t tile;
};

// These take a count of at least 1.
// As square as can be, of the largest 16:9 tiles that fit the area.
grid_t GalleryGrid(int32_t count, extent_t area);
// As few columns as the height allows, filled evenly.
grid_t ColumnGrid(int32_t count, extent_t tile, int32_t height);
// The rows and columns in which the host had arranged these thumbnails, at the first one's size.
grid_t HostGrid(std::span<const layout_entry_t> thumbnails);

enum class GridAlignment { kTop, kMiddle };

// Where tile `index` of `count` goes. The grid is centred across the area, as is a last row that
// isn't full.
rect_t PlaceTile(int32_t index, int32_t count, const rect_t& area, const grid_t& grid,
                 GridAlignment alignment);

}  // namespace qTarnel
