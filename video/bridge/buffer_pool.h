// The buffers that a decoder's pictures lie in. The module calls the pool from inside its owner's
// calls, so it has no lock.
#pragma once

#include <vector>

#include "foundation/memory.h"
#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "qpk/common.h"

namespace qTarnel {

class qpkCNativeCallBack : public qpkIBufferCallBack, no_copy {
 public:
  // The pool grows by `growth` buffers at a time, until it holds more than `limit`.
  qpkCNativeCallBack(int32_t limit, int32_t growth) : limit_(limit), growth_(growth) {}

  // A new size frees all buffers, in use or not.
  uint32_t Alloc(void** out, uint32_t* flag, int32_t size) override;
  uint32_t AddRef(void* data) override;
  uint32_t Release(void* data) override;

  void Clear();

 private:
  struct counted_buffer_t {
    uint8_t* data;
    int32_t references;
  };

  result_t HandOut(void*& out, int32_t size);
  result_t Grow();

  const int32_t limit_;
  const int32_t growth_;
  int32_t buffer_size_ = 0;
  std::vector<aligned_block_t> blocks_;  // each holds one buffer or more
  std::vector<counted_buffer_t> buffers_;
};

}  // namespace qTarnel
