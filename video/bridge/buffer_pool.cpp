#include "video/bridge/buffer_pool.h"

#include <algorithm>

namespace qTarnel {
namespace {

// Buffers share a block up to this size.
constexpr int64_t kMaxSharedBlockSize = 12 << 20;

}  // namespace

uint32_t qpkCNativeCallBack::Alloc(void** out, uint32_t* flag, int32_t size) {
  *flag = 0;
  *out = nullptr;
  return Guarded([&] { return HandOut(*out, size); });
}

uint32_t qpkCNativeCallBack::AddRef(void* data) {
  if (data == nullptr) return Result(0x2CC, Kind::kNullPointer);
  const auto buffer = std::ranges::find(buffers_, data, &counted_buffer_t::data);
  if (buffer == buffers_.end()) return Result(0x2DB, Kind::kNullPointer);
  ++buffer->references;
  return kOk;
}

uint32_t qpkCNativeCallBack::Release(void* data) {
  if (data == nullptr) return Result(0x2E1, Kind::kNullPointer);
  const auto buffer = std::ranges::find(buffers_, data, &counted_buffer_t::data);
  if (buffer == buffers_.end() || buffer->references == 0) return Result(0x2F5, Kind::kNullPointer);
  --buffer->references;
  return kOk;
}

void qpkCNativeCallBack::Clear() {
  buffers_.clear();
  blocks_.clear();
  buffer_size_ = 0;
}

result_t qpkCNativeCallBack::HandOut(void*& out, int32_t size) {
  if (size < 1) return Result(0x279, Kind::kBadSize);
  if (size != buffer_size_) {
    Clear();
    buffer_size_ = size;
  }

  const auto first_free = [&] {
    return std::ranges::find(buffers_, 0, &counted_buffer_t::references);
  };
  if (first_free() == buffers_.end()) QTN_RETURN_IF_FAILED(Grow());
  counted_buffer_t& buffer = *first_free();
  buffer.references = 1;
  out = buffer.data;
  return kOk;
}

result_t qpkCNativeCallBack::Grow() {
  if (std::ssize(buffers_) > limit_) return Result(0x29A, Kind::kOutOfPictureMemory);

  const int64_t spacing = RoundUp<int64_t>(buffer_size_, kBufferAlignment);
  for (int64_t missing = growth_; missing > 0;) {
    const int64_t count = std::clamp<int64_t>(kMaxSharedBlockSize / spacing, 1, missing);
    aligned_block_t block = AlignedCalloc(count * spacing);
    if (block == nullptr) return Result(0x2C1, Kind::kOutOfMemory);
    uint8_t* const first = blocks_.emplace_back(std::move(block)).get();
    for (int64_t i = 0; i < count; ++i) buffers_.push_back({first + i * spacing, 0});
    missing -= count;
  }
  return kOk;
}

}  // namespace qTarnel
