// The calls that a meeting client makes to record, one short function each. A failure is thrown.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/module.h"

namespace host {

using bytes_t = std::vector<uint8_t>;

inline constexpr int32_t kSampleRate = 48000;
// The meeting's clock counts milliseconds.
inline constexpr int64_t kMsPerSecond = 1000;

class recording_t : private qtnIMsgCallBack {
 public:
  recording_t(const module_t& module, const std::filesystem::path& folder, const std::string& name,
              int32_t channels);

  // Everything is recorded at the time of the meeting's clock, which the caller moves.
  int64_t Now() const { return now_; }
  void Advance(int64_t milliseconds) { now_ += milliseconds; }

  void Start();
  void Pause();
  void Resume();
  void Stop();
  void Poll();

  void AddChannel(int32_t channel, qtnMediaType type);
  void SetName(int32_t channel, const std::string& name, bytes_t label, const qtnRect& label_rect);
  void SetLayout(qtnLayoutKind kind, std::vector<qtnChannelInfo> tiles);
  void AddCaption(const std::string& text, uint32_t duration);

  // 10 ms of one participant's sound, or of the whole meeting's for QTN_MIXED_AUDIO.
  void PushAudio(int32_t participant, std::span<int16_t> pcm);
  void PushVideo(qtnMediaType type, const video_side_info_t& side, bytes_t& data);
  void PushScreen(int32_t channel, int32_t width, int32_t height, bytes_t& i420);
  void PushCursor(int32_t channel, const qtnRect& rect, bytes_t& bgra);

  // Waits until what was pushed is in the media file. A live client has no need to, but whoever
  // pushes faster than real time does: the writer takes turns among the channels, so a backlog
  // would put the file out of order.
  void LetWriterCatchUp();

 private:
  // The meeting's clock may start at any time above 0.
  static constexpr int64_t kMeetingStart = 1000;

  uint32_t OnMsg(uint32_t msg, void* block) override;

  template <typename Record>
  void Set(qtnRecordSetId id, Record record);
  template <typename Element, typename Side>
  void Push(qtnMediaType type, std::span<Element> data, Side side);
  void Control(uint32_t (qtnIMediaRecord::*operation)(qtnStartInfo*), uint32_t flags = 0);

  const std::string attempt_;
  const std::filesystem::path media_file_;
  const owned_t<qtnIMediaRecord> recorder_;
  int64_t now_ = kMeetingStart;
  uintmax_t expected_size_ = 0;  // of the media file, at the least
};

}  // namespace host
