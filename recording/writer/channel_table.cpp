#include "recording/writer/channel_table.h"

#include <algorithm>
#include <utility>

namespace qTarnel {
namespace {

// Short bursts keep the media file roughly in time order while there is a backlog.
constexpr int64_t kBurstSpanMs = 30;
// A backlog is taken in turns of time, not only of records: two frames of a camera are 80 ms, of a
// camera at 5 fps 400 ms, and four packets of sound 40 ms, so that by records alone a slow camera
// would run seconds ahead of the sound in the file. So a channel waits while its next record lies
// ahead of the earliest one queued. One further ahead than this keeps a clock of its own, or has
// yet to write what it took before the others' clock was set back, and takes its turn in every
// pass.
constexpr int64_t kMostWaitedMs = 400;

int64_t TimeOf(const sample_ptr_t& sample) { return sample->GetTimes().time1; }

bool WaitsForOthers(int64_t time, std::optional<int64_t> front) {
  return front && time > *front + kBurstSpanMs && time < *front + kMostWaitedMs;
}

int32_t BurstSize(int32_t channel, int32_t slot) {
  constexpr int32_t kAudioBurst = 5;
  constexpr int32_t kOtherStreamsBurst = 3;
  constexpr int32_t kFavouredSlots = 8;
  constexpr int32_t kFavouredBurst = 2;
  constexpr int32_t kLaterBurst = 1;
  if (channel == kMeetingAudioChannel || channel == kSeparateAudioChannel) return kAudioBurst;
  if (channel == kOtherStreamsChannel) return kOtherStreamsBurst;
  return slot < kFavouredSlots ? kFavouredBurst : kLaterBurst;
}

void CountShareFrame(record_stats_t::share_t& share, channel_key_t key, sample_if& sample) {
  if (!sample.SideBytes().empty()) {
    const auto side = LoadPrefix<video_side_info_t>(sample.SideBytes());
    share.width = side.width;
    share.height = side.height;
    share.flags |= side.flags;
  }
  share.key = key;
  share.type = QTN_MEDIA_SHARE;
  share.last = sample.GetTimes().time1;
  if (share.first < 1) share.first = share.last;
  ++share.count;
}

}  // namespace

int32_t channel_table_t::Add(channel_key_t key, int64_t time) {
  const std::lock_guard lock(lock_);
  for (channel_slot_t& slot : slots_) {
    if (slot.closing && slot.queue.IsEmpty() && slot.key != key) slot = {};
  }
  int32_t number = Find(key);
  if (number == kNoSlot) number = ClaimSlot();
  if (number == kNoSlot) return kNoSlot;

  channel_slot_t& slot = slots_[number];
  slot.key = key;
  slot.closing = false;
  slot.share.added = time;
  return number;
}

int32_t channel_table_t::Close(channel_key_t key) {
  const std::lock_guard lock(lock_);
  const int32_t number = Find(key);
  if (number != kNoSlot) slots_[number].closing = true;
  return number;
}

int32_t channel_table_t::Find(channel_key_t key) const {
  const auto found = std::ranges::find(slots_, key, &channel_slot_t::key);
  return found == slots_.end() || found->IsFree() ? kNoSlot : found - slots_.begin();
}

int32_t channel_table_t::ClaimSlot() {
  const size_t number = std::ranges::find_if(slots_, &channel_slot_t::IsFree) - slots_.begin();
  if (number == slot_count_) return kNoSlot;
  if (number == slots_.size()) slots_.emplace_back();
  return number;
}

result_t channel_table_t::Push(channel_key_t key, sample_ptr_t sample) {
  const std::lock_guard lock(lock_);
  const int32_t slot = Find(key);
  if (slot == kNoSlot) {
    ++in_.unknown;
    in_.last_unknown = key;
    return Result(0x1D2, Kind::kUnknownChannel);
  }
  Count(slot, *sample);
  return slots_[slot].queue.Push(std::move(sample));
}

void channel_table_t::Count(int32_t slot, sample_if& sample) {
  const media_type_t type = sample.GetMediaType();
  const channel_key_t key = slots_[slot].key;
  if (type.IsVideo()) ++in_.video;
  if (type.IsAudio()) ++(key.channel == kSeparateAudioChannel ? in_.separate_audio : in_.audio);
  if (type.mask == QTN_MEDIA_SHARE) {
    CountShareFrame(slots_[slot].share, key, sample);
    last_share_slot_ = slot;
  }
}

void channel_table_t::Take(Portion portion, std::vector<sample_ptr_t>& samples) {
  const std::lock_guard lock(lock_);
  size_t before_pass = 0;
  do {
    before_pass = samples.size();
    const std::optional<int64_t> front = FrontTime();
    for (int32_t slot = 0; slot < std::ssize(slots_); ++slot) TakeBurst(slot, front, samples);
  } while (portion == Portion::kAll && samples.size() > before_pass);
}

// The separate audio goes to a file of its own, and a record without a time has no place.
std::optional<int64_t> channel_table_t::FrontTime() const {
  std::optional<int64_t> front;
  for (const channel_slot_t& slot : slots_) {
    if (slot.queue.IsEmpty() || slot.key.channel == kSeparateAudioChannel) continue;
    const int64_t time = TimeOf(slot.queue.Front());
    if (time != 0) front = std::min(front.value_or(time), time);
  }
  return front;
}

void channel_table_t::TakeBurst(int32_t slot, std::optional<int64_t> front,
                                std::vector<sample_ptr_t>& samples) {
  bounded_queue_t<sample_ptr_t>& queue = slots_[slot].queue;
  const int32_t channel = slots_[slot].key.channel;
  if (channel == kSeparateAudioChannel) front.reset();
  int64_t first_time = 0;
  for (int32_t left = BurstSize(channel, slot); left > 0 && !queue.IsEmpty(); --left) {
    if (WaitsForOthers(TimeOf(queue.Front()), front)) break;
    const int64_t time = TimeOf(samples.emplace_back(queue.Pop()));
    if (first_time == 0) first_time = time;
    if (channel != kSeparateAudioChannel && time - first_time >= kBurstSpanMs) break;
  }
}

void channel_table_t::FillStats(record_stats_t& stats) const {
  const std::lock_guard lock(lock_);
  stats.in = in_;
  if (last_share_slot_ != kNoSlot) stats.share = slots_[last_share_slot_].share;
}

}  // namespace qTarnel
