// The node "qtn.transcode_mc.video", behind the multi-channel source: one frame for each tick, and
// at the end of a stream one for each picture that a channel still holds back. Most frames come
// back some ticks later, through `OnMsg` and still on the source's thread.
#pragma once

#include <optional>

#include "video/transcode_node.h"

namespace qTarnel {

class qtnCVideoTranscodeMc final : public transcode_node_t, public qtnIMsgCallBack {
 public:
  qtnCVideoTranscodeMc();
  ~qtnCVideoTranscodeMc() override;

  // The converter's output sink: `record` is an encoded_frame_msg_t.
  uint32_t OnMsg(uint32_t msg, void* record) override;

 private:
  result_t TranscodeSample(sample_if& sample) override;
  result_t Tick(int64_t time) override;
  result_t EndStream(uint32_t msg, const uint32_t* word) override;

  result_t PushPacket(sample_if& sample);
  result_t MakeFrame(int64_t time, int64_t output_time);
  result_t ShowHeldPictures();
  result_t ResetStream();
  result_t TakeSinkFailure() { return std::exchange(sink_failure_, kOk); }

  // The first failure inside `OnMsg`, kept for the source: the converter does not pass it on.
  result_t sink_failure_ = kOk;
  // Its time, and its time in the file, since the stream began.
  std::optional<std::pair<int64_t, int64_t>> last_frame_;
};

}  // namespace qTarnel
