// The header of a chunk in the event file. docs/raw-format.md says which fields each event uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/geometry.h"
#include "pipeline/channel_key.h"
#include "recording/format/framing.h"

namespace qTarnel {

// A chunk's kind is one of these, or a time marker.
inline constexpr int32_t kSyncFrameChunk = 0;
inline constexpr int32_t kLegacyTileChunk = 1;  // a tile, as early builds wrote it
inline constexpr int32_t kEventChunk = 8;
inline constexpr int32_t kTileChunk = 16;  // one tile of a layout

// The code of an event. That of a layout, with tiles or without, is its qtnLayoutKind.
enum class EventCode : uint16_t {
  kEmptyLayout = 5,
  kCloseChannel = 0x1001,
  kChannelInfo = 0x1002,
  kTimeMark = 0x1003,
  kFirstMedia = 0x1004,
  kAddChannel = 0x1005,
  kUserInfo = 0x1006,
  kCaption = 0x1007,
  kCtrlInfo = 0x1008,
  kStartMark = 0x100a,
  kUserInfoEnded = 0x100b,
  kBackground = 0x100c,
  kNoBackground = 0x100d,
  kFlashDetect = 0x100e,
  kMeetingInfo = 0x100f,
  kVideoTransparency = 0x1010,
  kVideoMask = 0x1011,
  kBackgroundSetting = 0x1012,
};

// The flags of a kTimeMark event that, in place of the host's qtnStartFlag bits, say that the
// host's clock was set back just before the mark's time: by the event's value, in ms.
inline constexpr uint32_t kClockSetBackMark = 0x80000000;

// The value of a kFirstMedia event.
inline constexpr uint32_t kFirstAudio = 1;
inline constexpr uint32_t kFirstVideo = 2;

// Readers take a longer payload for damage.
inline constexpr int32_t kMaxPayloadLength = 0x40000000;
constexpr bool IsPayloadLength(int32_t length) {
  return length >= 0 && length <= kMaxPayloadLength;
}

enum class PayloadKind : uint32_t {
  kNone = 0,
  kName = 1,
  kCaption = 2,
  kTile = 4,  // a tile_payload_t
  kNamePicture = 8,
  kBackground = 32,
  kMeetingInfo = 0x10000,
  kVideoMask = 0x20000,
};

struct event_record_t {
  static constexpr int kHalfWordBits = 16;
  static constexpr int kWordBits = 32;

  channel_key_t Key() const { return {meeting, channel}; }
  void SetKey(channel_key_t key) {
    meeting = key.meeting;
    channel = key.channel;
  }

  EventCode Code() const { return static_cast<EventCode>(High(code_word)); }
  bool IsEvent(EventCode code) const { return kind == kEventChunk && Code() == code; }
  // A caption's duration, or in a layout's first tile the number of its tiles.
  static constexpr uint32_t kLargestCodeValue = UINT16_MAX;
  uint16_t CodeValue() const { return static_cast<uint16_t>(code_word); }
  void SetCode(EventCode code, uint32_t code_value = 0) {
    code_word = Pack(static_cast<uint16_t>(code), code_value);
  }

  // The size word of a picture's event.
  extent_t PackedSize() const { return {static_cast<uint16_t>(size_word), High(size_word)}; }
  void SetPackedSize(extent_t size) { size_word = Pack(size.height, size.width); }

  // The area's first two words as one: a time mark's seconds since 1970.
  int64_t WallClock() const {
    return static_cast<int64_t>(uint64_t{static_cast<uint32_t>(area.y)} << kWordBits |
                                static_cast<uint32_t>(area.x));
  }
  void SetWallClock(int64_t seconds) {
    area.x = static_cast<int32_t>(seconds);
    area.y = static_cast<int32_t>(seconds >> kWordBits);
  }

  // The same two words in a start mark: the recording's qtnRecordOption bits and time zone.
  uint32_t OptionFlags() const { return area.x; }
  int32_t TimeZoneMinutes() const { return area.y; }
  void SetOptions(uint32_t flags, int32_t time_zone_minutes) {
    area.x = static_cast<int32_t>(flags);
    area.y = time_zone_minutes;
  }

  uint32_t meeting = 0;
  int32_t kind = 0;
  uint32_t value = 0;  // of a tile: its place in the layout
  uint32_t type = 0;   // of a stream, channel or tile: its qtnMediaType
  int32_t channel = 0;
  uint32_t size_word = 0;  // flags, a setting or a packed size
  int64_t time = 0;
  rect_t area = {};  // of a sync frame: its width and height are the picture's
  uint32_t code_word = 0;
  uint32_t entry_word = 0;
  int32_t payload_length = 0;
  PayloadKind payload_kind = PayloadKind::kNone;

 private:
  static uint16_t High(uint32_t word) { return word >> kHalfWordBits; }
  static uint32_t Pack(uint16_t high, uint16_t low) {
    return uint32_t{high} << kHalfWordBits | low;
  }
};
static_assert(sizeof(event_record_t) == 64 && offsetof(event_record_t, time) == 24 &&
              offsetof(event_record_t, code_word) == 48);

// The fields of a tile's qtnChannelInfo that its chunk's header has no room for.
struct tile_payload_t {
  uint32_t value = 0;
  uint32_t blend_mode = 0;
  uint32_t alpha_fill = 0;
  float alpha = 0;
  uint32_t reserved[4] = {};
};
static_assert(sizeof(tile_payload_t) == 32);

}  // namespace qTarnel
