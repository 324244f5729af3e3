/*
 * Judges what a layout needs before it is drawn, and turns the verdict into a road. EvaluateLayout
 * surveys the tiles, checks shared screens for a reopening and fills the verdict; IsSwitchPending
 * compares the shown layout with the next; ChooseRoad maps the verdict to a road. Judging has
 * effects of its own: it can mark a channel as reopened and blank its picture, which later calls
 * then see.
 */
#include "video/compose/layout_verdict.h"

#include <algorithm>

#include "video/compose/placement.h"

namespace qTarnel {
namespace {

// Larger pictures leave room for fewer reference frames, so a canvas with a count of 2 or less is
// taken as huge.
constexpr int32_t kFrameBuffersOfHugeCanvas = 2;

// What the tiles show, up to the first shared screen that is not known to be reopened.
struct tile_survey_t {
  mc_channel_t* screen = nullptr;
  bool has_camera = false;
  bool met_reopened = false;
};

result_t SurveyTiles(const index_record_t& layout, channel_set_t& channels, tile_survey_t& survey) {
  for (const layout_entry_t& tile : layout.entries) {
    // One tile outside the area fails the evaluation. Tiles after the break below are neither
    // checked nor counted, so has_camera covers only those before the screen.
    if (IsRectOutside(tile.rect, RectOf(SizeOf(layout.video_area)))) {
      return Result(0x72F, Kind::kBadSize);
    }
    mc_channel_t* channel = channels.Find(tile.channel);
    if (channel == nullptr) continue;
    if (!channel->IsScreen()) {
      survey.has_camera |= media_type_t{channel->last_type}.IsVideo();
    } else if (channel->reopened) {
      survey.met_reopened = true;
    } else {
      survey.screen = channel;
      break;
    }
  }
  return kOk;
}

// The picture from before the close may be one that its owner no longer wants to show.
void CheckReopenedChannel(mc_channel_t& channel, int64_t time, segment_t& segment) {
  // The callers pass only channels without the mark, so this line can set it but not take it back.
  channel.reopened = segment.PruneReopenedChannel(channel.id, time, channel.last_time);
  if (channel.reopened) channel.BlankPicture();
}

mc_channel_t* FirstOpenScreen(const std::vector<layout_entry_t>& tiles, channel_set_t& channels) {
  for (const layout_entry_t& tile : tiles) {
    mc_channel_t* channel = channels.Find(tile.channel);
    if (channel != nullptr && channel->IsScreen() && !channel->reopened) return channel;
  }
  return nullptr;
}

void JudgeScreen(const index_record_t& layout, const mc_channel_t& screen,
                 layout_verdict_t& verdict) {
  // Or-ed, to keep what the survey found about earlier tiles.
  verdict.screen_reopened |= screen.reopened;
  verdict.first_share_packet =
      screen.id == layout.entries.front().channel && screen.Has(kChannelFirstShare);
  verdict.bare_layers =
      screen.Has(kChannelTwoLayer) && !screen.had_layer_header && layout.entries.size() == 1;
}

bool HasPlainDecoder(const index_record_t& layout, channel_set_t& channels) {
  return std::ranges::any_of(layout.entries, [&](const layout_entry_t& tile) {
    const mc_channel_t* channel = channels.Find(tile.channel);
    return channel != nullptr && channel->decoder && channel->decoder->Setup().flags != 0;
  });
}

bool ShowsOneCamera(const index_record_t& layout) {
  return layout.IsUsable() && layout.entries.size() == 1 &&
         layout.entries.front().type == QTN_MEDIA_H264;
}

bool KeepsToCameras(const segment_t& segment, const index_record_t& layout) {
  return (segment.modes & kCameraLayouts) != 0 && (segment.modes & kShareLayouts) == 0 &&
         layout.head != nullptr && !layout.head->entries.empty() && !layout.head->ShowsShare();
}

}  // namespace

result_t EvaluateLayout(const index_record_t& layout, int64_t time, channel_set_t& channels,
                        const compose_context_t& context, layout_verdict_t& verdict) {
  tile_survey_t survey;
  QTN_RETURN_IF_FAILED(SurveyTiles(layout, channels, survey));
  verdict = {.screen_reopened = survey.met_reopened};
  mc_channel_t* screen = survey.screen;
  if (screen != nullptr) {
    // Must come before JudgeScreen, which reads the mark.
    CheckReopenedChannel(*screen, time, *context.Segment());
    JudgeScreen(layout, *screen, verdict);
  }
  // A reopened extra is blanked, but its mark isn't entered in the verdict.
  if (mc_channel_t* extra = FirstOpenScreen(layout.extras, channels)) {
    CheckReopenedChannel(*extra, time, *context.Segment());
  }

  if (layout.IsOfKinds(kShareLayouts)) {
    // A two-layer screen counts as not live even if it was not reopened.
    verdict.no_live_screen = screen == nullptr || screen->reopened || screen->Has(kChannelTwoLayer);
  } else if (layout.kind != QTN_LAYOUT_EMPTY) {
    verdict.no_camera = !survey.has_camera;
  }
  verdict.huge_canvas = GetDpbFrameCount(context.canvas_size) <= kFrameBuffersOfHugeCanvas;
  verdict.plain_decoder = HasPlainDecoder(layout, channels);
  return kOk;
}

bool IsSwitchPending(const index_record_t& shown, const index_record_t& next,
                     const layout_verdict_t& next_verdict, channel_set_t& channels) {
  if (!ShowsOneCamera(shown) || !ShowsOneCamera(next)) return false;
  const layout_entry_t& tile = next.entries.front();
  if (tile.Has(QTN_TILE_PLACEHOLDER) || tile.channel == shown.entries.front().channel) return false;
  if (next_verdict.NeedsComposition()) return true;

  const mc_channel_t* speaker = channels.Find(tile.channel);
  // The switch is pending while the new channel's last_time lies before the layout's: with
  // next.time at 5000, 4960 is pending and 5010 is not. A last_time of 0 doesn't hold the switch
  // back, nor does a gap of INT32_MAX or more.
  return speaker != nullptr && speaker->last_time > 0 && speaker->last_time < next.time &&
         next.time - speaker->last_time < INT32_MAX;
}

// Never gives kEmpty, and gives a shortcut only when main isn't null, which the single-channel and
// synchronous roads rely on.
Road ChooseRoad(const index_record_t& layout, const layout_verdict_t& verdict,
                const segment_t& segment, const mc_channel_t* main) {
  // The shortcuts go through the first tile's decoder, and its camera may not have started yet.
  if (main == nullptr || verdict.RulesOutShortcuts()) return Road::kAsyncComposite;
  // Tested before NeedsComposition, so bare layers take the synchronous road even if the verdict
  // asks for composition as well.
  if (verdict.bare_layers) return Road::kSyncComposite;
  if (verdict.NeedsComposition()) return Road::kAsyncComposite;
  if (layout.IsOfKinds(kShareLayouts) && main->IsSingleLayerScreen()) return Road::kSingleChannel;
  const bool speaker_view = layout.kind == QTN_LAYOUT_SPEAKER && KeepsToCameras(segment, layout);
  return speaker_view ? Road::kSyncComposite : Road::kAsyncComposite;
}

}  // namespace qTarnel
