/*
 * Turns a packet or tick into at most one frame, by feeding the converter and then asking it for
 * the picture at that time. The last frame can still be held in delivery_ when the stream is over,
 * which is why both a stream's end and the destructor go through ResetStream.
 */
#include "video/video_transcode.h"

#include "pipeline/module_names.h"

namespace qTarnel {

qtnCVideoTranscode::qtnCVideoTranscode()
    : transcode_node_t(kVideoTranscodeModule,
                       {.no_side_data = 0xE7, .init_line = 198, .compose_line = 289}) {}

qtnCVideoTranscode::~qtnCVideoTranscode() {
  Guarded([this] { return ResetStream(); });
}

result_t qtnCVideoTranscode::TranscodeSample(sample_if& sample) {
  QTN_RETURN_IF_FAILED(OpenConverter(nullptr));
  if (sample.GetLength() > 0) {
    QTN_RETURN_IF_FAILED(PushPacket(sample));
    if (packet_only_) return kOk;
  }
  return MakeFrame(sample.GetTimes().time1);
}

result_t qtnCVideoTranscode::Tick(int64_t time) {
  if (converter_ == nullptr) return kOk;
  // With a frame held at time 80, a tick at 80 adds nothing and one at 120 makes a frame.
  if (delivery_.HeldTime() >= time) return Result(0x195, Kind::kNothingToDo);
  return MakeFrame(time);
}

result_t qtnCVideoTranscode::EndStream(uint32_t /*msg*/, const uint32_t* word) {
  if (word != nullptr) packet_only_ = *word == kFullReset;
  return ResetStream();
}

result_t qtnCVideoTranscode::PushPacket(sample_if& sample) {
  media_packet_t packet;
  QTN_RETURN_IF_FAILED(ReadPacket(sample, packet));
  const result_t result = converter_->PushPacket(packet);
  if (Failed(result)) LogFailure(251, result);
  return result;
}

result_t qtnCVideoTranscode::MakeFrame(int64_t time) {
  media_packet_t frame;
  frame.time = time;
  QTN_RETURN_IF_FAILED(Compose(frame));
  if (frame.data.empty()) return kOk;
  frame.output_time = OutputTime(time);
  return Deliver(frame);
}

result_t qtnCVideoTranscode::ResetStream() {
  // The next sample opens a new converter; until then ticks do nothing.
  converter_.reset();
  if (!delivery_.IsHolding()) return kOk;
  // The last frame lasts as long as the audio does.
  const int64_t start = delivery_.HeldTime();
  // A held frame at 1000 that the timeline puts at 1040 lasts 40; without a timeline it lasts 1.
  return delivery_.Flush(*output_, timeline_ != nullptr ? OutputTime(start) - start : 1);
}

}  // namespace qTarnel
