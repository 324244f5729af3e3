/*
 * Drives a recorder through its public interface as a client would, on a simulated clock, `now_`,
 * that `Play` and `Pause` advance. `Play` moves in steps of 10 ms, sending the frames that are due
 * and then the sound packets that are complete. All samples go through `Push`, which adds up how
 * large the raw files should become; `LetWriterCatchUp` waits until they are, so that the
 * simulation doesn't outrun the writer. Streams are kept apart from the recording, and each
 * `Start` announces them again.
 */
#include "tests/support/meeting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <thread>

#include "foundation/folder_settings.h"
#include "foundation/text.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

constexpr int64_t kPacketMs = 10;
constexpr int32_t kRoomForChannels = 128;
// What `Push` expects a record to take in a file beyond the sample's own bytes.
constexpr uint64_t kRecordFraming = 56;
constexpr uint64_t kClockRecordSize = kRecordFraming + 40 + 16;

uint64_t FileSize(const std::string& path) {
  // A file that doesn't exist yet counts as empty instead of throwing.
  std::error_code missing;
  const uint64_t size = std::filesystem::file_size(path, missing);
  return missing ? 0 : size;
}

}  // namespace

qtnChannelInfo CameraTile(int32_t channel, uint32_t flags, rect_t area) {
  return {.type = QTN_MEDIA_H264, .channel = channel, .flags = flags, .area = area};
}

qtnChannelInfo ShareTile(int32_t channel, uint32_t flags, rect_t area) {
  return {.type = QTN_MEDIA_SHARE, .channel = channel, .flags = flags, .area = area};
}

test_meeting_t::test_meeting_t(const std::string& name, const std::string& folder)
    : folder_(folder.empty() ? own_folder_.emplace().Path() : folder), raw_file_base_([&] {
        // Reads `folder_`, which therefore has to be declared before `raw_file_base_`.
        folder_settings_t settings;
        settings.SetName(name);
        return folder_ + settings.name_prefix;
      }()) {
  qtnIMediaRecord* recorder = nullptr;
  EXPECT_EQ(CreateMediaRecordInterface(&recorder), kOk);
  recorder_.reset(recorder);
  SetValue(QTN_RECORD_SET_CALLBACK, static_cast<qtnIMsgCallBack*>(&host_));
  Set(QTN_RECORD_SET_FOLDER, PathInfo(folder_));
  Set(QTN_RECORD_SET_EXTRA_CHANNELS, kRoomForChannels);
  if (!name.empty()) Set(QTN_RECORD_SET_NAME, PathInfo(name));
}

int64_t test_meeting_t::Stamp(int64_t time, std::optional<int32_t> channel) const {
  const auto device = channel ? channel_offsets_.find(*channel) : channel_offsets_.end();
  // Takes the last offset set at or before `time`, so there must be one that early. With offsets 0
  // from 0 and 200 from 5000, the time 6000 becomes 6200, plus the channel's own offset if it has
  // one.
  const int64_t host = std::prev(clock_offsets_.upper_bound(time))->second;
  return time + host + (device != channel_offsets_.end() ? device->second : 0);
}

void test_meeting_t::SetValue(qtnRecordSetId id, void* value) {
  EXPECT_EQ(recorder_->Set(id, value), kOk) << "Set " << id;
}

void test_meeting_t::Start(uint32_t flags) {
  separate_audio_ = (flags & QTN_START_SEPARATE_AUDIO) != 0;
  qtnStartInfo info = {.time = Stamp(now_), .flags = flags};
  EXPECT_EQ(recorder_->Start(&info), kOk);
  // The files may already hold something from an earlier start, so counting begins at their
  // present sizes, before anything is pushed.
  NoteFileSizes();
  // This assigns to entries that exist, which leaves the loop's iterators valid, and `AddStream`
  // works on its own copy.
  for (const auto& [channel, stream] : streams_) AddStream(channel, stream);
}

void test_meeting_t::Pause(int64_t duration_ms) {
  qtnStartInfo info = {.time = Stamp(now_)};
  EXPECT_EQ(recorder_->Pause(&info), kOk);
  // Only the clock moves: nothing is pushed for the time of the pause.
  now_ += duration_ms;
  info.time = Stamp(now_);
  EXPECT_EQ(recorder_->Resume(&info), kOk);
  // As a client would, ask every stream for a key frame.
  for (auto& [channel, stream] : streams_) stream.Restart(now_);
}

void test_meeting_t::Stop() {
  qtnStartInfo info = {.time = Stamp(now_)};
  EXPECT_EQ(recorder_->Stop(&info), kOk);
}

void test_meeting_t::AddCamera(int32_t channel, const clip_t& clip, video_side_info_t side,
                               int64_t frame_ms) {
  AddStream(channel, {QTN_MEDIA_H264, &clip, side, frame_ms});
}

