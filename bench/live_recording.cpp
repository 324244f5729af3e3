/*
 * Measures what recording costs while a meeting runs. On one thread, a pusher feeds sound and
 * coded camera frames to the recorder at their real times, and notes how long the camera pushes
 * take and how many samples are refused. The process's CPU time, from the first push to the end of
 * Stop, becomes the share of a core. Clips and sound are made before that clock starts.
 */
#include <chrono>
#include <ctime>
#include <thread>

#include "bench/bench.h"

namespace qTarnel {
namespace {

using std::chrono::steady_clock;

constexpr int kCameras = 25;
constexpr int64_t kPacketMs = 10;
constexpr int64_t kFrameMs = 40;
constexpr int32_t kSampleRate = 48000;

// Pushes a meeting in real time, with as little work of its own as can be: all of the process's
// CPU time is counted as the recorder's.
class live_pusher_t {
 public:
  live_pusher_t(test_meeting_t& meeting, const bench_options_t& options) : meeting_(meeting) {
    for (int camera = 1; camera <= kCameras; ++camera) {
      clips_.push_back(&CameraClip(options, camera));
      meeting.AddChannel(ChannelOf(camera), QTN_MEDIA_H264);
    }
  }

  void Run(int64_t duration_ms) {
    const steady_clock::time_point start = steady_clock::now();
    for (int64_t ms = 0; ms < duration_ms; ms += kPacketMs) {
      // Waiting for a time counted from the start, not for 10 ms more, keeps a late step from
      // delaying those after it.
      std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
      for (int participant = 0; participant <= kCameras; ++participant) PushSound(ms, participant);
      // The cameras' frames are spread over the frame time, as real ones are.
      for (int camera = ms % kFrameMs / kPacketMs; camera < kCameras;
           camera += kFrameMs / kPacketMs) {
        // At 50 ms the first camera is 50 % 40 / 10 = 1, so cameras 1, 5, 9 and on to 21 get a
        // frame. After four steps each of the 25 has had one.
        PushFrame(ms, camera);
      }
    }
  }

  int refused = 0;
  std::vector<double> microseconds;  // of each call with a coded frame

 private:
  void PushSound(int64_t ms, int participant) {
    Push(ms, QTN_MEDIA_PCM, BytesAt(pcm_.data(), std::ssize(pcm_) * sizeof(int16_t)),
         audio_side_info_t{kSampleRate, ChannelOf(participant), 1});
  }

  void PushFrame(int64_t ms, int camera) {
    const clip_t& clip = *clips_[camera];
    const access_unit_t& frame = clip.frames[ms / kFrameMs % clip.frames.size()];
    const steady_clock::time_point before = steady_clock::now();
    Push(ms, QTN_MEDIA_H264, TextBytes(frame.bytes),
         video_side_info_t{ChannelOf(camera + 1), frame.key ? QTN_VIDEO_KEY_FRAME : 0u,
                           clip.size.width, clip.size.height});
    microseconds.push_back(
        std::chrono::duration<double, std::micro>(steady_clock::now() - before).count());
  }

  template <typename Side>
  void Push(int64_t ms, uint32_t type, bytes_t payload, Side side) {
    // The side information is this call's own copy, so the pointer to it holds only until Push
    // returns.
    qtnSampleInfo sample = {.data = const_cast<uint8_t*>(payload.data()),
                            .length = static_cast<int32_t>(payload.size()),
                            .time = meeting_.Now() + ms,
                            .type = type,
                            .side_info = &side,
                            .side_length = sizeof(side)};
    if (Failed(meeting_.Recorder().PushSample(&sample))) ++refused;
  }

  test_meeting_t& meeting_;
  std::vector<const clip_t*> clips_;
  // One packet of sound, made once and pushed for each participant at each step, so that the
  // measured span holds no tone making.
  const std::vector<int16_t> pcm_ =
      MakeTone(test_meeting_t::kMixedHertz, kSampleRate, 0, kPacketMs);
};

}  // namespace

void BenchLiveRecording(const bench_options_t& options) {
  test_meeting_t meeting;
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  live_pusher_t pusher(meeting, options);

  // std::clock counts the CPU time of the whole process, not of this thread alone. Stop lies
  // inside the span, so work left until then counts too.
  const std::clock_t before = std::clock();
  pusher.Run(options.seconds * kMsPerSecond);
  meeting.Stop();
  const double cpu_seconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;

  const std::string name = "recording 25 cameras and voices: ";
  PrintFigure(name + "% of a core", 100 * cpu_seconds / options.seconds, "≤ 5");
  PrintFigure(name + "samples refused", pusher.refused, "0");
  // A minute has 25 * 25 * 60 = 37500 camera pushes, and the figure is entry 37125 of the sorted
  // list.
  PrintFigure(name + "99 % of camera pushes, µs", Percentile(pusher.microseconds, 0.99), "≤ 100");
}

}  // namespace qTarnel
