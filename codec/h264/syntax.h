// The little of H.264's syntax that the module reads and writes by itself.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <vector>

namespace qpk {

using bytes_t = std::span<const uint8_t>;

inline constexpr std::array<uint8_t, 4> kStartCode = {0, 0, 0, 1};

// A frame number and an order count's low bits take this many bits more than their sequence says.
inline constexpr int kLeastNumberBits = 4;
// The picture order count counts fields, so frames step by this much.
inline constexpr int64_t kOrderStep = 2;

enum class NalType : uint8_t {
  kSlice = 1,
  kKeySlice = 5,
  kSequenceParameters = 7,
  kPictureParameters = 8,
  kPrivate = 30,  // one that the standard leaves to applications
};

// The unit must not be empty.
constexpr NalType TypeOf(bytes_t nal) { return static_cast<NalType>(nal[0] & 0x1F); }

// What follows the start code that the bytes begin with; empty when they begin with none.
bytes_t AfterStartCode(bytes_t stream);
// Takes the first NAL unit off an Annex B stream. Empty, taking nothing, when there is none.
bytes_t TakeNalUnit(bytes_t& stream);
// The packet as Annex B: itself, or `spare` when it came with lengths. Empty when it is neither.
bytes_t AsAnnexB(bytes_t packet, std::vector<uint8_t>& spare);

// Inside a NAL unit, bytes that would look like a start code are broken up by an escape byte.
std::vector<uint8_t> Escape(bytes_t plain);
std::vector<uint8_t> Unescape(bytes_t nal);

// A read past the end yields zeros and fails the reader for good.
class bit_reader_t {
 public:
  explicit bit_reader_t(bytes_t bytes) : bytes_(bytes) {}

  bool Ok() const { return position_ <= bytes_.size() * CHAR_BIT; }
  size_t Position() const { return position_; }

  uint32_t Bits(int count);
  uint8_t Byte() { return static_cast<uint8_t>(Bits(CHAR_BIT)); }
  uint16_t Word() { return static_cast<uint16_t>(Bits(sizeof(uint16_t) * CHAR_BIT)); }
  uint32_t Golomb();

 private:
  bytes_t bytes_;
  size_t position_ = 0;
};

// Overwrites bits from a position on, and lengthens the bytes with zeros where it must.
class bit_writer_t {
 public:
  bit_writer_t(std::vector<uint8_t>& bytes, size_t position) : bytes_(bytes), position_(position) {}

  void Bits(uint32_t value, int count);
  void Golomb(uint32_t value);
  void FillByteWithOnes();

 private:
  std::vector<uint8_t>& bytes_;
  size_t position_;
};

}  // namespace qpk
