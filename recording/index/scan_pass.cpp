/*
 * Sorts the chunks of one stretch of recording into a segment draft, then settles that stretch's
 * views. Take shifts each time by the clock steps so far and passes the chunk on: key frames to
 * the size queues and the segment's extremes, tiles to the layout collector, events to their own
 * handlers. Close comes after the last Take, since the view heads get their sizes from the key
 * frames gathered until then.
 */
#include "recording/index/scan_pass.h"

#include "recording/index/view_heads.h"

namespace qTarnel {
namespace {

// Beyond any screen. A share may well be larger than the output, which is scaled down for it.
constexpr int32_t kMaxStreamSide = 16384;

// A size that no stream has counts as unknown.
extent_t StreamSize(const event_record_t& chunk) {
  const extent_t size = SizeOf(chunk.area);
  return IsEmpty(size) || std::max(size.width, size.height) > kMaxStreamSide ? extent_t() : size;
}

// A screen in two layers is shown at 720p or more.
extent_t ShareSize(const event_record_t& chunk) {
  const extent_t size = StreamSize(chunk);
  const bool two_layers = (chunk.size_word & QTN_VIDEO_TWO_LAYER) != 0;
  return two_layers && Area(size) <= Area(k720p) ? SizeOf(FitAspect(k720p, size)) : size;
}

}  // namespace

scan_pass_t::scan_pass_t(const targets_t& targets, int64_t earliest)
    : to_(targets), segment_(targets.draft.segment), layouts_(targets.draft, earliest) {}

void scan_pass_t::Take(event_record_t chunk, bytes_t payload) {
  // Steps add up: after marks of 5 and 3, every later time above 0 grows by 8. The mark itself
  // returns early, so it never counts as the first event.
  if (chunk.IsEvent(EventCode::kTimeMark) && chunk.size_word == kClockSetBackMark) {
    clock_set_back_ += chunk.value;
    to_.scan.clock_steps.push_back(chunk.value);
    return;
  }
  if (chunk.time > 0) chunk.time += clock_set_back_;
  if (chunk.time > 0 && (first_event_time_ == 0 || chunk.time < first_event_time_)) {
    first_event_time_ = chunk.time;
  }
  if (chunk.kind == kSyncFrameChunk) {
    TakeSyncFrame(chunk);
  } else if (chunk.kind == kEventChunk) {
    TakeEvent(chunk, payload);
  } else if (chunk.kind == kTileChunk || chunk.kind == kLegacyTileChunk) {
    layouts_.AddTile(chunk, payload);
  }
}

void scan_pass_t::TakeSyncFrame(const event_record_t& chunk) {
  // Tested before the exact comparisons below, so a routed frame adds only to the backdrop and
  // never counts as the first video.
  if ((chunk.type & QTN_MEDIA_ROUTED) != 0) {
    const extent_t size = SizeOf(chunk.area);
    if (IsPictureSize(size)) largest_backdrop_ = Larger(largest_backdrop_, size);
    return;
  }
  if (chunk.type == QTN_MEDIA_H264) {
    sizes_.AddCamera(chunk.time, StreamSize(chunk));
  } else if (chunk.type == QTN_MEDIA_SHARE) {
    AddShareDesc(chunk.channel, chunk.time, ShareSize(chunk));
  } else {
    return;
  }
  if (first_video_time_ == 0) first_video_time_ = chunk.time;
}

void scan_pass_t::AddShareDesc(int32_t channel, int64_t time, extent_t size) {
  segment_.media |= kSegmentHasShare;
  segment_.TrackShareSize(size);
  sizes_.AddShare(channel, time, size);
}

void scan_pass_t::Close(const event_record_t* marker) {
  const bool continues = marker != nullptr && IsStartMarker(marker->kind);
  // Ends a background at the marker, so that it doesn't last into the next stretch.
  if (marker != nullptr) segment_.backgrounds.Append(marker->time, nullptr);
  if (continues) CloseOpenShares();
  if (layouts_.HasViews()) {
    CloseViews();
  } else {
    CloseWithoutLayouts(continues);
  }
}

void scan_pass_t::CloseOpenShares() {
  for (const auto& [channel, share] : shares_) {
    if (share.open) to_.draft.interrupted_shares.push_back(channel);
  }
}

// Video that no layout shows is lost to the output, so the raw files must stay.
void scan_pass_t::CloseWithoutLayouts(bool continues) {
  const size_t earlier_views = to_.draft.views.size();
  layouts_.AddPlaceholder(first_event_time_);
  if (first_video_time_ == 0) return;
  LogError("[H%d]:%d,%d,%d,%" PRId64, 1240, continues, segment_.media,
           static_cast<int>(earlier_views), first_video_time_);
}

void scan_pass_t::CloseViews() {
  const recording_options_t& options = to_.scan.options;
  if (options.share_only) ShareOnly(layouts_.Views());
  if (layouts_.HasContainer()) {
    // A backdrop with less area than 1080p is replaced by 1080p, even when no routed frame came at
    // all.
    const extent_t backdrop = Area(largest_backdrop_) < Area(k1080p) ? k1080p : largest_backdrop_;
    segment_.SetOutSize(EvenDown(Larger(segment_.OutSize(), backdrop)));
  }

  const std::optional<layout_entry_t>& share = layouts_.FirstShare();
  // Worked out before AddShareDesc runs, because that call makes HasShares() true and the test for
  // ForceShareKind would then fail.
  const bool share_without_key_frame = share && !sizes_.HasShares();
  if (share_without_key_frame) AddShareDesc(share->channel, share->time, k720p);
  if (share_without_key_frame || options.share_beside_video) ForceShareKind(layouts_.Views());
  // Added to the modes already there, since earlier passes may have filled the same segment.
  segment_.modes |= FinalizeHeads(layouts_.Views(), sizes_);
}

}  // namespace qTarnel
