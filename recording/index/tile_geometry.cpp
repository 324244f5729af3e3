/*
 * Computes grids of equal tiles and the place of each tile in them. A grid comes from the area,
 * from the height alone or from the host's own positions, and PlaceTile then turns an index into a
 * rect by row and column.
 */
#include "recording/index/tile_geometry.h"

namespace qTarnel {
namespace {

int32_t DivideRoundingUp(int32_t count, int32_t group) { return (count + group - 1) / group; }

int32_t CentringOffset(int32_t room, int32_t length) {
  return EvenDown(std::max(room - length, 0) / 2);
}

}  // namespace

int32_t ScaledEven(int32_t side, float scale) {
  return EvenDown(Truncate(static_cast<float>(side) * scale));
}

extent_t ScaledEven(extent_t size, float scale) {
  return {ScaledEven(size.width, scale), ScaledEven(size.height, scale)};
}

extent_t TileTier(extent_t size) {
  // 160x90 becomes 224x126, 320x180 stays, and 800x450 becomes 640x360.
  if (IsEmpty(EvenDown(size)) || Area(size) < Area(kSmallThumbnail)) return kSmallThumbnail;
  return Area(size) <= Area(kLargeThumbnail) ? EvenDown(size) : kLargeThumbnail;
}

grid_t GalleryGrid(int32_t count, extent_t area) {
  int32_t columns = 1;
  while (columns * columns < count) ++columns;
  const int32_t rows = DivideRoundingUp(count, columns);

  // Compares the shapes without dividing. Five tiles in 1280x720 make 3 columns and 2 rows; 23040
  // < 34560, so the width limits, and the unit is 1280 / 3 / 16 = 26, for tiles of 416x234.
  const bool width_limits =
      rows * area.width * kWideShape.height < columns * area.height * kWideShape.width;
  const int32_t unit = width_limits ? area.width / columns / kWideShape.width
                                    : area.height / rows / kWideShape.height;
  return {columns, rows, EvenDown(Times(kWideShape, unit))};
}

grid_t ColumnGrid(int32_t count, extent_t tile, int32_t height) {
  // Seven tiles of height 126 in 720 fit five to a column, so they need 2 columns, which are then
  // filled as 4 rows. A tile higher than the area still gets a row.
  const int32_t columns = DivideRoundingUp(count, std::max(height / tile.height, 1));
  return {columns, DivideRoundingUp(count, columns), tile};
}

grid_t HostGrid(std::span<const layout_entry_t> thumbnails) {
  const rect_t& first = thumbnails.front().rect;
  grid_t grid = {.tile = SizeOf(first)};
  for (const layout_entry_t& thumbnail : thumbnails.subspan(1)) {
    if (thumbnail.rect.y == first.y) {
      ++grid.columns;
    } else if (thumbnail.rect.x == first.x) {
      ++grid.rows;
    }
  }
  // The first column may have gaps, so the rows must at least hold the count: 5 thumbnails in 2
  // columns need 3.
  grid.rows = std::max(grid.rows, DivideRoundingUp(thumbnails.size(), grid.columns));
  return grid;
}

rect_t PlaceTile(int32_t index, int32_t count, const rect_t& area, const grid_t& grid,
                 GridAlignment alignment) {
  const int32_t row = index / grid.columns;
  const int32_t in_row = count - row * grid.columns;
  const bool short_last_row = row > 0 && row == grid.rows - 1 && in_row < grid.columns;

  const int32_t left = short_last_row ? (area.width - in_row * grid.tile.width) / 2
                                      : CentringOffset(area.width, grid.Size().width);
  const int32_t top =
      alignment == GridAlignment::kMiddle ? CentringOffset(area.height, grid.Size().height) : 0;
  return RectAt({area.x + left + index % grid.columns * grid.tile.width,
                 area.y + top + row * grid.tile.height},
                grid.tile);
}

}  // namespace qTarnel
