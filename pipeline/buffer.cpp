/*
 * Lets the bytes in use be fewer than the block holds: `Assign` reuses the block while `capacity_`
 * allows, and otherwise swaps in a new one.
 */
#include "pipeline/buffer.h"

#include <new>
#include <utility>

namespace qTarnel {

buffer_t::buffer_t(size_t size)
    : data_(AlignedCalloc(static_cast<int64_t>(size))),
      size_(size),
      capacity_(RoundUp(size, kBufferAlignment)) {
  if (size > 0 && data_ == nullptr) throw std::bad_alloc();
}

buffer_t& buffer_t::operator=(const buffer_t& other) {
  // Assigning a buffer to itself would give `std::ranges::copy` a destination inside its source,
  // which it does not allow.
  if (this != &other) Assign(other.Bytes());
  return *this;
}

buffer_t& buffer_t::operator=(buffer_t&& other) noexcept {
  buffer_t(std::move(other)).Swap(*this);
  return *this;
}

void buffer_t::Assign(bytes_t bytes) {
  if (bytes.empty() || bytes.size() > capacity_) *this = buffer_t(bytes.size());
  size_ = bytes.size();
  std::ranges::copy(bytes, data_.get());
}

void buffer_t::Swap(buffer_t& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

}  // namespace qTarnel
