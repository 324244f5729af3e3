/*
 * Lays out the memory of pictures and blends overlays. An overlay is one block with the alpha
 * first and the I420 planes behind it; its info points at the alpha, and its visible rectangle is
 * its place on the canvas. PlanesOfOverlay splits it into two pictures for filling and scaling,
 * while BlendOverlay shows the module the whole block as one XYUV picture.
 */
#include "video/overlay/overlay_picture.h"

#include "foundation/log.h"

namespace qTarnel {
namespace {

uint8_t* AlphaPlane(const picture_holder_t& overlay) {
  return static_cast<uint8_t*>(overlay.Descriptor().info);
}

qpkPicture AsXyuv(const picture_holder_t& overlay, qpkBlendInfo& info) {
  qpkPicture xyuv = overlay.Descriptor();
  xyuv.format = QPK_FORMAT_XYUV;
  // This relies on the alpha lying straight before the colour: in a 64x32 overlay it takes the
  // first 2048 bytes, and the I420 planes start at byte 2048.
  xyuv.planes[kPlaneY] = AlphaPlane(overlay);
  xyuv.visible = RectOf(overlay.Size());
  // In this copy the blend parameters take the place of the alpha pointer. They belong to the
  // caller and must live as long as the descriptor is used.
  xyuv.info = &info;
  xyuv.info_length = sizeof(info);
  return xyuv;
}

// Padding is no room: on a canvas of 1080 visible rows stored as 1088, a place that ends at row
// 1084 is refused.
bool HasRoomFor(const picture_holder_t& canvas, const rect_t& place) {
  return canvas.Holds(place) && Right(place) <= Right(canvas.Visible()) &&
         Bottom(place) <= Bottom(canvas.Visible());
}

}  // namespace

picture_pair_t PlanesOfOverlay(const picture_holder_t& overlay) {
  const extent_t size = overlay.AlignedSize();
  // The view starts at zero, because the overlay's own rectangle is a place on the canvas and not
  // an offset into its planes.
  picture_pair_t planes = {overlay.View(RectOf(size)), overlay};
  planes.colour.SetInfo({});
  planes.alpha.Descriptor() =
      DescribePlanes(PlaneLayout(QPK_FORMAT_I400, size), AlphaPlane(overlay), size);
  return planes;
}

result_t BlendOverlay(vpp_t& vpp, const picture_holder_t& canvas, const picture_holder_t& overlay,
                      const blend_sites_t& sites) {
  if (!vpp.IsOpen()) return Result(sites.no_vpp, Kind::kNullPointer);
  if (!canvas.HasPlanes()) return Result(sites.no_canvas, Kind::kNullPointer);
  if (!HoldsOverlay(overlay)) return Result(sites.no_overlay, Kind::kNullPointer);
  const rect_t& place = overlay.Visible();
  if (IsEmpty(SizeOf(place))) return Result(sites.empty, Kind::kBadSize);
  if (!HasRoomFor(canvas, place)) return Result(sites.outside, Kind::kBadSize);

  qpkBlendInfo info = {.size = ModuleSize(SizeOf(place))};
  const qpkPicture source = AsXyuv(overlay, info);
  picture_holder_t region = canvas.View(place);
  if (vpp.Keep(vpp->Process(QPK_VPP_BLEND, &source, &region.Descriptor()))) return kOk;

  LogNotice("[W%d]:%d,%d,%d,%d,%d", sites.refused, vpp.Status(), place.x, place.y, place.width,
            place.height);
  return Result(sites.refused, Kind::kVppFailed);
}

picture_holder_t picture_buffer_t::MakePicture(uint32_t format, extent_t aligned_size,
                                               extent_t visible_size) {
  return LayOut(PlaneLayout(format, aligned_size), visible_size, 0);
}

picture_holder_t picture_buffer_t::MakeOverlay(const rect_t& place) {
  const extent_t size = SizeOf(place);
  picture_holder_t overlay = LayOut(PlaneLayout(QPK_FORMAT_I420, size), size, Area(size));
  if (!overlay.HasPlanes()) return {};
  overlay.SetVisible(place);
  overlay.SetInfo({block_, static_cast<size_t>(Area(size))});
  return overlay;
}

picture_holder_t picture_buffer_t::LayOut(const plane_layout_t& layout, extent_t visible_size,
                                          int64_t lead_bytes) {
  if (IsEmpty(layout.aligned_size)) return {};
  // Vector code may read a word beyond the last row.
  const int64_t needed = lead_bytes + layout.total_bytes + kBufferAlignment;
  // The block only grows, and nothing is copied out of the old one. If the allocation fails, the
  // old block and its capacity stay. Pictures laid out in the same block overlap, so making a new
  // one gives up the pixels of the last.
  if (needed > capacity_) {
    aligned_block_t block = AlignedAlloc(needed);
    if (block == nullptr) return {};
    uint8_t* const start = block.get();
    memory_ = picture_holder_t({}, std::move(block));
    block_ = start;
    capacity_ = needed;
  }
  picture_holder_t picture = memory_;
  picture.Descriptor() = DescribePlanes(layout, block_ + lead_bytes, visible_size);
  return picture;
}

}  // namespace qTarnel
