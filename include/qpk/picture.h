// How pictures are described to the codec module, and by it.
#pragma once

#include "qpk/common.h"
#include "tarnel/common.h"

// The module works on these. YUV is BT.601 of limited range; alpha is opacity, 255 being opaque.
enum qpkPixelFormat : uint32_t {
  QPK_FORMAT_UNKNOWN = 0,
  QPK_FORMAT_BGR888 = 0x4,  // one plane of bytes B, G, R
  QPK_FORMAT_BGRA = 0x5,    // one plane of bytes B, G, R, A
  QPK_FORMAT_I420 = 0x500,
  // I420 with alpha. planes[0] is the alpha plane; the luma plane has the same stride and starts
  // plane_bytes[0] bytes after it; planes[1] and planes[2] are U and V.
  QPK_FORMAT_XYUV = 0xB00,
  QPK_FORMAT_I400 = 0xD00,  // one plane: an alpha picture
};

inline constexpr int QPK_MAX_PLANES = 4;

struct qpkOffset {
  int16_t x;
  int16_t y;
};

// A view of pixels that someone else owns. Every call reads or writes only the visible rectangle,
// which must not be empty and must lie inside the aligned size; strides must reach its right
// edge. The rectangle may be odd: its chroma starts at (x / 2, y / 2) and has half its size,
// rounded up.
struct qpkPicture {
  uint8_t* planes[QPK_MAX_PLANES];
  uint32_t plane_bytes[QPK_MAX_PLANES];  // read only for QPK_FORMAT_XYUV
  int32_t aligned_width;                 // the size that the planes hold
  int32_t aligned_height;
  qtnRect visible;
  int64_t strides[QPK_MAX_PLANES];  // negative only for packed pixels stored bottom row first
  qpkOffset overlay_offset;         // see qpkOverlayList
  uint32_t format;                  // qpkPixelFormat
  void* info;                       // each call says what it is; mostly a qpkPictureInfo
  uint32_t info_length;
};
static_assert(sizeof(qpkPicture) == 128 && offsetof(qpkPicture, plane_bytes) == 32 &&
              offsetof(qpkPicture, aligned_width) == 48 && offsetof(qpkPicture, visible) == 56 &&
              offsetof(qpkPicture, strides) == 72 && offsetof(qpkPicture, overlay_offset) == 104 &&
              offsetof(qpkPicture, format) == 108 && offsetof(qpkPicture, info) == 112 &&
              offsetof(qpkPicture, info_length) == 120);

inline constexpr uint32_t QPK_NO_PICTURE_NUMBER = 0xFFFFFFFF;

// What a stream says about a picture besides its pixels.
struct qpkPictureExtras {
  // Where a second stream goes on the picture that it accompanies, in that picture's pixels and
  // with even values. Empty when the stream names no place.
  qtnRect place;
  const qpkPicture* mask;  // the module's own, behind QPK_VPP_EXTRACT_ALPHA
  uint32_t reserved0[5];
  uint32_t picture_number;  // counts the decoder's pictures
  qpkSize picture_size;
  uint8_t reserved1[11];
  uint8_t has_mask;  // QPK_VPP_EXTRACT_ALPHA can make this picture's alpha
  uint32_t reserved2;
};
static_assert(sizeof(qpkPictureExtras) == 72 && offsetof(qpkPictureExtras, picture_number) == 44 &&
              offsetof(qpkPictureExtras, picture_size) == 48 &&
              offsetof(qpkPictureExtras, has_mask) == 67);

// The information block of a decoded picture. What it points to is the decoder's, must not be
// written, and lives as long as the picture.
struct qpkPictureInfo {
  uint32_t reserved0[9];
  qtnRect display;  // the part of the picture to show
  uint32_t reserved1[5];
  // Null for a camera's plain H.264. A shared screen's pictures always have it.
  const qpkPictureExtras* extras;
  const qpkPicture* alpha;  // I400 of the picture's own size, when the stream carries one
  uint64_t reserved2;
};
static_assert(sizeof(qpkPictureInfo) == 96 && offsetof(qpkPictureInfo, display) == 36 &&
              offsetof(qpkPictureInfo, extras) == 72 && offsetof(qpkPictureInfo, alpha) == 80);
