// When a shared screen is shown pixel for pixel, no canvas is composed: the screen's own decoder is
// handed what goes on top of its picture, and encodes the frame. Everything lies where the
// compositor would put it, so nothing jumps when the road changes. The empty layout's frames are
// made by such a decoder too.
#pragma once

#include <vector>

#include "video/compose/second_stream.h"
#include "video/compose/tile_painter.h"
#include "video/compose/tile_placer.h"
#include "video/overlay/watermark.h"

namespace qTarnel {

class single_channel_road_t : no_copy {
 public:
  single_channel_road_t(compose_context_t& context, channel_set_t& channels,
                        tile_painter_t& painter, const qtnCWaterMarkHelper& watermark);

  // `screen` is the first tile's channel. `key` is KeyFrame::kNow unless the frame before was its
  // decoder's too.
  result_t TranscodeSingleChannel(const index_record_t& layout, int64_t time, mc_channel_t& screen,
                                  KeyFrame key, media_packet_t& frame, frame_info_t& info);
  result_t ComposeEmptyFrame(media_packet_t& frame, frame_info_t& info);

 private:
  result_t EnsureTranscoder(mc_channel_t& channel);
  result_t PrepareOverlayPictures(const scene_t& scene, tile_placer_t& placer);
  result_t DrawThumbnail(scene_t scene, const layout_entry_t& tile, mc_channel_t& channel,
                         const rect_t& place);
  void AddSecondStream(const index_record_t& layout, const mc_channel_t& screen,
                       const placement_t& placement);
  void HandOverTiles(const scene_t& scene, mc_channel_t& screen, tile_placer_t& placer);
  void HandOverCursor(const scene_t& scene, mc_channel_t& screen, const placement_t& placement);
  void HandOverTimeStamp(mc_channel_t& screen);
  result_t Fetch(mc_channel_t& channel, FetchMode mode, KeyFrame key, media_packet_t& frame,
                 frame_info_t& info);

  compose_context_t& context_;
  channel_set_t& channels_;
  tile_painter_t& painter_;
  const qtnCWaterMarkHelper& watermark_;
  second_stream_t second_stream_;
  std::vector<overlay_slot_t> overlays_;  // until the next frame; each visible rectangle is a place
  int32_t last_channel_ = QTN_NO_CHANNEL;
  int64_t last_key_time_ = 0;
  log_throttle_t overlay_failures_;
};

}  // namespace qTarnel
