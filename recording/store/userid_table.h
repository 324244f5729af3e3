// Gives a participant one channel id, whichever ids and meetings their streams were recorded under.
//
// A table is filled from the event file before its first look-up, and used by one thread at a time.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "pipeline/sample.h"
#include "recording/format/event_record.h"

namespace qTarnel {

class userid_table_t {
 public:
  // From this time on, the participant `key` is the user with this id.
  void Add(channel_key_t key, int64_t time, bytes_t user_id);
  void AddMeetingInfo(uint32_t meeting) { meetings_.insert(meeting); }
  // The time of a marker. An identity counts from the last marker before it was announced.
  void AddTime(int64_t time) { marker_times_.insert(time); }

  bool HasIdentities() const { return !identities_.empty(); }
  bool SpansMeetings() const { return meetings_.size() > 1; }

  // The key that a stream goes by. That of a participant without an identity only loses its
  // meeting; before a participant's first identity it stays as it is.
  channel_key_t LookupAt(channel_key_t key, int64_t time);
  void RemapRecord(event_record_t& chunk);
  // Also rewrites the channel that the sample's side information names.
  void RemapSample(sample_if& sample);

 private:
  struct identity_rec_t {
    int64_t time;
    int32_t mapped_channel;
  };

  void Prepare();

  std::map<channel_key_t, std::vector<identity_rec_t>> identities_;
  std::unordered_map<std::string, int32_t> channel_of_user_;
  std::set<uint32_t> meetings_;
  std::set<int64_t> marker_times_;
  bool prepared_ = false;
};

}  // namespace qTarnel
