// Which stream of which meeting a sample or an event belongs to.
#pragma once

#include <compare>
#include <cstdint>

#include "tarnel/samples.h"

namespace qTarnel {

// Tarnel's own channel ids. All but the empty layout's appear in the raw files.
inline constexpr int32_t kUnnamedVideoChannel = -21;
inline constexpr int32_t kMeetingAudioChannel = -22;
inline constexpr int32_t kOtherStreamsChannel = -23;
inline constexpr int32_t kEmptyLayoutChannel = -24;
inline constexpr int32_t kSeparateAudioChannel = -25;
inline constexpr int32_t kSecondsClockChannel = -26;  // separate audio: one record a second
inline constexpr int32_t kBackgroundChannel = -27;
inline constexpr int32_t kVideoMaskChannel = -28;
inline constexpr int32_t kFrameClockChannel = -29;  // separate audio: one record a mixed frame

// The bits of a channel id that number the streams of one participant.
inline constexpr int32_t kStreamIndexMask = QTN_CHANNELS_PER_PARTICIPANT - 1;

struct channel_key_t {
  // The key that all streams of this participant share.
  constexpr channel_key_t Participant() const { return {meeting, channel & ~kStreamIndexMask}; }

  friend bool operator==(const channel_key_t&, const channel_key_t&) = default;
  friend constexpr std::strong_ordering operator<=>(const channel_key_t& a,
                                                    const channel_key_t& b) {
    if (a.meeting != b.meeting) return a.meeting <=> b.meeting;
    return static_cast<uint32_t>(a.channel) <=> static_cast<uint32_t>(b.channel);
  }

  uint32_t meeting = 0;
  int32_t channel = QTN_NO_CHANNEL;
};

}  // namespace qTarnel
