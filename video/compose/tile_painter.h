// The steps of drawing one tile, which the main layout, the sub-layout and the single-channel road
// each take in an order of their own.
#pragma once

#include "video/compose/channel.h"
#include "video/compose/dirty_rects.h"
#include "video/compose/name_labels.h"
#include "video/compose/placement.h"
#include "video/overlay/flash_detect_mgr.h"

namespace qTarnel {

// What the tiles of one frame are drawn from, and on.
struct scene_t {
  const index_record_t& layout;
  int64_t time;
  picture_holder_t target;
};

// A tile on its way to the target.
struct tile_work_t {
  tile_work_t(const layout_entry_t& layout_tile, mc_channel_t& tile_channel, const rect_t& rect);

  bool IsAvatar() const { return channel.IsAvatar() && !tile.Has(QTN_TILE_CONTAINER); }
  // From then on the picture is not the channel's own, and nothing made of it is kept.
  void Substitute(picture_pair_t other);

  const layout_entry_t& tile;
  mc_channel_t& channel;
  const rect_t place;
  picture_pair_t picture;
  compose_params_t params;
  bool substituted = false;
  bool labelled = false;       // with the label that stands in for an avatar
  bool hides_picture = false;  // a grey fill is drawn instead
};

class tile_painter_t : no_copy {
 public:
  explicit tile_painter_t(compose_context_t& context);

  result_t BeginFrame();
  void Reset() { labels_.Reset(); }

  name_labels_t& Labels() { return labels_; }
  dirty_rect_list_t& DirtyRects() { return dirty_rects_; }

  // For an avatar that gives way to a label, at its own wish or the layout's. False for all others.
  bool UpdateAvatarLabel(const scene_t& scene, tile_work_t& work);
  // The label of a tile of the main layout.
  void UpdateLabel(const scene_t& scene, tile_work_t& work);
  void DrawLabel(const scene_t& scene, const tile_work_t& work);

  void SteadyFlashes(const scene_t& scene, tile_work_t& work);
  // Takes the tile's own transparency, or else `fallback`.
  void ApplyTileTransparency(const scene_t& scene, tile_work_t& work,
                             const transparency_t& fallback);
  result_t DrawPicture(const scene_t& scene, const tile_work_t& work, Stretch allow_stretch);

  // Makes the channel's cursor an overlay in its place on the canvas, given where the channel's
  // picture lies. It stays empty when no cursor shows within the bounds.
  result_t UpdateCursor(mc_channel_t& channel, const placement_t& placement, const rect_t& bounds,
                        picture_pair_t& overlay);
  // A failure is only logged, as coming from `line`.
  void DrawCursor(const scene_t& scene, const tile_work_t& work, const placement_t& placement,
                  int32_t line);

 private:
  void FadeAlpha(const scene_t& scene, tile_work_t& work);

  compose_context_t& context_;
  name_labels_t labels_;
  video_mask_t mask_;
  qtnCFlashDetectMgr flash_;
  dirty_rect_list_t dirty_rects_;
  log_throttle_t cursor_failures_;
};

// That of the cameras and avatars in a layout whose `transparency` is on.
inline transparency_t LayoutTransparency(const index_record_t& layout) {
  return {QTN_BLEND_ALPHA, AlphaFill::kScale, layout.transparency_level};
}

}  // namespace qTarnel
