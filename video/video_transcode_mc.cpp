#include "video/video_transcode_mc.h"

#include <cerrno>

#include "foundation/log.h"
#include "pipeline/module_names.h"
#include "qpk/decoder.h"

namespace qTarnel {
namespace {

constexpr int64_t kLastFrameDuration = 40;
constexpr uint32_t kComposeOnPackets = 0;

}  // namespace

qtnCVideoTranscodeMc::qtnCVideoTranscodeMc()
    : transcode_node_t(kVideoTranscodeMcModule,
                       {.no_side_data = 0x2A2, .init_line = 638, .compose_line = 742}) {}

qtnCVideoTranscodeMc::~qtnCVideoTranscodeMc() {
  Guarded([this] { return ResetStream(); });
}

uint32_t qtnCVideoTranscodeMc::OnMsg(uint32_t /*msg*/, void* record) {
  if (record == nullptr) return Result(0x398, Kind::kNullPointer);
  const auto& encoded = *static_cast<const encoded_frame_msg_t*>(record);
  result_t result = encoded.result;
  if (Failed(result)) {
    if (IsNewFailure(kOk, result)) {
      LogError("[V%d]:%d,%d,%d,%s", 932, errno, 0, result, encoded.message.c_str());
    }
  } else if (!encoded.frame.data.empty()) {
    result = delivery_.Advance(*output_, encoded.frame, encoded.info);
  }
  sink_failure_ = FirstFailure(sink_failure_, result);
  return result;
}

result_t qtnCVideoTranscodeMc::TranscodeSample(sample_if& sample) {
  QTN_RETURN_IF_FAILED(OpenConverter(this));
  if (sample.GetLength() > 0) {
    QTN_RETURN_IF_FAILED(PushPacket(sample));
    if (config_.mode != kComposeOnPackets) return kOk;
  }
  const int64_t time = sample.GetTimes().time1;
  return MakeFrame(time, OutputTime(time));
}

result_t qtnCVideoTranscodeMc::Tick(int64_t time) {
  QTN_RETURN_IF_FAILED(OpenConverter(this));
  return MakeFrame(time, OutputTime(time));
}

result_t qtnCVideoTranscodeMc::EndStream(uint32_t msg, const uint32_t* word) {
  if (converter_ == nullptr) return ResetStream();
  const result_t result = msg != QTN_MSG_ABORT ? ShowHeldPictures() : kOk;
  if (word != nullptr) {
    // A reset drops the frames still being encoded, which only an aborted file can do without.
    if (msg != QTN_MSG_ABORT) converter_->Flush();
    converter_->Reset(*word == kFullReset ? ResetKind::kFull : ResetKind::kPartial);
  }
  return FirstFailure(result, ResetStream());
}

// A stream stamped in the order it was sent shows each picture some frames after the packet that
// brought it, so its last pictures are due after the last frame. They get frames of their own.
result_t qtnCVideoTranscodeMc::ShowHeldPictures() {
  converter_->EndStreams();
  // The timeline ends with the sound, so these follow the last frame in the file by their own pace.
  for (uint32_t frame = 0; last_frame_ && frame < QPK_MAX_REORDER_DEPTH; ++frame) {
    const auto [time, output_time] = *last_frame_;
    if (!converter_->HoldsPictureFor(time + kLastFrameDuration)) break;
    QTN_RETURN_IF_FAILED(MakeFrame(time + kLastFrameDuration, output_time + kLastFrameDuration));
  }
  return kOk;
}

result_t qtnCVideoTranscodeMc::PushPacket(sample_if& sample) {
  media_packet_t packet;
  QTN_RETURN_IF_FAILED(ReadPacket(sample, packet));
  packet.flags = sample.GetFlags();
  const result_t result = converter_->PushPacket(packet);
  if (Succeeded(result)) return result;

  const codec_status_t error = converter_->GetLastError();
  if (IsNewFailure(result, error.result)) {
    LogError("[V%d]:%d,%d,%d,%d,%s", 696, errno, result, error.result, packet.channel,
             error.message.c_str());
  }
  return result;
}

result_t qtnCVideoTranscodeMc::MakeFrame(int64_t time, int64_t output_time) {
  last_frame_ = {time, output_time};
  media_packet_t frame;
  frame.time = time;
  frame.output_time = output_time;
  result_t result = Compose(frame);
  if (Succeeded(result) && !frame.data.empty()) result = Deliver(frame);
  return FirstFailure(TakeSinkFailure(), result);
}

result_t qtnCVideoTranscodeMc::ResetStream() {
  last_frame_.reset();
  if (converter_ == nullptr) return kOk;
  converter_->Flush();
  const result_t result = delivery_.Flush(*output_, kLastFrameDuration);
  return FirstFailure(TakeSinkFailure(), result);
}

}  // namespace qTarnel
