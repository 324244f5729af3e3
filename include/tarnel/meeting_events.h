// What happens in a meeting beside its media and layouts. Each event holds from its time on.
// A background, and the control, flash-detection and transparency settings, end at a Pause or a
// Stop: a host that still wants them sets them again.
#pragma once

#include "tarnel/common.h"

// Tarnel draws no text of the host's: a name is shown as a bitmap, of one of three kinds. A bitmap
// of any other kind but QTN_USER_IDENTITY is drawn as a QTN_USER_LABEL.
enum qtnUserInfoKind : int32_t {
  QTN_USER_LABEL = 0,         // at the tile's bottom left, unscaled, unless it has a base size
  QTN_USER_PLACED_LABEL = 1,  // placed by its rectangle and base size; preferred
  QTN_USER_AVATAR_LABEL = 2,  // centred on a tile without video
  QTN_USER_IDENTITY = 64,     // the name is a user id that outlasts the channel
};

struct qtnUserInfo {
  int32_t channel;
  uint32_t reserved0;
  int64_t time;
  char name[128];  // UTF-8; names the participant's audio file
  int32_t kind;    // qtnUserInfoKind
  uint32_t reserved1;
  void* picture;  // a bitmap, or null
  int32_t picture_length;
  qtnRect rect;  // where the picture goes on a tile of the base size
  uint32_t base_width;
  uint32_t base_height;
  uint32_t variant;  // 1: stands in for the preceding placed label on tiles below 640 x 360
  uint32_t meeting;
};
static_assert(sizeof(qtnUserInfo) == 200 && offsetof(qtnUserInfo, kind) == 144 &&
              offsetof(qtnUserInfo, picture) == 152 && offsetof(qtnUserInfo, rect) == 164 &&
              offsetof(qtnUserInfo, meeting) == 192);

// The picture is a 32-bit bitmap whose alpha channel shapes every transparent tile.
using qtnVideoMaskInfo = qtnUserInfo;

inline constexpr int32_t QTN_MAX_CAPTION_LENGTH = 512;

// The record need only reach as far as its text's NUL, which ends the text. A longer text, in a
// longer record, is cut after QTN_MAX_CAPTION_LENGTH bytes. Captions of one time follow each other
// a millisecond apart, in the order they were set. A caption lasts at most 65535 ms: a longer one
// is kept, and cut to that. The text is plain: '&', '<' and '>' reach the WebVTT file as "&amp;",
// "&lt;" and "&gt;", and its blank lines are left out, as is its last line end, since a blank line
// would end the cue. What is not UTF-8 in it reaches the file as U+FFFD, which readers keep.
struct qtnCaptionInfo {
  int64_t time;
  uint32_t duration;  // ms
  int32_t length;
  char text[QTN_MAX_CAPTION_LENGTH + 1];  // UTF-8; lines end in "\n", "\r" or "\r\n"
};
static_assert(offsetof(qtnCaptionInfo, length) == 12 && offsetof(qtnCaptionInfo, text) == 16);

// With information on two or more meetings, the converter joins channels of one user id.
struct qtnMeetingInfo {
  int64_t time;
  char info[128];  // the host's own
  int32_t length;
  uint32_t meeting;
};
static_assert(sizeof(qtnMeetingInfo) == 144 && offsetof(qtnMeetingInfo, length) == 136);

struct qtnCtrlInfo {
  int64_t time;
  uint32_t value;  // non-zero: show labels in place of avatars
  uint32_t reserved;
};
static_assert(sizeof(qtnCtrlInfo) == 16 && offsetof(qtnCtrlInfo, value) == 8);

struct qtnFlashDetectInfo {
  int64_t time;
  uint32_t value;  // non-zero: steady a shared screen that flashes
  int32_t channel;
  uint32_t meeting;
  uint32_t reserved;
};
static_assert(sizeof(qtnFlashDetectInfo) == 24 && offsetof(qtnFlashDetectInfo, meeting) == 16);

struct qtnVideoTransparencyInfo {
  int64_t time;
  uint32_t value;  // non-zero: cameras and avatars take the video mask and the level
  float level;     // 0 invisible to 1 opaque
};
static_assert(sizeof(qtnVideoTransparencyInfo) == 16 &&
              offsetof(qtnVideoTransparencyInfo, level) == 12);

// A picture behind the tiles.
struct qtnBackSplashPic {
  void* data;  // a bitmap
  int32_t length;
  uint32_t reserved;
  int64_t time;
  uint32_t no_picture;  // set by the recorder
  uint32_t type;        // the host's own
  int32_t width;
  int32_t height;
  qtnRect area;    // where in the picture the speaker goes
  uint32_t value;  // bits 2 to 4: 0 fit inside, 1 stretch, 2 cover
};
static_assert(offsetof(qtnBackSplashPic, time) == 16 && offsetof(qtnBackSplashPic, width) == 32 &&
              offsetof(qtnBackSplashPic, area) == 40 && offsetof(qtnBackSplashPic, value) == 56);
