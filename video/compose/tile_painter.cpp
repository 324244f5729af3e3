/*
 * Draws a single tile in separate steps that pass their results along in a tile_work_t. The label,
 * flash and transparency steps change its picture, its parameters or its flags, and DrawPicture
 * then reads them, so they have to come first. Pictures made from the channel's own are cached in
 * the channel, while a substituted picture is composed directly. Labels and cursors that were
 * drawn are noted as dirty rectangles, which BeginFrame empties for the next frame.
 */
#include "video/compose/tile_painter.h"

namespace qTarnel {
namespace {

label_query_t QueryFor(const scene_t& scene, const tile_work_t& work) {
  return {work.channel.id, scene.time, work.place};
}

// In the coordinates of the channel's picture.
rect_t CursorRect(const cursor_side_info_t& side, const mc_channel_t& channel) {
  const extent_t size = {side.width, side.height};
  // The extension's size counts only when the side data is long enough to hold it and the size is
  // not empty. Otherwise the rectangle's own size is used.
  const bool resized = side.extension_size >= QTN_VIDEO_EXTENSION_SIZE && !IsEmpty(size);
  return RectAt(
      ScaledToPicture(OriginOf(side.rect), channel.source_size, channel.picture.colour.Size()),
      resized ? size : SizeOf(side.rect));
}

}  // namespace

// The members are set in the order of their declaration, so `params` can already read `tile` and
// `channel`. Both are references, so the layout entry and the channel must outlive the work. The
// picture is a member of its own, which lets later steps replace its alpha without changing the
// channel's pair.
tile_work_t::tile_work_t(const layout_entry_t& layout_tile, mc_channel_t& tile_channel,
                         const rect_t& rect)
    : tile(layout_tile),
      channel(tile_channel),
      place(rect),
      picture(channel.picture),
      params{.flags = {tile.compose_flags},
             .rotation = channel.rotation,
             .fill = true,
             .colour = kDarkGrey} {}

void tile_work_t::Substitute(picture_pair_t other) {
  picture = std::move(other);
  substituted = true;
}

tile_painter_t::tile_painter_t(compose_context_t& context)
    : context_(context), labels_(context), mask_(context), flash_(context.lib) {}

result_t tile_painter_t::BeginFrame() {
  dirty_rects_.Reset();
  return labels_.Open();
}

bool tile_painter_t::UpdateAvatarLabel(const scene_t& scene, tile_work_t& work) {
  const bool layout_wants_labels = scene.layout.control != 0;
  if (!work.IsAvatar() || !(work.channel.prefers_label || layout_wants_labels)) return false;
  work.labelled = labels_.UpdateAvatarNameLabel(QueryFor(scene, work));
  // If the label could not be made, the picture is still hidden when the layout asked for labels.
  // When only the channel preferred one, the avatar is drawn after all.
  work.hides_picture = work.labelled || layout_wants_labels;
  return true;
}

void tile_painter_t::UpdateLabel(const scene_t& scene, tile_work_t& work) {
  UpdateAvatarLabel(scene, work);
  // An avatar whose label could not be made goes on and gets a plain label instead.
  if (work.labelled) return;
  if (work.IsAvatar()) {
    labels_.UpdatePlainLabel(QueryFor(scene, work), LabelAlignment::kLeft);
  } else {
    labels_.UpdateNameLabel(QueryFor(scene, work));
  }
}

void tile_painter_t::DrawLabel(const scene_t& scene, const tile_work_t& work) {
  const std::optional<rect_t> place = labels_.DrawNameLabel(scene.target, work.channel.id);
  // Without a place nothing was drawn, so nothing is marked dirty.
  if (place) dirty_rects_.Add(QPK_DIRTY_OTHER, *place);
}

void tile_painter_t::SteadyFlashes(const scene_t& scene, tile_work_t& work) {
  if (scene.layout.flash == 0 || work.tile.Has(QTN_TILE_ANCHOR)) return;
  // When detection fails, the tile keeps the picture it had.
  if (Succeeded(flash_.DetectFlash(work.picture.colour, scene.time))) {
    work.Substitute(flash_.Output());
  }
}

void tile_painter_t::ApplyTileTransparency(const scene_t& scene, tile_work_t& work,
                                           const transparency_t& fallback) {
  const layout_entry_t& tile = work.tile;
  // This is a reference into `params`, so the assignment below is what DrawPicture later draws
  // with.
  transparency_t& transparency = work.params.transparency;
  transparency = tile.blend_mode == QTN_BLEND_DEFAULT
                     ? fallback
                     : transparency_t{tile.blend_mode, AlphaFill{tile.alpha_fill}, tile.alpha};
  // The fill and the alpha are adjusted for alpha blending only. Every other mode leaves them as
  // they are.
  if (transparency.blend_mode != QTN_BLEND_ALPHA) return;

  if (transparency.alpha_fill == AlphaFill::kKeep) work.params.fill = false;
  if (work.IsAvatar() && !work.channel.dimmed) {
    // An avatar that is not dimmed loses its alpha here, so it is neither faded nor given the
    // video mask.
    work.picture.alpha = {};
  } else if (transparency.alpha_fill == AlphaFill::kScale && work.picture.colour.IsUsable()) {
    FadeAlpha(scene, work);
  }
}

// A picture that has no alpha and gets no mask stays opaque.
void tile_painter_t::FadeAlpha(const scene_t& scene, tile_work_t& work) {
  const float level = work.params.transparency.alpha;
  picture_pair_t& picture = work.picture;
  if (picture.alpha.IsUsable()) {
    faded_alpha_t& faded = work.channel.faded_alpha;
    // The faded copy stays in the channel and is made again only when the size or the level
    // changes. On failure the tile keeps its unfaded alpha.
    if (Succeeded(faded.Make(context_.pictures, picture.alpha, picture.colour.Size(), level))) {
      picture.alpha = faded.picture;
    }
  } else if (!work.tile.Has(QTN_TILE_NO_MASK)) {
    mask_.ApplyVideoMask(picture, scene.time, level);
  }
}

result_t tile_painter_t::DrawPicture(const scene_t& scene, const tile_work_t& work,
                                     Stretch allow_stretch) {
  picture_context_t& pictures = context_.pictures;
  // A hidden picture counts as a success even when the fill is turned off and nothing is drawn.
  if (work.hides_picture) {
    if (work.params.fill) {
      FillRect(pictures, scene.target, work.params.transparency, work.place, kDarkGrey);
    }
    return kOk;
  }
  // A substituted picture must not pass through the channel's scaled picture, which is kept for
  // the channel's own.
  if (work.substituted) {
    return CompositePicture(pictures, scene.target, work.picture, work.place, work.params,
                            allow_stretch);
  }
  return work.channel.scaled.Draw(pictures, scene.target, work.picture, work.place, work.params,
                                  allow_stretch);
}

result_t tile_painter_t::UpdateCursor(mc_channel_t& channel, const placement_t& placement,
                                      const rect_t& bounds, picture_pair_t& overlay) {
  if (!channel.cursor_packet) return kOk;
  const media_packet_t packet = channel.cursor_packet->Packet();
  rect_t cursor = CursorRect(LoadPrefix<cursor_side_info_t>(packet.side_info), channel);
  // The cursor is first clamped in the picture's coordinates and then mapped to the canvas, so the
  // order matters. If either step finds nothing to show, the overlay stays empty and the result is
  // still kOk.
  if (!ClampCursorRect(RectOf(channel.picture.colour.Size()), cursor) ||
      !MapRectOrigin(cursor, placement, bounds)) {
    return kOk;
  }

  QTN_RETURN_IF_FAILED(EnsureOpen(channel.cursor_decoder, context_.lib));
  const result_t result = channel.cursor_decoder->Load(packet.data, cursor, bounds, overlay);
  // The decoder's status is stored after a successful load too, so it replaces that of an earlier
  // failure.
  context_.last_error.result = channel.cursor_decoder->GetStatus();
  return result;
}

void tile_painter_t::DrawCursor(const scene_t& scene, const tile_work_t& work,
                                const placement_t& placement, int32_t line) {
  picture_pair_t cursor;
  // The cursor is limited to the visible part of the target, not to the tile.
  const result_t result = UpdateCursor(work.channel, placement, scene.target.Visible(), cursor);
  if (cursor_failures_.IsNewFailure(result)) {
    const rect_t& rect = work.tile.rect;
    LogNotice("[C%d]:%d,%d,%d,%d,%d,%d,%d", line, work.channel.id, result,
              context_.last_error.result, rect.x, rect.y, rect.width, rect.height);
  }
  // Only the decoder's Load is given the overlay to fill, so once it holds something the decoder
  // is open and can be used below.
  if (!HoldsOverlay(cursor.colour)) return;
  work.channel.cursor_decoder->Draw(scene.target, cursor.colour);
  dirty_rects_.Add(QPK_DIRTY_OTHER, cursor.colour.Visible());
}

}  // namespace qTarnel
