#pragma once

#include <cstdint>

#include "tarnel/samples.h"

namespace qTarnel {

// What a sample holds, or the set of what a port carries, as qtnMediaType bits.
struct media_type_t {
  constexpr bool Overlaps(uint32_t bits) const { return (mask & bits) != 0; }
  constexpr bool IsAudio() const { return Overlaps(QTN_MEDIA_AUDIO); }
  constexpr bool IsVideo() const { return Overlaps(QTN_MEDIA_VIDEO); }

  friend bool operator==(const media_type_t&, const media_type_t&) = default;

  uint32_t mask = 0;
};

}  // namespace qTarnel
