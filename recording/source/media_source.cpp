/*
 * Records read in time order go out by two ports, while the index is moved to the segment and
 * layout of the time reached. The reader set has to arrive through SetParam first, since the
 * order, the file and the index all come from it. Open must make the ports before samples or ticks
 * are sent.
 */
#include "recording/source/media_source.h"

namespace qTarnel {

result_t media_source_t::SetParam(uint32_t id, void* value) {
  if (id == QTN_PARAM_READER_SET) {
    readers_ = static_cast<record_reader_set_t*>(value);
    order_.reset();
    // The order refers to the reader set, so it is replaced along with it and stays empty for
    // null.
    if (readers_ != nullptr) order_.emplace(*readers_);
  }
  return source_base_t::SetParam(id, value);
}

result_t media_source_t::Open() {
  audio_port_ = &AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, media_type_t{QTN_MEDIA_AUDIO},
                                           Peers::kMany);
  video_port_ = &AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, media_type_t{QTN_MEDIA_VIDEO});
  return kOk;
}

const record_file_t* media_source_t::File() const {
  return readers_ != nullptr ? &readers_->MediaFile() : nullptr;
}

void media_source_t::BeginOutput() {
  format_version_t version = File()->Version();
  Broadcast(QTN_MSG_VERSION, &version);
  Broadcast(QTN_MSG_LAYOUT_SOURCE, &Index());
}

result_t media_source_t::BeginFile(uint32_t* payload) {
  // Set before the broadcast, so FinishOutput still sends its end messages when this one fails.
  has_begun_file_ = true;
  return Broadcast(QTN_MSG_SEGMENT, payload);
}

result_t media_source_t::FinishOutput() {
  if (!has_begun_file_) return Result(0x25, Kind::kBadSize);
  // The message stops at a muxer that fails. The second reaches the one behind it.
  const result_t result = Broadcast(QTN_MSG_END, nullptr);
  return FirstFailure(result, Broadcast(QTN_MSG_END, nullptr));
}

result_t media_source_t::DeliverSample(sample_t& sample) {
  return (sample.GetMediaType().IsAudio() ? audio_port_ : video_port_)->Deliver(&sample);
}

void media_source_t::SelectSegmentAt(int64_t time, int32_t index) {
  // The given number is only where the search starts. A failure is logged and reported here, as
  // the caller gets no result.
  index = Index().FindSegmentAt(time, index);
  const result_t result = Index().SetCurrentSegment(index);
  if (Failed(result)) LogNotice("[S%d]:%d,%d", 890, result, index);
  ReportProgress(result);
  Index().PruneBeforeSegment();
}

result_t media_source_t::SetLayoutAt(int64_t time) {
  layout_ptr_t layout;
  const result_t result = Index().GetLayoutAt(time, layout);
  if (layout_throttle_.IsNewFailure(result)) {
    LogError("[S%d]:%" PRId64 ",%d,%d", 1116, time, result, 0);
  }
  // On failure the record that was current stays so.
  if (Succeeded(result)) Index().SetCurrentRecord(std::move(layout));
  return result;
}

void media_source_t::SendTick(int64_t time) {
  // The layout goes first, because the frame is made from it; without one, no frame is asked for.
  if (Failed(SetLayoutAt(time))) return;
  sample_info_t tick = {.channel = 0, .time = time};
  const result_t result = SendDownstream(*video_port_, QTN_MSG_TICK, &tick);
  if (tick_throttle_.IsNewFailure(result)) LogError("[S%d]:%" PRId64 ",%d", 593, time, result);
  if (SpoilsOutput(result)) ReportProgress(result);
}

}  // namespace qTarnel
