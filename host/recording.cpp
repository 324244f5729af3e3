/*
 * Wraps a recorder so that each call is stamped with the meeting's clock and its result goes
 * through Check. Settings go through Set, samples through Push, and starting, pausing, resuming
 * and stopping through Control. The constructor sets the callback, folder, name and options before
 * Start can be called. The Push functions also add up how large the media file must at least
 * become, and LetWriterCatchUp holds the caller back until it is.
 */
#include "host/recording.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "host/failure.h"

namespace host {
namespace {

using namespace std::chrono_literals;

// What the media file adds to each sample.
constexpr size_t kRecordFraming = 56;
// A limit for a single wait, not for the whole recording.
constexpr auto kLongestWait = 30s;

int32_t LocalTimeZoneMinutes() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC, summer time included: two hours ahead is 7200 / 60 =
  // 120.
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

}  // namespace

template <typename Record>
void recording_t::Set(qtnRecordSetId id, Record record) {
  // The recorder gets the address of this local copy. The record's type must be the one that
  // belongs to the id, because the template takes any type.
  Check(recorder_->Set(id, &record), attempt_);
}

template <typename Element, typename Side>
void recording_t::Push(qtnMediaType type, std::span<Element> data, Side side) {
  // The length is in bytes, not elements: 480 samples of 16 bits give 960. The sample points at
  // the caller's data and at this function's copy of the side info.
  qtnSampleInfo sample = {.data = data.data(),
                          .length = static_cast<int32_t>(data.size_bytes()),
                          .time = now_,
                          .type = type,
                          .side_info = &side,
                          .side_length = sizeof(side)};
  Check(recorder_->PushSample(&sample), attempt_);
}

recording_t::recording_t(const module_t& module, const std::filesystem::path& folder,
                         const std::string& name, int32_t channels)
    : attempt_("record into " + folder.string()),
      media_file_(MediaFile(folder, name)),
      recorder_(module.CreateRecorder()) {
  // Passed directly, since Set would hand over the address of a pointer to the callback. The cast
  // picks the callback base, whose address is what the recorder must get.
  recorder_->Set(QTN_RECORD_SET_CALLBACK, static_cast<qtnIMsgCallBack*>(this));
  Set(QTN_RECORD_SET_FOLDER, FolderInfo(folder));
  if (!name.empty()) Set(QTN_RECORD_SET_NAME, PathInfo(name));
  Set(QTN_RECORD_SET_EXTRA_CHANNELS, channels);
  Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{QTN_OPTION_DATE_TIME, LocalTimeZoneMinutes()});
}

void recording_t::Control(uint32_t (qtnIMediaRecord::*operation)(qtnStartInfo*), uint32_t flags) {
  qtnStartInfo info = {.time = now_, .flags = flags};
  // Calls whichever of the four operations was passed in, as they share one signature.
  Check((*recorder_.*operation)(&info), attempt_);
}

void recording_t::Start() { Control(&qtnIMediaRecord::Start, QTN_START_SEPARATE_AUDIO); }
void recording_t::Pause() { Control(&qtnIMediaRecord::Pause); }
void recording_t::Resume() { Control(&qtnIMediaRecord::Resume); }
void recording_t::Stop() { Control(&qtnIMediaRecord::Stop); }

// Poll returns what OnMsg answers.
void recording_t::Poll() { Check(recorder_->Poll(), attempt_); }

// Answers with the code of a status message and with 0 for any other message. Through Poll the
// code reaches Check, which is how trouble that the recorder reports later on still surfaces as a
// failure.
uint32_t recording_t::OnMsg(uint32_t msg, void* block) {
  if (msg != QTN_MSG_STATUS) return 0;
  return static_cast<record_status_t*>(static_cast<msg_block_t*>(block)->payload)->code;
}

void recording_t::AddChannel(int32_t channel, qtnMediaType type) {
  qtnChannelInfo info = {.type = type, .channel = channel, .time = now_};
  Check(recorder_->AddChannel(&info), attempt_);
}

