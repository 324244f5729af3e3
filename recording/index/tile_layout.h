// The ways of arranging a layout's tiles in its video area. Each takes a layout with the host's
// rectangles and leaves it with the planned ones.
#pragma once

#include <span>

#include "recording/index/index_record.h"

namespace qTarnel {

// The tiles after the main one.
inline std::span<layout_entry_t> Thumbnails(index_record_t& layout) {
  return std::span(layout.entries).subspan(1);
}
// Whether the thumbnails keep the place that the host gave them on the shared screen.
bool AnchorsThumbnails(const index_record_t& layout);

// A gallery, or a shared screen in `share_area` with thumbnails on it or in the column beside it.
void TileLayout(index_record_t& layout, extent_t share_area, float thumbnail_scale);
// A shared screen beside a gallery strip, whose tiles shrink to leave it some room.
void ShareThumbStrip(index_record_t& layout, float thumbnail_scale);
// A shared screen beside columns of thumbnails that never cover it.
void ShareSmallThumbs(index_record_t& layout, float thumbnail_scale);

// One tile that reaches out of the video area would cost the whole frame.
void DropThumbnailsOutside(index_record_t& layout);

}  // namespace qTarnel
