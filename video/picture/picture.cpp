/*
 * Implements picture holders: a descriptor held by value beside a shared record that frees the
 * pixels. Views and copies change their own descriptor and leave the record alone, so the pixels
 * live until the last share goes. AllocPlanes makes such an owning holder from a format and a
 * size.
 */
#include "video/picture/picture.h"

namespace qTarnel {

void qpkPictureDeleter::operator()(qpkPicture* record) const {
  AlignedFree(record->planes[kPlaneY]);
  delete record;
}

picture_holder_t::picture_holder_t(const qpkPicture& descriptor, aligned_block_t block)
    : memory_(new qpkPicture{}, qpkPictureDeleter()), descriptor_(descriptor) {
  // The record keeps the start of the block, so freeing does not depend on where the descriptor's
  // planes point. The block is released only once the record exists, so it is not lost if making
  // that throws.
  memory_->planes[kPlaneY] = block.release();
}

picture_holder_t& picture_holder_t::operator=(picture_holder_t&& other) noexcept {
  memory_ = std::move(other.memory_);
  // A plain move would copy the descriptor and leave the source naming pixels in which it has no
  // share.
  descriptor_ = std::exchange(other.descriptor_, {});
  return *this;
}

void picture_holder_t::SetAlignedSize(extent_t size) {
  descriptor_.aligned_width = size.width;
  descriptor_.aligned_height = size.height;
}

picture_holder_t picture_holder_t::View(const rect_t& rect) const {
  picture_holder_t view = *this;
  view.SetVisible(rect);
  return view;
}

writable_bytes_t picture_holder_t::Row(int plane, int32_t row) const {
  // The corner is in the plane's own samples: a visible corner at (16, 8) is (8, 4) in I420
  // chroma.
  const point_t corner = PlaneOffsets(Format(), OriginOf(Visible()))[plane];
  const int64_t offset = (int64_t{corner.y} + row) * descriptor_.strides[plane] + corner.x;
  return {descriptor_.planes[plane] + offset,
          static_cast<size_t>(PlaneSizes(Format(), Size())[plane].width)};
}

const qpkPictureInfo* picture_holder_t::Info() const {
  // The length tells an information block from an overlay's alpha plane, which uses the same
  // field.
  if (descriptor_.info_length != sizeof(qpkPictureInfo)) return nullptr;
  return static_cast<const qpkPictureInfo*>(descriptor_.info);
}

void picture_holder_t::SetInfo(writable_bytes_t block) {
  descriptor_.info = block.data();
  descriptor_.info_length = static_cast<uint32_t>(block.size());
}

overlay_slot_t& overlay_slot_t::operator=(const overlay_slot_t& other) {
  picture_pair_t::operator=(other);
  info = other.info;
  display_changed = other.display_changed;
  // The copied descriptor still points into the other slot, and would dangle once that is gone.
  if (colour.Info() == &other.info) AttachInfo();
  return *this;
}

result_t AllocPlanes(picture_holder_t& picture, uint32_t format, extent_t size) {
  if (picture.HasPlanes()) return Result(0x120, Kind::kNullPointer);
  if (PixelFormatRow(format).plane_count == 0) return Result(0x126, Kind::kWrongType);

  const plane_layout_t layout = PlaneLayout(format, MacroblockAligned(size));
  // An empty size takes the same failure path as exhausted memory.
  aligned_block_t block = IsEmpty(layout.aligned_size) ? nullptr : AlignedAlloc(layout.total_bytes);
  if (block == nullptr) return Result(0x12E, Kind::kOutOfPictureMemory);

  const qpkPicture descriptor = DescribePlanes(layout, block.get(), size);
  picture = picture_holder_t(descriptor, std::move(block));
  return kOk;
}

}  // namespace qTarnel
