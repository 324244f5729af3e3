/*
 * Maps the streams of participants to synthetic channels, one for each distinct user id. Add
 * collects timed identities, the first look-up that finds a participant sorts them all once, and
 * the remapping of records and samples goes through that same look-up. Identities added later
 * would stay unsorted, so the table must be full before then.
 */
#include "recording/store/userid_table.h"

#include <algorithm>

namespace qTarnel {
namespace {

// Far below the ids of hosts and Tarnel's own, and with room for a participant's streams.
int32_t SyntheticChannel(size_t user_number) {
  constexpr int64_t kFirstParticipant = 1000;
  return static_cast<int32_t>(-QTN_CHANNELS_PER_PARTICIPANT * (kFirstParticipant + user_number));
}

template <typename Side, typename Remap>
void RemapField(writable_bytes_t bytes, int32_t Side::*channel, Remap remap) {
  Side side = LoadPrefix<Side>(bytes);
  side.*channel = remap(side.*channel);
  StorePrefix(bytes, side);
}

}  // namespace

void userid_table_t::Add(channel_key_t key, int64_t time, bytes_t user_id) {
  const int32_t next = SyntheticChannel(channel_of_user_.size());
  // The count of known users numbers the next one. For a user already present try_emplace keeps
  // the first channel, so another key with the same id shares it.
  const auto user = channel_of_user_.try_emplace(std::string(AsText(user_id)), next).first;
  identities_[key].push_back({time, user->second});
}

// Where times overlap the identity announced last holds. So each record's time becomes the
// earliest of those from it on, which sorts the list without changing an answer.
void userid_table_t::Prepare() {
  for (auto& [key, records] : identities_) {
    int64_t earliest = INT64_MAX;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
      // lower_bound makes the marker strictly earlier: with markers 100 and 200, a record at 150
      // or at 200 moves to 100. One with no marker before it keeps its time.
      const auto marker = marker_times_.lower_bound(record->time);
      if (marker != marker_times_.begin()) record->time = *std::prev(marker);
      // Times 300, 100, 200 become 100, 100, 200, so at 150 the second record holds.
      earliest = record->time = std::min(earliest, record->time);
    }
  }
  prepared_ = true;
}

channel_key_t userid_table_t::LookupAt(channel_key_t key, int64_t time) {
  const auto found = identities_.find(key.Participant());
  if (key.channel < 1 || found == identities_.end()) return {0, key.channel};
  if (!prepared_) Prepare();

  const auto later = std::ranges::upper_bound(found->second, time, {}, &identity_rec_t::time);
  if (later == found->second.begin()) return key;
  return {0, std::prev(later)->mapped_channel | (key.channel & kStreamIndexMask)};
}

void userid_table_t::RemapRecord(event_record_t& chunk) {
  chunk.SetKey(LookupAt(chunk.Key(), chunk.time));
}

void userid_table_t::RemapSample(sample_if& sample) {
  sample_info_t info = sample.GetInfo();
  const int64_t time = sample.GetTimes().time1;
  // Reads info.meeting by reference, so the side information must be remapped before info is
  // rewritten; afterwards it could be looked up under meeting 0.
  const auto remap = [&](int32_t channel) {
    return LookupAt({info.meeting, channel}, time).channel;
  };

  const media_type_t type = sample.GetMediaType();
  if (type.Overlaps(QTN_MEDIA_ROUTED)) {
    RemapField(sample.SideBytes(), &routed_side_info_t::channel, remap);
  } else if (type.IsVideo()) {
    RemapField(sample.SideBytes(), &video_side_info_t::channel, remap);
  } else if (type.IsAudio()) {
    RemapField(sample.SideBytes(), &audio_side_info_t::participant, remap);
  } else if (type.Overlaps(QTN_MEDIA_CURSOR)) {
    RemapField(sample.SideBytes(), &cursor_side_info_t::channel, remap);
  }

  const channel_key_t key = LookupAt(info.Key(), time);
  info.meeting = key.meeting;
  info.channel = key.channel;
  sample.SetInfo(info);
}

}  // namespace qTarnel
