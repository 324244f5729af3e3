// Streams with B-frames come out in display order. A host pushes their packets in decoding order,
// as the encoder gives them, and stamps each with the time that its picture was taken: a B-frame
// comes after the later picture that it builds on, and after the sound of its own time.
#include <gmock/gmock.h>

#include <filesystem>
#include <numeric>
#include <span>

#include "foundation/folder_settings.h"
#include "foundation/text.h"
#include "tests/support/meeting.h"

namespace qTarnel {
namespace {

using testing::Each;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr int32_t kAnn = ChannelOf(1);
constexpr int32_t kScreen = ChannelOf(3);
constexpr int64_t kFrameMs = 40;
constexpr extent_t kClipSize = {320, 180};
constexpr int kClipFrames = 50;
constexpr int64_t kPauseMs = 1000;
// The re-encoded frame and the clip's due frame differ by the output's coding only.
constexpr double kLeastPsnr = 30;

struct stream_case_t {
  const char* name;
  std::vector<std::string> options;
  bool as_screen;  // a screen takes the road that re-encodes a single stream with its overlays
  // How long each recorded part lasts; a pause lies between each two, and the clip starts again
  // with a key frame after it.
  std::vector<int64_t> parts = {kClipFrames * kFrameMs};
  // Without the meeting's sound, the video is the clock.
  bool with_sound = true;
};

std::ostream& operator<<(std::ostream& out, const stream_case_t& stream) {
  return out << stream.name;
}

const clip_t& ClipOf(const stream_case_t& stream) {
  return MakeClip("testsrc2=r=25", kClipSize, kClipFrames, stream.options);
}

// Each frame of a video, scaled to the clip's size.
std::vector<frame_t> FramesAtClipSize(const std::string& path) {
  const std::string pixels =
      Ffmpeg({"-i", path, "-an", "-s", Format("%dx%d", kClipSize.width, kClipSize.height),
              "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
  const size_t frame_bytes = Area(kClipSize) * 3 / 2;
  std::vector<frame_t> frames;
  for (size_t at = 0; at + frame_bytes <= pixels.size(); at += frame_bytes) {
    frames.push_back({kClipSize, pixels.substr(at, frame_bytes)});
  }
  return frames;
}

// Which of the clip's frames each frame of the converted meeting shows, and how well.
struct showing_t {
  std::vector<size_t> frames;
  std::vector<double> psnr;
};

showing_t RecordAndConvert(const clip_t& clip, const stream_case_t& recording) {
  test_meeting_t meeting;
  meeting.Start();
  if (!recording.with_sound) meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
  if (recording.as_screen) {
    meeting.AddShare(kScreen, clip);
    meeting.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
  } else {
    meeting.AddCamera(kAnn, clip);
    meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  }
  for (size_t part = 0; part < recording.parts.size(); ++part) {
    if (part > 0) meeting.Pause(kPauseMs);
    meeting.Play(recording.parts[part]);
  }
  meeting.Stop();
  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  // A meeting without sound has no M4A file, and each conversion says so.
  const char* const kLogs =
      recording.with_sound ? "" : "(task [^\n]*\n[^\n]* : \\[M385\\]:NoSampleSoNoFile\\.\n)+";
  EXPECT_THAT(ReadLogs(), MatchesRegex(kLogs));

  const std::string file = meeting.Folder() + "video1.mp4";
  EXPECT_THAT(FrameIntervals(file), Each(kFrameMs));
  std::string stream;
  for (const access_unit_t& unit : clip.frames) stream += unit.bytes;
  const std::vector<frame_t> expected = DecodeStream(stream);
  showing_t showing;
  for (const frame_t& frame : FramesAtClipSize(file)) {
    showing.frames.push_back(MostLike(frame, expected));
    showing.psnr.push_back(Psnr(frame, expected[showing.frames.back()]));
  }
  return showing;
}

class DisplayOrder : public testing::TestWithParam<stream_case_t> {};

// Each picture is stamped with the time it was taken, as a clip without B-frames is. So each is due
// at the same frame as there, although its packet may come later than those of later pictures.
TEST_P(DisplayOrder, EveryFrameShowsTheOneDueAtItsTime) {
  const showing_t due =
      RecordAndConvert(MakeClip("testsrc2=r=25", kClipSize, kClipFrames), GetParam());
  const showing_t shown = RecordAndConvert(ClipOf(GetParam()), GetParam());
  ASSERT_EQ(shown.frames.size(), due.frames.size());
  int compared = 0;
  for (size_t output = 0; output < shown.frames.size(); ++output) {
    if (due.psnr[output] < kLeastPsnr) continue;
    EXPECT_EQ(shown.frames[output], due.frames[output]) << "frame " << output;
    EXPECT_GT(shown.psnr[output], kLeastPsnr) << "frame " << output;
    ++compared;
  }
  EXPECT_GE(compared, std::ssize(due.frames) - 1);
}

// The pictures that a stream still holds back when its part ends must be shown before the pause
// and before the end. Each part ends just after a P-frame of both streams and the B-frames before
// it, so that the encoder has given every picture taken: 21 pictures, and 33.
const std::vector<int64_t> kPartsAroundAPause = {21 * kFrameMs, 33 * kFrameMs};

INSTANTIATE_TEST_SUITE_P(
    Streams, DisplayOrder,
    testing::Values(stream_case_t{"MainWithTwoBFrames", kMainWithTwoBFrames, false},
                    stream_case_t{"HighWithAPyramidOfThree", kHighWithAPyramidOfThree, false},
                    stream_case_t{"HighWithAPyramidOfThreeAsAScreen", kHighWithAPyramidOfThree,
                                  true},
                    stream_case_t{"MainWithTwoBFramesUpToAPauseAndTheEnd", kMainWithTwoBFrames,
                                  false, kPartsAroundAPause},
                    stream_case_t{"HighWithAPyramidOfThreeUpToAPauseAndTheEnd",
                                  kHighWithAPyramidOfThree, false, kPartsAroundAPause},
                    stream_case_t{"MainWithTwoBFramesWithoutTheMeetingsSound", kMainWithTwoBFrames,
                                  false, kPartsAroundAPause, false},
                    stream_case_t{"HighWithAPyramidOfThreeWithoutTheMeetingsSound",
                                  kHighWithAPyramidOfThree, false, kPartsAroundAPause, false}),
    [](const auto& test) { return std::string(test.param.name); });

// A host that stamps each packet with the time at which it pushes it: one a frame, in decoding
// order, as the encoder gives them. The times then say nothing of the pictures' order.
constexpr int kFirstLuma = 48;  // above the fills of canvas and tiles
constexpr int kLumaStep = 4;
constexpr int kNoPicture = -1;

// Its n-th picture is grey of a luma of its own, so that every frame tells which one it shows.
const clip_t& LumaClip(const std::vector<std::string>& options) {
  return MakeClip(Format("color=s=%dx%d:r=25,geq=lum='%d+%d*N':cb=128:cr=128", kClipSize.width,
                         kClipSize.height, kFirstLuma, kLumaStep),
                  kClipSize, kClipFrames, options);
}

int PictureShown(const frame_t& frame) {
  constexpr int kSide = 40;
  const point_t middle = {kClipSize.width / 2, kClipSize.height / 2};
  const int luma = frame.Mean({middle.x - kSide / 2, middle.y - kSide / 2, kSide, kSide}).y;
  if (luma < kFirstLuma - kLumaStep / 2) return kNoPicture;
  return (luma - kFirstLuma + kLumaStep / 2) / kLumaStep;
}

struct run_t {
  int picture;
  size_t first_frame;
  size_t frames;
};

struct decoding_order_case_t {
  const char* name;
  std::vector<std::string> options;
  // The camera plays its clip twice, and the second round starts with a key frame: after a pause,
  // if there is one.
  bool pause;
  int64_t tail_ms;  // how much longer the meeting goes on than the camera
  // The second round's, where an encoder starts again with other settings on the same channel.
  std::vector<std::string> then_options = {};
  // In the last round the camera goes quiet after the frame that shows this picture: for good, or
  // for so long before it sends the rest.
  int quiet_after = -1;
  int64_t quiet_ms = 0;
};

std::ostream& operator<<(std::ostream& out, const decoding_order_case_t& stream) {
  return out << stream.name;
}

constexpr int kRounds = 2;
const std::vector<std::string> kBaseline = {"-profile:v", "baseline"};

// The pictures that a converted meeting shows, from the first on, each with the frames that show
// it.
std::vector<run_t> PushedInDecodingOrder(const clip_t& first, const decoding_order_case_t& camera) {
  test_meeting_t meeting;
  meeting.Start();
  meeting.AddChannel(kAnn, QTN_MEDIA_H264);
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0 && camera.pause) meeting.Pause(kPauseMs);
    const bool restarted = round > 0 && !camera.then_options.empty();
    const clip_t& clip = restarted ? LumaClip(camera.then_options) : first;
    for (const access_unit_t& unit : clip.frames) {
      video_side_info_t side = {.channel = kAnn};
      side.width = clip.size.width;
      side.height = clip.size.height;
      if (unit.key) side.flags |= QTN_VIDEO_KEY_FRAME;
      meeting.Push(QTN_MEDIA_H264, TextBytes(unit.bytes), BytesOf(side));
      meeting.Play(kFrameMs);
      if (round + 1 < kRounds || unit.shown_as != camera.quiet_after) continue;
      if (camera.quiet_ms == 0) break;
      meeting.Play(camera.quiet_ms);
    }
  }
  if (camera.tail_ms > 0) meeting.Play(camera.tail_ms);
  meeting.Stop();
  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");

  const std::string file = meeting.Folder() + "video1.mp4";
  EXPECT_THAT(FrameIntervals(file), Each(kFrameMs));
  std::vector<run_t> runs;
  const std::vector<frame_t> frames = FramesAtClipSize(file);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int picture = PictureShown(frames[i]);
    if (runs.empty() && picture == kNoPicture) continue;
    if (!runs.empty() && runs.back().picture == picture) {
      ++runs.back().frames;
    } else {
      runs.push_back({picture, i, 1});
    }
  }
  return runs;
}

std::vector<int> PicturesOf(std::span<const run_t> runs) {
  std::vector<int> pictures;
  for (const run_t& run : runs) pictures.push_back(run.picture);
  return pictures;
}

class StampedInDecodingOrder : public testing::TestWithParam<decoding_order_case_t> {};

// Every picture is shown in one frame, in order, and at most as many frames later than the same
// pictures without B-frames as the stream's depth: 2, as x264 states it. The first waits at the
// start for the packets that its followers need, and the last stays. Where the camera goes on to
// the end, its last pictures get frames of their own.
TEST_P(StampedInDecodingOrder, EveryPictureShowsOnceInOrderAtMostTheDepthLate) {
  constexpr size_t kDepth = 2;
  const std::vector<run_t> due = PushedInDecodingOrder(LumaClip(kBaseline), GetParam());
  const std::vector<run_t> shown = PushedInDecodingOrder(LumaClip(GetParam().options), GetParam());

  std::vector<int> pushed;
  for (int round = 0; round < kRounds; ++round) {
    for (int picture = 0; picture < kClipFrames; ++picture) pushed.push_back(picture);
  }
  ASSERT_EQ(PicturesOf(due), pushed);
  ASSERT_EQ(PicturesOf(shown), pushed);
  EXPECT_EQ(shown.front().first_frame, due.front().first_frame);
  EXPECT_LE(shown.front().frames, due.front().frames + kDepth);
  for (size_t i = 1; i + 1 < shown.size(); ++i) {
    EXPECT_EQ(shown[i].frames, 1u) << "picture " << i;
    EXPECT_LE(shown[i].first_frame, due[i].first_frame + kDepth) << "picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StampedInDecodingOrder,
    testing::Values(decoding_order_case_t{"MainWithTwoBFrames", kMainWithTwoBFrames, false, 0},
                    decoding_order_case_t{"HighWithAPyramidOfThree", kHighWithAPyramidOfThree,
                                          false, 0},
                    decoding_order_case_t{"MainWithTwoBFramesStoppingBeforeTheMeeting",
                                          kMainWithTwoBFrames, false, 4 * kFrameMs},
                    decoding_order_case_t{"HighWithAPyramidOfThreeAroundAPause",
                                          kHighWithAPyramidOfThree, true, 0},
                    // The pictures still held when B-frames end are shown, and the stream after
                    // them keeps their lag rather than lose them.
                    decoding_order_case_t{"HighWithAPyramidOfThreeThenBaseline",
                                          kHighWithAPyramidOfThree, false, 0, kBaseline},
                    decoding_order_case_t{"HighWithAPyramidOfThreeThenHighWithoutBFrames",
                                          kHighWithAPyramidOfThree,
                                          false,
                                          0,
                                          {"-profile:v", "high", "-bf", "0"}}),
    [](const auto& test) { return std::string(test.param.name); });

// x264 sends the P-frame of picture 48 before the B-frames of 45 to 47. A camera that goes quiet
// there shows that picture one frame after 44, as the pictures before it followed each other,
// rather than wait as if the B-frames might still come. B-frames that come after all are shown.
class StampedInDecodingOrderGoingQuiet : public testing::TestWithParam<decoding_order_case_t> {};

TEST_P(StampedInDecodingOrderGoingQuiet, ShowsThePFrameAtThePaceOfThoseBeforeAndLosesNothing) {
  constexpr int kPFrame = 48;
  const decoding_order_case_t& camera = GetParam();
  ASSERT_EQ(camera.quiet_after, kPFrame);
  const std::vector<run_t> shown = PushedInDecodingOrder(LumaClip(camera.options), camera);
  const auto last_round = std::find_if(shown.begin() + 1, shown.end(),
                                       [](const run_t& run) { return run.picture == 0; });
  std::vector<int> pushed(kPFrame - 3);
  std::iota(pushed.begin(), pushed.end(), 0);
  pushed.push_back(kPFrame);
  if (camera.quiet_ms > 0) pushed.insert(pushed.end(), {45, 46, 47, 49});
  ASSERT_EQ(PicturesOf({last_round, shown.end()}), pushed);
  const run_t& before = last_round[kPFrame - 4];
  EXPECT_EQ(last_round[kPFrame - 3].first_frame, before.first_frame + before.frames);
  EXPECT_EQ(before.frames, 1u);
}

INSTANTIATE_TEST_SUITE_P(Streams, StampedInDecodingOrderGoingQuiet,
                         testing::Values(decoding_order_case_t{.name = "ForGood",
                                                               .options = kHighWithAPyramidOfThree,
                                                               .tail_ms = 1600,
                                                               .quiet_after = 48},
                                         decoding_order_case_t{.name = "ForHalfASecond",
                                                               .options = kHighWithAPyramidOfThree,
                                                               .quiet_after = 48,
                                                               .quiet_ms = 500}),
                         [](const auto& test) { return std::string(test.param.name); });

// A packet that a host sends twice brings its picture again after later ones have been shown.
TEST(DisplayOrderFaults, APictureThatComesAfterItsTurnIsLoggedAndKeepsTheRawFiles) {
  clip_t clip = ClipOf({"", kMainWithTwoBFrames, false});
  // The first that is shown before the frame that comes before it.
  const auto first_b_frame =
      std::ranges::adjacent_find(clip.frames, std::greater{}, &access_unit_t::shown_as) -
      clip.frames.begin() + 1;
  ASSERT_LT(first_b_frame, std::ssize(clip.frames));
  clip.frames.insert(clip.frames.begin() + first_b_frame + 1, clip.frames[first_b_frame]);
  test_meeting_t meeting;
  meeting.Start();
  meeting.AddCamera(kAnn, clip);
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(20 * kFrameMs);
  meeting.Stop();

  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_THAT(ReadLogs(), HasSubstr(Format("[C1185]:%d,", kAnn)));
  EXPECT_TRUE(std::filesystem::exists(meeting.Folder() + std::string(kMediaFileName)));
}

}  // namespace
}  // namespace qTarnel
