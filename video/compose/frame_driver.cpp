// One frame, from the layout in force to the road that it takes.
#include <algorithm>

#include "video/compose/converter.h"

namespace qTarnel {
namespace {

// Half a frame: a packet belongs to the frame that is nearest to it.
constexpr int64_t kLookAheadMs = 20;

// Such a segment gets its frame composed even under an empty layout, and the mark picks the
// encoder variant.
bool IsMarked(const segment_t& segment) { return (segment.flags & kSegmentMarked) != 0; }

}  // namespace

result_t qtnCMultiChannelVideoConvertOpt2::ComposeFrame(media_packet_t& frame) {
  if (!painters_) return Result(0x11, Kind::kNullPointer);
  // The clamp comes before the sum so that it can't overflow: a time of 1000 gives 1020, and
  // INT64_MAX stays INT64_MAX.
  job_t job = {frame, std::min(frame.time, INT64_MAX - kLookAheadMs) + kLookAheadMs};
  // Runs ahead of the checks, so due packets are decoded even for a frame that then fails.
  channels_.DecodeDuePackets(job.time, frame.time);
  if (frame.media_type.mask != QTN_MEDIA_H264) return Result(0x5D5, Kind::kWrongType);
  QTN_RETURN_IF_FAILED(FetchLayout(job.layout));
  UpdateTimeStamp(job.time);

  Road road = Road::kEmpty;
  if (job.layout->kind != QTN_LAYOUT_EMPTY || watermark_.IsActive() ||
      IsMarked(*context_.Segment())) {
    QTN_RETURN_IF_FAILED(PlanFrame(job, road));
  }
  QTN_RETURN_IF_FAILED(TakeRoad(road, job));
  // Written only once the road has succeeded, since the roads compare themselves with the previous
  // frame's values. A failed frame leaves the road and the main channel as they were.
  history_.road = road;
  history_.main_channel = job.main != nullptr ? job.main->id : QTN_NO_CHANNEL;
  return kOk;
}

bool qtnCMultiChannelVideoConvertOpt2::HoldsPictureFor(int64_t time) const {
  // The same window as in ComposeFrame, so that both agree on what is due.
  return channels_.HoldsPictureDueBy(std::min(time, INT64_MAX - kLookAheadMs) + kLookAheadMs);
}

result_t qtnCMultiChannelVideoConvertOpt2::FetchLayout(layout_ptr_t& layout) {
  if (context_.index == nullptr) return Result(0x6E1, Kind::kNullPointer);
  layout = context_.index->CurrentRecord();
  if (layout == nullptr || !layout->IsUsable()) return Result(0x6E4, Kind::kNullPointer);
  if (context_.Segment() == nullptr) return Result(0x6E8, Kind::kNullPointer);
  // Must precede UpdateTimeStamp, which reads the canvas size. The steps after this method use the
  // segment without testing it again.
  context_.AdoptSizes(*context_.Segment());
  return kOk;
}

void qtnCMultiChannelVideoConvertOpt2::UpdateTimeStamp(int64_t time) {
  const segment_t& segment = *context_.Segment();
  watermark_.SetClock(segment.wall_base, segment.rec_base, segment.tz_minutes);
  const result_t result = watermark_.UpdateTimeStamp(time, context_.canvas_size);
  if (time_stamp_failures_.IsNewFailure(result)) LogNotice("[C%d]:%d,%" PRId64, 1514, result, time);
}

// Judges the new layout and, while a switch to another camera is pending, keeps the stored layout
// for this frame, provided that one still needs no composition. From there on, job.layout is
// whichever of the two won.
result_t qtnCMultiChannelVideoConvertOpt2::PlanFrame(job_t& job, Road& road) {
  layout_ptr_t& stored = history_.stored_layout;
  layout_verdict_t verdict;
  QTN_RETURN_IF_FAILED(EvaluateLayout(*job.layout, job.frame.time, channels_, context_, verdict));
  if (stored != nullptr && IsSwitchPending(*stored, *job.layout, verdict, channels_)) {
    layout_verdict_t held;
    QTN_RETURN_IF_FAILED(EvaluateLayout(*stored, job.frame.time, channels_, context_, held));
    if (!held.NeedsComposition()) {
      job.layout = stored;
      verdict = held;
    }
  }
  // Compared before the stored layout is replaced, or a layout would be matched with itself.
  // Without a stored layout, a control of 0 counts as the same.
  job.same_control = job.layout->control == (stored != nullptr ? stored->control : 0);
  if (!verdict.NeedsComposition()) stored = job.layout;

  const int32_t main_channel = job.layout->entries.front().channel;
  // The expiry runs before Find, so that job.main can't be left pointing at a channel dropped
  // here.
  channels_.ExpireIdleChannels(job.layout->time, main_channel);
  job.main = channels_.Find(main_channel);
  road = ChooseRoad(*job.layout, verdict, *context_.Segment(), job.main);
  return painters_->tiles.BeginFrame();
}

result_t qtnCMultiChannelVideoConvertOpt2::TakeRoad(Road road, const job_t& job) {
  switch (road) {
    case Road::kSingleChannel:
      return TakeSingleChannelRoad(job);
    case Road::kAsyncComposite:
      return TakeAsyncRoad(job);
    case Road::kSyncComposite:
      return TakeSyncRoad(job);
    case Road::kEmpty:
      break;
  }
  // With the stored layout forgotten, the next one can't be held back in its favour.
  history_.stored_layout = nullptr;
  encoder_.EndStream();
  return painters_->single_channel.ComposeEmptyFrame(job.frame, frame_info_);
}

result_t qtnCMultiChannelVideoConvertOpt2::TakeSingleChannelRoad(const job_t& job) {
  // Hands out the queued composite frames ahead of this one and closes their stream.
  encoder_.EndStream();
  // A change from channel 5 to channel 7 starts with a key frame, although the road stays the
  // same.
  const bool goes_on =
      history_.road == Road::kSingleChannel && history_.main_channel == job.main->id;
  return painters_->single_channel.TranscodeSingleChannel(
      *job.layout, job.time, *job.main, goes_on ? KeyFrame::kIfDue : KeyFrame::kNow, job.frame,
      frame_info_);
}

result_t qtnCMultiChannelVideoConvertOpt2::TakeAsyncRoad(const job_t& job) {
  const bool fits_share = (context_.Segment()->flags & kSegmentFitsShare) != 0;
  composed_frame_t composed;
  QTN_RETURN_IF_FAILED(painters_->compositor.ComposeLayout(
      *job.layout, job.time, fits_share ? ShareFit::kTile : ShareFit::kOwnSize, composed));

  encode_params_t request = MakeRequest(Road::kAsyncComposite);
  request.layer_mode = composed.layer_mode;
  // A frame that can't be queued is encoded here instead. EncodeFrameSync flushes the ring first,
  // so the frame still comes out in order.
  if (Failed(encoder_.EncodeFrameAsync(request, composed.picture, job.frame.output_time))) {
    return EncodeNow(request, composed.picture, job.frame);
  }
  // The bytes go to the output sink later, so the caller gets none now.
  job.frame.data = {};
  return kOk;
}

result_t qtnCMultiChannelVideoConvertOpt2::TakeSyncRoad(const job_t& job) {
  mc_channel_t& channel = *job.main;
  // The flags must be read before the next line clears them.
  const bool unchanged = job.same_control && !channel.Has(kChannelNewPicture | kChannelOnShow);
  channel.Clear(kChannelNewPicture | kChannelOnShow);
  encode_params_t request = MakeRequest(Road::kSyncComposite);
  QTN_RETURN_IF_FAILED(PrepareSyncEncode(request, channel));

  composed_frame_t composed;
  QTN_RETURN_IF_FAILED(
      painters_->compositor.ComposeLayout(*job.layout, job.time, ShareFit::kOwnSize, composed));
  const dirty_rect_list_t& drawn = painters_->tiles.DirtyRects();
  const qpkDirtyRects dirty_rects = drawn.Describe(unchanged);
  // The request now points at a local, so it may only go to an encode that ends before this method
  // returns. The asynchronous queue would outlive it.
  request.dirty_rects = &dirty_rects;
  // The last picture is repeated only if the first tile is as before and nothing was drawn; a
  // single dirty rectangle rules it out.
  request.refresh = unchanged && drawn.IsEmpty();
  request.layer_mode = composed.layer_mode;
  return EncodeNow(request, composed.picture, job.frame);
}

// At this point history_.road is still the previous frame's, so a synchronous frame after an
// asynchronous one asks for a key frame.
encode_params_t qtnCMultiChannelVideoConvertOpt2::MakeRequest(Road road) const {
  return {.size = context_.canvas_size,
          .key_frame = road != history_.road,
          .variant = IsMarked(*context_.Segment())};
}

result_t qtnCMultiChannelVideoConvertOpt2::PrepareSyncEncode(encode_params_t& request,
                                                             mc_channel_t& channel) {
  // An avatar, or a channel without a decoder, leaves the upright history untouched.
  if (!channel.IsAvatar() && channel.decoder) {
    const bool upright = channel.rotation == QPK_ROTATION_0;
    if (upright) QTN_RETURN_IF_FAILED(channel.decoder->GetLinkValue(request.link_value));
    // A turn either way, from upright to rotated or back, starts with a key frame.
    request.key_frame |= std::exchange(history_.upright, upright) != upright;
  }
  request.mode = request.link_value != 0 ? EncodeMode::kLinked : EncodeMode::kPlain;

  const bool skipped_key_frame = channel.Has(kChannelSawKeyFrame) && channel.Has(kChannelPredicted);
  // One kChannelSawKeyFrame mark forces at most one key frame, as it is cleared here. A new main
  // channel forces one too.
  if (skipped_key_frame || channel.id != history_.main_channel) {
    request.key_frame = true;
    channel.Clear(kChannelSawKeyFrame);
  }
  return kOk;
}

result_t qtnCMultiChannelVideoConvertOpt2::EncodeNow(const encode_params_t& request,
                                                     const picture_holder_t& picture,
                                                     media_packet_t& frame) {
  const result_t result = encoder_.EncodeFrameSync(request, picture, frame, frame_info_);
  context_.last_error = encoder_.Status();
  return result;
}

}  // namespace qTarnel
