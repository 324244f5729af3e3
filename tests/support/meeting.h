// A made-up meeting, recorded and converted through the exported interfaces as a host would.
// Programs that use it link `control`.
//
//   test_meeting_t meeting;
//   meeting.Start();
//   meeting.AddCamera(kAnn, ColourClip(0xFF0000));
//   meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
//   meeting.Play(1000);
//   meeting.Stop();
//   const conversion_t conversion = Convert(meeting.Folder());
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytes.h"
#include "foundation/result.h"
#include "tarnel/tarnel.h"
#include "tests/support/files.h"
#include "tests/support/media_probe.h"

namespace qTarnel {

// The channel of the n-th participant, from 1.
constexpr int32_t ChannelOf(int32_t participant) {
  return participant * QTN_CHANNELS_PER_PARTICIPANT;
}

qtnPathInfo PathInfo(std::string_view text);
qtnChannelInfo CameraTile(int32_t channel, uint32_t flags = 0, rect_t area = {0, 0, 224, 126});
qtnChannelInfo ShareTile(int32_t channel, uint32_t flags = 0, rect_t area = {});

// Keeps what a recorder or a converter tells its host.
struct test_host_t : qtnIMsgCallBack {
  uint32_t OnMsg(uint32_t msg, void* block) override;

  // Whether the last block of `msg`, read now through the pointers that came with it, still holds
  // what it held during the call.
  bool LastBlockIsWhole(uint32_t msg) const;

  std::vector<std::string> reports;
  std::vector<result_t> record_codes;
  std::vector<convert_status_t> statuses;
  std::vector<std::string> made;  // the paths of a conversion's files, as it reported them
  // The last block of each message, as a host that keeps only the pointers would, and a copy of its
  // payload as it was during the call.
  std::map<uint32_t, const msg_block_t*> last_blocks;
  std::map<uint32_t, std::string> last_payloads;
};

struct interface_deleter_t {
  void operator()(qtnIMediaRecord* recorder) const { DestroyMediaRecordInterface(recorder); }
  void operator()(qtnITarnel* converter) const { DestroyTarnelInterface(converter); }
};

// Every call to the recorder is expected to succeed; use `Recorder` for those that should not.
class test_meeting_t : no_copy {
 public:
  static constexpr int64_t kStartTime = 100'000;
  static constexpr int32_t kSampleRate = 32000;
  static constexpr double kMixedHertz = 440;

  // Records into a new folder, or into the one given.
  explicit test_meeting_t(const std::string& name = "", const std::string& folder = "");

  qtnIMediaRecord& Recorder() { return *recorder_; }
  test_host_t& Host() { return host_; }
  const std::string& Folder() const { return folder_; }
  int64_t Now() const { return now_; }

  // Also adds the streams again that were there before a `Stop`.
  void Start(uint32_t flags = 0);
  void Pause(int64_t duration_ms);
  void Stop();

  // A stream loops over its clip, which must outlive it, from the next `Play` on. Adding a channel
  // again changes its clip. `side` gets the channel, the size and the key-frame flag filled in.
  void AddCamera(int32_t channel, const clip_t& clip, video_side_info_t side = {},
                 int64_t frame_ms = 40);
  void AddShare(int32_t channel, const clip_t& clip, video_side_info_t side = {},
                int64_t frame_ms = 40);
  // A stream that sends nothing from now on, as a muted camera, its channel still open; adding it
  // again sends anew.
  void StopSending(int32_t channel) { streams_.erase(channel); }
  // A channel whose samples the test pushes itself.
  void AddChannel(int32_t channel, uint32_t type);
  void CloseChannel(int32_t channel);

  // A participant's own sound, or the meeting's for QTN_MIXED_AUDIO, which starts at kMixedHertz.
  // 0 Hz is silence; nothing sends no packets at all.
  void SetTone(int32_t participant, std::optional<double> hertz);
  // The format that the side information of all sound names, kSampleRate in one channel unless
  // set. A device whose clock runs apart from the host's fills each packet with 10 ms of its own
  // rate instead.
  void SetSoundFormat(uint32_t sample_rate, uint32_t channels = 1, uint32_t device_rate = 0);
  // The host's packets of sound last this long, 10 ms unless set, and each is pushed once whole.
  void SetPacketMs(int64_t packet_ms) { packet_ms_ = packet_ms; }
  // As a host that stamps its sound as it comes out of a jitter buffer: the packets of a burst
  // are stamped 1 ms apart, from the time of its first.
  void SetSoundStampedOnArrival(bool on_arrival) { sound_stamped_on_arrival_ = on_arrival; }

  // These take the present time.
  void Show(qtnLayoutKind kind, std::vector<qtnChannelInfo> tiles = {});
  void SetUser(int32_t channel, std::string_view name, std::string bitmap = {},
               qtnUserInfo info = {});
  void Caption(std::string_view text, uint32_t duration_ms);
  // The sample's time is the present unless it is given.
  void Push(uint32_t type, bytes_t payload, bytes_t side, std::optional<int64_t> time = {});
  template <typename Record>
  void Set(qtnRecordSetId id, Record record) {
    if constexpr (requires { record.time; }) record.time = Stamp(now_);
    SetValue(id, &record);
  }

