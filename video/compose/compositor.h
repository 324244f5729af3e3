// Draws one output frame: the background, the layout's tiles in their order, and the time stamp.
// A picture or an overlay that can't be had is left out; only a failure to draw fails the frame.
#pragma once

#include "video/bridge/video_encoders.h"
#include "video/compose/canvas.h"
#include "video/compose/second_stream.h"
#include "video/compose/tile_painter.h"
#include "video/compose/tile_placer.h"
#include "video/overlay/watermark.h"

namespace qTarnel {

struct composed_frame_t {
  picture_holder_t picture;
  LayerMode layer_mode = LayerMode::kCameras;
};

class compositor_t : no_copy {
 public:
  compositor_t(compose_context_t& context, channel_set_t& channels, tile_painter_t& painter,
               qtnCWaterMarkHelper& watermark);

  result_t ComposeLayout(const index_record_t& layout, int64_t time, ShareFit share_fit,
                         composed_frame_t& frame);

 private:
  static constexpr int32_t kFailureLines = 2;

  struct pass_t {
    scene_t scene;
    tile_placer_t placer;
    bool direct;
    LayerMode& layer_mode;
  };

  result_t ComposeTiles(pass_t pass);
  mc_channel_t* ChannelOrPlaceholder(const index_record_t& layout, const layout_entry_t& tile);
  std::optional<rect_t> PlaceOnCanvas(pass_t& pass, const layout_entry_t& tile,
                                      const mc_channel_t& channel);
  result_t DrawTile(pass_t& pass, tile_work_t& work);
  void ChoosePicture(pass_t& pass, tile_work_t& work);

  // sub_layout.cpp
  void ComposeSubLayout(pass_t& pass, const tile_work_t& container);
  void DrawSubTile(const scene_t& scene, tile_work_t& work, int32_t index);
  void DrawSharedSubTile(const scene_t& scene, tile_work_t& work);
  void DrawDimmedSubTile(const scene_t& scene, tile_work_t& work);
  void UpdateSubTileNameLabel(const scene_t& scene, tile_work_t& work);
  void ApplySubTileTransparency(const scene_t& scene, tile_work_t& work);

  compose_context_t& context_;
  channel_set_t& channels_;
  tile_painter_t& painter_;
  qtnCWaterMarkHelper& watermark_;
  canvas_t canvas_;
  second_stream_t second_stream_;
  std::optional<mc_channel_t> placeholder_;  // for the tile being drawn
  log_budget_t misplaced_tiles_{kFailureLines};
  log_budget_t failed_sub_tiles_{kFailureLines};
};

}  // namespace qTarnel
