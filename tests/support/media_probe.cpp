/*
 * Runs ffmpeg and ffprobe as child processes and turns what they print into stream facts, decoded
 * frames, H.264 clips and sound samples. Nearly all commands go through `RunQuietly`, which fails
 * the test on a bad status or on anything written to stderr. Pictures are held as planar 4:2:0
 * bytes, which `frame_t` indexes and the comparing functions read. Encoded clips stay in a map for
 * the life of the process, so the references handed out remain valid and equal requests share one
 * encoding.
 */
#include "tests/support/media_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <mutex>
#include <numbers>
#include <sstream>

#include "foundation/bytes.h"
#include "foundation/text.h"
#include "tests/support/command.h"

namespace qTarnel {
namespace {

// A failure is only recorded, not thrown: the caller goes on with whatever output there was, and
// so has to cope with an empty string.
std::string RunQuietly(std::vector<std::string> command, const std::vector<std::string>& more) {
  command.insert(command.end(), more.begin(), more.end());
  command_result_t result = RunCommand(command);
  EXPECT_TRUE(result.status == 0 && result.err.empty()) << testing::PrintToString(command) << '\n'
                                                        << result.err;
  return std::move(result.out);
}

std::istringstream Ffprobe(const std::vector<std::string>& arguments) {
  return std::istringstream(RunQuietly({"ffprobe", "-v", "warning"}, arguments));
}

// Reads "key=value|key=value".
std::map<std::string, std::string> ParseFields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream stream(line);
  // A value runs up to the next '|', so it may hold '=' itself: "a=b=c|d=e" gives a: "b=c" and d:
  // "e".
  for (std::string key; std::getline(stream, key, '=');) std::getline(stream, fields[key], '|');
  return fields;
}

std::vector<frame_t> DecodeSelected(const std::string& path, const std::string& selection) {
  // With passthrough ffmpeg neither repeats nor drops frames to even out the gaps that the
  // selection leaves, so there is one picture for each selected frame.
  const std::string movie = Ffmpeg({"-i", path, "-an", "-vf", "select='" + selection + "'",
                                    "-fps_mode", "passthrough", "-f", "yuv4mpegpipe", "-"});
  extent_t size;
  std::vector<frame_t> frames;
  if (std::sscanf(movie.c_str(), "YUV4MPEG2 W%d H%d", &size.width, &size.height) != 2) return {};
  // One luma byte for each pixel and two chroma planes of half the size, rounded up: 5x3 takes 15
  // + 6x4 / 2 = 27 bytes.
  const size_t length = Area(size) + Area(EvenUp(size)) / 2;
  for (size_t at = movie.find('\n') + 1; at < movie.size(); at += length) {
    // Each picture follows a header line of its own, which ends at this newline.
    at = movie.find('\n', at) + 1;
    frames.push_back({size, movie.substr(at, length)});
  }
  return frames;
}

// Each access unit of the stream opens with a delimiter, which a meeting's streams don't have.
std::vector<access_unit_t> SplitAccessUnits(const std::string& stream) {
  // The lengths are given because the literals begin with zero bytes, at which a plain C string
  // would end.
  const std::string_view delimiter("\0\0\0\1\x09", 5);
  const std::string_view idr_slice("\0\0\1\x65", 4);
  std::vector<access_unit_t> units;
  for (size_t at = stream.find(delimiter); at != std::string::npos;) {
    // The extra 1 skips the delimiter's single payload byte, so the unit begins at the next start
    // code.
    const size_t start = at + delimiter.size() + 1;
    at = stream.find(delimiter, start);
    // After the last delimiter `at` is npos; the count is then huge and `substr` stops at the end
    // of the stream.
    const std::string bytes = stream.substr(start, at - start);
    // The place in decoding order serves as `shown_as`, which is right without B-frames; otherwise
    // `NoteShowingTimes` overwrites it.
    units.push_back(
        {bytes, bytes.find(idr_slice) != std::string::npos, static_cast<int32_t>(units.size())});
  }
  return units;
}

// Encodes the clip again, for its packets' timestamps in frames, the first being 0.
void NoteShowingTimes(std::vector<std::string> arguments, std::vector<access_unit_t>& units) {
  // The arguments must end in the format and "-", as `MakeClip` builds them: this replaces "h264"
  // with a format that prints one line of text for each packet.
  arguments.end()[-2] = "framecrc";
  // The lines read "0,         -2,          4,        1,      834, 0x4852a1d4, ...": the stream,
  // the decoding time, the showing time.
  std::istringstream lines(Ffmpeg(arguments));
  auto unit = units.begin();
  for (std::string line; std::getline(lines, line) && unit != units.end();) {
    if (line.starts_with('#')) continue;
    std::istringstream fields(line);
    char comma = 0;
    int stream = 0;
    int decoded = 0;
    int shown = 0;
    fields >> stream >> comma >> decoded >> comma >> shown;
    (unit++)->shown_as = shown;
  }
  // Every unit needs a time, or B-frames would keep their decoding place without notice.
  if (unit != units.end()) throw std::runtime_error("ffmpeg gave too few timestamps");
}

}  // namespace

