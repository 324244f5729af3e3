/*
 * Fills a unit's description and its bitmap, which either lies in a block the unit owns or is a
 * view of another unit's.
 */
#include "recording/store/resource_units.h"

namespace qTarnel {
result_t resource_base_unit_t::CopyBitmap(bytes_t bitmap, uint16_t no_memory_site) {
  aligned_block_t copy = AlignedAlloc(bitmap.size());
  SafeMemcpy(copy.get(), bitmap.data(), bitmap.size());
  // The old block is freed only now, after the copy, so the source may lie in this unit's own
  // block.
  owned_ = std::move(copy);
  bitmap_ = BytesAt(owned_.get(), bitmap.size());
  return bitmap_.size() == bitmap.size() ? kOk : Result(no_memory_site, Kind::kOutOfMemory);
}

void resource_base_unit_t::BorrowBitmap(const resource_base_unit_t& other) {
  // The other unit may itself borrow this unit's block, or be this unit; freeing the block then
  // would leave the view dangling.
  if (other.bitmap_.data() != owned_.get()) owned_.reset();
  bitmap_ = other.bitmap_;
}

result_t backsplash_unit_t::Load(const qtnBackSplashPic& record) {
  desc_ = {.time = record.time, .no_picture = record.no_picture != 0, .value = record.value};
  if (desc_.no_picture) return LoadBitmap({});
  desc_.type = record.type;
  desc_.size = {record.width, record.height};
  desc_.rect = record.area;
  return LoadBitmap(BytesAt(record.data, record.length));
}

result_t videomask_unit_t::Load(const qtnVideoMaskInfo& record) {
  desc_ = {
      .channel = record.channel,
      .time = record.time,
      .kind = record.kind,
      .base = {static_cast<int32_t>(record.base_width), static_cast<int32_t>(record.base_height)}};
  return LoadBitmap(BytesAt(record.picture, record.picture_length));
}

}  // namespace qTarnel
