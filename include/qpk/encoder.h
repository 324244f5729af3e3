// The H.264 encoder. One picture in gives one frame out, never skipped or reordered. Key frames
// carry their parameter sets, and come first, when asked, and every QPK_KEY_FRAME_INTERVAL frames.
// One thread at a time may use an object.
//
// For one size, every video encoder and every decoder's transcoding give the same SPS and PPS.
#pragma once

#include "qpk/picture.h"

inline constexpr int32_t QPK_KEY_FRAME_INTERVAL = 240;  // under 10 s at 25 frames a second

enum qpkEncoderType : int32_t {
  QPK_ENCODER_VIDEO = 0,
  QPK_ENCODER_SCREEN = 4,  // shrinks a picture that is larger than H.264 level 5.1 allows
};

enum qpkEncoderMode : int32_t {
  QPK_ENCODER_MODE_FRAME_BY_FRAME = 1,
};

enum qpkEncoderOption : int32_t {
  QPK_ENCODER_PARAMETERS = 1,  // a qpkEncoderParams: starts a new stream
  QPK_ENCODER_KEY_FRAME = 4,   // a uint64_t 0: the next frame is a key frame
  // A uint32_t 0: the next picture is the same as the last, and need not be looked at.
  QPK_ENCODER_REFRESH = 5,
  QPK_ENCODER_FRAME_BUFFERS = 11,  // a qpkFrameBuffers, after the parameters
};

// The parameter records start out as those of ordinary video. This module follows only their size:
// the rest are wishes, and one fixed setting is what keeps the promises above.

enum qpkEncoderUsage : uint8_t {
  QPK_USAGE_VIDEO = 1,
  QPK_USAGE_SCREEN = 2,
};

enum qpkContent : uint64_t {
  QPK_CONTENT_CAMERA = 1,
  QPK_CONTENT_MIXED = 3,  // cameras and a shared screen
};

enum qpkPreset : uint32_t {
  QPK_PRESET_DEFAULT = 0,
  QPK_PRESET_VARIANT = 2,
  QPK_PRESET_SCREEN = 17,
};

inline constexpr float QPK_NOMINAL_FRAME_RATE = 30.0F;
inline constexpr uint8_t QPK_LEVEL_AUTOMATIC = 0xFF;

// The comments give the values for the variant and for a shared screen, where those differ.
struct qpkEncoderLayer {
  int32_t width = 0;  // an odd last column or row is dropped
  int32_t height = 0;
  float frame_rate = QPK_NOMINAL_FRAME_RATE;
  uint8_t for_storage = 1;  // screen 0
  uint8_t reserved0 = 0;
  uint8_t complexity = 2;  // variant 0
  uint8_t level = QPK_LEVEL_AUTOMATIC;
  uint32_t reserved1[2] = {};
  uint32_t preset = QPK_PRESET_DEFAULT;
  uint8_t temporal_layer_count = 1;
  const float* temporal_frame_rates = nullptr;  // to a 0; screen to QPK_NOMINAL_FRAME_RATE
  uint32_t reserved2 = 0;
  uint32_t nominal_qp = 24;  // screen 30
  uint32_t rate_mode = 1;    // screen 2
  uint32_t entropy_mode = 2;
  uint32_t short_groups = 0;     // variant 1
  uint32_t group_length = 30;    // variant 2
  uint8_t detect_scrolling = 0;  // screen 1
  int32_t max_slice_bytes = -1;
  uint8_t frame_buffers = 0;      // the most that the level allows; variant 1, screen 16
  uint32_t fixed_frame_rate = 1;  // screen 0
  uint32_t long_term_frames = 0;  // 1 with three frame buffers or more
  uint32_t reserved3[3] = {};
};
static_assert(sizeof(qpkEncoderLayer) == 96 && offsetof(qpkEncoderLayer, complexity) == 14 &&
              offsetof(qpkEncoderLayer, preset) == 24 &&
              offsetof(qpkEncoderLayer, temporal_frame_rates) == 32 &&
              offsetof(qpkEncoderLayer, nominal_qp) == 44 &&
              offsetof(qpkEncoderLayer, detect_scrolling) == 64 &&
              offsetof(qpkEncoderLayer, frame_buffers) == 72 &&
              offsetof(qpkEncoderLayer, long_term_frames) == 80);

