// The layout of the media file and the separate-audio file: a header block, then records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/messages.h"
#include "recording/format/framing.h"

namespace qTarnel {

// Major version 13, build 50689.
inline constexpr uint32_t kFormatVersion = 0x000DC601;
inline constexpr int32_t kHeaderBlockSize = 1024;
inline constexpr uint32_t kRecordFileKind = 2;

// Recordings below this level hold one video stream, and shorter chunk headers.
inline constexpr int32_t kMultiChannelLevel = 2;

// The head of the header block; the rest of the block is zero.
struct record_file_header_t {
  uint32_t begin_marker;
  uint32_t end_marker;
  uint64_t reserved0;
  int64_t data_length;  // where the records end; 0: at the end of the file
  uint64_t reserved1;
  uint32_t version;
  int32_t header_size;  // where the records begin
  uint32_t kind;
  uint32_t reserved2[13];
};
static_assert(sizeof(record_file_header_t) == 96 && offsetof(record_file_header_t, version) == 32);

// This build's header, without a kind.
record_file_header_t MakeFileHeader();

constexpr uint16_t MajorVersion(uint32_t version) { return version >> 16; }
constexpr uint16_t BuildNumber(uint32_t version) { return static_cast<uint16_t>(version); }
// The level is -1 for a major version later than this build's.
format_version_t VersionLevel(uint32_t version);

// Side data and payload each take a multiple of this many bytes.
inline constexpr size_t kRecordPadding = 4;
// No side data or payload is this long.
inline constexpr uint32_t kRecordPartLimit = 0xE100000;
// The flags of a control record in the separate-audio file.
inline constexpr uint32_t kSeparateAudioMarkerFlags = 256;

// Follows the begin marker, and is followed by the side data, the payload and the end marker.
struct record_header_t {
  int32_t type = 0;  // a media type; below 0 a control record, which has nothing but its header
  uint32_t meeting = 0;
  int64_t time1 = 0;
  int64_t time2 = 0;
  int32_t channel = 0;
  uint32_t flags = 0;
  uint32_t payload_length = 0;
  uint32_t side_length = 0;
  uint32_t reserved[2] = {};
};
static_assert(sizeof(record_header_t) == 48 && offsetof(record_header_t, channel) == 24);

// What readers take for a record rather than damage.
constexpr bool ArePartsInLimit(const record_header_t& header) {
  return header.side_length < kRecordPartLimit && header.payload_length < kRecordPartLimit;
}

}  // namespace qTarnel
