/*
 * Each view's head is summed up from its layouts: the largest tile count, a bit for each kind met,
 * and a main tile sized by key frames. ShareOnly and ForceShareKind show in the heads only when
 * they run before FinalizeHeads. That one needs the views in time order, because they all draw on
 * the same stream sizes.
 */
#include "recording/index/view_heads.h"

namespace qTarnel {
namespace {

// Bits of a head beside those of its layouts' kinds.
constexpr uint32_t kHeadKeepsColumn = 1 << 24;
constexpr uint32_t kHeadSideBySide = 1 << 26;

bool Touches(const rect_t& a, const rect_t& b) {
  // Equality counts: with Right(b) at 100, an a.x of 100 still touches and 101 does not.
  return a.x <= Right(b) && b.x <= Right(a) && a.y <= Bottom(b) && b.y <= Bottom(a);
}

// Whether the host has put the thumbnails clear of the screen that anchors them.
bool IsSideBySide(const index_record_t& layout) {
  if (layout.kind != QTN_LAYOUT_SHARE_THUMBNAILS || layout.entries.size() < 2) return false;
  const layout_entry_t& share = layout.entries.front();
  if (!share.IsShare() || !share.Has(QTN_TILE_ANCHOR)) return false;
  if (share.rect.x < 0 || share.rect.y < 0) return true;
  if (share.rect.width == 0 || share.rect.height == 0) return false;
  return !Touches(share.rect, layout.entries[1].rect) &&
         !Touches(share.rect, layout.entries.back().rect);
}

void AddToHead(const index_record_t& layout, index_record_t& head) {
  head.count = std::max(head.count, layout.count);
  head.head_bits |= LayoutBit(layout.kind);
  if (layout.entries.front().Has(QTN_TILE_KEEP_COLUMN)) {
    head.head_bits |= kHeadKeepsColumn;
  } else if (IsSideBySide(layout)) {
    head.head_bits |= kHeadSideBySide;
  }
}

void MarkSideBySide(view_t& view) {
  for (index_record_t& layout : view.layouts) {
    if (layout.kind == QTN_LAYOUT_SHARE_THUMBNAILS) layout.kind = QTN_LAYOUT_SIDE_BY_SIDE;
  }
}

// The key frames before `limit` belong to this view, whether or not it shows them.
extent_t HeadSize(const layout_entry_t& main, stream_sizes_t& sizes, int64_t limit) {
  const extent_t share = sizes.TakeShareSize(main.channel, limit);
  const extent_t camera = sizes.TakeCameraSize(limit);
  return main.IsShare() ? share : camera;
}

void FinalizeHead(view_t& view, stream_sizes_t& sizes, int64_t limit) {
  // A copy, so the first layout keeps its own rectangle and its column flag, which AddToHead still
  // has to read.
  layout_entry_t main = view.layouts.front().entries.front();
  main.flags &= ~QTN_TILE_KEEP_COLUMN;
  main.rect = RectOf(HeadSize(main, sizes, limit));
  view.head.time = view.layouts.front().time;
  view.head.entries = {main};

  for (const index_record_t& layout : view.layouts) AddToHead(layout, view.head);
  // Comes after the loop: one such layout converts every thumbnail layout of the view, while the
  // head keeps the bit of their former kind.
  if ((view.head.head_bits & kHeadSideBySide) != 0) MarkSideBySide(view);
}

}  // namespace

void ShareOnly(std::span<view_t> views) {
  for (view_t& view : views) {
    for (index_record_t& layout : view.layouts) {
      if (!layout.ShowsShare() || layout.count == 1) continue;
      layout.entries.resize(1);
      layout.count = 1;
      if (layout.kind == QTN_LAYOUT_SHARE_GALLERY) layout.kind = QTN_LAYOUT_SHARE;
    }
  }
}

void ForceShareKind(std::span<view_t> views) {
  for (view_t& view : views) {
    for (index_record_t& layout : view.layouts) {
      // A layout made plain here no longer passes IsSideBySide when the heads are filled in.
      if (layout.ShowsShare() && layout.kind != QTN_LAYOUT_SHARE_GALLERY) {
        layout.kind = QTN_LAYOUT_SHARE;
      }
    }
  }
}

uint32_t FinalizeHeads(std::span<view_t> views, stream_sizes_t& sizes) {
  uint32_t bits = 0;
  for (size_t i = 0; i < views.size(); ++i) {
    const bool is_last = i + 1 == views.size();
    // Views that start at 0, 4000 and 9000 get the limits 4000, 9000 and INT64_MAX. Each needs a
    // layout to have a start.
    FinalizeHead(views[i], sizes, is_last ? INT64_MAX : views[i + 1].layouts.front().time);
    bits |= views[i].head.head_bits;
  }
  return bits;
}

}  // namespace qTarnel