  // Pushes the sound and the streams of a stretch of time, a multiple of 10 ms. Unless pacing is
  // off it lets the writer catch up on the way, after the frames of every 40 ms. A stream's
  // pictures are taken one each `frame_ms`; as from an encoder, a frame is pushed once all the
  // pictures up to its own have been taken, and is stamped with the time that its own was.
  void Play(int64_t duration_ms);
  // The frames due now, ahead of the sound of this time, which the next `Play` pushes after them.
  void PushDueFrames() { PushFrames(); }
  void SetPaced(bool paced) { paced_ = paced; }
  // As a busy host: it hands over this much at once, a multiple of 10 ms, before the writer may
  // catch up.
  void SetBurst(int64_t burst_ms) { burst_ms_ = burst_ms; }
  // As a host that replays a meeting: it pushes so many times faster than real time, a burst at a
  // time, and never waits for the writer.
  void SetSpeed(int speed);
  // A host whose clock is wrong: from now on it stamps all it hands over, or a device stamps its
  // channel's samples, this much later than the meeting's time; a negative offset after the clock
  // was set back. A picture is stamped on the clock as it was when the picture was taken.
  void SetClockOffset(int64_t offset_ms) { clock_offsets_[now_] = offset_ms; }
  void SetClockOffset(int32_t channel, int64_t offset_ms) { channel_offsets_[channel] = offset_ms; }

 private:
  struct stream_t {
    uint32_t type;
    const clip_t* clip;
    video_side_info_t side;
    int64_t frame_ms;
    int64_t loop_start = 0;  // when the clip's first picture was taken, this time round
    size_t next_frame = 0;
    int32_t last_taken = -1;  // the picture of the clip taken last, by its place in display order

    void Restart(int64_t time) { loop_start = time, next_frame = 0, last_taken = -1; }
    int64_t TakenAt(int32_t picture) const { return loop_start + picture * frame_ms; }
  };

  void SetValue(qtnRecordSetId id, void* value);
  // The host's time, or that of a channel's device, for this time of the meeting.
  int64_t Stamp(int64_t time, std::optional<int32_t> channel = {}) const;
  void AddStream(int32_t channel, stream_t stream);
  void PushSound();
  void PushSoundPacket(int64_t from, int64_t to, int64_t stamp);
  void PushFrames();
  void NoteFileSizes();
  void LetWriterCatchUp();
  void KeepSpeed() const;

  std::optional<temp_folder_t> own_folder_;
  const std::string folder_;
  const std::string raw_file_base_;
  test_host_t host_;
  std::unique_ptr<qtnIMediaRecord, interface_deleter_t> recorder_;
  int64_t now_ = kStartTime;
  std::map<int64_t, int64_t> clock_offsets_ = {{INT64_MIN, 0}};  // from these times on
  std::map<int32_t, int64_t> channel_offsets_;
  bool separate_audio_ = false;
  bool paced_ = true;
  int64_t burst_ms_ = 40;
  int speed_ = 0;
  std::chrono::steady_clock::time_point speed_start_;  // at `speed_origin_`
  int64_t speed_origin_ = 0;
  std::map<int32_t, stream_t> streams_;
  std::map<int32_t, double> tones_ = {{QTN_MIXED_AUDIO, kMixedHertz}};
  uint32_t sample_rate_ = kSampleRate;
  uint32_t channels_ = 1;
  uint32_t device_rate_ = kSampleRate;
  int64_t packet_ms_ = 10;
  bool sound_stamped_on_arrival_ = false;
  std::optional<int64_t> burst_stamp_;  // of the burst's next packet of sound, on arrival
  // How large "_01" and "_03" will be at least, once all that was pushed is written.
  uint64_t media_size_ = 0;
  uint64_t separate_audio_size_ = 0;
};

using create_converter_t = decltype(&CreateTarnelInterface);

struct convert_options_t {
  std::string name;
  std::string output_folder;  // the recording's own when empty
  bool keep_raw_files = false;
  bool skip_verification = false;
  std::function<void(qtnITarnel&)> configure;         // runs before `AddTask`
  create_converter_t create = CreateTarnelInterface;  // or that of another copy of the module
};

struct conversion_t {
  result_t result = kOk;  // of `AddTask`, or the first failure reported
  std::vector<convert_status_t> statuses;
  std::vector<std::string> made;
};

std::unique_ptr<qtnITarnel, interface_deleter_t> MakeConverter(
    test_host_t& host, create_converter_t create = CreateTarnelInterface);
// Moves the timers on and polls, until `done` says that the host has heard enough.
void PollUntil(qtnITarnel& converter, const std::function<bool()>& done);
// Converts one folder until it is reported as finished or failed, and destroys the converter.
conversion_t Convert(const std::string& folder, const convert_options_t& options = {});

}  // namespace qTarnel