void recording_t::SetName(int32_t channel, const std::string& name, bytes_t label,
                          const qtnRect& label_rect) {
  qtnUserInfo user = {.channel = channel,
                      .time = now_,
                      .kind = QTN_USER_LABEL,
                      .picture = label.data(),
                      .picture_length = static_cast<int32_t>(label.size()),
                      .rect = label_rect};
  // copy adds no terminator. The struct starts out zeroed and the last byte is left alone, so a
  // name that is too long is cut short and still ends in a zero.
  name.copy(user.name, sizeof(user.name) - 1);
  Set(QTN_RECORD_SET_USER_INFO, user);
}

// Takes its own copy of the tiles, because it stamps each with the current time and passes on a
// pointer into them.
void recording_t::SetLayout(qtnLayoutKind kind, std::vector<qtnChannelInfo> tiles) {
  for (qtnChannelInfo& tile : tiles) tile.time = now_;
  Set(QTN_RECORD_SET_LAYOUT, qtnChannelEntry{.code = kind,
                                             .count = static_cast<int32_t>(tiles.size()),
                                             .time = now_,
                                             .tiles = tiles.data()});
}

void recording_t::AddCaption(const std::string& text, uint32_t duration) {
  qtnCaptionInfo caption = {.time = now_, .duration = duration};
  // copy returns how much it copied, so the length is right for a shortened text too.
  caption.length = static_cast<int32_t>(text.copy(caption.text, QTN_MAX_CAPTION_LENGTH));
  Set(QTN_RECORD_SET_CAPTION, caption);
}

void recording_t::PushAudio(int32_t participant, std::span<int16_t> pcm) {
  const audio_side_info_t side = {
      .sample_rate = kSampleRate, .participant = participant, .channels = 1};
  Push(QTN_MEDIA_PCM, pcm, side);
  // Of the sound, just the mix is counted towards the media file. Counting the single voices as
  // well could make LetWriterCatchUp wait for bytes that never come.
  if (participant == QTN_MIXED_AUDIO) {
    expected_size_ += kRecordFraming + sizeof(side) + pcm.size_bytes();
  }
}

void recording_t::PushVideo(qtnMediaType type, const video_side_info_t& side, bytes_t& data) {
  Push(type, std::span(data), side);
  expected_size_ += kRecordFraming + sizeof(side) + data.size();
}

void recording_t::PushScreen(int32_t channel, int32_t width, int32_t height, bytes_t& i420) {
  // The raw picture's size is not added to expected_size_, which may be too low but must not be
  // too high.
  Push(QTN_MEDIA_RAW_SHARE, std::span(i420),
       raw_picture_side_info_t{.video = {.channel = channel, .width = width, .height = height},
                               .luma_stride = width,
                               .chroma_stride = width / 2});
}

void recording_t::PushCursor(int32_t channel, const qtnRect& rect, bytes_t& bgra) {
  const cursor_side_info_t side = {.rect = rect, .channel = channel};
  Push(QTN_MEDIA_CURSOR, std::span(bgra), side);
  expected_size_ += kRecordFraming + sizeof(side) + bgra.size();
}

void recording_t::LetWriterCatchUp() {
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  // Waits for the file to reach the least size it must have. Polling inside the loop lets a
  // failure reported by the recorder end the wait before the deadline does.
  while (std::filesystem::file_size(media_file_) < expected_size_) {
    Poll();
    if (std::chrono::steady_clock::now() > deadline) {
      // Stops the recording before giving up on it.
      Stop();
      throw failure_t(attempt_, "the disk does not keep up, so choose another folder");
    }
    std::this_thread::sleep_for(500us);
  }
  // Starts the next count from the real size. If 10000 bytes were expected and 10400 are there,
  // the 400 extra would otherwise end the next wait too early.
  expected_size_ = std::filesystem::file_size(media_file_);
}

}  // namespace host
