#include "recording/source/separate_audio_source.h"

#include <algorithm>
#include <cerrno>

#include "pipeline/module_names.h"

namespace qTarnel {
namespace {

constexpr size_t kMaxParticipants = 81;
// More silence than the clock records account for, by this many packets, comes of damage.
constexpr int64_t kLongestUnclockedGap = 3600 * kPacketsPerSecond;

constexpr int32_t ParticipantKey(int32_t channel) {
  constexpr int32_t kAudioStreamBits = 0x1FF;
  return channel & ~kAudioStreamBits;
}

}  // namespace

qtnCFileSourceAudio::qtnCFileSourceAudio(node_factory_t factory)
    : source_base_t(kFileSourceAudioModule, {"1S", 173}), factory_(factory) {}

result_t qtnCFileSourceAudio::SetParam(uint32_t id, void* value) {
  if (id == QTN_PARAM_HOST_OPTION && value != nullptr) {
    naming_option_ = *static_cast<int32_t*>(value);
  }
  return source_base_t::SetParam(id, value);
}

result_t qtnCFileSourceAudio::Open() {
  if (folder_settings_ == nullptr) return Result(0xE3, Kind::kNullPointer);
  AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, media_type_t{QTN_MEDIA_AUDIO}, Peers::kMany);
  result_t result = kOk;
  file_.emplace(folder_settings_->SourcePath(kSeparateAudioFileName), result);
  if (Succeeded(result)) reader_.emplace(*file_);
  return result;
}

void qtnCFileSourceAudio::BeginOutput() {
  names_.emplace(folder_settings_->SourcePath(kEventFileName), file_->Version(), naming_option_);
}

result_t qtnCFileSourceAudio::OnSample(sample_t& sample) {
  names_->RemapSample(sample);
  sample_info_t info = sample.GetInfo();
  if (info.channel != kSeparateAudioChannel || !sample.GetMediaType().IsAudio()) return kOk;

  if (!sample.SideBytes().empty()) {
    info.channel = LoadPrefix<audio_side_info_t>(sample.SideBytes()).participant;
    sample.SetInfo(info);
  }
  const sample_times_t times = sample.GetTimes();
  if (clock_.first_time == 0) clock_.first_time = times.time1;
  if (!clock_.anchor) clock_.anchor = clock_.origin = PositionOf(times);

  if (info.channel == kFrameClockChannel || info.channel == kSecondsClockChannel) {
    NoteClockRecord(info.channel, times);
  } else if (info.channel != QTN_NO_CHANNEL && ParticipantKey(info.channel) != 0) {
    return OnParticipantSample(sample);
  } else if (bad_stream_warnings_.Spend()) {
    LogError("[1S%d]:%d,%" PRId64 ",%" PRId64, 803, info.channel, times.time1, times.time2);
  }
  return kOk;
}

void qtnCFileSourceAudio::NoteClockRecord(int32_t clock_channel, sample_times_t times) {
  ++clock_.count;
  const bool counts_seconds = clock_channel == kSecondsClockChannel;
  // A frame clock's own number counts the packets of 10 ms of the meeting's sound before it.
  const int64_t own = static_cast<uint32_t>(times.time2);
  clock_.floor = counts_seconds ? clock_.count * kPacketsPerSecond : own;
  clock_.floor_reach = counts_seconds ? 0 : kPacketsPerSecond;
  clock_.last_record = times;
  NoteMissingSound(PositionOf(times));
}

// Where the mixed sound runs well ahead of the last stamp, it is measured from there, as in the
// main pass: packets that a host stamps in a bunch leave no gap before the next bunch.
void qtnCFileSourceAudio::NoteMissingSound(audio_position_t clock) {
  int64_t place = clock_.origin->time + (clock.sequence - clock_.origin->sequence) * kAudioPacketMs;
  const int64_t stamped =
      clock_.anchor->time + (clock.sequence - clock_.anchor->sequence) * kAudioPacketMs;
  const int64_t due = clock_.lead.EndOf(place, stamped);
  const int64_t late = clock.time - due;
  if (late > kLongestSoundLullMs && late <= kLongestSoundGapMs) {
    // To the nearest whole packet, as the silence of the main pass.
    const int64_t missing = (late + kAudioPacketMs / 2) / kAudioPacketMs;
    clock_.missing += missing;
    clock.sequence += missing;
    place += missing * kAudioPacketMs;
  }
  clock_.lead.Follow(place, clock.time);
  clock_.anchor = clock;
}

result_t qtnCFileSourceAudio::OnParticipantSample(sample_t& sample) {
  const int32_t key = ParticipantKey(sample.GetInfo().channel);
  if (!participants_.contains(key)) {
    if (participants_.size() >= kMaxParticipants) {
      if (too_many_warning_.Spend()) LogError("[1S%d]:TooManySeparateAudioFiles.", 815);
      return kOk;
    }
    QTN_RETURN_IF_FAILED(BuildSubPipeline(sample));
  }
  FeedParticipant(key, *participants_.at(key), sample);
  return kOk;
}

result_t qtnCFileSourceAudio::BuildSubPipeline(sample_t& first) {
  const channel_key_t stream = first.GetInfo().Key();
  const sample_times_t times = first.GetTimes();
  // The clock records vouch for the silence before a latecomer; any more must fit the segment.
  const bool vouched_for =
      PositionOf(times).sequence <= sequence_offset_ + clock_.floor + clock_.missing;

  auto pipe = std::make_unique<audio_subpipe_t>(vouched_for ? 0 : clock_.first_time);
  const node_config_t config = {.id = stream.channel,
                                .mode = kMuxAudioOnly,
                                .value = segment_index_,
                                .name = names_->NameAt(stream, times.time1)};
  QTN_RETURN_IF_FAILED(pipe->Build({factory_, message_sink_, *folder_settings_, config}, first));
  participants_.emplace(ParticipantKey(stream.channel), std::move(pipe));
  return kOk;
}

