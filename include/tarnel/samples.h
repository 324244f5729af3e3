// Media samples, and the side information that says whose they are and what they hold.
//
// Side information is recorded as it is given. It may be shorter than its struct: fields beyond
// its length read as 0. Pictures called bitmaps are whole 24- or 32-bit BMP files.
#pragma once

#include "tarnel/common.h"

enum qtnMediaType : uint32_t {
  // Groups: a type belongs to a group when it shares a bit with it.
  QTN_MEDIA_AUDIO = 0x000F,
  QTN_MEDIA_VIDEO = 0x0FF0,
  QTN_MEDIA_OTHER = 0xF000,

  QTN_MEDIA_PASS_THROUGH_AUDIO = 0x1,  // recorded, but not converted
  QTN_MEDIA_AAC = 0x2,                 // only inside the converter
  QTN_MEDIA_PCM = 0x4,                 // 16-bit interleaved audio, up to 1 s; audio_side_info_t
  QTN_MEDIA_H264 = 0x10,               // a camera's access unit, Annex B; video_side_info_t
  QTN_MEDIA_SHARE = 0x20,              // a shared screen's access unit; video_side_info_t
  QTN_MEDIA_AVATAR = 0x40,             // a bitmap in place of a camera; video_side_info_t
  QTN_MEDIA_RAW = 0x80,
  QTN_MEDIA_CURSOR = 0x1000,  // BGRA pixels, top row first; cursor_side_info_t
  QTN_MEDIA_ROUTED = 0x2000,  // names its channel in a routed_side_info_t

  // An I420 picture in one buffer, which the recorder encodes; raw_picture_side_info_t.
  QTN_MEDIA_RAW_SHARE = QTN_MEDIA_RAW | QTN_MEDIA_SHARE,
  // A bitmap for a channel that need not have been added; routed_side_info_t.
  QTN_MEDIA_ROUTED_AVATAR = QTN_MEDIA_ROUTED | QTN_MEDIA_AVATAR,
};

// The low 10 bits of a channel id number the streams of one participant, so participants' ids are
// multiples of this. Negative ids are Tarnel's own.
inline constexpr int32_t QTN_CHANNELS_PER_PARTICIPANT = 1024;
inline constexpr int32_t QTN_NO_CHANNEL = -1;

struct qtnSampleInfo {
  void* data;
  int32_t length;
  uint32_t reserved0;
  int64_t time;
  int64_t time2;  // the host's own; overwritten in a participant's audio
  uint32_t type;  // qtnMediaType
  uint32_t reserved1;
  void* side_info;
  int32_t side_length;
  uint32_t meeting;  // 0, or a number that tells apart the meetings of one recording
};
static_assert(sizeof(qtnSampleInfo) == 56 && offsetof(qtnSampleInfo, time) == 16 &&
              offsetof(qtnSampleInfo, type) == 32 && offsetof(qtnSampleInfo, side_info) == 40 &&
              offsetof(qtnSampleInfo, meeting) == 52);

struct qtnSampleTable {
  int64_t time;
  uint32_t reserved;
  int32_t count;
  qtnSampleInfo* samples;
};
static_assert(sizeof(qtnSampleTable) == 24 && offsetof(qtnSampleTable, count) == 12);

inline constexpr int32_t QTN_MIXED_AUDIO = 0;

// PushSample refuses PCM of other rates or more channels. Without side information, sound is the
// meeting's, at 32000 Hz in one channel.
struct audio_side_info_t {
  uint32_t sample_rate;  // one of the twelve of AAC, 8000 to 96000; 0 for 32000
  int32_t participant;   // QTN_MIXED_AUDIO, or the channel whose own audio this is
  uint32_t channels;     // 1 or 2; 0 for 1
};
static_assert(sizeof(audio_side_info_t) == 12);

enum qtnVideoFlag : uint32_t {
  QTN_VIDEO_KEY_FRAME = 0x1,
  QTN_VIDEO_TWO_LAYER = 0x2,     // in the codec module's layered format
  QTN_VIDEO_AVATAR_LABEL = 0x4,  // an avatar gives way to the QTN_USER_AVATAR_LABEL picture
  QTN_VIDEO_AS_CAMERA = 0x8,     // a shared screen is decoded like a camera
};

// The value of `extension_size` that makes the source size valid.
inline constexpr uint32_t QTN_VIDEO_EXTENSION_SIZE = 16;

struct video_side_info_t {
  int32_t channel;
  uint32_t flags;  // qtnVideoFlag
  int32_t width;
  int32_t height;
  uint32_t rotation;  // clockwise degrees to turn the picture: 0, 90, 180 or 270
  uint32_t reserved0[5];
  uint32_t extension_size;
  uint32_t reserved1[3];
  int32_t source_width;  // of the screen before it was scaled: the cursor's coordinates
  int32_t source_height;
};
static_assert(sizeof(video_side_info_t) == 64 && offsetof(video_side_info_t, rotation) == 16 &&
              offsetof(video_side_info_t, extension_size) == 40 &&
              offsetof(video_side_info_t, source_width) == 56);

struct raw_picture_side_info_t {
  video_side_info_t video;
  int32_t luma_stride;
  int32_t chroma_stride;
};
static_assert(sizeof(raw_picture_side_info_t) == 72);

struct cursor_side_info_t {
  qtnRect rect;     // on the shared screen; its size is that of the pixels
  int32_t channel;  // the shared screen
  uint32_t reserved0[5];
  uint32_t extension_size;
  uint32_t reserved1[3];
  int32_t width;  // with QTN_VIDEO_EXTENSION_SIZE, these replace the rectangle's size
  int32_t height;
};
static_assert(sizeof(cursor_side_info_t) == 64 && offsetof(cursor_side_info_t, channel) == 16 &&
              offsetof(cursor_side_info_t, width) == 56);

enum qtnRoutedKind : uint32_t {
  QTN_ROUTED_BACKDROP = 1,  // the picture of a container tile
  QTN_ROUTED_DIMMED = 2,    // a picture shown on a dimmed sub-tile
};

struct routed_side_info_t {
  uint32_t size;  // of this record: at least 40
  uint32_t kind;  // qtnRoutedKind
  int32_t channel;
  uint32_t reserved0;
  uint32_t rotation;
  uint32_t reserved1;
  qtnRect area;  // a backdrop's size
};
static_assert(sizeof(routed_side_info_t) == 40 && offsetof(routed_side_info_t, area) == 24);
