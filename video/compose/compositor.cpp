/*
 * Draws one output frame from a layout. `ComposeLayout` prepares a canvas with its background, has
 * `ComposeTiles` draw the tiles in the layout's order, brings their target onto the canvas and
 * adds the watermark last. For each tile a channel or a placeholder is found, a place is worked
 * out, and `DrawTile` chooses the picture and hands it to the painter, which also gathers the
 * dirty rectangles. A tile that fails to draw ends the frame; one without a channel or a place is
 * skipped.
 */
#include "video/compose/compositor.h"

namespace qTarnel {
namespace {

constexpr extent_t kPlaceholderSize = {640, 360};

// `tile` must be an element of `layout.entries` itself: its address gives the index, so a copy
// won't do.
int32_t IndexOf(const index_record_t& layout, const layout_entry_t& tile) {
  return static_cast<int32_t>(&tile - layout.entries.data());
}

void LogMisplaced(const scene_t& scene, const layout_entry_t& tile, const rect_t& place,
                  extent_t picture, const tile_placer_t& placer) {
  const index_record_t& layout = scene.layout;
  const rect_t& area = scene.target.Visible();
  const placement_t& screen = placer.ScreenPlacement();
  LogError("[C%d]:%" PRId64 ",%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%dx%d,%d,%d,%d,%d,%d,%d,%dx%d",
           2769, tile.time, IndexOf(layout, tile), layout.kind, layout.count, tile.type,
           tile.channel, place.x, place.y, place.width, place.height, area.x, area.y, area.width,
           area.height, picture.width, picture.height, placer.Shift().x, placer.Shift().y,
           screen.origin.x, screen.origin.y, screen.kx, screen.ky, picture.width, picture.height);
}

}  // namespace

compositor_t::compositor_t(compose_context_t& context, channel_set_t& channels,
                           tile_painter_t& painter, qtnCWaterMarkHelper& watermark)
    : context_(context),
      channels_(channels),
      painter_(painter),
      watermark_(watermark),
      canvas_(context),
      second_stream_(context.pictures) {}

result_t compositor_t::ComposeLayout(const index_record_t& layout, int64_t time, ShareFit share_fit,
                                     composed_frame_t& frame) {
  composition_t composition;
  QTN_RETURN_IF_FAILED(canvas_.PrepareComposition(layout.video_area, time, composition));
  // An empty layout skips `FinishComposition` too, so it shows the canvas as prepared, with the
  // watermark still to come.
  if (layout.kind != QTN_LAYOUT_EMPTY) {
    QTN_RETURN_IF_FAILED(ComposeTiles({.scene = {layout, time, composition.target},
                                       .placer = {layout, layout.video_area, share_fit},
                                       .direct = composition.direct,
                                       .layer_mode = frame.layer_mode}));
    QTN_RETURN_IF_FAILED(canvas_.FinishComposition(composition));
  }
  // Drawn on the canvas once the target is on it; earlier, an enlarged video area could cover the
  // watermark.
  if (watermark_.IsActive()) {
    watermark_.Draw(composition.canvas);
    painter_.DirtyRects().Add(QPK_DIRTY_OTHER, watermark_.Text().colour.Visible());
  }
  frame.picture = composition.canvas;
  return kOk;
}

result_t compositor_t::ComposeTiles(pass_t pass) {
  const index_record_t& layout = pass.scene.layout;
  for (const layout_entry_t& tile : layout.entries) {
    mc_channel_t* channel = ChannelOrPlaceholder(layout, tile);
    if (channel == nullptr) continue;
    if (IndexOf(layout, tile) == 0 && channel->IsScreen()) {
      pass.layer_mode = LayerMode::kSharedContent;
    }
    const std::optional<rect_t> place = PlaceOnCanvas(pass, tile, *channel);
    if (!place) continue;

    tile_work_t work(tile, *channel, *place);
    QTN_RETURN_IF_FAILED(DrawTile(pass, work));
    // Cleared after the drawing, so a channel whose tile was skipped keeps its picture marked as
    // new.
    channel->Clear(kChannelNewPicture | kChannelSawKeyFrame);
  }
  return kOk;
}

// A placeholder has a picture's size, but no pixels.
mc_channel_t* compositor_t::ChannelOrPlaceholder(const index_record_t& layout,
                                                 const layout_entry_t& tile) {
  // A known channel is returned even without a picture, and `PlaceOnCanvas` then skips its tile;
  // the placeholder flags are not consulted.
  if (mc_channel_t* channel = channels_.Find(tile.channel)) return channel;
  const bool shows_label = tile.type == QTN_MEDIA_H264 && tile.Has(QTN_TILE_PLACEHOLDER);
  if (!shows_label && !tile.Has(QTN_TILE_CONTAINER)) return nullptr;

  // One member serves every tile, so the pointer holds until the next call that needs a
  // placeholder.
  mc_channel_t& placeholder = placeholder_.emplace(tile.channel);
  extent_t size = kPlaceholderSize;
  if (shows_label) {
    placeholder.last_type = QTN_MEDIA_AVATAR;
    placeholder.prefers_label = true;
  } else {
    size = context_.canvas_size;
    // Each side falls back alone: a share size of 800x0 on a 1280x720 canvas gives 800x720.
    if (layout.share_size.width > 0) size.width = layout.share_size.width;
    if (layout.share_size.height > 0) size.height = layout.share_size.height;
  }
  placeholder.picture.colour.SetVisible(RectOf(size));
  return &placeholder;
}

std::optional<rect_t> compositor_t::PlaceOnCanvas(pass_t& pass, const layout_entry_t& tile,
                                                  const mc_channel_t& channel) {
  const extent_t picture = channel.picture.colour.Size();
  if (IsEmpty(picture)) return std::nullopt;
  const rect_t place = pass.placer.Place(tile, channel, picture);
  if (channel.Has(kChannelFirstShare)) return std::nullopt;
  if (!IsRectOutside(place, pass.scene.target.Visible())) return place;

  if (misplaced_tiles_.Spend()) LogMisplaced(pass.scene, tile, place, picture, pass.placer);
  return std::nullopt;
}

result_t compositor_t::DrawTile(pass_t& pass, tile_work_t& work) {
  const scene_t& scene = pass.scene;
  const mc_channel_t& channel = work.channel;
  const bool is_container = work.tile.Has(QTN_TILE_CONTAINER);
  const bool has_label = !channel.IsScreen() && !is_container;
  const bool translucent =
      scene.layout.transparency != 0 && (work.IsAvatar() || channel.IsCamera());
  // Off for a container, and for a screen drawn straight on the canvas. When the tiles have a
  // target of their own, `direct` is false and a screen is filled like a camera's tile.
  work.params.fill = !is_container && !(pass.direct && channel.IsScreen());
  if (pass.placer.FitsToTile(channel)) work.params.colour = kBlack;

  if (has_label) painter_.UpdateLabel(scene, work);
  // Comes before the transparency, which would otherwise be applied to a picture that may yet be
  // replaced.
  ChoosePicture(pass, work);
  painter_.ApplyTileTransparency(scene, work,
                                 translucent ? LayoutTransparency(scene.layout) : transparency_t{});
  QTN_RETURN_IF_FAILED(
      painter_.DrawPicture(scene, work, channel.IsCamera() ? Stretch::kYes : Stretch::kNo));
  const bool is_main = IndexOf(scene.layout, work.tile) == 0;
  painter_.DirtyRects().Add(is_main ? QPK_DIRTY_MAIN : QPK_DIRTY_OTHER, work.place);

  // Cursor and label follow the picture, which would cover them. A tile gets at most one of the
  // two, since `has_label` rules out screens.
  if (channel.IsScreen()) painter_.DrawCursor(scene, work, pass.placer.ScreenPlacement(), 2893);
  if (has_label) painter_.DrawLabel(scene, work);
  return kOk;
}

// A shared screen may give way to a steadied copy, or to one with a second stream on it. A
// container is drawn here and now, and leaves no picture.
void compositor_t::ChoosePicture(pass_t& pass, tile_work_t& work) {
  if (!work.tile.IsShare()) return;
  if (work.tile.Has(QTN_TILE_CONTAINER)) {
    ComposeSubLayout(pass, work);
    work.Substitute({});
    return;
  }

  painter_.SteadyFlashes(pass.scene, work);
  const mc_channel_t* second = FindSecondStream(pass.scene.layout, channels_);
  if (second == nullptr || work.channel.reopened) return;
  // Read after `SteadyFlashes`, so the second stream goes onto the steadied copy if there is one.
  // The conversion gets a holder of its own, and `work` takes the result only on success.
  picture_holder_t screen = work.picture.colour;
  if (Succeeded(second_stream_.ConvertWithReference(screen, *second))) {
    work.Substitute({.colour = screen});
  }
}

}  // namespace qTarnel