// Packets are numbered by the packets of mixed sound before them, and the gaps of the mixed sound
// before those count too, as they do in the main pass.
audio_position_t qtnCFileSourceAudio::PositionOf(sample_times_t times) const {
  const int64_t own = static_cast<uint32_t>(times.time2);
  const int64_t sequence = own + clock_.floor_reach >= clock_.floor ? own : clock_.floor;
  return {sequence_offset_ + sequence + clock_.missing, times.time1};
}

// While the mixed sound is missing, its numbers stand still, and the time that passes counts: from
// the participant's last packet, or else from the last clock record.
audio_position_t qtnCFileSourceAudio::PositionIn(const audio_subpipe_t& pipe,
                                                 sample_times_t times) const {
  audio_position_t position = PositionOf(times);
  const int64_t since = times.time1 - clock_.anchor->time;
  if (since <= kLongestSoundLullMs || since > kLongestSoundGapMs) return position;
  const int64_t timed = pipe.HasSound() ? pipe.SequenceAt(times.time1)
                                        : clock_.anchor->sequence + since / kAudioPacketMs;
  position.sequence = std::max(position.sequence, timed);
  return position;
}

// A packet is numbered by where it ends, and so is each of its pieces of 10 ms.
void qtnCFileSourceAudio::FeedParticipant(int32_t key, audio_subpipe_t& pipe, sample_t& sample) {
  const audio_position_t end = PositionIn(pipe, sample.GetTimes());
  const pcm_format_t format = PcmFormatOf(LoadPrefix<audio_side_info_t>(sample.SideBytes()));
  sound_pieces_t& cutter = pipe.Pieces();
  const std::vector<sound_piece_t>& pieces = cutter.Cut(sample.Payload(), format, end.time);
  for (size_t index = 0; index < pieces.size(); ++index) {
    const int64_t pieces_after = std::ssize(pieces) - 1 - static_cast<int64_t>(index);
    const audio_position_t position = {end.sequence - pieces_after, pieces[index].time};
    FillGap(key, pipe, position);
    NoteDelivery(pipe.Feed(cutter.SampleOf(sample, pieces[index]), position));
  }
}

void qtnCFileSourceAudio::FillGap(int32_t key, audio_subpipe_t& pipe, audio_position_t next) {
  if (pipe.GapBefore(next) < 1) return;
  const bool is_endless = pipe.GapBefore(next) > clock_.floor + kLongestUnclockedGap;
  if (is_endless || (next.time > 0 && !pipe.IsGapPlausible(next))) {
    if (gap_warnings_.Spend()) {
      LogError("[1S%d]:%d,%" PRId64 ",%" PRId64 ",%" PRId64, 288, key, pipe.GapBefore(next),
               pipe.LastTime(), next.time);
    }
    return;
  }
  while (pipe.GapBefore(next) > 0 && !IsStopping()) {
    NoteDelivery(pipe.FeedSilence(pipe.GapBefore(next)));
  }
}

void qtnCFileSourceAudio::PadParticipants() {
  if (!clock_.last_record) return;
  audio_position_t beyond_end = PositionOf(*clock_.last_record);
  ++beyond_end.sequence;
  for (const auto& [key, pipe] : participants_) FillGap(key, *pipe, beyond_end);
}

result_t qtnCFileSourceAudio::FinishOutput() {
  PadParticipants();
  // A stop cuts the padding short, and such files are not whole.
  return BroadcastToSubPipelines(IsStopping() ? QTN_MSG_ABORT : QTN_MSG_END);
}

result_t qtnCFileSourceAudio::OnSegmentEnd() {
  AdvanceSequenceOffset();
  ReportProgress(Unfilterable(FinishOutput()));
  participants_.clear();
  clock_ = {};
  ++segment_index_;

  const int64_t time = reader_->LastControlTimes().time1;
  if (const result_t result = names_->LoadNames(time); Failed(result)) {
    LogError("[1S%d]:%d,%d,%d,%d,%" PRId64, 881, errno, result, segment_index_, 0, time);
  }
  return kOk;
}

result_t qtnCFileSourceAudio::OnSegmentStart(result_t code) {
  if (segment_index_ < 0) {
    LogError("[1S%d]:%d,%d", 862, errno, code);
    return OnSegmentEnd();
  }
  AdvanceSequenceOffset();
  // The pause is left out of every file: the next record takes up the time where this one ended.
  clock_.anchor.reset();
  clock_.lead = {};
  return kOk;
}

// The markers of earlier builds say by how many ms the packet numbers start again.
void qtnCFileSourceAudio::AdvanceSequenceOffset() {
  const int64_t restart = std::clamp<int64_t>(reader_->LastControlTimes().time2, 0, INT32_MAX);
  sequence_offset_ += restart / kAudioPacketMs;
}

result_t qtnCFileSourceAudio::BroadcastToSubPipelines(uint32_t msg) {
  result_t result = kOk;
  for (const auto& [key, pipe] : participants_) {
    result = FirstFailure(result, pipe->Send(msg, nullptr));
  }
  return result;
}

}  // namespace qTarnel
