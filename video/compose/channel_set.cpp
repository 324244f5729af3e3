#include "video/compose/channel_set.h"

#include <algorithm>

namespace qTarnel {
namespace {

// A queue this long means that no frames are being asked for. It must not grow without end.
constexpr size_t kOverfullQueue = 721;

// A picture that waits this long past its time for the packets that may go before it belongs to a
// stream that has stopped: an encoder sends those within a few frames.
constexpr int64_t kStoppedStreamMs = 1000;

constexpr size_t kFewestChannelsToExpire = 4;
constexpr size_t kFewestSharesToExpire = 2;
constexpr int64_t kUnshownMs = 5000;
constexpr int64_t kSilentMs = 2000;

bool IsValid(const routed_side_info_t& side) {
  return (side.kind == QTN_ROUTED_BACKDROP || side.kind == QTN_ROUTED_DIMMED) &&
         side.size >= sizeof(side);
}

result_t OpenPictures(mc_channel_t& channel, const qpk_lib_t& lib) {
  if (channel.vpp.IsOpen()) return kOk;
  QTN_RETURN_IF_FAILED(channel.vpp.Open(lib, {.not_created = 0x4B1, .not_initialised = 0x4B4}));
  channel.pictures.vpp = channel.vpp.Get();
  return kOk;
}

// In doubles, because times come from the file and may be anything.
bool IsOlder(int64_t then, int64_t now, int64_t age) {
  return static_cast<double>(now) - static_cast<double>(then) > static_cast<double>(age);
}

}  // namespace

mc_channel_t* channel_set_t::Find(int32_t id) {
  const auto found = channels_.find(id);
  return found != channels_.end() ? &found->second : nullptr;
}

mc_channel_t& channel_set_t::EmptyLayoutChannel() {
  mc_channel_t& channel =
      channels_.try_emplace(kEmptyLayoutChannel, kEmptyLayoutChannel).first->second;
  channel.last_type = QTN_MEDIA_SHARE;
  return channel;
}

result_t channel_set_t::PushPacket(const media_packet_t& packet) {
  if (packet.media_type.mask == QTN_MEDIA_CURSOR) return KeepCursor(packet);
  if (!packet.media_type.Overlaps(QTN_MEDIA_ROUTED)) return Enqueue(packet, packet.channel);

  if (packet.side_info.empty()) return Result(0x5A1, Kind::kNullPointer);
  const auto side = LoadPrefix<routed_side_info_t>(packet.side_info);
  return IsValid(side) ? Enqueue(packet, side.channel) : Result(0x5A8, Kind::kBadArgument);
}

result_t channel_set_t::KeepCursor(const media_packet_t& packet) {
  if (packet.side_info.empty()) return Result(0x594, Kind::kNullPointer);
  mc_channel_t* channel = Find(LoadPrefix<cursor_side_info_t>(packet.side_info).channel);
  if (channel != nullptr) channel->cursor_packet.emplace(packet);
  return kOk;
}

result_t channel_set_t::Enqueue(const media_packet_t& packet, int32_t id) {
  const auto [place, is_new] = channels_.try_emplace(id, id);
  has_new_channels_ |= is_new;
  mc_channel_t& channel = place->second;
  channel.reopened = false;
  channel.last_time = packet.time;
  channel.queue.Push(packet);
  if (channel.queue.Size() < kOverfullQueue) return kOk;

  LogError("[C%d]:%d,%d,%d", 1476, channel.id, channel.last_type, channel.flags);
  context_.AdoptSegmentSizes();
  decode_job_t job = MakeJob(channel, INT64_MAX, INT64_MIN, channel.queue.Size());
  const result_t result = DecodeChannelQueue(job);
  PreparePicture(job);
  Conclude(job);
  return result;
}

void channel_set_t::DecodeDuePackets(int64_t time, int64_t all_given_before) {
  context_.AdoptSegmentSizes();
  jobs_.clear();
  for (auto& [id, channel] : channels_) {
    // A still screen may send nothing more for a long time, and must not stay hidden until then.
    channel.Clear(kChannelFirstShare);
    const size_t due = channel.queue.CountDue(time);
    if (due > 0 || HoldsPictureDue(channel, time)) {
      jobs_.push_back(MakeJob(channel, time, all_given_before, due));
    }
  }

  auto decode = [this](size_t i) {
    DecodeChannelQueue(jobs_[i]);
    PreparePicture(jobs_[i]);
  };
  crew_.RunBatch(jobs_.size(), decode);
  for (decode_job_t& job : jobs_) Conclude(job);
}

channel_set_t::decode_job_t channel_set_t::MakeJob(mc_channel_t& channel, int64_t time,
                                                   int64_t all_given_before, size_t due) const {
  return {.channel = &channel,
          .time = time,
          .all_given_before = all_given_before,
          .due = due,
          .share_pending = first_share_pending_,
          .status = context_.last_error};
}

result_t channel_set_t::DecodeChannelQueue(decode_job_t& job) {
  mc_channel_t& channel = *job.channel;
  const int64_t time = job.time;
  result_t result = kOk;
  const auto decode_next = [&] {
    return NoteFailure(job, DecodePacket(job, channel.queue.Pop().Packet()));
  };
  for (size_t due = job.due; due > 0; --due) result = decode_next();
  // A picture that is due may wait for packets that are not.
  while (channel.queue.Size() > 0 && HoldsPictureDue(channel, time)) result = decode_next();
  if (!HoldsPictureDue(channel, time)) return result;
  if (HoldsPictureDue(channel, time - kStoppedStreamMs)) channel.decoder->Flush();
  return NoteFailure(job, ShowHeldPicture(job));
}

result_t channel_set_t::NoteFailure(decode_job_t& job, result_t result) {
  const mc_channel_t& channel = *job.channel;
  if (Failed(result)) {
    job.failures.push_back(
        {result, job.status.result, channel.last_time, channel.last_type, channel.flags});
  }
  return result;
}

// A picture without alpha of its own may have a mask for one. Its scaling is the largest part of
// its drawing, and is done here, beside the other channels', in the way that it was drawn last.
void channel_set_t::PreparePicture(const decode_job_t& job) const {
  mc_channel_t& channel = *job.channel;
  overlay_slot_t& picture = channel.picture;
  if (!picture.colour.IsUsable() || Failed(OpenPictures(channel, context_.lib))) return;
  if (!picture.alpha.IsUsable()) ExtractAlpha(channel.pictures, picture.colour, picture.alpha);
  channel.scaled.Renew(channel.pictures, picture);
}

void channel_set_t::Conclude(decode_job_t& job) {
  const mc_channel_t& channel = *job.channel;
  for (const decode_failure_t& failure : job.failures) {
    if (decode_failures_.IsNewFailure(failure.result)) {
      LogError("[C%d]:%d,%" PRId64 ",%d,%d,%d,%d", 1185, channel.id, failure.last_time,
               failure.last_type, failure.flags, failure.result, failure.answer);
    }
  }
  // Only the first channel in order that saw a shared screen had the first.
  if (job.took_first_share && !std::exchange(first_share_pending_, false)) {
    job.channel->Clear(kChannelFirstShare);
  }
  context_.last_error = std::move(job.status);
}

void channel_set_t::ExpireIdleChannels(int64_t time, int32_t keep) {
  if (!std::exchange(has_new_channels_, false)) return;
  segment_t* segment = context_.Segment();
  if (channels_.size() < kFewestChannelsToExpire || segment == nullptr ||
      segment->share_times.size() < kFewestSharesToExpire ||
      (segment->modes & kShareLayouts) == 0) {
    return;
  }

  std::erase_if(segment->share_times, [&](const auto& share) {
    const auto& [id, last_shown] = share;
    const mc_channel_t* channel = Find(id);
    if (id == keep || channel == nullptr || !IsOlder(last_shown, time, kUnshownMs)) return false;
    if (channel->last_type != QTN_MEDIA_SHARE && !channel->Has(kChannelTwoLayer)) return false;
    return IsOlder(channel->last_time, time, kSilentMs) && channels_.erase(id) > 0;
  });
}

void channel_set_t::LetOutHeldPictures() {
  for (auto& [id, channel] : channels_) {
    if (channel.decoder) channel.decoder->Flush();
  }
}

bool channel_set_t::HoldsPictureDueBy(int64_t time) const {
  return std::ranges::any_of(
      channels_, [time](const auto& entry) { return HoldsPictureDue(entry.second, time); });
}

void channel_set_t::Reset(ResetKind kind) {
  if (kind == ResetKind::kFull) channels_.clear();
  LetOutHeldPictures();
  has_new_channels_ = false;
  first_share_pending_ = true;
}

}  // namespace qTarnel
