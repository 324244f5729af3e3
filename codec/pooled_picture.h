// A picture in a buffer of the caller's pool, on which the module holds one reference.
#pragma once

#include "codec/pixels/image.h"

namespace qpk {

class pooled_picture_t {
 public:
  pooled_picture_t() = default;
  pooled_picture_t(const pooled_picture_t&) = delete;
  pooled_picture_t& operator=(const pooled_picture_t&) = delete;
  ~pooled_picture_t() { Drop(); }

  // Exchanges the buffer for one that holds an I420 picture of this size. Like `Share`, it leaves a
  // second reference for the caller to release.
  status_t Renew(qpkIBufferCallBack& pool, qpkSize size);
  void Share();
  void Drop();

  // Null while no buffer is held.
  const image_t* Image() const { return image_ ? &*image_ : nullptr; }
  const qpkPicture& Descriptor() const { return descriptor_; }

 private:
  qpkIBufferCallBack* pool_ = nullptr;
  qpkPicture descriptor_ = {};
  std::optional<image_t> image_;
};

}  // namespace qpk
