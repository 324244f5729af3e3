/*
 * Plays test meetings through Tarnel's converter and, for galleries and a shared screen, gives
 * FFmpeg the same streams. Each such bench plays a meeting to its end, with FFmpeg's inputs
 * written into the meeting's folder, and then measures both commands. The conversion has to come
 * before file sizes and PSNR are read, since both need its finished video. The long meeting has no
 * FFmpeg side: it sets Tarnel beside itself at two lengths.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "bench/bench.h"
#include "foundation/text.h"
#include "tests/support/command.h"

namespace qTarnel {
namespace {

using command_t = std::vector<std::string>;

constexpr extent_t kCanvas = {1280, 720};
constexpr int kFramesPerSecond = 25;
constexpr double kMib = 1 << 20;  // bytes
// The long meeting's two lengths, in multiples of --seconds. Its comparison's target, "a twelfth
// as long", holds while they stay twelve times apart.
constexpr int kBriefLength = 5;
constexpr int kLengthyLength = 60;
constexpr double kSecondsPerMinute = 60;

command_t operator+(command_t first, const command_t& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Writes a stream as the meeting plays it, and gives FFmpeg's options for reading it.
command_t VideoInput(const std::string& path, const clip_t& clip, int seconds) {
  std::string stream;
  // A clip shorter than the meeting starts over: with 200 frames, frame 1499 of a minute is clip
  // frame 99.
  for (int frame = 0; frame < seconds * kFramesPerSecond; ++frame) {
    stream += clip.frames[frame % clip.frames.size()].bytes;
  }
  WriteFile(path, stream);
  // A bare H.264 stream gets its timing from this rate, which has to stand before -i to apply to
  // the input.
  return {"-framerate", std::to_string(kFramesPerSecond), "-i", path};
}

// FFmpeg's side of a comparison: the meeting's sound, the given video, and the usual encoders.
command_t FfmpegCommand(const test_meeting_t& meeting, int seconds, const command_t& video) {
  const std::vector<int16_t> pcm =
      MakeTone(test_meeting_t::kMixedHertz, test_meeting_t::kSampleRate, 0, seconds * kMsPerSecond);
  const std::string sound = meeting.Folder() + "sound.pcm";
  WriteFile(sound, AsText(BytesAt(pcm.data(), std::ssize(pcm) * sizeof(int16_t))));
  // The sound is input 0, which makes the first video input 1, the number that grid_t::Filter
  // starts from. With -y, repeated runs overwrite ffmpeg.mp4.
  return command_t{"ffmpeg", "-nostdin", "-y", "-v", "error"} +
         command_t{"-f", "s16le", "-ar", std::to_string(test_meeting_t::kSampleRate), "-i", sound} +
         video + command_t{"-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-c:a", "aac"} +
         command_t{meeting.Folder() + "ffmpeg.mp4"};
}

// The tiles of a square gallery, as Tarnel places them.
struct grid_t {
  // For nine cameras the side is 3 and the unit 720 / 3 / 9 = 26, which gives 16:9 tiles of 416 x
  // 234 and an area 1248 wide, 16 from the left edge. The camera count has to be a square, since
  // the filter names side * side inputs.
  explicit grid_t(int cameras) : side(static_cast<int>(std::lround(std::sqrt(cameras)))) {
    const int unit = kCanvas.height / side / 9;
    tile = {16 * unit, EvenDown(9 * unit)};
    area = {EvenDown((kCanvas.width - side * tile.width) / 2),
            EvenDown((kCanvas.height - side * tile.height) / 2), side * tile.width,
            side * tile.height};
  }

  // Composes FFmpeg's inputs from the second on.
  std::string Filter() const {
    std::string scalers, tiles;
    // For nine cameras the text begins with [1]scale=416:234[t1]; and the labels then feed xstack
    // in camera order.
    for (int i = 1; i <= side * side; ++i) {
      scalers += Format("[%d]scale=%d:%d[t%d];", i, tile.width, tile.height, i);
      tiles += Format("[t%d]", i);
    }
    return scalers + tiles + Format("xstack=grid=%dx%d", side, side);
  }

  int side;
  extent_t tile;
  rect_t area;
};

// Luma PSNR of the tiles against FFmpeg's uncompressed composition. Tarnel's first frame comes
// with the first sample, so it shows each picture one frame after FFmpeg.
double LumaPsnr(const std::string& video, const command_t& inputs, const grid_t& grid) {
  // Both sides end with one time base and timestamps that count frames, so psnr pairs them by
  // position. Cropping to the area leaves the gallery's margins out of the figure.
  const std::string filter =
      Format("[0:v]trim=start_frame=1,settb=1/25,setpts=N,crop=%d:%d:%d:%d[ours];", grid.area.width,
             grid.area.height, grid.area.x, grid.area.y) +
      grid.Filter() + ",settb=1/25,setpts=N[theirs];[ours][theirs]psnr=shortest=1";
  // The score comes in FFmpeg's log at its usual level, so this command has no -v error. Tarnel's
  // video takes the place of the sound as input 0, and the cameras keep their numbers.
  const command_result_t result =
      RunCommand(command_t{"ffmpeg", "-nostdin", "-i", video} + inputs +
                 command_t{"-filter_complex", filter, "-an", "-f", "null", "-"});
  const std::string_view label = "PSNR y:";
  const size_t at = result.err.find(label);
  if (at == std::string::npos) throw std::runtime_error(result.err);
  return std::stod(result.err.substr(at + label.size()));
}

// Converts the meeting once and scales only the CPU time to a minute: 300 seconds of meeting
// multiply it by 0.2. Wall time and peak memory stay those of the whole conversion.
cost_t CostPerMinuteOfChangingLayouts(int seconds) {
  constexpr int kCameras = 9;
  constexpr int64_t kSlowFrameMs = 200;
  // Cheap cameras, so that any cost that grows with the index stands out.
  const clip_t& clip = MakeClip("testsrc2", {160, 90}, 50);
  test_meeting_t meeting;
  meeting.Start();
  std::vector<qtnChannelInfo> tiles;
  for (int camera = 1; camera <= kCameras; ++camera) {
    meeting.AddCamera(ChannelOf(camera), clip, {}, kSlowFrameMs);
    tiles.push_back(CameraTile(ChannelOf(camera)));
  }
  for (int second = 0; second < seconds; ++second) {
    // Moving the first tile to the end makes each second's order differ from the last; it comes
    // round after nine.
    std::rotate(tiles.begin(), tiles.begin() + 1, tiles.end());
    meeting.Show(QTN_LAYOUT_GALLERY, tiles);
    meeting.Play(kMsPerSecond);
  }
  meeting.Stop();

  cost_t cost = MeasureConversion(meeting.Folder(), 1);
  cost.cpu_seconds *= kSecondsPerMinute / seconds;
  return cost;
}

}  // namespace

void BenchGallery(const bench_options_t& options, int cameras) {
  test_meeting_t meeting;
  meeting.Start();
  command_t inputs;
  std::vector<qtnChannelInfo> tiles;
  for (int camera = 1; camera <= cameras; ++camera) {
    const clip_t& clip = CameraClip(options, camera);
    meeting.AddCamera(ChannelOf(camera), clip);
    tiles.push_back(CameraTile(ChannelOf(camera)));
    inputs =
        inputs + VideoInput(meeting.Folder() + Format("%d.h264", camera), clip, options.seconds);
  }
  meeting.Show(QTN_LAYOUT_GALLERY, tiles);
  meeting.Play(options.seconds * kMsPerSecond);
  meeting.Stop();

  const grid_t grid(cameras);
  // The padding puts FFmpeg's gallery at the same place on a full canvas. LumaPsnr uses the filter
  // without it, against the cropped area.
  const std::string filter = grid.Filter() + Format(",pad=%d:%d:%d:%d", kCanvas.width,
                                                    kCanvas.height, grid.area.x, grid.area.y);
  const cost_t ours = MeasureConversion(meeting.Folder(), options.runs);
  const cost_t theirs = Measure(
      FfmpegCommand(meeting, options.seconds, inputs + command_t{"-filter_complex", filter}),
      options.runs);

  const std::string video = meeting.Folder() + "video1.mp4";
  const std::string name = Format("gallery of %d: ", cameras);
  PrintComparison(name + "CPU s", ours.cpu_seconds, theirs.cpu_seconds, "≤ 0.5 of FFmpeg");
  PrintComparison(name + "wall s", ours.wall_seconds, theirs.wall_seconds, "≤ 0.9");
  PrintComparison(name + "peak MiB", ours.peak_mib, theirs.peak_mib, "≤ 0.33");
  PrintComparison(name + "file MiB", std::filesystem::file_size(video) / kMib,
                  std::filesystem::file_size(meeting.Folder() + "ffmpeg.mp4") / kMib, "≤ 1.5");
  PrintFigure(name + "luma PSNR dB", LumaPsnr(video, inputs, grid), "≥ 38");
}

void BenchSharedScreen(const bench_options_t& options) {
  const clip_t& clip = ScreenClip(options);
  test_meeting_t meeting;
  meeting.Start();
  meeting.AddShare(ChannelOf(1), clip);
  meeting.Show(QTN_LAYOUT_SHARE, {ShareTile(ChannelOf(1))});
  meeting.Play(options.seconds * kMsPerSecond);
  meeting.Stop();

  const command_t input = VideoInput(meeting.Folder() + "screen.h264", clip, options.seconds);
  const cost_t ours = MeasureConversion(meeting.Folder(), options.runs);
  const cost_t theirs = Measure(FfmpegCommand(meeting, options.seconds, input), options.runs);
  PrintComparison("1080p screen: CPU s", ours.cpu_seconds, theirs.cpu_seconds, "≤ 0.6 of FFmpeg");
}

void BenchLongMeeting(const bench_options_t& options) {
  // With 60 seconds given, the meetings last 5 and 60 minutes. The longer one has as many minutes
  // as the option has seconds, which is the number in the name.
  const cost_t brief = CostPerMinuteOfChangingLayouts(options.seconds * kBriefLength);
  const cost_t lengthy = CostPerMinuteOfChangingLayouts(options.seconds * kLengthyLength);
  const std::string name = Format("%d minutes, a layout a second: ", options.seconds);
  // Both figures are Tarnel's, so the ratio shows how cost grows with length. The memory target is
  // a difference: subtract the second figure from the first.
  PrintComparison(name + "CPU s a minute", lengthy.cpu_seconds, brief.cpu_seconds,
                  "≤ 1.2 of a twelfth as long");
  PrintComparison(name + "peak MiB", lengthy.peak_mib, brief.peak_mib, "≤ 32 MiB more");
}

}  // namespace qTarnel
