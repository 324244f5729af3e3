// The allocator for media buffers, and copies that refuse what does not fit.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qTarnel {

// Media buffers start and end on this boundary, so vector code may work on whole words.
inline constexpr int32_t kBufferAlignment = 16;

template <std::integral T>
constexpr T RoundUp(T value, std::type_identity_t<T> multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

void AlignedFree(void* block);

struct aligned_deleter_t {
  void operator()(void* block) const { AlignedFree(block); }
};
using aligned_block_t = std::unique_ptr<uint8_t[], aligned_deleter_t>;

// Null when there is no memory, or for a size below 1 or of 2 GiB and more.
aligned_block_t AlignedAlloc(int64_t size);
aligned_block_t AlignedCalloc(int64_t size);

// These do nothing for a null pointer or a size below 1; SafeMemcmp then answers -1.
void SafeMemset(void* destination, int32_t byte, int64_t size);
void SafeMemcpy(void* destination, const void* source, int64_t size);
int32_t SafeMemcmp(const void* a, const void* b, int64_t size);

// Returns `destination`, or null when the bytes don't fit or the ranges overlap.
void* BoundedCopy(void* destination, int64_t capacity, const void* source, uint64_t size);

enum class FillStatus { kDone = 0, kNullPointer = -1, kImplausibleCapacity = -2, kTooLong = -3 };
FillStatus BoundedFill(void* destination, uint64_t capacity, uint8_t byte, int64_t size);

enum class CopyStatus : uint32_t { kDone = 0, kRefused = 0xFFFFFFFF, kOverlap = 0xFFFFFFFE };
// Copies at most `max` characters and a terminator. A text that leaves no room for the terminator
// empties the destination; any other refusal leaves it alone.
CopyStatus SafeStrCopy(char* destination, uint64_t capacity, const char* source, uint64_t max);

}  // namespace qTarnel
