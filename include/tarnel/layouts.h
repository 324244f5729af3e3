// Channels, and the layouts that say which of them the converted picture shows.
#pragma once

#include "tarnel/common.h"

// The converter works out each tile's place from the kind and the order of the tiles. In the kinds
// with a shared screen, that is the first tile.
enum qtnLayoutKind : uint32_t {
  QTN_LAYOUT_SPEAKER = 0,
  QTN_LAYOUT_GALLERY = 1,
  QTN_LAYOUT_SHARE_THUMBNAILS = 2,  // up to six cameras in a column
  QTN_LAYOUT_SHARE = 3,
  QTN_LAYOUT_SIDE_BY_SIDE = 4,  // also made of thumbnails that lie clear of an anchoring screen
  QTN_LAYOUT_EMPTY = 5,
  QTN_LAYOUT_SHARE_GALLERY = 6,  // up to 49 cameras in a strip
};

enum qtnTileFlag : uint32_t {
  QTN_TILE_ANCHOR = 0x1,        // a screen whose thumbnails are placed in its own coordinates
  QTN_TILE_OWN_CHANNEL = 0x2,   // set by the recorder
  QTN_TILE_KEEP_COLUMN = 0x4,   // an anchoring screen keeps its thumbnails in a column
  QTN_TILE_PLACEHOLDER = 0x8,   // shown at once, by its label while it has no picture
  QTN_TILE_NO_MASK = 0x10,      // the video mask does not apply
  QTN_TILE_SUB_TILE = 0x20,     // lies inside the container, or is the screen's second stream
  QTN_TILE_CONTAINER = 0x40,    // a first tile whose picture is the backdrop of the sub-tiles
  QTN_TILE_NO_LABEL = 0x80,     // of a sub-tile
  QTN_TILE_WIDESCREEN = 0x100,  // a sub-tile is fitted to 16:9
};

// A sub-tile's area is given in these fractions of its container.
inline constexpr int32_t QTN_WHOLE_CONTAINER = 65536;

enum qtnBlendMode : uint32_t {
  QTN_BLEND_DEFAULT = 0,
  QTN_BLEND_ALPHA = 1,
  QTN_BLEND_OPAQUE = 2,
};

// A channel as it is added or closed, or as a tile of a layout.
struct qtnChannelInfo {
  uint32_t type;  // qtnMediaType
  int32_t channel;
  int64_t time;
  uint32_t flags;  // qtnTileFlag
  qtnRect area;
  uint32_t value;  // cleared in a tile
  uint32_t meeting;

  // Tiles only.
  uint32_t blend_mode;  // qtnBlendMode
  uint32_t alpha_fill;  // 1: apply the video mask, and `alpha` on top of it
  float alpha;          // 0 invisible to 1 opaque
};
static_assert(sizeof(qtnChannelInfo) == 56 && offsetof(qtnChannelInfo, time) == 8 &&
              offsetof(qtnChannelInfo, area) == 20 && offsetof(qtnChannelInfo, meeting) == 40);

// One layout. Its tiles all carry the time from which it holds.
struct qtnChannelEntry {
  uint32_t code;  // qtnLayoutKind
  uint32_t word;  // the host's own
  int32_t count;
  uint32_t reserved;
  int64_t time;
  qtnChannelInfo* tiles;
};
static_assert(sizeof(qtnChannelEntry) == 32 && offsetof(qtnChannelEntry, time) == 16 &&
              offsetof(qtnChannelEntry, tiles) == 24);

// Several layouts at once. The recorder repeats the last table at every Resume.
struct qtnChannelTable {
  uint32_t reserved;
  int32_t count;
  int64_t time;
  qtnChannelEntry* entries;
};
static_assert(sizeof(qtnChannelTable) == 24 && offsetof(qtnChannelTable, entries) == 16);
