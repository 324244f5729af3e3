// The control messages that travel along a graph's connections, beside its samples.
#pragma once

#include <cstdint>
#include <string>

#include "tarnel/callbacks.h"

namespace qTarnel {

// On a connection, a block's kind is its direction.
inline constexpr uint32_t QTN_MSG_KIND_UP = 1;
inline constexpr uint32_t QTN_MSG_KIND_DOWN = 2;

// Finish and close. It may come twice.
inline constexpr uint32_t QTN_MSG_END = 0x70000001;
// Drop the unfinished output.
inline constexpr uint32_t QTN_MSG_ABORT = 0x70000002;
// Finish the output file and begin the next. Payload: none, or a uint32_t such as kFullReset.
inline constexpr uint32_t QTN_MSG_SEGMENT = 0x70000003;
// Make the video frame for a time. Payload: sample_info_t.
inline constexpr uint32_t QTN_MSG_TICK = 0x70000004;
// The largest picture to come. Payload: extent_t.
inline constexpr uint32_t QTN_MSG_VIDEO_SIZE = 0x70000005;
// Payload: the recording's format_version_t, or null.
inline constexpr uint32_t QTN_MSG_VERSION = 0x70000006;
// Payload: the recording's record_index_t, which outlives the graph.
inline constexpr uint32_t QTN_MSG_LAYOUT_SOURCE = 0x70000007;
// Asks where the segment's video goes, for the files that go with it. Payload: std::string, which
// the video's muxer sets to its file's path without the extension.
inline constexpr uint32_t QTN_MSG_VIDEO_STEM = 0x70000009;
// From a muxer to its message sink: a finished file has its final name. Payload: output_named_t.
inline constexpr uint32_t QTN_MSG_OUTPUT_NAMED = 0x7000000A;

// With a segment message: nothing of the previous segment carries over.
inline constexpr uint32_t kFullReset = 1;

// A raw file's format version, and the level of features that follows from it.
struct format_version_t {
  uint32_t version = 0;
  int32_t level = -1;
};

struct output_named_t {
  std::string path;
  bool audio_only = false;
  bool participant = false;  // one participant's own sound
  bool captions = false;     // a video's WebVTT file
  bool plain = false;        // a name to fall back on, as the usual one could not be created
};

// To a node's message sink, which may be null.
inline void AnnounceOutput(qtnIMsgCallBack* sink, output_named_t named) {
  if (sink == nullptr) return;
  msg_block_t block = {.kind = QTN_MSG_KIND_DOWN, .payload = &named};
  sink->OnMsg(QTN_MSG_OUTPUT_NAMED, &block);
}

// A message's payload as the type that its id promises; null when there is none.
template <typename T>
T* PayloadOf(void* block) {
  return block != nullptr ? static_cast<T*>(static_cast<msg_block_t*>(block)->payload) : nullptr;
}

}  // namespace qTarnel
