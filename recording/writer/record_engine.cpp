/*
 * Queues what the host puts in and, under the writer's lock, pumps it into the raw files in a
 * fixed order: samples, commands, the three stores, then meeting infos. Drain makes one limited
 * pass, while a marker, a clock mark and the close first pump out everything. A failed write does
 * not stop the pumping; its code waits in failure_ until Drain or Close hands it out.
 */
#include "recording/writer/record_engine.h"

#include <algorithm>
#include <utility>

namespace qTarnel {
namespace {

// These limits hold for one Drain pass, so that a full store cannot keep the samples waiting for
// long. Portion::kAll ignores them.
constexpr size_t kUserInfosPerPass = 6;
constexpr size_t kCaptionsPerPass = 6;
constexpr size_t kResourcesPerPass = 4;

}  // namespace

// The requested slots come on top of the base ones: a request for 8 gives a table of 24.
record_engine_t::record_engine_t(const stores_t& stores, size_t requested_slots)
    : stores_(stores), channels_(kBaseSlotCount + requested_slots) {}

result_t record_engine_t::Open(const folder_settings_t& folder, SeparateAudio separate_audio,
                               const open_block_t& block) {
  const std::lock_guard lock(writer_lock_);
  return files_.Open(folder, separate_audio, block);
}

result_t record_engine_t::PushSample(channel_key_t key, sample_ptr_t sample) {
  return channels_.Push(key, std::move(sample));
}

result_t record_engine_t::AddChannel(qtnChannelInfo channel) {
  // The parameter is a copy, so putting the slot into area.x leaves the caller's struct as it was.
  channel.area.x = channels_.Add({channel.meeting, channel.channel}, channel.time);
  return AddCommand(ChannelEvent(EventCode::kAddChannel, channel));
}

result_t record_engine_t::CloseChannel(qtnChannelInfo channel) {
  channel.area.x = channels_.Close({channel.meeting, channel.channel});
  return AddCommand(ChannelEvent(EventCode::kCloseChannel, channel));
}

result_t record_engine_t::AddCommand(event_t event) {
  return closed_ ? kOk : commands_.Push(std::move(event));
}

result_t record_engine_t::SetChannelTable(const qtnChannelTable& table) {
  return closed_ ? kOk : commands_.PushTable(table);
}

result_t record_engine_t::AddMeetingInfo(const qtnMeetingInfo& info) {
  return closed_ ? kOk : meeting_infos_.Push(EventOf(info));
}

record_engine_t::drained_t record_engine_t::Drain() {
  const std::lock_guard lock(writer_lock_);
  const bool did_work = !closed_ && Pump(Portion::kOnePass);
  // Read after the pump, which may have set it, and reset so that each failure is handed out once.
  return {did_work, std::exchange(failure_, kOk)};
}

result_t record_engine_t::WriteMarker(int32_t type, int64_t time) {
  const std::lock_guard lock(writer_lock_);
  // The marker must follow everything accepted before the pause, or readers time all that from
  // the wrong start.
  Pump(Portion::kAll);
  return files_.WriteMarker(type, time);
}

result_t record_engine_t::WriteAfterAllQueued(const event_t& event) {
  const std::lock_guard lock(writer_lock_);
  if (closed_) return kOk;
  // The stores are pumped after the commands, so a caption or a name set before the mark but
  // taken with it would come after it, and be timed on the clock that the mark tells of.
  Pump(Portion::kAll);
  // A failed write is not returned here but kept for the next Drain or Close.
  if (Wrote(files_.WriteEvent(event))) ++written_.commands;
  return kOk;
}

result_t record_engine_t::Close() {
  const std::lock_guard lock(writer_lock_);
  // Setting the flag before the last pump turns new commands away from here on, and makes a second
  // Close do nothing.
  if (closed_.exchange(true)) return kOk;
  Pump(Portion::kAll);
  return FirstFailure(std::exchange(failure_, kOk), files_.Close());
}

record_stats_t record_engine_t::Statistics() const {
  constexpr uint64_t kMebibyte = 1 << 20;
  record_stats_t stats;
  channels_.FillStats(stats);
  commands_.FillStats(stats);
  // The queues fill in their own part before this lock is taken; it covers written_ and files_.
  const std::lock_guard lock(writer_lock_);
  stats.out = written_;
  // Whole mebibytes, rounded down: 2,621,440 bytes count as 2.
  stats.out.file_mib = files_.MediaSize() / kMebibyte;
  return stats;
}

bool record_engine_t::Pump(Portion portion) {
  bool found = false;
  // Running out of memory is one more failure to report, and must not keep the files from closing.
  Wrote(Guarded([&] {
    found |= PumpSamples(portion);
    found |= PumpCommands(portion);
    found |= PumpStore(stores_.channels, portion, kUserInfosPerPass);
    found |= PumpStore(stores_.captions, portion, kCaptionsPerPass);
    found |= PumpStore(stores_.resources, portion, kResourcesPerPass);
    // Taken whole in each pass, and not counted as work found.
    for (const event_t& info : meeting_infos_.Take(Portion::kAll)) Wrote(files_.WriteEvent(info));
    return kOk;
  }));
  // Outside the guarded part, so the samples are let go even when an exception cut the pass short.
  taken_samples_.clear();
  return found;
}

bool record_engine_t::PumpSamples(Portion portion) {
  channels_.Take(portion, taken_samples_);
  for (const sample_ptr_t& sample : taken_samples_) {
    if (sample->GetInfo().channel == kSeparateAudioChannel) {
      WriteSeparateAudio(*sample);
    } else {
      WriteMedia(*sample);
    }
  }
  return !taken_samples_.empty();
}

bool record_engine_t::PumpCommands(Portion portion) {
  const std::vector<event_t> commands = commands_.Take(portion);
  for (const event_t& command : commands) {
    if (Wrote(files_.WriteEvent(command))) ++written_.commands;
  }
  return !commands.empty();
}

template <typename Store>
bool record_engine_t::PumpStore(Store* store, Portion portion, size_t entries_per_pass) {
  size_t count = 0;
  // With 10 captions waiting, one pass takes 6 and the next 4. A null store counts as nothing
  // found.
  for (; store != nullptr && (portion == Portion::kAll || count < entries_per_pass); ++count) {
    const auto taken = store->TakeNext();
    if (!taken) break;
    Wrote(files_.WriteEvent(EventOf(*taken)));
  }
  return count > 0;
}

void record_engine_t::WriteMedia(sample_if& sample) {
  const int64_t time = sample.GetTimes().time1;
  // The highest time seen, since samples of different channels need not come in time order.
  written_.last_time = std::max(written_.last_time, time);
  if (!Wrote(pictures_.Attach(sample)) || !Wrote(files_.WriteMedia(sample))) return;

  const media_type_t type = sample.GetMediaType();
  if (type.IsVideo()) ++written_.video;
  // The flags must equal the sync point exactly. The event follows the frame's own write, so a
  // frame that failed to be written gets none.
  if (type.IsVideo() && sample.GetFlags() == kSampleSyncPoint) {
    Wrote(files_.WriteEvent(SyncFrameEvent(sample)));
    AnnounceFirst(kFirstVideo, time);
  }
  if (type.IsAudio()) {
    ++written_.audio;
    written_.last_audio_time = time;
    AnnounceFirst(kFirstAudio, time);
  }
}

void record_engine_t::WriteSeparateAudio(sample_if& sample) {
  if (!files_.HasSeparateAudio() || !sample.GetMediaType().IsAudio()) return;
  if (Wrote(files_.WriteSeparateAudio(sample))) ++written_.separate_audio;
}

void record_engine_t::AnnounceFirst(uint32_t medium, int64_t time) {
  if ((announced_media_ & medium) != 0) return;
  // The bit is set only after a successful write, so a lost announcement is tried again with the
  // next sample of that medium.
  if (Wrote(files_.WriteEvent(FirstMediaEvent(medium, time)))) announced_media_ |= medium;
}

bool record_engine_t::Wrote(result_t result) {
  failure_ = FirstFailure(failure_, result);
  return Succeeded(result);
}

}  // namespace qTarnel
