// The node "qtn.transcode.video", behind the single-stream source: one frame for each packet and
// each tick, encoded at once. Every segment gets a converter of its own.
#pragma once

#include "video/transcode_node.h"

namespace qTarnel {

class qtnCVideoTranscode final : public transcode_node_t {
 public:
  qtnCVideoTranscode();
  ~qtnCVideoTranscode() override;

 private:
  result_t TranscodeSample(sample_if& sample) override;
  result_t Tick(int64_t time) override;
  result_t EndStream(uint32_t msg, const uint32_t* word) override;

  result_t PushPacket(sample_if& sample);
  result_t MakeFrame(int64_t time);
  result_t ResetStream();

  bool packet_only_ = false;  // packets make no frames
};

}  // namespace qTarnel
