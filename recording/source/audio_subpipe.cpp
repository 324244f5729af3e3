/*
 * A transcoder and a muxer are built, joined and driven by hand, and sound enters at the
 * transcoder's input port. Build comes first, since Send and Deliver fail while there is no port
 * to find. Later packets are measured against the end of the last one, which Feed and FeedSilence
 * move on before they deliver.
 */
#include "recording/source/audio_subpipe.h"

#include <algorithm>

#include "pipeline/module_names.h"
#include "recording/source/source_base.h"

namespace qTarnel {
namespace {

// How far a packet's time may lag behind its sequence number.
constexpr int64_t kTimeTolerance = 500;

qtnINodePort* FirstInputPort(const std::unique_ptr<qtnINode>& node) {
  for (int32_t index = 0; node != nullptr && index < node->GetPortCount(); ++index) {
    if (node->GetPort(index)->GetDirection() == QTN_PORT_INPUT) return node->GetPort(index);
  }
  return nullptr;
}

result_t CreateNode(std::unique_ptr<qtnINode>& node, std::string_view module_name,
                    const audio_subpipe_t::setup_t& setup) {
  QTN_RETURN_IF_FAILED(node_graph_t::CreateNode(node, setup.factory, module_name));
  QTN_RETURN_IF_FAILED(node->SetParam(QTN_PARAM_MSG_SINK, setup.message_sink));
  return node->SetParam(QTN_PARAM_FOLDER_SETTINGS,
                        const_cast<folder_settings_t*>(&setup.folder_settings));
}

}  // namespace

result_t audio_subpipe_t::Build(setup_t setup, sample_if& first) {
  QTN_RETURN_IF_FAILED(silence_.Adopt(first));
  QTN_RETURN_IF_FAILED(CreateNode(transcoder_, kAudioTranscodeModule, setup));
  QTN_RETURN_IF_FAILED(transcoder_->SetState(QTN_STATE_INIT));
  QTN_RETURN_IF_FAILED(CreateNode(muxer_, kMp4MuxModule, setup));
  QTN_RETURN_IF_FAILED(muxer_->SetParam(QTN_PARAM_NODE_CONFIG, &setup.muxer_config));
  QTN_RETURN_IF_FAILED(muxer_->SetState(QTN_STATE_INIT));

  // Both nodes are initialised before they are joined, and both run before the segment message
  // opens the file.
  QTN_RETURN_IF_FAILED(node_graph_t::ConnectNodes(*transcoder_, *muxer_));
  QTN_RETURN_IF_FAILED(transcoder_->SetState(QTN_STATE_RUN));
  QTN_RETURN_IF_FAILED(muxer_->SetState(QTN_STATE_RUN));
  uint32_t no_reset = 0;
  return Send(QTN_MSG_SEGMENT, &no_reset);
}

result_t audio_subpipe_t::Send(uint32_t msg, void* payload) {
  qtnINodePort* transcoder = FirstInputPort(transcoder_);
  qtnINodePort* muxer = FirstInputPort(muxer_);
  if (transcoder == nullptr || muxer == nullptr) return Result(0x177, Kind::kNullPointer);
  // The muxer gets the message even if the transcoder fails, but only after it, so that drained
  // sound still gets in.
  const result_t drained = SendDownstream(*transcoder, msg, payload);
  return FirstFailure(drained, SendDownstream(*muxer, msg, payload));
}

bool audio_subpipe_t::IsGapPlausible(audio_position_t next) const {
  // After number 100 at time 1000, number 181 at 1310 misses 80 packets, or 800 ms: 1810 reaches
  // 1800, so it passes. Number 183 would need 1820 and does not.
  return next.time + kTimeTolerance >= last_.time + GapBefore(next) * kAudioPacketMs;
}

int64_t audio_subpipe_t::SequenceAt(int64_t time) const {
  // Division drops the remainder: 39 ms after number 100 gives 103, and 9 ms gives 100 again,
  // which Feed raises to 101.
  return last_.sequence + (time - last_.time) / kAudioPacketMs;
}

result_t audio_subpipe_t::FeedSilence(int64_t packets) {
  packets = std::min(packets, kPacketsPerSecond);
  QTN_RETURN_IF_FAILED(silence_.SetPackets(last_.time + kAudioPacketMs, packets));
  // The end moves on with each call, so a gap longer than the cap can be filled by calling again.
  last_ = {last_.sequence + packets, last_.time + packets * kAudioPacketMs};
  return Deliver(silence_.Sample());
}

result_t audio_subpipe_t::Feed(sample_if& sample, audio_position_t position) {
  // Packets that come in a bunch carry one number, yet each takes a place: the lull that follows
  // them is no gap.
  last_ = {std::max(position.sequence, last_.sequence + 1), position.time};
  has_sound_ = true;
  return Deliver(sample);
}

result_t audio_subpipe_t::Deliver(sample_if& sample) {
  qtnINodePort* port = FirstInputPort(transcoder_);
  return port != nullptr ? port->Receive(&sample) : Result(0x137, Kind::kNullPointer);
}

}  // namespace qTarnel
