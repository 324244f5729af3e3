#include "foundation/memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace qTarnel {
namespace {

// A capacity beyond these is taken for a negative number that lost its sign.
constexpr int64_t kMaxCapacity = 0x40000000;
constexpr uint64_t kMaxTextLength = 0x10000;

bool Overlap(const void* a, uint64_t a_size, const void* b, uint64_t b_size) {
  const auto a_start = reinterpret_cast<uintptr_t>(a);
  const auto b_start = reinterpret_cast<uintptr_t>(b);
  return a_start < b_start + b_size && b_start < a_start + a_size;
}

}  // namespace

aligned_block_t AlignedAlloc(int64_t size) {
  if (size < 1 || size > std::numeric_limits<int32_t>::max()) return nullptr;
  void* block = std::aligned_alloc(kBufferAlignment, RoundUp(size, kBufferAlignment));
  return aligned_block_t(static_cast<uint8_t*>(block));
}

aligned_block_t AlignedCalloc(int64_t size) {
  // calloc leaves the pages of a large block untouched until they are used.
  static_assert(alignof(std::max_align_t) >= kBufferAlignment);
  if (size < 1 || size > std::numeric_limits<int32_t>::max()) return nullptr;
  return aligned_block_t(static_cast<uint8_t*>(std::calloc(RoundUp(size, kBufferAlignment), 1)));
}

void AlignedFree(void* block) { std::free(block); }

void SafeMemset(void* destination, int32_t byte, int64_t size) {
  if (destination != nullptr && size > 0) std::memset(destination, byte, size);
}

void SafeMemcpy(void* destination, const void* source, int64_t size) {
  if (destination != nullptr && source != nullptr && size > 0) {
    std::memcpy(destination, source, size);
  }
}

int32_t SafeMemcmp(const void* a, const void* b, int64_t size) {
  return a != nullptr && b != nullptr && size > 0 ? std::memcmp(a, b, size) : -1;
}

void* BoundedCopy(void* destination, int64_t capacity, const void* source, uint64_t size) {
  if (destination == nullptr || source == nullptr) return nullptr;
  if (capacity < 1 || capacity > kMaxCapacity) return nullptr;
  if (size == 0 || size > static_cast<uint64_t>(capacity)) return nullptr;
  if (Overlap(destination, size, source, size)) return nullptr;
  return std::memcpy(destination, source, size);
}

FillStatus BoundedFill(void* destination, uint64_t capacity, uint8_t byte, int64_t size) {
  if (capacity == 0 || size == 0) return FillStatus::kDone;
  if (destination == nullptr) return FillStatus::kNullPointer;
  if (capacity > kMaxCapacity) return FillStatus::kImplausibleCapacity;
  if (size > static_cast<int64_t>(capacity)) return FillStatus::kTooLong;
  SafeMemset(destination, byte, size);
  return FillStatus::kDone;
}

CopyStatus SafeStrCopy(char* destination, uint64_t capacity, const char* source, uint64_t max) {
  if (destination == nullptr || source == nullptr) return CopyStatus::kRefused;
  if (max == 0 || max > capacity || max > kMaxTextLength) return CopyStatus::kRefused;
  if (Overlap(destination, capacity, source, max)) return CopyStatus::kOverlap;

  const size_t length = strnlen(source, max);
  if (length == capacity) {
    destination[0] = '\0';
    return CopyStatus::kRefused;
  }
  std::memcpy(destination, source, length);
  destination[length] = '\0';
  return CopyStatus::kDone;
}

}  // namespace qTarnel
