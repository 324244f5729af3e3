// What the two video transcode nodes share: they hand every recorded packet to a video converter,
// ask it for frames, and deliver those to the muxers. All of it runs on the source's thread.
#pragma once

#include <memory>

#include "pipeline/node.h"
#include "pipeline/timeline.h"
#include "video/compose/video_convert.h"
#include "video/frame_delivery.h"

namespace qTarnel {

class transcode_node_t : public qtnCNodeBase {
 public:
  result_t SetParam(uint32_t id, void* value) override;

 protected:
  struct sites_t {
    uint16_t no_side_data;
    int32_t init_line;
    int32_t compose_line;
  };

  transcode_node_t(std::string_view module_name, const sites_t& sites);

  // An empty sample asks for the frame at its time.
  virtual result_t TranscodeSample(sample_if& sample) = 0;
  virtual result_t Tick(int64_t time) = 0;
  // At an end, abort or segment message, before it is passed on. `word` may be null.
  virtual result_t EndStream(uint32_t msg, const uint32_t* word) = 0;

  // Makes sure of a converter. `sink` may be null.
  result_t OpenConverter(qtnIMsgCallBack* sink);
  result_t ReadPacket(sample_if& sample, media_packet_t& packet) const;
  // Fills `frame.data`, which stays valid until the next call.
  result_t Compose(media_packet_t& frame);
  // A frame that `Compose` returned.
  result_t Deliver(const media_packet_t& frame);
  int64_t OutputTime(int64_t time) { return timeline_ ? timeline_->FixTime(time) : time; }

  // False while the converter fails just as it did when a line was last logged.
  bool IsNewFailure(result_t result, uint32_t code);
  void LogFailure(int32_t line, result_t result);

  std::unique_ptr<qtnIVideoConvert> converter_;
  frame_delivery_t delivery_;
  qtnINodePort* output_ = nullptr;
  timeline_t* timeline_ = nullptr;

 private:
  friend class qtnCVideoTranscodePort;

  const sites_t sites_;
  void* layout_source_ = nullptr;  // only handed on
  sample_t frame_room_;
  std::pair<result_t, uint32_t> last_logged_;
};

class qtnCVideoTranscodePort final : public qtnCNodePortBase {
 public:
  explicit qtnCVideoTranscodePort(transcode_node_t& node);

  result_t Receive(sample_if* sample) override;
  uint32_t OnMsg(uint32_t msg, void* block) override;

 private:
  transcode_node_t& node_;
};

}  // namespace qTarnel
