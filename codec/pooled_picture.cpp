#include "codec/pooled_picture.h"

namespace qpk {
namespace {

// What H.264's highest level allows. A damaged stream must not be able to ask for more memory.
constexpr int32_t kMaxMacroblocks = 139264;

}  // namespace

status_t pooled_picture_t::Renew(qpkIBufferCallBack& pool, qpkSize size) {
  if (!IsPictureSize(size) ||
      Macroblocks(size.width) * Macroblocks(size.height) > kMaxMacroblocks) {
    return {QPK_ERROR_GEOMETRY, "no picture can have this size"};
  }
  // First, because a pool that is asked for another size frees all that it has.
  Drop();
  void* block = nullptr;
  uint32_t flag = 0;
  const auto bytes = static_cast<int32_t>(PictureBytes(size, QPK_FORMAT_I420));
  if (pool.Alloc(&block, &flag, bytes) != 0 || block == nullptr) {
    return {QPK_ERROR_MEMORY, "the pool gave no buffer"};
  }
  pool_ = &pool;
  descriptor_ = DescribePicture(static_cast<uint8_t*>(block), size, QPK_FORMAT_I420);
  image_ = ImageOf(descriptor_, QPK_FORMAT_I420);
  Share();
  return kOk;
}

void pooled_picture_t::Share() {
  if (image_) pool_->AddRef(descriptor_.planes[0]);
}

void pooled_picture_t::Drop() {
  if (image_) pool_->Release(descriptor_.planes[0]);
  image_.reset();
  descriptor_ = {};
}

}  // namespace qpk
