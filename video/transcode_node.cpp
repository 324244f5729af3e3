/*
 * Carries the work that the transcode nodes have in common, from a sample at the input port to an
 * encoded frame at the output. The port passes samples, ticks and stream ends to the derived node,
 * which opens the converter, feeds it packets, and calls Compose and then Deliver for a frame.
 * Those two and LogFailure use converter_ without a check, so it has to be open by then.
 */
#include "video/transcode_node.h"

#include <cerrno>

#include "foundation/log.h"

namespace qTarnel {
namespace {

constexpr int64_t kLargestFrame = 9 << 20;

}  // namespace

transcode_node_t::transcode_node_t(std::string_view module_name, const sites_t& sites)
    : qtnCNodeBase(module_name), sites_(sites) {}

result_t transcode_node_t::SetParam(uint32_t id, void* value) {
  QTN_RETURN_IF_FAILED(qtnCNodeBase::SetParam(id, value));
  if (id == QTN_PARAM_TIMELINE && value != nullptr) timeline_ = static_cast<timeline_t*>(value);
  if (TakeInitState(id, value)) {
    // Without the codec module, every file of the conversion would lack its pictures: better that
    // it names none. The converter itself is opened with the first frame.
    QTN_RETURN_IF_FAILED(OpenConverter(nullptr));
    converter_.reset();
    // Reached only when the trial above worked, so a node that cannot convert gets no input port
    // and no output_ here.
    AddPort<qtnCVideoTranscodePort>(*this);
    output_ = &AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, media_type_t{QTN_MEDIA_H264},
                                         Peers::kMany);
  }
  return kOk;
}

// The layout source and the sink are handed over only when a converter is made. With one already
// open, a new layout source waits for the next converter.
result_t transcode_node_t::OpenConverter(qtnIMsgCallBack* sink) {
  if (converter_ != nullptr) return kOk;
  converter_ = CreateMcVideoConvert();
  if (const result_t result = converter_->Init(); Failed(result)) {
    // Logged before the reset, because the error text comes from the converter.
    LogFailure(sites_.init_line, result);
    converter_.reset();
    return result;
  }
  converter_->SetParam(kConvertLayoutSource, layout_source_);
  converter_->SetParam(kConvertOutputSink, sink);
  return kOk;
}

result_t transcode_node_t::ReadPacket(sample_if& sample, media_packet_t& packet) const {
  if (sample.SideBytes().empty()) return Result(sites_.no_side_data, Kind::kNullPointer);
  // A view of the sample's own buffer, cut to its payload, so the packet must not outlive the
  // sample.
  packet.data = sample.GetBuffer().first(sample.Payload().size());
  packet.media_type = sample.GetMediaType();
  packet.side_info = sample.SideBytes();
  packet.channel = sample.GetInfo().channel;
  packet.time = sample.GetTimes().time1;
  return kOk;
}

result_t transcode_node_t::Compose(media_packet_t& frame) {
  QTN_RETURN_IF_FAILED(frame_room_.Reserve(kLargestFrame));
  // The converter gets the whole room here; when the call succeeds with frame.data empty, there is
  // no frame to deliver.
  frame.data = frame_room_.GetBuffer();
  frame.media_type = {QTN_MEDIA_H264};
  const result_t result = converter_->ComposeFrame(frame);
  if (Failed(result)) LogFailure(sites_.compose_line, result);
  return result;
}

result_t transcode_node_t::Deliver(const media_packet_t& frame) {
  const auto* info = static_cast<const frame_info_t*>(converter_->GetParam(kConvertFrameInfo));
  return delivery_.Advance(*output_, frame, *info);
}

// The result counts too, or a failure that is not the codec module's would never be logged.
bool transcode_node_t::IsNewFailure(result_t result, uint32_t code) {
  const std::pair failure(result, code);
  // Only the last failure is kept, so A, A, B, A logs three lines. A success does not clear it:
  // the same failure after good frames stays silent.
  return std::exchange(last_logged_, failure) != failure;
}

void transcode_node_t::LogFailure(int32_t line, result_t result) {
  const codec_status_t error = converter_->GetLastError();
  if (!IsNewFailure(result, error.result)) return;
  LogError("[V%d]:%d,%d,%d,%s", line, errno, result, error.result, error.message.c_str());
}

qtnCVideoTranscodePort::qtnCVideoTranscodePort(transcode_node_t& node)
    : qtnCNodePortBase(node, QTN_PORT_INPUT, {QTN_MEDIA_VIDEO}), node_(node) {}

result_t qtnCVideoTranscodePort::Receive(sample_if* sample) {
  QTN_RETURN_IF_FAILED(qtnCNodePortBase::Receive(sample));
  return node_.TranscodeSample(*sample);
}

uint32_t qtnCVideoTranscodePort::OnMsg(uint32_t msg, void* block) {
  result_t own_result = kOk;
  switch (msg) {
    case QTN_MSG_END:
    case QTN_MSG_ABORT:
    case QTN_MSG_SEGMENT:
      own_result = node_.EndStream(msg, PayloadOf<uint32_t>(block));
      break;
    case QTN_MSG_TICK:
      // A tick ends here and is not passed on, unless it came without a payload.
      if (const auto* tick = PayloadOf<sample_info_t>(block)) return node_.Tick(tick->time);
      break;
    case QTN_MSG_LAYOUT_SOURCE:
      if (void* index = PayloadOf<void>(block)) node_.layout_source_ = index;
      break;
    default:
      break;
  }
  // The muxers must close their files even when the last frames could not be written.
  return FirstFailure(own_result, qtnCNodePortBase::OnMsg(msg, block));
}

}  // namespace qTarnel
