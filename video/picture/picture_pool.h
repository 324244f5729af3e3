// Recycles picture memory, so that frames allocate none once the pool has grown to the most
// pictures that are in use at once. Any thread may call it.
#pragma once

#include <mutex>
#include <vector>

#include "foundation/no_copy.h"
#include "video/picture/picture.h"

namespace qTarnel {

class picture_pool_t : no_copy {
 public:
  // A picture with whatever pixels it last had; empty when there is no memory for it. It is free
  // again when its last holder lets go.
  picture_holder_t Get(uint32_t format, extent_t size);

 private:
  const picture_holder_t* SmallestFree(int64_t bytes) const;

  std::mutex lock_;
  std::vector<picture_holder_t> pictures_;  // as they were allocated; guarded by lock_
};

}  // namespace qTarnel
