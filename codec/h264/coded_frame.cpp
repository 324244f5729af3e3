/*
 * Gathers a frame's NAL units into one byte stream with start codes, and describes them in a
 * record. Start empties it, Add appends each unit, and Record comes last.
 */
#include "codec/h264/coded_frame.h"

namespace qpk {

void coded_frame_t::Start(qpkSize size) {
  annex_b_.clear();
  units_.clear();
  info_ = {.size = size, .kind = QPK_FRAME_PREDICTED};
}

void coded_frame_t::Add(bytes_t nal) {
  annex_b_.insert(annex_b_.end(), kStartCode.begin(), kStartCode.end());
  annex_b_.insert(annex_b_.end(), nal.begin(), nal.end());
  units_.push_back({.size = static_cast<int32_t>(nal.size())});
  // One key slice is enough to mark the whole frame as a key frame.
  if (TypeOf(nal) == NalType::kKeySlice) {
    info_.key_frame = 1;
    info_.kind = QPK_FRAME_KEY;
  }
}

// Fills in the units' addresses only now, because any Add may move annex_b_ as it grows.
const qpkEncodedFrame* coded_frame_t::Record(uint32_t frame_word) {
  const uint8_t* next = annex_b_.data();
  for (qpkNalUnit& unit : units_) {
    unit.data = next + kStartCode.size();
    next = unit.data + unit.size;
  }
  info_.frame_word = frame_word;
  record_ = {.data = annex_b_.data(),
             .size = static_cast<int32_t>(annex_b_.size()),
             .info = &info_,
             .info_length = sizeof(info_),
             .nal_units = units_.data(),
             .nal_count = static_cast<int32_t>(units_.size())};
  return &record_;
}

}  // namespace qpk
