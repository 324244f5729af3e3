// The video converter. For each frame it decodes what is due, judges the layout in force, and sends
// the frame down one of four roads. Each road has a stream of its own, so a frame that does not
// follow one of the same road is a key frame.
//
// Everything runs on the source's thread, except the encoding of the asynchronous road.
#pragma once

#include <optional>

#include "video/compose/compositor.h"
#include "video/compose/converter_base.h"
#include "video/compose/frame_encoder.h"
#include "video/compose/layout_verdict.h"
#include "video/compose/single_channel_road.h"

namespace qTarnel {

class qtnCMultiChannelVideoConvertOpt2 final : public qtnCMultiChannelVideoConvert2 {
 public:
  result_t Init() override;
  void Uninit() override;
  result_t PushPacket(const media_packet_t& packet) override {
    return channels_.PushPacket(packet);
  }
  result_t ComposeFrame(media_packet_t& frame) override;
  void SetParam(int32_t id, void* value) override;
  void Reset(ResetKind kind) override;
  void Flush() override { encoder_.Flush(); }
  void EndStreams() override { channels_.LetOutHeldPictures(); }
  bool HoldsPictureFor(int64_t time) const override;

 private:
  // These keep their caches across resets.
  struct painters_t {
    painters_t(compose_context_t& context, channel_set_t& channels, qtnCWaterMarkHelper& watermark)
        : tiles(context),
          compositor(context, channels, tiles, watermark),
          single_channel(context, channels, tiles, watermark) {}

    tile_painter_t tiles;
    compositor_t compositor;
    single_channel_road_t single_channel;
  };

  // What the frames so far mean for the next.
  struct history_t {
    layout_ptr_t stored_layout;  // the last that needed no composition
    Road road = Road::kEmpty;
    int32_t main_channel = QTN_NO_CHANNEL;
    bool upright = false;  // the picture last sent down the synchronous road
  };

  // One frame on its way down a road.
  struct job_t {
    media_packet_t& frame;
    int64_t time;
    layout_ptr_t layout;
    mc_channel_t* main = nullptr;  // the first tile's channel
    bool same_control = false;     // as the stored layout's
  };

  // frame_driver.cpp
  result_t FetchLayout(layout_ptr_t& layout);
  void UpdateTimeStamp(int64_t time);
  result_t PlanFrame(job_t& job, Road& road);
  result_t TakeRoad(Road road, const job_t& job);
  result_t TakeSingleChannelRoad(const job_t& job);
  result_t TakeAsyncRoad(const job_t& job);
  result_t TakeSyncRoad(const job_t& job);
  encode_params_t MakeRequest(Road road) const;
  result_t PrepareSyncEncode(encode_params_t& request, mc_channel_t& channel);
  result_t EncodeNow(const encode_params_t& request, const picture_holder_t& picture,
                     media_packet_t& frame);

  channel_set_t channels_{context_};
  qtnCWaterMarkHelper watermark_{context_.lib};
  std::optional<painters_t> painters_;  // from `Init` to `Uninit`
  frame_encoder_t encoder_{context_.lib};
  history_t history_;
  log_throttle_t time_stamp_failures_;
};

}  // namespace qTarnel
