// What the three raw files have in common: their framing, their markers and their clock.
#pragma once

#include <cstdint>

namespace qTarnel {

// Every record and every chunk lies between these two words.
inline constexpr uint32_t kBeginMarker = 0x2C05F158;
inline constexpr uint32_t kEndMarker = 0x84AD52E2;

// Time markers: the type of a control record, and the kind of the chunk that goes with it.
inline constexpr int32_t kSegmentEndMarker = -1;    // what follows goes into a new output file
inline constexpr int32_t kSegmentStartMarker = -2;  // a Start that carries on with the last one
inline constexpr int32_t kResumeMarker = -4;

constexpr bool IsStartMarker(int32_t type) {
  return type == kSegmentStartMarker || type == kResumeMarker;
}
constexpr bool IsMarker(int32_t type) { return type == kSegmentEndMarker || IsStartMarker(type); }

// A host's clock may be a 32-bit counter, which wraps at most once in a recording.
class time_unwrapper_t {
 public:
  int64_t Unwrap(int64_t time) {
    constexpr int64_t kPeriod = int64_t{1} << 32;
    if (time < 1 || time > INT64_MAX - kPeriod) return time;
    if (base_ == 0) base_ = time;
    return base_ - time >= kPeriod / 2 ? time + kPeriod : time;
  }

 private:
  int64_t base_ = 0;  // the first time seen
};

}  // namespace qTarnel