void test_meeting_t::AddShare(int32_t channel, const clip_t& clip, video_side_info_t side,
                              int64_t frame_ms) {
  AddStream(channel, {QTN_MEDIA_SHARE, &clip, side, frame_ms});
}

void test_meeting_t::AddStream(int32_t channel, stream_t stream) {
  AddChannel(channel, stream.type);
  stream.Restart(now_);
  streams_.insert_or_assign(channel, stream);
}

void test_meeting_t::AddChannel(int32_t channel, uint32_t type) {
  qtnChannelInfo info = {.type = type, .channel = channel, .time = Stamp(now_)};
  EXPECT_EQ(recorder_->AddChannel(&info), kOk);
}

void test_meeting_t::CloseChannel(int32_t channel) {
  // A channel added without a stream has no entry here and is closed as a share.
  const auto stream = streams_.extract(channel);
  qtnChannelInfo info = {.type = stream ? stream.mapped().type : QTN_MEDIA_SHARE,
                         .channel = channel,
                         .time = Stamp(now_)};
  EXPECT_EQ(recorder_->CloseChannel(&info), kOk);
}

void test_meeting_t::SetTone(int32_t participant, std::optional<double> hertz) {
  tones_.erase(participant);
  if (hertz) tones_[participant] = *hertz;
}

void test_meeting_t::Show(qtnLayoutKind kind, std::vector<qtnChannelInfo> tiles) {
  for (qtnChannelInfo& tile : tiles) tile.time = Stamp(now_);
  Set(QTN_RECORD_SET_LAYOUT,
      qtnChannelEntry{
          .code = kind, .count = static_cast<int32_t>(tiles.size()), .tiles = tiles.data()});
}

void test_meeting_t::SetUser(int32_t channel, std::string_view name, std::string bitmap,
                             qtnUserInfo info) {
  info.channel = channel;
  SetFieldText(info.name, name);
  // Points into this function's own copy, which lives until the call below has returned.
  info.picture = bitmap.empty() ? nullptr : bitmap.data();
  info.picture_length = std::ssize(bitmap);
  Set(QTN_RECORD_SET_USER_INFO, info);
}

void test_meeting_t::Caption(std::string_view text, uint32_t duration_ms) {
  qtnCaptionInfo caption = {.duration = duration_ms, .length = static_cast<int32_t>(text.size())};
  SetFieldText(caption.text, text);
  Set(QTN_RECORD_SET_CAPTION, caption);
}

void test_meeting_t::Push(uint32_t type, bytes_t payload, bytes_t side,
                          std::optional<int64_t> time) {
  std::vector<uint8_t> side_copy(side.begin(), side.end());
  qtnSampleInfo sample = {.data = const_cast<uint8_t*>(payload.data()),
                          .length = static_cast<int32_t>(payload.size()),
                          .time = time.value_or(Stamp(now_)),
                          .type = type,
                          .side_info = side_copy.data(),
                          .side_length = static_cast<int32_t>(side.size())};
  const result_t result = recorder_->PushSample(&sample);
  EXPECT_EQ(result, kOk) << "a sample of type " << type << " at " << now_;
  // Bytes that were refused must not be counted, or `LetWriterCatchUp` would wait for them in
  // vain.
  if (Failed(result)) return;

  // For raw shares only the framing is expected, not the pixels.
  const size_t stored = type == QTN_MEDIA_RAW_SHARE ? 0 : side.size() + payload.size();
  const bool is_audio = (type & QTN_MEDIA_AUDIO) != 0 && !side.empty();
  // A single participant's sound counts towards the separate audio file, or towards neither file
  // when that one is off.
  if (is_audio && LoadPrefix<audio_side_info_t>(side).participant != QTN_MIXED_AUDIO) {
    if (separate_audio_) separate_audio_size_ += kRecordFraming + stored;
    return;
  }
  media_size_ += kRecordFraming + stored;
  // With separate audio on, each mixed packet is also expected to add a clock record of 112 bytes
  // to that file.
  if (is_audio && separate_audio_) separate_audio_size_ += kClockRecordSize;
}

void test_meeting_t::Play(int64_t duration_ms) {
  for (const int64_t end = now_ + duration_ms; now_ < end;) {
    const bool burst_begins = now_ % burst_ms_ == 0;
    if (burst_begins) KeepSpeed();
    // Lets the first packet of the burst take its own time as stamp again; see `PushSound`.
    if (burst_begins) burst_stamp_.reset();
    PushFrames();
    // Frames reach the file before the sound of their time, as they would live.
    if (burst_begins) LetWriterCatchUp();
    PushSound();
    now_ += kPacketMs;
  }
  // On return the files have reached the expected sizes, unless waiting is off or has timed out.
  LetWriterCatchUp();
}

