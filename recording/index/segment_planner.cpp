/*
 * Works out a segment's output picture first, and the place of every tile after that. The picture
 * starts from the view sizes, grows for shared screens with their thumbnail column, for a gallery
 * strip and for backgrounds, and is clamped to the H.264 limits on the way. The steps hand their
 * results on through the segment's output size, side_w and share_size, so their order in
 * PlanSegment matters. PlanLayout reads all three and must come last. On entry share_size is the
 * widest screen; ShareSegmentSize turns it into the area that any screen gets.
 */
#include "recording/index/segment_planner.h"

#include "foundation/log.h"
#include "recording/index/background_geometry.h"
#include "recording/index/stream_sizes.h"
#include "recording/index/tile_geometry.h"
#include "recording/index/tile_layout.h"

namespace qTarnel {
namespace {

constexpr int32_t kLargestGalleryAt720p = 25;
// The thumbnail column widens the picture no further than this.
constexpr int32_t kMaxWidthWithColumn = 4096;

// How much the host's thumbnail sizes grow in a segment with a gallery strip.
struct thumbnail_scales_t {
  float strip = 1;
  float other = 1;
};

// True when it had to.
bool ClampOutput(segment_t& segment) {
  extent_t size = segment.OutSize();
  if (!ClampToH264Level(size)) return false;
  segment.SetOutSize(size);
  segment.flags |= kSegmentFitsShare;
  return true;
}

// Cameras get more than their own size in a gallery, and where they alternate with a screen.
extent_t ViewSize(const index_record_t& head, uint32_t modes) {
  const bool plain = (modes & LayoutBit(QTN_LAYOUT_GALLERY)) == 0 &&
                     ((modes & LayoutBit(QTN_LAYOUT_SPEAKER)) == 0 || (modes & kShareLayouts) == 0);
  const extent_t size = SizeOf(head.entries.front().rect);
  if (plain || head.ShowsShare()) return size;
  // A view of 25 gets its own size or 720p, whichever is larger; one of 26 gets 1080p whatever its
  // own size.
  return head.count <= kLargestGalleryAt720p ? Larger(size, k720p) : k1080p;
}

void SizeForViews(segment_draft_t& draft) {
  segment_t& segment = draft.segment;
  for (view_t& view : draft.views) {
    if (view.head.entries.empty()) continue;
    const extent_t size = ViewSize(view.head, segment.modes);
    view.head.entries.front().rect = RectOf(size);
    segment.SetOutSize(Larger(segment.OutSize(), size));
  }
  // Has to come before the 360p minimum below, after which the size is no longer empty.
  if ((segment.modes & ~LayoutBit(QTN_LAYOUT_EMPTY)) != 0 && IsEmpty(segment.OutSize())) {
    LogError("[H%d]:%d,%d,%d,%d", 1913, segment.modes, segment.media, segment.out_w, segment.out_h);
  }
  segment.SetOutSize(Larger(segment.OutSize(), k360p));
}

// Gives a layout's thumbnails their size, and says how much room they need beside the screen.
extent_t SizeThumbnails(index_record_t& layout) {
  const std::span<layout_entry_t> thumbnails = Thumbnails(layout);
  if (thumbnails.empty() || layout.kind == QTN_LAYOUT_SHARE_GALLERY) return {};
  rect_t& first = thumbnails.front().rect;
  const bool side_by_side = layout.kind == QTN_LAYOUT_SIDE_BY_SIDE;
  // Only the first thumbnail is resized, because HostGrid takes the tile size from it. Its origin
  // has to stay, as the grid's rows and columns are counted by comparing the others' positions
  // with it.
  first = RectAt(OriginOf(first), side_by_side ? kSmallThumbnail : TileTier(SizeOf(first)));
  // Anchored thumbnails stay where the host put them, over the screen, so they need no column.
  return AnchorsThumbnails(layout) ? extent_t() : HostGrid(thumbnails).Upright().Size();
}

// Empty when no layout needs one.
extent_t SideColumn(segment_draft_t& draft) {
  extent_t column;
  for (view_t& view : draft.views) {
    if (!view.head.ShowsShare()) continue;
    for (index_record_t& layout : view.layouts) column = Larger(column, SizeThumbnails(layout));
  }
  return column;
}

// Holds the widest screen at the height of the tallest, unless that would more than double it.
extent_t ShareCanvas(const segment_t& segment) {
  const int32_t tallest = segment.share_max_h;
  const extent_t widest = segment.share_size;
  // With a widest screen of 1920x1080 and a tallest of 1200, the width is 1200 * 1920 / 1080 =
  // 2133, made even as 2134. With a widest of 1920x500, 1200 is more than twice 500, so the
  // divisor is 1200 and the width stays 1920.
  const int32_t divisor = tallest > 2 * widest.height ? tallest : widest.height;
  const float width = static_cast<float>(tallest) * widest.width / divisor;
  return EvenUp(extent_t{Truncate(width), tallest});
}

extent_t WithColumn(extent_t canvas, extent_t column, scan_state_t& scan) {
  int32_t limit = kMaxWidthWithColumn;
  if (!scan.options.share_beside_video) {
    // Stored in the scan state, so Kind6Scale and later segments see this size too.
    if (IsEmpty(scan.largest_camera)) scan.largest_camera = k1080p;
    limit = std::min(limit, scan.largest_camera.width);
  }
  // With a limit of 1920 and a column of 224, a canvas of 1280 becomes 1504, and one of 1800 stops
  // at 1920. A canvas already at the limit or beyond keeps its width.
  if (canvas.width < limit) canvas.width = std::min(canvas.width + column.width, limit);
  return EvenUp(extent_t{canvas.width, std::max(canvas.height, column.height)});
}

void ShareSegmentSize(segment_draft_t& draft, scan_state_t& scan) {
  segment_t& segment = draft.segment;
  extent_t canvas = ShareCanvas(segment);
  if (ClampToH264Level(canvas)) {
    ClampOutput(segment);
    segment.flags |= kSegmentFitsShare;
  }
  // Taken after the clamp but before the column is added: this is the width that the screens
  // themselves need.
  const int32_t share_width = canvas.width;
  const extent_t column = SideColumn(draft);
  if (!IsEmpty(column)) canvas = WithColumn(canvas, column, scan);
  segment.SetOutSize(Larger(segment.OutSize(), canvas));
  ClampOutput(segment);

  segment.side_w = std::min(segment.out_w, column.width);
  // The screen gets all that the column leaves, if that is more than it needs: in an output of
  // 1920 with a column of 224, a screen of 1280 gets 1696. Capping side_w at the output width
  // first keeps the lower bound from going below 0.
  segment.share_area_w = std::clamp(share_width, segment.out_w - segment.side_w, segment.out_w);
  segment.share_size = {segment.share_area_w, segment.out_h};
  if (segment.share_size != segment.share_min) segment.flags |= kSegmentFitsShare;
}

// 0 unless `larger` exceeds `smaller` on both sides.
float Magnification(extent_t larger, extent_t smaller) {
  // 1920x720 against 1280x720 gives 0, because the heights are equal. Callers take 0 to mean that
  // there is nothing to enlarge.
  if (larger.width <= smaller.width || larger.height <= smaller.height) return 0;
  return std::min(Ratio(larger.width, smaller.width), Ratio(larger.height, smaller.height));
}

// The host lays out a gallery strip for a picture of its cameras' size. The output grows to that,
// or the strip to the output.
thumbnail_scales_t Kind6Scale(segment_t& segment, extent_t& camera) {
  if (Area(camera) < Area(k720p)) camera = k1080p;
  thumbnail_scales_t scales;
  extent_t output = Larger(segment.OutSize(), camera);
  // At most one of the two scales leaves 1. If the output exceeds the camera, the strip grows; if
  // the camera exceeds the output, the other thumbnails grow, together with the column and the
  // screen's area. Both tests need the old output size, so the new one is set only afterwards.
  if (const float strip = Magnification(segment.OutSize(), camera); strip > 0) {
    scales.strip = strip;
  } else if (const float other = Magnification(camera, segment.OutSize()); other > 0) {
    scales.other = other;
    segment.side_w = ScaledEven(segment.side_w, other);
    segment.share_size = ScaledEven(segment.share_size, other);
  } else {
    // Neither picture exceeds the other on both sides, so only the width may change.
    output.height = segment.out_h;
  }
  ClampToH264Level(output);
  segment.SetOutSize(output);
  segment.share_min = Smaller(segment.share_min, output);
  segment.flags |= kSegmentFitsShare;
  return scales;
}

void SizeForBackgrounds(segment_t& segment) {
  extent_t output = segment.OutSize();
  for (const auto& background : segment.backgrounds) {
    if (background.value == nullptr) continue;
    output = Larger(output, BackgroundOutputSize(background.value->Desc(), segment.OutSize()));
  }
  ClampToH264Level(output);
  segment.SetOutSize(output);

  // A second loop, because a background's rect depends on the final output, which each background
  // in the first loop can still enlarge.
  for (const auto& background : segment.backgrounds) {
    if (background.value == nullptr) continue;
    backsplash_unit_t& unit = *background.value;
    unit.SetRect(BackgroundVideoRect(unit.Desc(), output));
    // One share_size serves the whole segment, so it shrinks to suit every background's place.
    segment.share_size = Smaller(segment.share_size, SizeOf(unit.Desc().rect));
    if (unit.IsValid()) segment.flags |= kSegmentFitsShare;
  }
}

// Only the speaker goes into the place that a background has for it.
rect_t VideoArea(const index_record_t& layout, const segment_t& segment) {
  const backsplash_unit_t* background = GetTimedValueAt(segment.backgrounds, layout.time);
  const bool in_place = layout.kind == QTN_LAYOUT_SPEAKER && background != nullptr;
  return in_place ? background->Desc().rect : RectOf(segment.OutSize());
}

void PlanLayout(index_record_t& layout, const segment_t& segment,
                const recording_options_t& options, const thumbnail_scales_t& scales) {
  layout.side_width = segment.side_w;
  // Must be set before any tiling, which measures the picture by video_area.
  layout.video_area = VideoArea(layout, segment);
  // Changed before the choice below, so that a strip layout without a screen is tiled as a plain
  // gallery.
  if (layout.kind == QTN_LAYOUT_SHARE_GALLERY && !layout.ShowsShare()) {
    layout.kind = QTN_LAYOUT_GALLERY;
  }

  if (layout.kind == QTN_LAYOUT_SHARE_GALLERY) {
    ShareThumbStrip(layout, scales.strip);
  } else if (options.share_beside_video && layout.ShowsShare()) {
    ShareSmallThumbs(layout, scales.other);
  } else {
    TileLayout(layout, segment.share_size, scales.other);
  }
  DropThumbnailsOutside(layout);
}

}  // namespace

void PlanSegment(segment_draft_t& draft, scan_state_t& scan) {
  segment_t& segment = draft.segment;
  const recording_options_t& options = scan.options;
  segment.start = draft.views.front().head.time;
  if (options.marked) segment.flags |= kSegmentMarked;
  if (options.share_beside_video) segment.flags |= kSegmentFitsShare;

  SizeForViews(draft);
  // Without a shared screen, share_size stays empty and no column is set aside.
  if (!IsEmpty(segment.share_size)) ShareSegmentSize(draft, scan);
  if (ClampOutput(segment) && options.share_beside_video) {
    LogError("[H%d]:%d,%d,%d,%d", 1933, segment.share_area_w, segment.side_w, segment.out_w,
             segment.out_h);
  }
  thumbnail_scales_t scales;
  if ((segment.modes & LayoutBit(QTN_LAYOUT_SHARE_GALLERY)) != 0) {
    scales = Kind6Scale(segment, scan.largest_camera);
  }
  SizeForBackgrounds(segment);
  // Kind6Scale may have scaled share_size beyond an output that was clamped afterwards.
  segment.share_size = Smaller(segment.share_size, segment.OutSize());

  for (view_t& view : draft.views) {
    for (index_record_t& layout : view.layouts) PlanLayout(layout, segment, options, scales);
  }
}

}  // namespace qTarnel
