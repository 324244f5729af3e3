#pragma once

#include "foundation/bytes.h"
#include "foundation/memory.h"

namespace qTarnel {

// An owned, aligned run of bytes: a sample's side data. Like a standard container, it throws
// std::bad_alloc when memory runs out.
class buffer_t {
 public:
  buffer_t() = default;
  // Zero-filled.
  explicit buffer_t(size_t size);
  explicit buffer_t(bytes_t bytes) { Assign(bytes); }
  buffer_t(const buffer_t& other) : buffer_t(other.Bytes()) {}
  buffer_t(buffer_t&& other) noexcept { Swap(other); }
  buffer_t& operator=(const buffer_t& other);
  buffer_t& operator=(buffer_t&& other) noexcept;

  // Keeps the block when the bytes fit into it, and frees it when there are none.
  void Assign(bytes_t bytes);
  void Swap(buffer_t& other) noexcept;

  bytes_t Bytes() const { return {data_.get(), size_}; }
  writable_bytes_t Bytes() { return {data_.get(), size_}; }
  bool IsEmpty() const { return size_ == 0; }
  size_t Capacity() const { return capacity_; }

 private:
  aligned_block_t data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace qTarnel
