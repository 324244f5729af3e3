// A layout as the index has planned it: what the picture shows from a time on, and where.
#pragma once

#include <memory>
#include <vector>

#include "foundation/geometry.h"
#include "pipeline/channel_key.h"
#include "tarnel/layouts.h"

namespace qTarnel {

// A set of layout kinds has a bit for each. A recorded kind may be any 16-bit number.
constexpr uint32_t LayoutBit(int32_t kind) {
  constexpr int32_t kBits = 32;
  return kind >= 0 && kind < kBits ? uint32_t{1} << kind : 0;
}
inline constexpr uint32_t kCameraLayouts =
    LayoutBit(QTN_LAYOUT_SPEAKER) | LayoutBit(QTN_LAYOUT_GALLERY);
inline constexpr uint32_t kShareLayouts =
    LayoutBit(QTN_LAYOUT_SHARE_THUMBNAILS) | LayoutBit(QTN_LAYOUT_SHARE) |
    LayoutBit(QTN_LAYOUT_SIDE_BY_SIDE) | LayoutBit(QTN_LAYOUT_SHARE_GALLERY);

// The kind of a view head.
inline constexpr int32_t kViewHeadKind = -1;

// One tile.
struct layout_entry_t {
  bool Has(qtnTileFlag flag) const { return (flags & flag) != 0; }
  bool IsShare() const { return type == QTN_MEDIA_SHARE; }

  uint32_t meeting = 0;
  int32_t channel = QTN_NO_CHANNEL;
  int64_t time = 0;
  uint32_t type = 0;   // qtnMediaType
  uint32_t flags = 0;  // qtnTileFlag
  // Inside the video area, and counted from its corner. That of an extra is as the host gave it.
  rect_t rect = {};
  uint32_t compose_flags = 0;
  uint32_t blend_mode = 0;  // qtnBlendMode
  uint32_t alpha_fill = 0;
  float alpha = 0;  // 0 to 1
};

struct index_record_t;
// A planned record never changes, so whoever needs it shares it: the same pointer, the same layout.
using layout_ptr_t = std::shared_ptr<const index_record_t>;

// A layout, or a view head: the summary of a run of layouts that keep to the cameras, or to one
// shared screen. A head's first entry is the view's main tile, at the size of its largest picture.
struct index_record_t {
  bool IsUsable() const { return time != 0 && kind >= 0 && count != 0 && !entries.empty(); }
  bool IsOfKinds(uint32_t layout_bits) const { return (LayoutBit(kind) & layout_bits) != 0; }
  bool ShowsShare() const { return !entries.empty() && entries.front().IsShare(); }

  int64_t time = 0;
  int32_t kind = 0;        // qtnLayoutKind
  int32_t count = 0;       // of the entries; of a head, the most that one of its layouts has
  int32_t side_width = 0;  // of the thumbnail column beside a shared screen
  uint32_t head_bits = 0;  // of a head: the kinds of its layouts
  layout_ptr_t head;       // of a layout
  std::vector<layout_entry_t> entries;     // the main tile first; no other is a shared screen
  std::vector<layout_entry_t> extras;      // sub-tiles and second streams
  int32_t extra_channel = QTN_NO_CHANNEL;  // of the last QTN_TILE_SUB_TILE
  uint32_t control = 0;                    // qtnCtrlInfo's value
  uint32_t flash = 0;                      // qtnFlashDetectInfo's value
  extent_t share_size;                     // of the shared screen's tile as the host gave it
  int64_t transparency_time = 0;
  uint32_t transparency = 0;     // qtnVideoTransparencyInfo's value
  float transparency_level = 0;  // 0 to 1
  rect_t video_area = {};        // where the tiles go in the output picture
};

}  // namespace qTarnel
