/*
 * Gathers the seven header bytes into one integer, first byte highest, and cuts the fields out by
 * bit position. `side` is written only after the sync word and the length have passed their
 * checks.
 */
#include "audio/adts.h"

#include <climits>

namespace qTarnel {
namespace {

constexpr uint32_t kHeaderLength = 7;
constexpr uint32_t kSyncWord = 0xFFF;
constexpr uint8_t kMpeg4Audio = 0x40;

// A field of the header, in bits from its start.
struct field_t {
  int first;
  int width;
};
constexpr field_t kSync = {0, 12};
constexpr field_t kProfile = {16, 2};
constexpr field_t kFrequencyIndex = {18, 4};
constexpr field_t kChannelConfig = {23, 3};
constexpr field_t kFrameLength = {30, 13};

uint32_t ValueOf(field_t field, uint64_t header) {
  constexpr int kHeaderBits = kHeaderLength * CHAR_BIT;
  // For the frame length, 56 - 30 - 13 = 13 bits are shifted out and the mask 0x1FFF keeps 13.
  return header >> (kHeaderBits - field.first - field.width) & ((1u << field.width) - 1);
}

}  // namespace

result_t ParseAdtsHeader(bytes_t frame, uint32_t sample_rate, aac_side_info_t& side) {
  if (frame.empty()) return Result(Kind::kBadIndex);
  uint64_t header = 0;
  for (const uint8_t byte : byte_reader_t(frame).Take(kHeaderLength)) {
    header = header << CHAR_BIT | byte;
  }

  const uint32_t length = ValueOf(kFrameLength, header);
  // The length includes the header, so one below 7 would make the payload length wrap.
  if (ValueOf(kSync, header) != kSyncWord || length < kHeaderLength || length > frame.size()) {
    return Result(0x150, Kind::kBadAudioConfig);
  }
  // ADTS stores the object type less one: AAC-LC, type 2, appears as 1.
  side.audio_object_type = ValueOf(kProfile, header) + 1;
  side.object_type_indication = kMpeg4Audio;
  side.sampling_frequency_index = ValueOf(kFrequencyIndex, header);
  side.channel_config = ValueOf(kChannelConfig, header);
  side.sample_rate = sample_rate;
  side.header_length = kHeaderLength;
  side.payload_length = length - kHeaderLength;
  return kOk;
}

}  // namespace qTarnel
