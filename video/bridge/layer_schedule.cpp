#include "video/bridge/layer_schedule.h"

namespace qTarnel {
namespace {

// Sequence numbers wrap: one that is further ahead than this is behind.
constexpr uint16_t kMaxSequenceStep = 0x8000;
// How long an upper layer that brings nothing new waits to be composed again.
constexpr int64_t kMinRepeatIntervalMs = 51;

}  // namespace

void layer_schedule_t::OnPacket(const qpkLayerInfo& packet) {
  ++packets_;
  if (!newest_ || static_cast<uint16_t>(packet.sequence - *newest_) <= kMaxSequenceStep) {
    newest_ = packet.sequence;
  }
  if (packet.layer == QPK_UPPER_LAYER) upper_ = {.seen = true, .packet = packets_};
}

void layer_schedule_t::OnDecoded(const qpkLayerInfo& packet) {
  decoded_[packet.layer] = packet.sequence;
  if (packet.layer == QPK_BASE_LAYER && packet.frame_kind != frame_kind_) {
    frame_kind_ = packet.frame_kind;
    upper_.seen = false;
  }
}

bool layer_schedule_t::HasNewestBase() const {
  return newest_.has_value() && decoded_[QPK_BASE_LAYER] == newest_;
}

bool layer_schedule_t::IsDue(const qpkLayerInfo& packet, bool has_upper, int64_t time) const {
  if (frame_kind_ != (has_upper ? QPK_LAYERS_BOTH : QPK_LAYERS_ONE)) return false;
  if (composed_upper_ != upper_ || packet.frame_kind == QPK_LAYERS_ONE) return true;
  // Times come from a file, so their difference may not fit.
  const double waited = static_cast<double>(time) - static_cast<double>(composed_time_);
  return packet.layer == QPK_UPPER_LAYER && waited >= kMinRepeatIntervalMs;
}

void layer_schedule_t::OnComposed(int64_t time) {
  composed_upper_ = upper_;
  composed_time_ = time;
}

}  // namespace qTarnel