std::string Ffmpeg(const std::vector<std::string>& arguments) {
  return RunQuietly({"ffmpeg", "-nostdin", "-y", "-v", "warning", "-threads", "1"}, arguments);
}

media_facts_t ProbeMedia(const std::string& path) {
  media_facts_t facts;
  // The compact format prints a stream on one line, which `ParseFields` can take apart. A kind of
  // stream that the file lacks stays empty in the result.
  auto lines = Ffprobe({"-show_streams", "-of", "compact=print_section=0", path});
  for (std::string line; std::getline(lines, line);) {
    auto fields = ParseFields(line);
    if (!fields.contains("codec_type")) continue;
    // A field that is absent or not a number counts as 0, such as the width of an audio stream.
    const auto number = [&](const char* key) { return std::atoi(fields[key].c_str()); };
    auto& stream = fields["codec_type"] == "video" ? facts.video : facts.audio;
    stream = {.codec = fields["codec_name"],
              .duration_ms = std::llround(std::atof(fields["duration"].c_str()) * 1000),
              .frames = number("nb_frames"),
              .size = {number("width"), number("height")},
              .sample_rate = number("sample_rate"),
              .channels = number("channels"),
              .colours = fields["color_primaries"] + ' ' + fields["color_transfer"] + ' ' +
                         fields["color_space"] + ' ' + fields["color_range"]};
  }
  return facts;
}

void ExpectDecodesSilently(const std::string& path) { Ffmpeg({"-i", path, "-f", "null", "-"}); }

std::vector<int64_t> FrameIntervals(const std::string& path) {
  auto lines = Ffprobe({"-select_streams", "v", "-show_entries", "packet=pts_time", "-of",
                        "default=noprint_wrappers=1:nokey=1", path});
  std::vector<int64_t> intervals;
  double previous = 0;
  // The first time only sets the starting point, so n packets give n - 1 intervals: 0, 0.04 and
  // 0.08 seconds become 40 and 40.
  lines >> previous;
  for (double time = 0; lines >> time; previous = time) {
    intervals.push_back(std::llround((time - previous) * 1000));
  }
  return intervals;
}

int CountVideoSampleEntries(const std::string& path) {
  const std::string file = ReadFile(path);
  // Each track has such a box. One whose first entry is not 'avc1', such as the sound's, is passed
  // over and the search goes on.
  for (size_t at = file.find("stsd"); at != std::string::npos; at = file.find("stsd", at + 1)) {
    // The search found the box's type, which lies after its size, so the reader starts at the
    // type.
    byte_reader_t box(TextBytes(file).subspan(at));
    box.Skip(8);  // type, version and flags
    const int entries = box.ReadBigEndian<uint32_t>();
    box.Skip(4);  // the first entry's size
    if (AsText(box.Take(4)) == "avc1") return entries;
  }
  return 0;
}

std::ostream& operator<<(std::ostream& out, const yuv_t& colour) {
  return out << "YUV(" << colour.y << ", " << colour.u << ", " << colour.v << ')';
}

