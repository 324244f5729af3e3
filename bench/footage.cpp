/*
 * Cuts short clips out of two real films with FFmpeg filters, varied by camera number so that a
 * gallery does not show one picture many times.
 */
#include <algorithm>

#include "bench/bench.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

// From Debian's forensics-samples-files: a hand-held shot, and a desktop with a webcam in it.
constexpr char kHandHeld[] =
    "/usr/share/forensics-samples/original-files/movie1/VID_20191220_170832.mp4";
constexpr char kDesktop[] = "/usr/share/forensics-samples/original-files/movie2/movie-hello.mp4";

constexpr int kLongestClipSeconds = 8;
constexpr int kFramesPerSecond = 25;

int ClipFrames(const bench_options_t& options) {
  // The default of 60 seconds gives 8 * 25 = 200 frames.
  return std::min(options.seconds, kLongestClipSeconds) * kFramesPerSecond;
}

}  // namespace

const clip_t& CameraClip(const bench_options_t& options, int camera) {
  // The hand-held shot runs forwards and then backwards, so its loop has no jump.
  const std::string shot =
      camera % 2 == 0
          ? Format("movie=%s,scale=640:360,split[a][b];[b]reverse[r];[a][r]concat", kHandHeld)
          : Format("movie=%s,crop=252:142:114:100", kDesktop);
  // Camera 1 is the desktop's webcam from frame 3, camera 2 the hand-held shot from frame 6,
  // mirrored. After the trim, setpts counts time from 0 again.
  const std::string source =
      shot + Format(",loop=-1:1000,trim=start_frame=%d,setpts=N/25/TB,fps=25%s", camera * 3,
                    camera % 4 < 2 ? "" : ",hflip");
  return MakeClip(source, {640, 360}, ClipFrames(options),
                  {"-profile:v", "baseline", "-b:v", "600k", "-v", "error"});
}

const clip_t& ScreenClip(const bench_options_t& options) {
  // fps=1 thins the film to a picture a second, and fps=25 repeats each of them.
  return MakeClip(Format("movie=%s,fps=1,scale=1920:1080,fps=25", kDesktop), {1920, 1080},
                  ClipFrames(options), {"-profile:v", "baseline", "-v", "error"});
}

}  // namespace qTarnel
