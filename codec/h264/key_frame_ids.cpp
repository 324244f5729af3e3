/*
 * Counts atomically, so callers on different threads draw different ids until it wraps or
 * restarts.
 */
#include "codec/h264/key_frame_ids.h"

#include <atomic>

namespace qpk {
namespace {

constinit std::atomic<uint16_t> next_id = 0;

}  // namespace

uint16_t NextKeyFrameId() { return next_id++; }

void RestartKeyFrameIds() { next_id = 0; }

}  // namespace qpk
