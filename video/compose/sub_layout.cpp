// The tiles inside a container. One that can't be drawn is left out.
#include "video/compose/compositor.h"
#include "video/compose/sub_tiles.h"

namespace qTarnel {
namespace {

// Used as a fill in DrawDimmedSubTile, this lays black at a level of 0.2, so the backdrop still
// shows through it.
constexpr transparency_t kDimming = {QTN_BLEND_ALPHA, AlphaFill::kScale, 0.2F};

bool IsShared(const tile_work_t& work) {
  return work.tile.IsShare() || work.channel.screen_as_camera;
}

}  // namespace

void compositor_t::ComposeSubLayout(pass_t& pass, const tile_work_t& container) {
  const scene_t& scene = pass.scene;
  mc_channel_t& backdrop = container.channel;
  // The sub-tiles are placed against the area that the backdrop's picture covers, not the whole
  // container, so they keep their places on the picture when the two differ in shape.
  const rect_t area = FittedInto(container.place, backdrop.picture.colour.Size());
  backdrop.scaled.Draw(context_.pictures, scene.target, backdrop.picture, area,
                       {.rotation = backdrop.rotation});

  const std::vector<layout_entry_t> tiles = PlaceSubTiles(scene.layout.extras, area);
  for (int32_t index = 0; index < std::ssize(tiles); ++index) {
    const layout_entry_t& tile = tiles[index];
    mc_channel_t* channel = tile.channel != QTN_NO_CHANNEL ? channels_.Find(tile.channel) : nullptr;
    if (channel == nullptr) continue;
    tile_work_t work(tile, *channel, tile.rect);
    // This comes before the check for a usable picture, so a shared tile that has nothing to draw
    // yet still switches the pass. No later tile in this loop switches it back.
    if (IsShared(work) || channel->Has(kChannelTwoLayer)) {
      pass.layer_mode = LayerMode::kSharedContent;
    }
    if (work.picture.colour.IsUsable()) DrawSubTile(scene, work, index);
  }
}

void compositor_t::DrawSubTile(const scene_t& scene, tile_work_t& work, int32_t index) {
  const mc_channel_t& channel = work.channel;
  // The ways of drawing below all use the blending and alpha set here, so this has to run before
  // the first of them returns.
  ApplySubTileTransparency(scene, work);
  if (IsShared(work)) return DrawSharedSubTile(scene, work);
  // PlaceSubTiles has already fitted such a tile to 16:9, so its picture may be stretched to the
  // place. It also skips the dimmed drawing: a dimmed widescreen camera is drawn as usual, only
  // without a label.
  const bool widescreen_camera = channel.IsCamera() && IsWidescreen(work.tile);
  if (channel.dimmed && !widescreen_camera) return DrawDimmedSubTile(scene, work);

  // This goes before DrawPicture because it may set `hides_picture`, which turns the picture into
  // a plain fill.
  if (!channel.dimmed) UpdateSubTileNameLabel(scene, work);
  if (!widescreen_camera && !channel.IsAvatar()) work.params.flags.SetFit(FitMode::kCover);
  const result_t result =
      painter_.DrawPicture(scene, work, widescreen_camera ? Stretch::kYes : Stretch::kNo);
  if (Failed(result)) {
    if (failed_sub_tiles_.Spend()) LogError("[Z%d]:%d,%d", 3318, result, index);
  } else if (!channel.dimmed && (work.labelled || !IsUnlabelled(work.tile))) {
    painter_.DrawLabel(scene, work);
  }
}

void compositor_t::DrawSharedSubTile(const scene_t& scene, tile_work_t& work) {
  // The flash detector may swap the picture in `work`, so it has to run before the picture is
  // drawn.
  painter_.SteadyFlashes(scene, work);
  work.params.fill = false;
  painter_.DrawPicture(scene, work, Stretch::kNo);
  // The size is that of the channel's own picture, because the cursor's position is scaled to it,
  // whatever SteadyFlashes has put into `work`.
  const extent_t size = work.channel.picture.colour.Size();
  painter_.DrawCursor(scene, work, ComputePlacement(size, work.place, Scaling::kFitAspect), 3247);
}

void compositor_t::DrawDimmedSubTile(const scene_t& scene, tile_work_t& work) {
  FillRect(context_.pictures, scene.target, kDimming, work.place, kBlack);
  // The tile's own grey fill could otherwise hide the black just laid down.
  work.params.fill = false;
  work.params.flags.SetFit(FitMode::kInsideNoEnlarging);
  painter_.DrawPicture(scene, work, Stretch::kNo);
}

void compositor_t::UpdateSubTileNameLabel(const scene_t& scene, tile_work_t& work) {
  name_labels_t& labels = painter_.Labels();
  if (painter_.UpdateAvatarLabel(scene, work)) {
    // The avatar gives way to a label, but none could be made, so the channel's earlier label must
    // not stay behind.
    if (!work.labelled) labels.RemoveLabel(work.channel.id);
  } else if (!IsUnlabelled(work.tile)) {
    labels.UpdatePlainLabel(
        {work.channel.id, scene.time, work.place},
        IsWidescreen(work.tile) ? LabelAlignment::kLeft : LabelAlignment::kCentre);
  }
}

// Unlike a tile of the main layout, a sub-tile is blended through its own alpha unless it says
// otherwise.
void compositor_t::ApplySubTileTransparency(const scene_t& scene, tile_work_t& work) {
  transparency_t fallback = {.blend_mode = IsShared(work) ? QTN_BLEND_OPAQUE : QTN_BLEND_ALPHA};
  if (IsWidescreen(work.tile) && scene.layout.transparency != 0 &&
      (work.channel.IsAvatar() || work.channel.IsCamera())) {
    // This replaces only the fallback. A tile with a blend mode of its own keeps it.
    fallback = LayoutTransparency(scene.layout);
  }
  painter_.ApplyTileTransparency(scene, work, fallback);
}

}  // namespace qTarnel
