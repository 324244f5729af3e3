// Turns the samples and events of one recording, from a Start to its Stop, into the raw files.
//
// The host's threads put things in, which only queues them. Whoever writes them out holds the
// writer's lock: the node's thread in `Drain`, and the host's at a resume and at the close. A write
// that fails loses its record or event and nothing else.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "recording/writer/channel_table.h"
#include "recording/writer/command_queue.h"
#include "recording/writer/pic_cache.h"
#include "recording/writer/raw_files.h"

namespace qTarnel {

class record_engine_t : no_copy {
 public:
  // The recorder's, which outlive the engine.
  struct stores_t {
    channel_info_mgr_t* channels = nullptr;
    caption_store_t* captions = nullptr;
    resource_mgr_t* resources = nullptr;  // optional
  };

  struct drained_t {
    bool did_work = false;
    result_t result = kOk;  // the first write that failed since the last answer
  };

  record_engine_t(const stores_t& stores, size_t requested_slots);

  // Comes first; an engine that failed to open is of no use.
  result_t Open(const folder_settings_t& folder, SeparateAudio separate_audio,
                const open_block_t& block);

  // Putting in. A full queue refuses with kind 170.
  result_t PushSample(channel_key_t key, sample_ptr_t sample);
  result_t AddChannel(qtnChannelInfo channel);
  result_t CloseChannel(qtnChannelInfo channel);
  result_t AddCommand(event_t event);
  result_t SetChannelTable(const qtnChannelTable& table);
  result_t AddMeetingInfo(const qtnMeetingInfo& info);
  result_t SetPicture(const qtnSampleInfo& picture) { return pictures_.Set(picture); }
  bool HasPicture(channel_key_t key) const { return pictures_.Has(key); }
  bool HasNamePicture(channel_key_t key) const { return stores_.channels->GetFlag(key); }

  // Writing out.
  drained_t Drain();
  // Writes all that is queued, and then the marker.
  result_t WriteMarker(int32_t type, int64_t time);
  // Writes all that is queued, the stores' entries included, and then the event: for a mark that
  // tells how to time all that was set before it.
  result_t WriteAfterAllQueued(const event_t& event);
  // Writes all that is queued, closes the files and tags them. Later commands are ignored.
  result_t Close();
  bool IsClosed() const { return closed_; }
  record_stats_t Statistics() const;

 private:
  static constexpr size_t kBaseSlotCount = 16;

  // These need the writer's lock. The pumps answer whether they found anything.
  bool Pump(Portion portion);
  bool PumpSamples(Portion portion);
  bool PumpCommands(Portion portion);
  template <typename Store>
  bool PumpStore(Store* store, Portion portion, size_t entries_per_pass);
  void WriteMedia(sample_if& sample);
  void WriteSeparateAudio(sample_if& sample);
  void AnnounceFirst(uint32_t medium, int64_t time);
  bool Wrote(result_t result);

  const stores_t stores_;
  channel_table_t channels_;
  command_queue_t commands_;
  command_queue_t meeting_infos_;
  pic_cache_t pictures_;
  std::atomic<bool> closed_ = false;

  mutable std::mutex writer_lock_;  // guards the members below
  raw_files_t files_;
  std::vector<sample_ptr_t> taken_samples_;
  uint32_t announced_media_ = 0;  // kFirstAudio, kFirstVideo
  record_stats_t::written_t written_;
  result_t failure_ = kOk;
};

}  // namespace qTarnel
