// Media made and judged by ffmpeg and ffprobe, so that no expected value comes from the code under
// test. Whenever ffmpeg has anything to say about a file, the test fails.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/geometry.h"

namespace qTarnel {

// Runs ffmpeg and gives what it wrote to "-".
std::string Ffmpeg(const std::vector<std::string>& arguments);

// ---- Files

struct stream_facts_t {
  std::string codec;  // "h264", "aac"
  int64_t duration_ms = 0;
  int64_t frames = 0;
  extent_t size;
  int32_t sample_rate = 0;
  int32_t channels = 0;
  std::string colours;  // primaries, transfer, matrix and range, as ffprobe names them
};

struct media_facts_t {
  std::optional<stream_facts_t> video;
  std::optional<stream_facts_t> audio;
};

media_facts_t ProbeMedia(const std::string& path);
void ExpectDecodesSilently(const std::string& path);
// The time in ms from each video frame to the next.
std::vector<int64_t> FrameIntervals(const std::string& path);
// The number of 'avc1' entries in the video track's sample description.
int CountVideoSampleEntries(const std::string& path);

// ---- Pictures

// BT.601, limited range.
struct yuv_t {
  int y = 0;
  int u = 0;
  int v = 0;
};
std::ostream& operator<<(std::ostream& out, const yuv_t& colour);
inline constexpr int kVideoBlack = 16;  // the luma of black

yuv_t YuvOf(uint32_t rgb);
// Equal but for what lossy coding does to a flat colour.
bool IsNear(const yuv_t& a, const yuv_t& b, int tolerance = 10);

struct frame_t {
  yuv_t At(point_t point) const;
  yuv_t Mean(const rect_t& rect) const;
  // The smallest rectangle around all pixels near a colour; empty when there are none.
  rect_t BoundsOf(const yuv_t& colour, int tolerance = 10) const;

  extent_t size;
  std::string i420;
};

// All of the colour that the frame has lies in the rectangle and fills it, but for coded edges.
void ExpectArea(const frame_t& frame, uint32_t rgb, const rect_t& expected);

// Every frame of an MP4 file or of a raw ".h264" stream, all of one size.
std::vector<frame_t> DecodeFrames(const std::string& path);
// The frames of these numbers, which must rise.
std::vector<frame_t> DecodeFrames(const std::string& path, const std::vector<int>& numbers);

// Every frame of an Annex B stream.
std::vector<frame_t> DecodeStream(const std::string& stream);
// The idr_pic_id of each key frame of an Annex B stream, as ffmpeg reads them.
std::vector<int> KeyFrameIds(const std::string& stream);
// The first frames of an ffmpeg filter graph, never coded.
std::vector<frame_t> RenderFrames(const std::string& source, extent_t size, int frames);
// The luma's peak signal-to-noise ratio in dB; 0 for frames of two sizes.
double Psnr(const frame_t& a, const frame_t& b);
// The number of the candidate with the highest PSNR against the frame.
size_t MostLike(const frame_t& frame, const std::vector<frame_t>& candidates);

struct access_unit_t {
  std::string bytes;  // Annex B; a key frame carries its parameter sets
  bool key = false;
  // Its place in display order, by ffmpeg's timestamps: not its place in the clip where B-frames
  // come after the frames they build on.
  int32_t shown_as = 0;
};

struct clip_t {
  extent_t size;
  std::vector<access_unit_t> frames;
};

// Encodes an ffmpeg filter graph such as "testsrc2=s=320x180:r=25", without B-frames and with one
// key frame unless `options` say otherwise. Frames are in decoding order. Clips are made once a
// process.
const clip_t& MakeClip(const std::string& source, extent_t size, int frames,
                       const std::vector<std::string>& options = {"-profile:v", "baseline"});
// x264's options for streams with B-frames, as cameras make them: one between anchors, and three
// as a pyramid.
inline const std::vector<std::string> kMainWithTwoBFrames = {"-profile:v", "main", "-bf", "2"};
inline const std::vector<std::string> kHighWithAPyramidOfThree = {
    "-profile:v", "high", "-bf", "3", "-b_strategy", "0", "-x264-params", "b-pyramid=normal"};
// One second of one colour.
const clip_t& ColourClip(uint32_t rgb, extent_t size = {320, 180});

// A camera whose frames show their numbers in bars, the lowest bit on the left, counted from
// `first`: so that each frame of each camera can be told in a composed picture.
const clip_t& NumberedClip(int frames, int first = 0,
                           const std::vector<std::string>& options = {"-profile:v", "baseline"});
// The number that such a frame shows in this part of a picture.
int NumberOn(const frame_t& frame, const rect_t& area);

// A bottom-up BMP file of 24 or 32 bits; `argb` gives each pixel as 0xAARRGGBB.
std::string MakeBitmap(extent_t size, int bits, const std::function<uint32_t(point_t)>& argb);
std::string ColourBitmap(extent_t size, uint32_t rgb);

// ---- Sound

struct sound_t {
  int64_t DurationMs() const { return std::ssize(samples) * 1000 / sample_rate; }
  // The amplitude of one pitch between two times; kToneAmplitude for a tone of `MakeTone`.
  double Level(double hertz, int64_t from_ms, int64_t to_ms) const;

  int32_t sample_rate = 0;
  std::vector<int16_t> samples;  // mixed down to one channel
};

sound_t DecodeSound(const std::string& path);

inline constexpr double kToneAmplitude = 8000;

// The mono samples of an endless tone between two times; 0 Hz is silence.
std::vector<int16_t> MakeTone(double hertz, int32_t sample_rate, int64_t from_ms, int64_t to_ms);

}  // namespace qTarnel
