#pragma once

#include <utility>
#include <vector>

#include "foundation/bytes.h"

namespace qTarnel {

// Collects big-endian fields. Each takes the low bits of its value.
class box_writer_t {
 public:
  void U8(uint64_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
  void U16(uint64_t value) { Append(value, 2); }
  void U24(uint64_t value) { Append(value, 3); }
  void U32(uint64_t value) { Append(value, 4); }
  void U64(uint64_t value) { Append(value, 8); }
  void Bytes(bytes_t bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  void Zeros(size_t count) { bytes_.resize(bytes_.size() + count); }

  size_t Position() const { return bytes_.size(); }
  // Fills in a field that was written before its value was known.
  void PatchU32(size_t position, uint64_t value) { Store(position, value, sizeof(uint32_t)); }

  std::vector<uint8_t> Take() { return std::exchange(bytes_, {}); }

 private:
  void Append(uint64_t value, size_t width) {
    Zeros(width);
    Store(Position() - width, value, width);
  }

  void Store(size_t position, uint64_t value, size_t width) {
    for (; width > 0; value >>= 8) bytes_[position + --width] = static_cast<uint8_t>(value);
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace qTarnel
