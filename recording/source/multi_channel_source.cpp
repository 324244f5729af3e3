#include "recording/source/multi_channel_source.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "pipeline/module_names.h"

namespace qTarnel {
namespace {

constexpr int64_t kFrameMs = 40;
constexpr int32_t kPacketsPerFrame = kFrameMs / kAudioPacketMs;
// A longer wait for the next video sample is more likely a damaged time than a still screen.
constexpr std::chrono::milliseconds kLongestStill = std::chrono::hours(1);
constexpr int64_t kNoSoundAhead = INT64_MAX;
// A burst of sound is at most this long: beyond, what waits goes out in any case.
constexpr size_t kMostHeldPackets = time_order_t::kWindowMs / kAudioPacketMs;

}  // namespace

qtnCFileSource2Mc::qtnCFileSource2Mc() : media_source_t(kFileSourceMcModule, {"S", 504}) {}

result_t qtnCFileSource2Mc::SetParam(uint32_t id, void* value) {
  if (id == QTN_PARAM_TIMELINE) timeline_ = static_cast<timeline_t*>(value);
  return media_source_t::SetParam(id, value);
}

void qtnCFileSource2Mc::BeginOutput() {
  media_source_t::BeginOutput();
  extent_t size = Index().LargestOutputSize();
  Broadcast(QTN_MSG_VIDEO_SIZE, &size);
}

result_t qtnCFileSource2Mc::OnSegmentEnd() {
  EndSegment();
  if (IsStopping()) return kOk;
  ++segment_index_;
  uint32_t reset = kFullReset;
  return BeginFile(&reset);
}

result_t qtnCFileSource2Mc::OnSegmentStart(result_t code) {
  if (HasBegunFile()) {
    EndPart();
    return kOk;
  }
  LogError("[S%d]:%d,%d", 789, errno, code);
  return OnSegmentEnd();
}

result_t qtnCFileSource2Mc::FinishOutput() {
  EndSegment();
  // A stop cuts the last frames short, and such a file is not whole.
  if (IsStopping()) AbortOutput();
  return media_source_t::FinishOutput();
}

result_t qtnCFileSource2Mc::OnSample(sample_t& sample) {
  // Without a file the muxers would drop whatever comes before the first marker.
  if (!HasBegunFile()) QTN_RETURN_IF_FAILED(OnSegmentStart(kOk));

  const int64_t time = SteadyTime();
  ReleaseSound(time);
  const bool opens_segment = !std::exchange(segment_.selected, true);
  if (opens_segment) {
    SelectSegmentAt(time, segment_index_);
    segment_.has_audio = (Index().GetSegmentMedia() & kSegmentHasAudio) != 0;
  }
  if (sample.GetMediaType().IsAudio()) {
    TakeAudio(sample);
  } else {
    part_.last_time = std::max(part_.last_time, time);
    if (segment_.has_audio) FillSoundGap(time, false);
    TakeVideo(sample);
  }
  if (opens_segment && segment_.has_audio) Tick(time);
  return kOk;
}

void qtnCFileSource2Mc::TakeAudio(sample_t& sample) {
  if (!IsMixedSound(sample)) return;
  const int64_t time = SteadyTime();
  segment_.has_audio = true;
  segment_.heard_audio = true;
  part_.last_time = std::max(part_.last_time, time);
  NoteDelivery(silence_.Adopt(sample));
  const pcm_format_t format = PcmFormatOf(LoadPrefix<audio_side_info_t>(sample.SideBytes()));
  for (const sound_piece_t& piece : mixed_pieces_.Cut(sample.Payload(), format, time)) {
    TakePacket(mixed_pieces_.SampleOf(sample, piece), piece.time);
  }
}

void qtnCFileSource2Mc::TakePacket(sample_t& packet, int64_t time) {
  FillSoundGap(time, true);
  // Silence ends on a whole packet, up to half a packet after the sound it leads to.
  if (time + kAudioPacketMs / 2 < part_.silence_end && !std::exchange(told_of_late_sound_, true)) {
    // Sound that the file holds later than the window reaches comes after the silence that stood
    // in for it, and moves the sound after it.
    LogError("[S%d]:%" PRId64 ",%" PRId64, 595, time, part_.silence_end);
  }
  part_.in_silence = false;
  const int64_t place = PlaceSound(time);
  // Later than the record it came in, the records of the time between must go first.
  if (place > SteadyTime() || !part_.held_sound.empty()) {
    HoldSound(packet, place);
  } else {
    HandOnSound(packet, place);
  }
}

int64_t qtnCFileSource2Mc::SoundAhead() const {
  return *part_.sound_place - part_.sound_lead.Lasting();
}

int64_t qtnCFileSource2Mc::SoundEnd() const {
  return part_.sound_lead.EndOf(*part_.sound_place, *part_.sound_end);
}

// A packet stamped within a lull of where the sound runs, on time or late, is placed by its
// stamp, as the records of the other channels are; silence follows on from the sound's end.
int64_t qtnCFileSource2Mc::PlaceSound(std::optional<int64_t> stamp) {
  const int64_t ahead = SoundAhead();
  const int64_t time = stamp.value_or(SoundEnd());
  const int64_t place = stamp && ahead - time > kLongestSoundLullMs ? ahead : time;
  if (stamp) part_.sound_lead.Follow(*part_.sound_place, *stamp);
  *part_.sound_place += kAudioPacketMs;
  part_.sound_end = std::max(*part_.sound_end, place + kAudioPacketMs);
  return place;
}

void qtnCFileSource2Mc::HoldSound(sample_t& sample, int64_t time) {
  const sample_ptr_t copy = MakeSample();
  if (Failed(copy->CopyFrom(sample))) {
    ReleaseSound(time);
    HandOnSound(sample, time);
    return;
  }
  part_.held_sound.push_back({copy, time});
  if (part_.held_sound.size() > kMostHeldPackets) ReleaseSound(part_.held_sound.front().time);
}

void qtnCFileSource2Mc::ReleaseSound(int64_t time) {
  std::deque<held_sound_t>& held = part_.held_sound;
  for (; !held.empty() && held.front().time <= time; held.pop_front()) {
    HandOnSound(*held.front().sample, held.front().time);
  }
}

void qtnCFileSource2Mc::HandOnSound(sample_t& sample, int64_t time) {
  Cover(time, kAudioPacketMs);
  NoteDelivery(DeliverSample(sample));

  if (++segment_.packets_since_tick < kPacketsPerFrame) return;
  segment_.packets_since_tick = 0;
  Tick(time);
}

void qtnCFileSource2Mc::FillSoundGap(int64_t time, bool is_sound) {
  if (time < 1) return;
  // The sound of a part begins with its first record, whatever that is.
  if (!part_.sound_end) part_.sound_end = part_.sound_place = time;
  const int64_t end = SoundEnd();
  if (end >= time) return;
  const std::optional<int64_t> next = is_sound ? time : NextSoundTime(time);
  if (!next) return;
  // A short lull is the packets' own jitter, not missing sound.
  if (!part_.in_silence && *next - end <= kLongestSoundLullMs) return;
  MakeSilence(std::min(time, *next));
}

sample_t* qtnCFileSource2Mc::NextMixedSound(int64_t& time) const {
  sample_t* next = Order().NextOf(kMeetingAudioChannel, time);
  return next != nullptr && IsMixedSound(*next) ? next : nullptr;
}

std::optional<int64_t> qtnCFileSource2Mc::NextSoundTime(int64_t time) const {
  int64_t next = 0;
  if (NextMixedSound(next) != nullptr) return next;
  if (Order().HasReadUpTo(time)) return kNoSoundAhead;
  return std::nullopt;
}

void qtnCFileSource2Mc::MakeSilence(int64_t until) {
  if (!PrepareSilence()) return;
  // All that is held lies before the silence.
  ReleaseSound(kNoSoundAhead);
  if (until - SoundEnd() > kLongestSoundGapMs) {
    LogError("[S%d]:%" PRId64 ",%" PRId64, 596, SoundEnd(), until);
    part_.sound_end = until;
    return;
  }
  // To the nearest whole packet.
  while (until - SoundEnd() >= kAudioPacketMs / 2 && !IsStopping()) {
    const int64_t place = PlaceSound(std::nullopt);
    HandOnSound(silence_.PacketAt(place), place);
  }
  part_.silence_end = SoundEnd();
  part_.in_silence = true;
}

// The format is that of the last packet of mixed sound, or else of the next.
bool qtnCFileSource2Mc::PrepareSilence() {
  if (silence_.IsReady()) return true;
  int64_t time = 0;
  if (sample_t* next = NextMixedSound(time)) return Succeeded(silence_.Adopt(*next));
  if (!std::exchange(searched_file_for_sound_, true) && folder_settings_ != nullptr) {
    silence_.AdoptFirstIn(folder_settings_->SourcePath(kMediaFileName));
  }
  // Without any mixed sound, the video is the clock.
  if (!silence_.IsReady()) segment_.has_audio = false;
  return silence_.IsReady();
}

void qtnCFileSource2Mc::TakeVideo(sample_t& sample) {
  const int64_t time = SteadyTime();
  // First, so that a frame shows every channel's sample of its time, and none of a later one. A
  // reference that comes before its B-frames moves the clock only up to theirs.
  if (!segment_.has_audio && time > 0) FollowVideoClock(time, std::min(time, Order().TurnTime()));

  if (sample.GetMediaType().IsVideo()) {
    const int32_t channel = sample.GetInfo().channel;
    if ((sample.GetFlags() & kSampleSyncPoint) != 0) part_.synced_channels.insert(channel);
    if (!part_.synced_channels.contains(channel)) return;
  }
  NoteDelivery(DeliverSample(sample));
}

void qtnCFileSource2Mc::Tick(int64_t time) {
  part_.last_tick = std::max(time, part_.last_tick + 1);
  SendTick(part_.last_tick);
}

void qtnCFileSource2Mc::FollowVideoClock(int64_t time, int64_t due) {
  if (part_.covered && time - part_.covered->stop > kLongestStill.count()) {
    LogError("[S%d]:%" PRId64 ",%" PRId64, 594, part_.covered->stop, time);
    part_.covered = {time, time};
  }
  if (!part_.covered) Cover(time, 0);
  part_.last_video_time = std::max(part_.last_video_time, time);
  TickUpTo(due);
}

void qtnCFileSource2Mc::TickUpTo(int64_t time) {
  for (int64_t& due = part_.covered->stop; due < time && !IsStopping(); due += kFrameMs) {
    Tick(due);
    // In place of the audio, which would have moved the output's clock on.
    if (timeline_ != nullptr) timeline_->AddOffset(kFrameMs);
  }
}

void qtnCFileSource2Mc::Cover(int64_t time, int64_t duration) {
  if (time < 1) return;
  if (!part_.covered) part_.covered = {time, time};
  part_.covered->stop = std::max(part_.covered->stop, time + duration);
}

void qtnCFileSource2Mc::EndPart() {
  ReleaseSound(kNoSoundAhead);
  mixed_pieces_.Reset();
  if (part_.covered) {
    if (!segment_.has_audio) TickUpTo(part_.last_video_time + 1);
    // Sound that ended before the pictures: the last frame, too, lasts its time.
    if (segment_.has_audio && part_.sound_end &&
        (part_.in_silence || part_.last_time - SoundEnd() > kFrameMs)) {
      MakeSilence(part_.last_time + kFrameMs);
    }
    segment_t* segment = Index().GetSegment(segment_index_);
    if (segment != nullptr) MarkRecordedPart(segment->captions, *part_.covered);
  }
  part_ = {};
}

void qtnCFileSource2Mc::EndSegment() {
  EndPart();
  const bool heard_audio = std::exchange(segment_, {}).heard_audio;
  segment_t* segment = Index().GetSegment(segment_index_);
  if (segment == nullptr || folder_settings_ == nullptr || IsStopping()) return;
  // The events say that the meeting's sound was recorded, but the media file ends before it.
  if ((segment->media & kSegmentHasAudio) != 0 && !heard_audio) {
    LogError("[S%d]:%d,%d", 872, segment_index_, segment->media);
  }

  std::string video_stem;
  Broadcast(QTN_MSG_VIDEO_STEM, &video_stem);
  output_named_t captions = {.captions = true};
  const result_t result = WriteWebVtt(*folder_settings_, segment_index_, video_stem,
                                      std::exchange(segment->captions, {}), captions.path);
  if (Failed(result)) LogError("[S%d]:%d,%d", 867, errno, result);
  if (!captions.path.empty()) AnnounceOutput(message_sink_, std::move(captions));
  ReportProgress(Unfilterable(result));
}

}  // namespace qTarnel
