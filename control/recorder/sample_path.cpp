#include "control/recorder/sample_path.h"

#include <algorithm>
#include <array>

#include "foundation/clock.h"
#include "pipeline/pcm_format.h"
#include "recording/format/event_record.h"
#include "recording/writer/render_params.h"

namespace qTarnel {
namespace {

// The record that stands for a frame of the mixed audio in the separate-audio file.
struct frame_clock_side_t {
  audio_side_info_t audio;
  uint32_t reserved[7] = {};
};
static_assert(sizeof(frame_clock_side_t) == 40);
constexpr int32_t kFrameClockLength = 16;

// The frame's number in the low half, and what fits of the host's own value in the high half.
int64_t WithFrameNumber(int64_t time2, uint32_t frame) {
  constexpr int kHalf = 32;
  return (time2 & INT32_MAX) << kHalf | frame;
}

// No device gives this much at once. Sound of a longer packet would lie in the files beside the
// pictures of a later time, and, a copy in each file, outlast the meeting.
constexpr int64_t kLongestSoundPacketMs = 1000;

bool IsPcm(const qtnSampleInfo& record) { return (record.type & QTN_MEDIA_PCM) != 0; }

audio_side_info_t SoundSideOf(const qtnSampleInfo& record) {
  return LoadPrefix<audio_side_info_t>(BytesAt(record.side_info, record.side_length));
}

// A converter could bring such sound into no file, and would find out only when the meeting is
// over.
bool IsUnrecordableSound(const qtnSampleInfo& record) {
  return IsPcm(record) && !IsRecordable(SoundSideOf(record));
}

bool IsOverlongSound(const qtnSampleInfo& record) {
  const pcm_format_t format = PcmFormatOf(SoundSideOf(record));
  return IsPcm(record) &&
         int64_t{record.length} * kMsPerSecond > kLongestSoundPacketMs * format.BytesPerSecond();
}

}  // namespace

bool IsMeetingSound(const qtnSampleInfo& record) {
  const bytes_t side_bytes = BytesAt(record.side_info, record.side_length);
  return media_type_t{record.type}.IsAudio() && !side_bytes.empty() &&
         LoadPrefix<audio_side_info_t>(side_bytes).participant == QTN_MIXED_AUDIO;
}

void sample_path_t::Restart(uint32_t start_flags) {
  share_encoder_.RequestKeyFrame();
  const std::lock_guard lock(lock_);
  separate_audio_ = (start_flags & QTN_START_SEPARATE_AUDIO) != 0;
  if ((start_flags & QTN_START_RESUME) == 0) counts_.mixed_frames = 0;
  host_clock_ = clock_follower_t(kLeastSoundStepMs);
  mixed_packets_ = {};
}

void sample_path_t::Open(qtnINode& node) {
  const std::lock_guard lock(lock_);
  node_ = &node;
}

void sample_path_t::Shut() {
  {
    const std::lock_guard lock(lock_);
    node_ = nullptr;
  }
  // Waits for a picture that is being encoded; it then finds the path shut.
  const std::lock_guard share_lock(share_lock_);
}

audio_counts_t sample_path_t::AudioCounts() const {
  const std::lock_guard lock(lock_);
  return counts_;
}

bool sample_path_t::IsBehindTheSound(int64_t time) const {
  const std::lock_guard lock(lock_);
  return host_clock_.WouldStep(time);
}

bool sample_path_t::IsOpen() const {
  const std::lock_guard lock(lock_);
  return node_ != nullptr;
}

result_t sample_path_t::Push(qtnSampleInfo& record) {
  if (IsUnrecordableSound(record)) return Result(0x2DC, Kind::kBadAudioConfig);
  if (IsOverlongSound(record)) return Result(0x2DD, Kind::kBadSize);
  const uint32_t share_bits = record.type & QTN_MEDIA_RAW_SHARE;
  if (share_bits == QTN_MEDIA_RAW_SHARE) return PushRawPicture(record);
  // The next raw picture cannot build on a frame that the host has encoded.
  if (share_bits == QTN_MEDIA_SHARE) share_encoder_.RequestKeyFrame();
  return PushAsItIs(record);
}

result_t sample_path_t::PushRawPicture(qtnSampleInfo& record) {
  const std::lock_guard share_lock(share_lock_);
  if (!IsOpen()) return kOk;

  qtnSampleInfo encoded;
  if (Failed(share_encoder_.EncodeAsFrame(record, encoded))) return PushAsItIs(record);
  const result_t result = Guarded([&] { return PushAsItIs(encoded); });
  // The next picture must not build on a frame that was not recorded.
  if (Failed(result)) share_encoder_.RequestKeyFrame();
  return result;
}

result_t sample_path_t::PushAsItIs(qtnSampleInfo& record) {
  const std::lock_guard lock(lock_);
  if (node_ == nullptr) return kOk;

  const bytes_t side_bytes = BytesAt(record.side_info, record.side_length);
  if (media_type_t{record.type}.IsAudio() && !side_bytes.empty()) {
    const auto side = LoadPrefix<audio_side_info_t>(side_bytes);
    if (side.participant != QTN_MIXED_AUDIO) return PushParticipantAudio(record, side.participant);
    counts_.mixed_frames += MixedPackets(record);
    NoteClockStep(record);
    PushFrameClock(record, side);
  }
  Wrap(record, 0);
  return Offer();
}

result_t sample_path_t::PushParticipantAudio(qtnSampleInfo& record, int32_t participant) {
  counts_.last_participant = {record.meeting, participant};
  participants_.insert(counts_.last_participant);
  counts_.participants = std::ssize(participants_);
  return PushAudioCopy(record);
}

// Those of 10 ms, as a conversion cuts the packet: so the participants' sound keeps its place
// whatever the length of the host's packets.
uint32_t sample_path_t::MixedPackets(const qtnSampleInfo& mixed) {
  if (!IsPcm(mixed)) return 1;
  const pcm_format_t format = PcmFormatOf(SoundSideOf(mixed));
  return static_cast<uint32_t>(mixed_packets_.Add(mixed.length / format.BytesPerFrame(), format));
}

void sample_path_t::PushFrameClock(const qtnSampleInfo& mixed, audio_side_info_t side) {
  side.participant = kFrameClockChannel;
  frame_clock_side_t clock_side = {side};
  std::array<uint8_t, kFrameClockLength> silence = {};
  qtnSampleInfo clock = mixed;
  clock.data = silence.data();
  clock.length = kFrameClockLength;
  clock.type = QTN_MEDIA_AUDIO;
  clock.side_info = &clock_side;
  clock.side_length = sizeof(clock_side);
  clock.meeting = 0;
  PushAudioCopy(clock);
}

void sample_path_t::NoteClockStep(const qtnSampleInfo& mixed) {
  const std::optional<int64_t> step = host_clock_.Follow(mixed.time);
  if (!step) return;
  time_mark_t mark = {.time = mixed.time,
                      .flags = kClockSetBackMark,
                      .step_ms = static_cast<uint32_t>(std::min<int64_t>(*step, UINT32_MAX))};
  node_->SetParam(QTN_PARAM_TIME_MARK, &mark);
}

result_t sample_path_t::PushAudioCopy(qtnSampleInfo& record) {
  if (!separate_audio_) return kOk;
  record.time2 = WithFrameNumber(record.time2, counts_.mixed_frames);
  Wrap(record, kSampleSeparateAudio);
  return Offer();
}

void sample_path_t::Wrap(const qtnSampleInfo& record, uint32_t flags) {
  outgoing_.SetBuffer(WritableBytesAt(record.data, record.length));
  outgoing_.SetSideData(kSideData, BytesAt(record.side_info, record.side_length));
  outgoing_.SetMediaType({record.type});
  outgoing_.SetTimes({record.time, record.time2});
  outgoing_.SetInfo({.meeting = record.meeting});
  outgoing_.SetFlags(flags);
}

// The port of the sample's type has the last word, be it a full queue.
result_t sample_path_t::Offer() {
  result_t result = kOk;
  for (int32_t port = 0; port < node_->GetPortCount(); ++port) {
    result = node_->GetPort(port)->Receive(&outgoing_);
    if (KindOf(result) != Kind::kWrongType) break;
  }
  return result;
}

}  // namespace qTarnel