yuv_t YuvOf(uint32_t rgb) {
  const double r = (rgb >> 16 & 0xFF) / 255.0;
  const double g = (rgb >> 8 & 0xFF) / 255.0;
  const double b = (rgb & 0xFF) / 255.0;
  // The added 0.5 makes the cast round to the nearest, as no sum is negative. White gives 16.5 +
  // 219 = 235.5, so 235, and 128 for both chroma values.
  return {static_cast<int>(16.5 + 65.481 * r + 128.553 * g + 24.966 * b),
          static_cast<int>(128.5 - 37.797 * r - 74.203 * g + 112.0 * b),
          static_cast<int>(128.5 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

bool IsNear(const yuv_t& a, const yuv_t& b, int tolerance) {
  return std::abs(a.y - b.y) <= tolerance && std::abs(a.u - b.u) <= tolerance &&
         std::abs(a.v - b.v) <= tolerance;
}

yuv_t frame_t::At(point_t point) const {
  const auto byte = [&](int64_t offset) { return static_cast<uint8_t>(i420.at(offset)); };
  // Four pixels share a chroma sample, and the V plane follows the U plane. In a 320x180 frame the
  // point (3, 2) has its luma at 643, U at 57600 + 160 + 1 = 57761 and V 14400 bytes later.
  const int64_t chroma = Area(size) + point.y / 2 * (EvenUp(size.width) / 2) + point.x / 2;
  return {byte(point.y * size.width + point.x), byte(chroma),
          byte(chroma + Area(EvenUp(size)) / 4)};
}

yuv_t frame_t::Mean(const rect_t& rect) const {
  int64_t y = 0, u = 0, v = 0;
  for (int32_t row = rect.y; row < Bottom(rect); ++row) {
    for (int32_t column = rect.x; column < Right(rect); ++column) {
      const yuv_t pixel = At({column, row});
      y += pixel.y, u += pixel.u, v += pixel.v;
    }
  }
  // The rectangle must not be empty, since the sums are divided by its area.
  const int64_t area = Area(SizeOf(rect));
  return {static_cast<int>(y / area), static_cast<int>(u / area), static_cast<int>(v / area)};
}

rect_t frame_t::BoundsOf(const yuv_t& colour, int tolerance) const {
  // Both corners start outside the frame on the far side, so the first match replaces them;
  // `last.x` still being -1 means that nothing matched.
  point_t first = {size.width, size.height};
  point_t last = {-1, -1};
  for (int32_t y = 0; y < size.height; ++y) {
    // From both ends, and by luma first: under a sanitizer every read is dear.
    const char* const luma = &i420.at(y * size.width);
    // The first test leaves U and V at 0 on both sides and thus compares luma alone; the three
    // planes are read just for pixels that pass it.
    const auto matches = [&](int32_t x) {
      return IsNear({static_cast<uint8_t>(luma[x])}, {colour.y}, tolerance) &&
             IsNear(At({x, y}), colour, tolerance);
    };
    int32_t left = 0;
    while (left < size.width && !matches(left)) ++left;
    if (left == size.width) continue;
    // This needs no check for the left end, because the pixel at `left` matches and stops it.
    int32_t right = size.width - 1;
    while (!matches(right)) --right;
    first = {std::min(first.x, left), std::min(first.y, y)};
    // Rows are visited downwards, so the current one is the lowest so far.
    last = {std::max(last.x, right), y};
  }
  return last.x < 0 ? rect_t{} : RectAt(first, {last.x - first.x + 1, last.y - first.y + 1});
}

void ExpectArea(const frame_t& frame, uint32_t rgb, const rect_t& expected) {
  constexpr int kEdge = 2;
  SCOPED_TRACE(testing::Message() << "colour " << std::hex << rgb);
  // Wider than the default tolerance, and together with `kEdge` it leaves room for colours that
  // bleed at the borders.
  const rect_t found = frame.BoundsOf(YuvOf(rgb), 16);
  EXPECT_NEAR(found.x, expected.x, kEdge);
  EXPECT_NEAR(found.y, expected.y, kEdge);
  EXPECT_NEAR(Right(found), Right(expected), kEdge);
  EXPECT_NEAR(Bottom(found), Bottom(expected), kEdge);
}

std::vector<frame_t> DecodeFrames(const std::string& path) { return DecodeSelected(path, "1"); }

std::vector<frame_t> DecodeFrames(const std::string& path, const std::vector<int>& numbers) {
  std::string selection = "0";
  // For 3 and 7 the expression is "0+eq(n,3)+eq(n,7)", which is nonzero on just those frames;
  // without numbers it is "0" and selects none.
  for (const int number : numbers) selection += Format("+eq(n,%d)", number);
  std::vector<frame_t> frames = DecodeSelected(path, selection);
  // A number past the end yields no frame and a repeated number yields one, so both end up here.
  if (frames.size() != numbers.size()) throw std::runtime_error(path + " has too few frames");
  return frames;
}

std::vector<frame_t> DecodeStream(const std::string& stream) {
  const temp_folder_t folder;
  WriteFile(folder / "stream.h264", stream);
  return DecodeFrames(folder / "stream.h264");
}

std::vector<int> KeyFrameIds(const std::string& stream) {
  const temp_folder_t folder;
  WriteFile(folder / "stream.h264", stream);
  // `RunQuietly` won't do, because the trace that is wanted here arrives on stderr; only the
  // status is checked.
  const command_result_t traced =
      RunCommand({"ffmpeg", "-v", "trace", "-i", folder / "stream.h264", "-c:v", "copy", "-bsf:v",
                  "trace_headers", "-f", "null", "-"});
  EXPECT_EQ(traced.status, 0) << traced.err;
  // The lines read "[trace_headers @ 0x...] 28  idr_pic_id  010 = 1".
  std::vector<int> ids;
  std::istringstream lines(traced.err);
  for (std::string line; std::getline(lines, line);) {
    const size_t field = line.find(" idr_pic_id ");
    if (field != std::string::npos) ids.push_back(std::stoi(line.substr(line.rfind('=') + 1)));
  }
  return ids;
}

double Psnr(const frame_t& a, const frame_t& b) {
  if (a.size != b.size) return 0;
  // Starting at 1 avoids a division by zero for equal frames, which get a high but finite value:
  // about 95.7 dB at 320x180.
  int64_t squares = 1;
  for (int64_t i = 0; i < Area(a.size); ++i) {
    const int difference = static_cast<uint8_t>(a.i420[i]) - static_cast<uint8_t>(b.i420[i]);
    squares += difference * difference;
  }
  return 10 * std::log10(255.0 * 255.0 * Area(a.size) / squares);
}

size_t MostLike(const frame_t& frame, const std::vector<frame_t>& candidates) {
  // The first of several equally good candidates wins. An empty list gives 0, which is then no
  // valid index.
  const auto best = std::ranges::max_element(
      candidates, {}, [&](const frame_t& candidate) { return Psnr(frame, candidate); });
  return best - candidates.begin();
}

std::vector<frame_t> RenderFrames(const std::string& source, extent_t size, int frames) {
  const std::string pixels =
      Ffmpeg({"-f", "lavfi", "-i", source, "-s", Format("%dx%d", size.width, size.height),
              "-frames:v", std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
  // The frame's size comes from dividing, so the source must last for all `frames`: 259200 bytes
  // for 3 frames of 320x180 make 86400 each.
  const size_t frame_bytes = pixels.size() / frames;
  std::vector<frame_t> rendered;
  for (int i = 0; i < frames; ++i) {
    rendered.push_back({size, pixels.substr(i * frame_bytes, frame_bytes)});
  }
  return rendered;
}

const clip_t& MakeClip(const std::string& source, extent_t size, int frames,
                       const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {"-f", "lavfi", "-i", source};
  // The long key frame interval and the disabled scene cuts leave one key frame, and "-aud 1"
  // writes the delimiters at which `SplitAccessUnits` cuts.
  std::istringstream words(Format("-s %dx%d -frames:v %d ", size.width, size.height, frames) +
                           "-pix_fmt yuv420p -c:v libx264 -preset veryfast -threads 1 -bf 0 -g "
                           "100000 -sc_threshold 0 -aud 1");
  for (std::string word; words >> word;) arguments.push_back(word);
  // These come after the defaults because ffmpeg takes the last value of a repeated option: "-bf
  // 2" here overrides "-bf 0".
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"-f", "h264", "-"});

  static std::mutex mutex;
  static std::map<std::vector<std::string>, clip_t> clips;
  // Held while encoding too, so that a second thread asking for the same clip waits for it instead
  // of seeing an empty one. Map entries don't move, so references outlive the lock.
  const std::lock_guard lock(mutex);
  const auto [clip, is_new] = clips.try_emplace(arguments);
  if (is_new) clip->second = {size, SplitAccessUnits(Ffmpeg(arguments))};
  const auto b_frames = std::ranges::find(options, "-bf");
  if (is_new && b_frames != options.end() && b_frames + 1 != options.end() && b_frames[1] != "0") {
    NoteShowingTimes(arguments, clip->second.frames);
  }
  return clip->second;
}

const clip_t& ColourClip(uint32_t rgb, extent_t size) {
  return MakeClip(Format("color=c=0x%06X:s=%dx%d:r=25", rgb, size.width, size.height), size, 25);
}

constexpr int kNumberBars = 10;

const clip_t& NumberedClip(int frames, int first, const std::vector<std::string>& options) {
  // Bar b shows bit b of N + first, white for 1. At X = 100 the bar is floor(1000 / 320) = 3, and
  // number 10 has that bit set, so luma is 235. Ten bars tell numbers up to 1023 apart.
  return MakeClip(
      Format("nullsrc=s=320x180:r=25,geq=lum='if(mod(floor((N+%d)/pow(2,floor(X*%d/W))),"
             "2),235,16)':cb=128:cr=128",
             first, kNumberBars),
      {320, 180}, frames, options);
}

int NumberOn(const frame_t& frame, const rect_t& area) {
  int number = 0;
  for (int bit = 0; bit < kNumberBars; ++bit) {
    // The middle of a bar is furthest from edges blurred by scaling or coding. For bit 3 in an
    // area 320 wide at x = 0 this is 7 * 320 / 20 = 112, within the bar from 96 to 127.
    const point_t middle = {area.x + (2 * bit + 1) * area.width / (2 * kNumberBars),
                            area.y + area.height / 2};
    if (frame.At(middle).y > YuvOf(0x808080).y) number |= 1 << bit;
  }
  return number;
}

std::string MakeBitmap(extent_t size, int bits, const std::function<uint32_t(point_t)>& argb) {
  constexpr uint32_t kHeadersSize = 54;
  constexpr uint32_t kInfoHeaderSize = 40;
  // BMP rows are padded to multiples of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const uint32_t stride = RoundUp(size.width * bits / 8, 4);
  std::string file = "BM";
  const auto put = [&](uint32_t value, size_t length = 4) {
    file += AsText(BytesOf(value).first(length));
  };
  put(kHeadersSize + stride * size.height);
  put(0);
  put(kHeadersSize);
  put(kInfoHeaderSize);
  put(size.width);
  put(size.height);
  put(1, 2);  // planes
  put(bits, 2);
  // Fills the info header's remaining fields with zeros, which among others means no compression.
  file.resize(kHeadersSize);
  for (int32_t row = 1; row <= size.height; ++row) {
    // The lowest row of the picture comes first. With 24 bits just three bytes of the value are
    // written, which drops the alpha.
    for (int32_t x = 0; x < size.width; ++x) put(argb({x, size.height - row}), bits / 8);
    file.resize(kHeadersSize + stride * row);
  }
  return file;
}

std::string ColourBitmap(extent_t size, uint32_t rgb) {
  return MakeBitmap(size, 24, [=](point_t) { return rgb; });
}

double sound_t::Level(double hertz, int64_t from_ms, int64_t to_ms) const {
  const int64_t first = from_ms * sample_rate / 1000;
  const int64_t end = to_ms * sample_rate / 1000;
  std::complex<double> sum;
  for (int64_t i = first; i < std::min(end, std::ssize(samples)); ++i) {
    // Correlates the samples with a rotating unit vector. A sine of amplitude A averages A / 2
    // against it, whatever its phase, hence the factor 2 below; other pitches largely cancel out
    // over a window of many periods.
    sum += std::polar(1.0, 2 * std::numbers::pi * hertz * i / sample_rate) * double(samples[i]);
  }
  // Divides by the whole window even where the samples end sooner, so missing sound lowers the
  // level.
  return 2 * std::abs(sum) / (end - first);
}

sound_t DecodeSound(const std::string& path) {
  const std::string pcm = Ffmpeg({"-i", path, "-vn", "-ac", "1", "-f", "s16le", "-"});
  // The decoding command asks for no other rate, so the samples keep the stream's own. `value`
  // throws when the file has no sound.
  sound_t sound = {ProbeMedia(path).audio.value().sample_rate};
  sound.samples.resize(pcm.size() / sizeof(int16_t));
  std::ranges::copy(pcm, reinterpret_cast<char*>(sound.samples.data()));
  return sound;
}

std::vector<int16_t> MakeTone(double hertz, int32_t sample_rate, int64_t from_ms, int64_t to_ms) {
  std::vector<int16_t> samples;
  // Counted from time 0 and not from `from_ms`, so that the phase carries on between calls: 0 to
  // 10 ms followed by 10 to 20 ms equals 0 to 20 ms in one call.
  for (int64_t i = from_ms * sample_rate / 1000; i < to_ms * sample_rate / 1000; ++i) {
    samples.push_back(kToneAmplitude * std::sin(2 * std::numbers::pi * hertz * i / sample_rate));
  }
  return samples;
}

}  // namespace qTarnel
