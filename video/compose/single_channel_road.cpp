/*
 * Builds the overlays for one frame and has a channel's decoder produce the encoded result.
 * `TranscodeSingleChannel` makes sure of the decoder, places the screen, hands over the
 * thumbnails, second stream, cursor and time stamp, and only then calls `Fetch`. Overlays that
 * can't be made are left out, while a failure of the decoder itself is returned.
 * `ComposeEmptyFrame` goes straight from the decoder to `Fetch`, and both ways share the time of
 * the last key frame.
 */
#include "video/compose/single_channel_road.h"

#include <array>

namespace qTarnel {
namespace {

constexpr int64_t kLongestKeyFrameGap = 60000;
constexpr size_t kFewestTilesToRoundDown = 6;

// Many thumbnails are rounded down to macroblocks when they might not fit rounded up.
Rounding RoundingFor(const index_record_t& layout, extent_t canvas) {
  int64_t across = 0;
  int64_t down = 0;
  for (const layout_entry_t& tile : layout.entries) {
    if (tile.IsShare()) continue;
    across += Macroblocks(tile.rect.width) * kMacroblockSize;
    down += Macroblocks(tile.rect.height) * kMacroblockSize;
  }
  // The sides of all thumbnails are summed along both axes, as if they stood in one row and in one
  // column. Six that are 250 wide count as 6 * 256 = 1536, too much for a canvas of 1280. The tile
  // count tested next includes the shared screen.
  const bool crowded = across > canvas.width || down > canvas.height;
  return crowded && layout.entries.size() >= kFewestTilesToRoundDown ? Rounding::kDown
                                                                     : Rounding::kUp;
}

// The module takes an overlay's place in macroblocks, and then to the pixel.
void DescribeToModule(std::span<overlay_slot_t> overlays, Rounding rounding) {
  for (overlay_slot_t& overlay : overlays) {
    // The pixel place is saved before the visible rectangle is overwritten in macroblocks. A
    // second pass over the same slot would take macroblocks for pixels, so each slot goes through
    // once.
    const rect_t place = overlay.colour.Visible();
    overlay.colour.SetVisible(ToMacroblockRect(place, rounding));
    qpkPinOverlay(overlay.colour.Descriptor(), place.x, place.y);
  }
}

FrameKind KindOf(const media_packet_t& frame) {
  const uint8_t kind = FrameInfoOf(frame).kind;
  if (kind == QPK_FRAME_KEY) return FrameKind::kKeyFrame;
  return kind == QPK_FRAME_PARAMETER_SETS ? FrameKind::kParameterSets : FrameKind::kPlain;
}

}  // namespace

single_channel_road_t::single_channel_road_t(compose_context_t& context, channel_set_t& channels,
                                             tile_painter_t& painter,
                                             const qtnCWaterMarkHelper& watermark)
    : context_(context),
      channels_(channels),
      painter_(painter),
      watermark_(watermark),
      second_stream_(context.pictures) {}

result_t single_channel_road_t::TranscodeSingleChannel(const index_record_t& layout, int64_t time,
                                                       mc_channel_t& screen, KeyFrame key,
                                                       media_packet_t& frame, frame_info_t& info) {
  QTN_RETURN_IF_FAILED(EnsureTranscoder(screen));
  const scene_t scene = {layout, time};
  tile_placer_t placer(layout, layout.video_area, ShareFit::kOwnSize);
  // `EnsureTranscoder` may just have dropped the picture along with an old decoder; then there is
  // nothing to place yet.
  if (const picture_holder_t& picture = screen.picture.colour; picture.IsUsable()) {
    screen.decoder->SetPicturePlace(placer.Place(layout.entries.front(), screen, picture.Size()));
  }
  HandOverTiles(scene, screen, placer);
  HandOverCursor(scene, screen, placer.ScreenPlacement());
  HandOverTimeStamp(screen);

  // Zero means that no key frame has been recorded. After one at 100000, a frame at 160000 is
  // still in time and one at 160001 is overdue. The caller must have set `frame.time`, and a time
  // that runs backwards is never overdue.
  const bool overdue = last_key_time_ > 0 && frame.time > last_key_time_ &&
                       frame.time - last_key_time_ > kLongestKeyFrameGap;
  if (overdue || screen.Has(kChannelSawKeyFrame)) key = KeyFrame::kNow;
  // A forced key frame is fetched as a new picture even when the screen has not changed. The flags
  // have to be read before the next line clears them.
  const bool changed = key == KeyFrame::kNow || screen.Has(kChannelNewPicture);
  screen.Clear(kChannelSawKeyFrame | kChannelNewPicture | kChannelOnShow);
  return Fetch(screen, changed ? FetchMode::kNewPicture : FetchMode::kSamePicture, key, frame,
               info);
}

result_t single_channel_road_t::ComposeEmptyFrame(media_packet_t& frame, frame_info_t& info) {
  mc_channel_t& channel = channels_.EmptyLayoutChannel();
  // The channel for empty layouts keeps its decoder between calls, so this makes one only at first
  // or after a change of canvas size.
  QTN_RETURN_IF_FAILED(EnsureTranscoder(channel));
  return Fetch(channel, FetchMode::kEmpty, KeyFrame::kIfDue, frame, info);
}

result_t single_channel_road_t::EnsureTranscoder(mc_channel_t& channel) {
  // Only the canvas size decides whether the decoder is kept; a different `share_area` alone does
  // not replace it.
  if (channel.decoder && channel.decoder->Setup().size == context_.canvas_size) return kOk;
  channel.DropPicture();  // it lies in the old decoder's memory
  const result_t result = channel.decoder.emplace(context_.lib)
                              .Init({.media_type = QTN_MEDIA_SHARE,
                                     .size = context_.canvas_size,
                                     .size_hint = context_.share_area});
  context_.last_error = channel.decoder->Status();
  return result;
}

void single_channel_road_t::HandOverTiles(const scene_t& scene, mc_channel_t& screen,
                                          tile_placer_t& placer) {
  const index_record_t& layout = scene.layout;
  // A failure is logged but doesn't stop the frame: the thumbnails finished before it are still in
  // `overlays_` and are handed over.
  const result_t result = PrepareOverlayPictures(scene, placer);
  if (overlay_failures_.IsNewFailure(result)) {
    LogNotice("[C%d]:%d,%d,%d,%d,%d", 1590, LayoutBit(layout.kind), screen.id, screen.flags,
              static_cast<int32_t>(overlays_.size()), result);
  }
  AddSecondStream(layout, screen, placer.ScreenPlacement());

  // Runs after the second stream has joined the list, since up to here all places are in canvas
  // pixels.
  DescribeToModule(overlays_, RoundingFor(layout, context_.canvas_size));
  const bool forced =
      layout.kind == QTN_LAYOUT_SHARE_THUMBNAILS && layout.entries.front().Has(QTN_TILE_ANCHOR);
  screen.decoder->SetOverlayPictures(overlays_,
                                     forced ? QPK_OVERLAY_TILES_FORCED : QPK_OVERLAY_TILES);
}

result_t single_channel_road_t::PrepareOverlayPictures(const scene_t& scene,
                                                       tile_placer_t& placer) {
  overlays_.clear();
  // The first entry is the screen itself, which the decoder already has, so it gets no overlay.
  // The layout must have at least that one entry.
  for (const layout_entry_t& tile : std::span(scene.layout.entries).subspan(1)) {
    mc_channel_t* channel = channels_.Find(tile.channel);
    if (channel == nullptr || channel->last_type == QTN_MEDIA_SHARE) continue;
    const picture_holder_t& picture = channel->picture.colour;
    // Once the list is full, the remaining tiles are passed over without an error.
    if (!picture.IsUsable() || overlays_.size() == QPK_MAX_OVERLAYS) continue;
    QTN_RETURN_IF_FAILED(
        DrawThumbnail(scene, tile, *channel, placer.Place(tile, *channel, picture.Size())));
  }
  return kOk;
}

// The tile and its label are drawn on a picture of their own.
result_t single_channel_road_t::DrawThumbnail(scene_t scene, const layout_entry_t& tile,
                                              mc_channel_t& channel, const rect_t& place) {
  // `scene` is a copy, so the target set here belongs to this thumbnail alone and the caller's
  // scene stays as it was.
  scene.target = context_.pictures.pool.Get(QPK_FORMAT_I420, SizeOf(place));
  if (!scene.target.IsUsable()) return Result(0x7F, Kind::kOutOfPictureMemory);

  tile_work_t work(tile, channel, scene.target.Visible());
  painter_.UpdateLabel(scene, work);
  QTN_RETURN_IF_FAILED(painter_.DrawPicture(scene, work, Stretch::kYes));
  // Drawn after the picture, which would otherwise cover the label.
  painter_.DrawLabel(scene, work);
  // A failed draw returns before this, and the channel keeps its flags.
  channel.Clear(kChannelNewPicture | kChannelSawKeyFrame);

  // The pixels were drawn from the thumbnail's own origin; the view gives them their place on the
  // canvas. The slot is added only now, so a failure leaves no empty one in the list.
  picture_holder_t& overlay = overlays_.emplace_back().colour = scene.target.View(place);
  overlay.SetAlignedSize(SizeOf(place));
  return kOk;
}

void single_channel_road_t::AddSecondStream(const index_record_t& layout,
                                            const mc_channel_t& screen,
                                            const placement_t& placement) {
  const mc_channel_t* second = FindSecondStream(layout, channels_);
  picture_holder_t overlay;
  // The pointer is tested first, because the conversion takes the channel by reference.
  if (second == nullptr ||
      Failed(second_stream_.ConvertMaskedOverlay(overlay, screen.picture.colour, *second))) {
    return;
  }
  rect_t place = overlay.Visible();
  // The overlay comes in screen coordinates. With unscaled placement at x 40, one at x 100 moves
  // to 140 and keeps its size. If it then reaches outside the video area, it is left out whole,
  // not clipped.
  if (MapRectOrigin(place, placement, layout.video_area)) {
    overlays_.emplace_back().colour = overlay.View(place);
  }
}

void single_channel_road_t::HandOverCursor(const scene_t& scene, mc_channel_t& screen,
                                           const placement_t& placement) {
  std::array<overlay_slot_t, 1> cursor;
  const result_t result =
      painter_.UpdateCursor(screen, placement, scene.layout.video_area, cursor.front());
  if (overlay_failures_.IsNewFailure(result)) {
    LogNotice("[C%d]:%d,%d,%d,%d,%d", 1596, LayoutBit(scene.layout.kind), screen.id, screen.flags,
              result, context_.last_error.result);
  }
  // The slot stays empty when there is no cursor to show, and then the decoder is given nothing.
  if (!HoldsOverlay(cursor.front().colour)) return;
  DescribeToModule(cursor, Rounding::kDown);
  screen.decoder->SetOverlayPictures(cursor, QPK_OVERLAY_CURSOR);
}

void single_channel_road_t::HandOverTimeStamp(mc_channel_t& screen) {
  // The plate and the text go together or not at all.
  if (!HoldsOverlay(watermark_.Plate().colour) || !HoldsOverlay(watermark_.Text().colour)) return;
  // These are copies, because `DescribeToModule` rewrites the visible rectangles, while the
  // watermark must keep its pixel places for the next frame.
  std::array pictures = {watermark_.Plate(), watermark_.Text()};
  DescribeToModule(pictures, Rounding::kDown);
  screen.decoder->SetOverlayPictures(pictures, QPK_OVERLAY_TIME_STAMP);
}

result_t single_channel_road_t::Fetch(mc_channel_t& channel, FetchMode mode, KeyFrame key,
                                      media_packet_t& frame, frame_info_t& info) {
  const result_t result = channel.decoder->FetchNalUnits(frame, mode, key);
  // The status is stored before the result is tested, so the caller finds it after a failure too.
  // `info` is filled in only on success.
  context_.last_error = channel.decoder->Status();
  QTN_RETURN_IF_FAILED(result);

  info = {KindOf(frame), context_.canvas_size};
  // Frames of every channel count here, the empty layout's included, so the gap is measured over
  // the whole output and not per decoder.
  if (info.kind == FrameKind::kKeyFrame) last_key_time_ = frame.time;
  // A frame without data is logged but still counts as a success. `last_channel_` is updated
  // afterwards, so the log names the channel of the frame before.
  if (frame.data.empty()) {
    LogError("[C%d]:%d,%d,%d,%d", 2355, channel.id, last_channel_, channel.flags,
             mode == FetchMode::kEmpty);
  }
  last_channel_ = channel.id;
  return kOk;
}

}  // namespace qTarnel
