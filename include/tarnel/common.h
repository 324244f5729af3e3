// Records that both the recorder and the converter take.
//
// All records are little-endian with fixed offsets. Zero a record before filling it. Times are
// milliseconds on the meeting's clock, which may start anywhere above 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct qtnRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;

  friend bool operator==(const qtnRect&, const qtnRect&) = default;
};
static_assert(sizeof(qtnRect) == 16);

inline constexpr size_t QTN_MAX_PATH = 1024;

// A folder, a name or a name suffix. A folder's text holds at least one '/'.
struct qtnPathInfo {
  uint32_t reserved;
  int32_t length;           // of the text; below 1 means no name or suffix
  char text[QTN_MAX_PATH];  // NUL-terminated

  // The answer of QTN_CONVERT_GET_FOLDER_STATE. Nothing else touches these fields.
  int32_t percent;  // 100 converted, 0 ready to convert, -1 neither
  uint32_t result;  // 614 when the folder or its raw files are missing
  uint32_t flag;    // 1 when the folder holds "audio_only.m4a"
};
static_assert(sizeof(qtnPathInfo) == 1044 && offsetof(qtnPathInfo, text) == 8 &&
              offsetof(qtnPathInfo, percent) == 1032);

// A path or file name that Tarnel hands to the host.
struct name_record_t {
  uint32_t reserved;
  uint32_t length;          // of the text with its NUL; 0 when there is none yet
  char text[QTN_MAX_PATH];  // empty when the name does not fit
};
static_assert(sizeof(name_record_t) == 1032 && offsetof(name_record_t, text) == 8);
