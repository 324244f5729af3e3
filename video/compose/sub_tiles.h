// Where the sub-tiles of a layout go inside their container.
#pragma once

#include <vector>

#include "recording/index/index_record.h"

namespace qTarnel {

inline bool IsWidescreen(const layout_entry_t& tile) {
  return tile.Has(QTN_TILE_SUB_TILE) && tile.Has(QTN_TILE_WIDESCREEN);
}

inline bool IsUnlabelled(const layout_entry_t& tile) {
  return tile.Has(QTN_TILE_SUB_TILE) && tile.Has(QTN_TILE_NO_LABEL);
}

// The sub-tiles that lie inside the container, in canvas pixels. Fitting tiles to 16:9 opens gaps
// between them, so those of one size are moved together again, unless a tile that is neither a
// shared screen nor unlabelled might get in their way.
std::vector<layout_entry_t> PlaceSubTiles(const std::vector<layout_entry_t>& extras,
                                          const rect_t& container);

}  // namespace qTarnel
