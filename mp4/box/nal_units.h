// The little of H.264 that a file writer must understand (ISO/IEC 14496-10).
#pragma once

#include <vector>

#include "foundation/bytes.h"
#include "foundation/result.h"

namespace qTarnel {

// In a sample, each unit follows its big-endian length.
using nal_length_t = uint32_t;

enum class NalType : uint8_t { kIdrSlice = 5, kSps = 7, kPps = 8 };

// The fields of a unit's first byte.
inline constexpr uint8_t kNalTypeMask = 0x1F;
inline constexpr uint8_t kNalReferenceMask = 0x60;
inline constexpr uint8_t kIdrSliceHeader = 0x65;

constexpr NalType TypeOfNal(uint8_t header) { return static_cast<NalType>(header & kNalTypeMask); }
constexpr bool IsReferenceNal(uint8_t header) { return (header & kNalReferenceMask) != 0; }

// How a sequence parameter set begins.
struct sps_head_t {
  uint8_t nal_header;
  uint8_t profile;
  uint8_t compatibility;
  uint8_t level;
};

struct parameter_set_t {
  NalType type;
  uint8_t id;
  std::vector<uint8_t> unit;
};
using parameter_sets_t = std::vector<parameter_set_t>;

// Appends `unit` when it is an SPS or a PPS. One that no file can hold fails.
result_t AppendIfParameterSet(bytes_t unit, parameter_sets_t& sets);
// Appends those of a sample. Fails unless its units fill it exactly.
result_t FindParameterSets(bytes_t sample, parameter_sets_t& sets);

}  // namespace qTarnel