void test_meeting_t::SetSpeed(int speed) {
  speed_ = speed;
  // From here on the real clock sets the pace instead of the file sizes. A speed of 0 means no
  // pace at all.
  paced_ = false;
  speed_start_ = std::chrono::steady_clock::now();
  speed_origin_ = now_;
}

void test_meeting_t::KeepSpeed() const {
  if (speed_ == 0) return;
  // At speed 4, 1000 ms of the meeting take 250 ms. Sleeping until a time reckoned from the start
  // keeps small delays from adding up.
  const std::chrono::microseconds media_time((now_ - speed_origin_) * 1000 / speed_);
  std::this_thread::sleep_until(speed_start_ + media_time);
}

void test_meeting_t::SetSoundFormat(uint32_t sample_rate, uint32_t channels, uint32_t device_rate) {
  sample_rate_ = sample_rate;
  channels_ = channels;
  device_rate_ = device_rate > 0 ? device_rate : sample_rate;
}

// The packets that are whole by the end of this step.
void test_meeting_t::PushSound() {
  if (tones_.empty()) return;
  // With packets of 20 ms, the step at 0 sends nothing, as 20 lies beyond its end at 10; the step
  // at 10 sends 0 to 20. Packets of 5 ms go two to a step.
  for (int64_t end = (now_ / packet_ms_ + 1) * packet_ms_; end <= now_ + kPacketMs;
       end += packet_ms_) {
    const int64_t from = end - packet_ms_;
    const int64_t stamp =
        sound_stamped_on_arrival_ ? burst_stamp_.value_or(Stamp(from)) : Stamp(from);
    // When stamped on arrival, the packets of a burst lie 1 ms apart, whatever their length: 100,
    // 101, 102.
    burst_stamp_ = stamp + 1;
    PushSoundPacket(from, end, stamp);
  }
}

void test_meeting_t::PushSoundPacket(int64_t from, int64_t to, int64_t stamp) {
  for (const auto& [participant, hertz] : tones_) {
    std::vector<int16_t> pcm;
    // The tone is made at the device's rate while the side info states `sample_rate_`. A device at
    // 48010 Hz thus gives 4801 samples in 100 ms where 4800 are announced.
    for (const int16_t value : MakeTone(hertz, device_rate_, from, to)) {
      pcm.insert(pcm.end(), channels_, value);
    }
    const audio_side_info_t side = {sample_rate_, participant, channels_};
    Push(QTN_MEDIA_PCM, BytesAt(pcm.data(), std::ssize(pcm) * sizeof(int16_t)), BytesOf(side),
         stamp);
  }
}

void test_meeting_t::PushFrames() {
  for (auto& [channel, stream] : streams_) {
    for (;;) {
      const access_unit_t& frame = stream.clip->frames.at(stream.next_frame);
      // A frame can't be sent before those that it builds on were taken. For frames shown as 0, 2,
      // 1 the last waits for the time of 2 but keeps the earlier stamp of 1.
      const int32_t last_taken = std::max(stream.last_taken, frame.shown_as);
      if (stream.TakenAt(last_taken) > now_) break;
      video_side_info_t side = stream.side;
      side.channel = channel;
      side.width = stream.clip->size.width;
      side.height = stream.clip->size.height;
      if (frame.key) side.flags |= QTN_VIDEO_KEY_FRAME;
      Push(stream.type, TextBytes(frame.bytes), BytesOf(side),
           Stamp(stream.TakenAt(frame.shown_as), channel));
      stream.last_taken = last_taken;
      if (++stream.next_frame == stream.clip->frames.size()) {
        // The clip starts over when the frame after its last would be due, so the stream has no
        // gap.
        stream.Restart(stream.TakenAt(static_cast<int32_t>(stream.clip->frames.size())));
      }
    }
  }
}

void test_meeting_t::NoteFileSizes() {
  media_size_ = FileSize(raw_file_base_ + std::string(kMediaFileName));
  separate_audio_size_ = FileSize(raw_file_base_ + std::string(kSeparateAudioFileName));
}

void test_meeting_t::LetWriterCatchUp() {
  if (!paced_) return;
  // Copied because `NoteFileSizes` overwrites the expected sizes with the real ones at each poll.
  const uint64_t media_size = media_size_;
  const uint64_t separate_audio_size = separate_audio_size_;
  // After one timeout `paced_` stays false, so later calls return at once instead of waiting 20
  // seconds each.
  paced_ = WaitUntil(
      [&] {
        NoteFileSizes();
        return media_size_ >= media_size && separate_audio_size_ >= separate_audio_size;
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(paced_) << "the writer did not write what was pushed";
}

}  // namespace qTarnel