struct qpkEncoderParams {
  float input_frame_rate = QPK_NOMINAL_FRAME_RATE;
  float output_frame_rate = QPK_NOMINAL_FRAME_RATE;
  uint8_t usage = QPK_USAGE_VIDEO;
  uint8_t input_alignment = 16;  // screen 0
  uint8_t reserved[6] = {};
  uint64_t content = QPK_CONTENT_CAMERA;
  uint32_t version = 2;
  uint32_t layer_count = 1;
  const qpkEncoderLayer* layers = nullptr;
};
static_assert(sizeof(qpkEncoderParams) == 40 && offsetof(qpkEncoderParams, usage) == 8 &&
              offsetof(qpkEncoderParams, content) == 16 &&
              offsetof(qpkEncoderParams, layers) == 32);

// The most reference frames that the stream may need: at least 1, which is all this module uses.
struct qpkFrameBuffers {
  uint32_t version = 1;
  qpkSize size = {};  // that of the parameters
  uint32_t reserved[4] = {};
  uint8_t count = 0;
};
static_assert(sizeof(qpkFrameBuffers) == 32 && offsetof(qpkFrameBuffers, count) == 28);

enum qpkDirtyKind : uint32_t {
  QPK_DIRTY_MAIN = 1,   // the first tile
  QPK_DIRTY_OTHER = 2,  // a later tile, the cursor, a label or the time stamp
};

struct qpkDirtyRect {
  uint32_t kind;  // qpkDirtyKind
  qtnRect rect;
};
static_assert(sizeof(qpkDirtyRect) == 20);

// What the caller drew for the next picture. The list does not name what has vanished, so the
// encoder only checks it, and finds the changes by comparing pixels.
struct qpkDirtyRects {
  const qpkDirtyRect* entries;
  int32_t capacity;
  int32_t count;
  uint32_t unchanged;  // the first tile shows the same picture as before
};
static_assert(sizeof(qpkDirtyRects) == 24 && offsetof(qpkDirtyRects, unchanged) == 16);

// The `info` of a picture to encode; may be left out.
struct qpkSourceInfo {
  uint64_t reserved0;
  uint32_t frame_word;  // comes back in qpkFrameInfo
  uint32_t reserved1[23];
};
static_assert(sizeof(qpkSourceInfo) == 104 && offsetof(qpkSourceInfo, frame_word) == 8);

enum qpkFrameKind : uint8_t {
  QPK_FRAME_PREDICTED = 0,
  QPK_FRAME_PARAMETER_SETS = 1,  // parameter sets on a frame that is no key frame
  QPK_FRAME_KEY = 2,             // a key frame with its parameter sets
};

// Encoders and transcoding fill all of it.
struct qpkFrameInfo {
  qpkSize size;
  uint8_t key_frame;  // 1 or 0
  uint8_t kind;       // qpkFrameKind
  uint16_t reserved;
  uint32_t frame_word;
};
static_assert(sizeof(qpkFrameInfo) == 16 && offsetof(qpkFrameInfo, key_frame) == 8 &&
              offsetof(qpkFrameInfo, kind) == 9);

struct qpkNalUnit {
  const uint8_t* data;  // from the NAL header on, without a start code
  uint32_t reserved0;
  int32_t size;
  uint64_t reserved1[2];
};
static_assert(sizeof(qpkNalUnit) == 32 && offsetof(qpkNalUnit, size) == 0xC);

// One coded frame. It and all it points to are the module's, until the object's next call.
struct qpkEncodedFrame {
  uint64_t reserved0;
  uint8_t* data;  // Annex B, every start code of four bytes
  uint32_t reserved1;
  int32_t size;  // of `data`, and so also of the NAL units with 4-byte lengths
  qpkFrameInfo* info;
  uint32_t info_length;
  uint32_t reserved2[3];
  const qpkNalUnit* nal_units;
  uint32_t reserved3;
  int32_t nal_count;
};
static_assert(offsetof(qpkEncodedFrame, data) == 8 && offsetof(qpkEncodedFrame, size) == 0x14 &&
              offsetof(qpkEncodedFrame, info) == 0x18 &&
              offsetof(qpkEncodedFrame, info_length) == 0x20 &&
              offsetof(qpkEncodedFrame, nal_units) == 0x30 &&
              offsetof(qpkEncodedFrame, nal_count) == 0x3C);

class qpkIEncoder {
 public:
  virtual qpkResult Initialize(const qpkOwner* owner, int32_t mode) = 0;
  // The picture is I420. The frame shows the configured size from the visible rectangle's corner,
  // so the rectangle must be at least that large.
  virtual qpkResult Encode(const qpkPicture* picture, const qpkEncodedFrame** out) = 0;
  virtual qpkResult SetOption(int32_t option, const void* value) = 0;
  virtual qpkResult Control(uint32_t code, const void* in, void* out) = 0;

 protected:
  ~qpkIEncoder() = default;
};
