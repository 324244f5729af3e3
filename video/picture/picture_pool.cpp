/*
 * Hands out picture memory again once nobody but the pool holds it. A request takes the smallest
 * free block that is large enough, described anew for the wanted format and size, and a block is
 * allocated only when none fits.
 */
#include "video/picture/picture_pool.h"

#include <numeric>

namespace qTarnel {
namespace {

int64_t Capacity(const picture_holder_t& picture) {
  const auto& bytes = picture.Descriptor().plane_bytes;
  return std::accumulate(std::begin(bytes), std::end(bytes), int64_t{0});
}

}  // namespace

picture_holder_t picture_pool_t::Get(uint32_t format, extent_t size) {
  const plane_layout_t layout = PlaneLayout(format, MacroblockAligned(size));
  if (IsEmpty(layout.sizes[kPlaneY])) return {};

  const std::lock_guard lock(lock_);
  picture_holder_t picture;
  if (const picture_holder_t* pooled = SmallestFree(layout.total_bytes)) {
    // Taken under the lock, this second holder makes the block count as shared before another
    // thread can search.
    picture = *pooled;
    picture.Descriptor() = DescribePlanes(layout, pooled->Descriptor().planes[kPlaneY], size);
  } else if (Succeeded(AllocPlanes(picture, format, size))) {
    pictures_.push_back(picture);
  }
  return picture;
}

const picture_holder_t* picture_pool_t::SmallestFree(int64_t bytes) const {
  const picture_holder_t* smallest = nullptr;
  for (const picture_holder_t& picture : pictures_) {
    if (picture.IsShared() || Capacity(picture) < bytes) continue;
    if (smallest == nullptr || Capacity(picture) < Capacity(*smallest)) smallest = &picture;
  }
  return smallest;
}

}  // namespace qTarnel
