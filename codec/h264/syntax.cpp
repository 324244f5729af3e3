#include "codec/h264/syntax.h"

#include <algorithm>
#include <bit>

namespace qpk {
namespace {

constexpr std::array<uint8_t, 3> kShortStartCode = {0, 0, 1};
constexpr uint8_t kEscape = 3;
constexpr int kZerosBeforeEscape = 2;
constexpr size_t kLengthBytes = 4;
constexpr uint32_t kTopBit = 1U << (CHAR_BIT - 1);

// Annex B that opens with a short start code reads as a length of 256 to 511, and now and then that
// is just what the packet has left. But what follows is then no unit: a picture's first slice
// begins with the bit that a unit's header forbids, and further units bring start codes of their
// own.
bool CouldBeUnit(bytes_t bytes) {
  constexpr uint8_t kForbiddenBit = 0x80;
  // std::search, as clang 14 cannot take the subrange that std::ranges::search returns.
  return (bytes[0] & kForbiddenBit) == 0 &&
         std::search(bytes.begin(), bytes.end(), kShortStartCode.begin(), kShortStartCode.end()) ==
             bytes.end();
}

// Calls `use` for each unit. False when the lengths do not divide the packet into units.
template <typename Use>
bool ForEachUnitByLength(bytes_t packet, Use use) {
  while (packet.size() > kLengthBytes) {
    const uint32_t length = bit_reader_t(packet).Bits(kLengthBytes * CHAR_BIT);
    packet = packet.subspan(kLengthBytes);
    if (length == 0 || length > packet.size() || !CouldBeUnit(packet.first(length))) return false;
    use(packet.first(length));
    packet = packet.subspan(length);
  }
  return packet.empty();
}

}  // namespace

bytes_t AfterStartCode(bytes_t stream) {
  const auto one = std::ranges::find_if(stream, [](uint8_t byte) { return byte != 0; });
  if (one == stream.end() || *one != 1 || one - stream.begin() < kZerosBeforeEscape) return {};
  return {one + 1, stream.end()};
}

bytes_t TakeNalUnit(bytes_t& stream) {
  const bytes_t rest = AfterStartCode(stream);
  auto end = std::search(rest.begin(), rest.end(), kShortStartCode.begin(), kShortStartCode.end());
  while (end != rest.begin() && end[-1] == 0) --end;
  if (end != rest.begin()) stream = {end, rest.end()};
  return {rest.begin(), end};
}

// Lengths are tried first, because those from 256 to 511 look like a start code.
bytes_t AsAnnexB(bytes_t packet, std::vector<uint8_t>& spare) {
  if (!ForEachUnitByLength(packet, [](bytes_t) {})) {
    return AfterStartCode(packet).empty() ? bytes_t{} : packet;
  }
  spare.clear();
  ForEachUnitByLength(packet, [&](bytes_t unit) {
    spare.insert(spare.end(), kStartCode.begin(), kStartCode.end());
    spare.insert(spare.end(), unit.begin(), unit.end());
  });
  return spare;
}

std::vector<uint8_t> Escape(bytes_t plain) {
  std::vector<uint8_t> nal;
  nal.reserve(plain.size());
  int zeros = 0;
  for (const uint8_t byte : plain) {
    if (zeros == kZerosBeforeEscape && byte <= kEscape) {
      nal.push_back(kEscape);
      zeros = 0;
    }
    nal.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return nal;
}

std::vector<uint8_t> Unescape(bytes_t nal) {
  std::vector<uint8_t> plain;
  plain.reserve(nal.size());
  int zeros = 0;
  for (const uint8_t byte : nal) {
    if (zeros < kZerosBeforeEscape || byte != kEscape) plain.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return plain;
}

uint32_t bit_reader_t::Bits(int count) {
  uint32_t value = 0;
  for (; count > 0; --count, ++position_) {
    const size_t index = position_ / CHAR_BIT;
    const uint32_t byte = index < bytes_.size() ? bytes_[index] : 0;
    value = value << 1 | (byte >> (CHAR_BIT - 1 - position_ % CHAR_BIT) & 1);
  }
  return value;
}

uint32_t bit_reader_t::Golomb() {
  constexpr int kMaxZeros = 31;
  int zeros = 0;
  while (zeros < kMaxZeros && Bits(1) == 0) ++zeros;
  return (1U << zeros) - 1 + Bits(zeros);
}

void bit_writer_t::Bits(uint32_t value, int count) {
  for (--count; count >= 0; --count, ++position_) {
    if (position_ / CHAR_BIT == bytes_.size()) bytes_.push_back(0);
    uint8_t& byte = bytes_[position_ / CHAR_BIT];
    const uint32_t bit = kTopBit >> position_ % CHAR_BIT;
    byte = static_cast<uint8_t>((value >> count & 1) != 0 ? byte | bit : byte & ~bit);
  }
}

void bit_writer_t::Golomb(uint32_t value) {
  const auto digits = static_cast<int>(std::bit_width(value + 1));
  Bits(0, digits - 1);
  Bits(value + 1, digits);
}

void bit_writer_t::FillByteWithOnes() {
  while (position_ % CHAR_BIT != 0) Bits(1, 1);
}

}  // namespace qpk
