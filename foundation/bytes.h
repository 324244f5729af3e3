// Bytes that travel with their length, and the checked ways between bytes and records.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace qTarnel {

static_assert(std::endian::native == std::endian::little,
              "records go to hosts and into files as they lie in memory");

using bytes_t = std::span<const uint8_t>;
using writable_bytes_t = std::span<uint8_t>;

template <typename T>
concept PlainRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

// A pointer and length from outside; null or a length below 1 is no bytes.
inline bytes_t BytesAt(const void* data, int64_t length) {
  if (data == nullptr || length < 1) return {};
  return {static_cast<const uint8_t*>(data), static_cast<size_t>(length)};
}

inline writable_bytes_t WritableBytesAt(void* data, int64_t length) {
  const bytes_t bytes = BytesAt(data, length);
  return {bytes.empty() ? nullptr : static_cast<uint8_t*>(data), bytes.size()};
}

template <PlainRecord T>
bytes_t BytesOf(const T& record) {
  return {reinterpret_cast<const uint8_t*>(&record), sizeof(T)};
}

template <PlainRecord T>
writable_bytes_t WritableBytesOf(T& record) {
  return {reinterpret_cast<uint8_t*>(&record), sizeof(T)};
}

inline bytes_t TextBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(bytes_t bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// How much of a record made of 32-bit words lies within `available` bytes, in whole words.
template <PlainRecord T>
constexpr size_t PrefixSize(size_t available) {
  return available >= sizeof(T) ? sizeof(T) : available - available % sizeof(uint32_t);
}

// Reads a record from bytes that may be too few for it: words beyond them are 0.
template <PlainRecord T>
T LoadPrefix(bytes_t bytes) {
  T record{};
  std::copy_n(bytes.begin(), PrefixSize<T>(bytes.size()), WritableBytesOf(record).begin());
  return record;
}

// Writes back as much of a record as the bytes have room for.
template <PlainRecord T>
void StorePrefix(writable_bytes_t bytes, const T& record) {
  std::copy_n(BytesOf(record).begin(), PrefixSize<T>(bytes.size()), bytes.begin());
}

// Walks untrusted bytes. A read that does not fit yields zeros or nothing and fails the reader for
// good, so a parser may read a run of fields and ask `Ok` once.
class byte_reader_t {
 public:
  explicit byte_reader_t(bytes_t bytes) : rest_(bytes) {}

  bool Ok() const { return ok_; }
  size_t Remaining() const { return rest_.size(); }

  bytes_t Take(uint64_t count) {
    if (count > rest_.size()) {
      ok_ = false;
      rest_ = {};
      return {};
    }
    const bytes_t taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
  }

  void Skip(uint64_t count) { Take(count); }

  template <PlainRecord T>
  T Read() {
    return LoadPrefix<T>(Take(sizeof(T)));
  }

  template <std::unsigned_integral T>
  T ReadBigEndian() {
    T value = 0;
    for (const uint8_t byte : Take(sizeof(T))) value = static_cast<T>(value << 8 | byte);
    return value;
  }

 private:
  bytes_t rest_;
  bool ok_ = true;
};

}  // namespace qTarnel
