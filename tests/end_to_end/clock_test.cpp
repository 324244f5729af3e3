// Hosts whose clocks are a little wrong: every frame is still shown, in the order it was pushed,
// and captions stay with the pictures pushed beside them.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "tests/support/meeting.h"

namespace qTarnel {
namespace {

using testing::MatchesRegex;

constexpr int64_t kFrameMs = 40;
constexpr int kCameraNumbers = 256;  // apart, between the first frames of two cameras
constexpr uint32_t kYellow = 0xF0E020;
constexpr uint32_t kCyan = 0x20E0E0;
constexpr uint32_t kPink = 0xF060E0;

// The numbers of a camera's frames that a tile shows, in the order first shown, as runs of
// numbers that follow each other: "0-149" for every frame of 150 once, in order.
std::string NumbersShown(const std::vector<frame_t>& frames, const rect_t& tile, int first,
                         int pushed) {
  std::vector<int> numbers;
  for (const frame_t& frame : frames) {
    const int number = NumberOn(frame, tile) - first;
    if (number < 0 || number >= pushed) continue;
    if (numbers.empty() || numbers.back() != number) numbers.push_back(number);
  }
  std::string runs;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0 && numbers[i] == numbers[i - 1] + 1) continue;
    size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    runs += (runs.empty() ? "" : " ") + std::to_string(numbers[i]) + "-" +
            std::to_string(numbers[last]);
  }
  return runs;
}

std::string EveryNumber(int pushed) { return "0-" + std::to_string(pushed - 1); }

// As a busy host: several frames at once, faster than real time.
void PushInBursts(test_meeting_t& meeting) {
  constexpr int kSpeed = 13;
  meeting.SetBurst(200);
  meeting.SetSpeed(kSpeed);
}

int64_t FirstCueStart(const std::string& captions) {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int milliseconds = 0;
  const size_t cue = captions.find(" --> ");
  if (cue == std::string::npos || cue < 12) return -1;
  std::sscanf(captions.c_str() + cue - 12, "%d:%d:%d.%d", &hours, &minutes, &seconds,
              &milliseconds);
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
}

// When a frame first shows this colour at this point, from a time on, as the file's n-th frame
// shows at n times 40 ms; -1 when none does.
int64_t FirstShownAt(const std::vector<frame_t>& frames, point_t at, uint32_t rgb,
                     int64_t from = 0) {
  for (size_t n = from / kFrameMs; n < frames.size(); ++n) {
    if (IsNear(frames[n].At(at), YuvOf(rgb))) return static_cast<int64_t>(n) * kFrameMs;
  }
  return -1;
}

// A camera's picture, by the number that it shows, and the time that it was taken.
struct taken_t {
  int number;
  int64_t time;
};

// The pictures that are never shown, or first shown further than a frame from the time they were
// taken, as "number@shown(taken)"; the file's n-th frame is shown at n times 40 ms.
std::string MistimedPictures(const std::vector<frame_t>& frames, const rect_t& tile,
                             const std::vector<taken_t>& pictures) {
  std::map<int, int64_t> first_shown;
  for (size_t n = 0; n < frames.size(); ++n) {
    first_shown.try_emplace(NumberOn(frames[n], tile), static_cast<int64_t>(n) * kFrameMs);
  }
  std::string mistimed;
  for (const taken_t& picture : pictures) {
    const auto shown = first_shown.find(picture.number);
    if (shown != first_shown.end() && std::abs(shown->second - picture.time) <= kFrameMs) continue;
    mistimed += std::to_string(picture.number) + "@" +
                (shown == first_shown.end() ? "never" : std::to_string(shown->second)) + "(" +
                std::to_string(picture.time) + ") ";
  }
  return mistimed;
}

// Ann's camera (or screen) is shown while the host's clock is set back once, and a caption comes a
// second after the step; or, in the 10 ms of the step, after its frames and before its sound, the
// caption is set with other events: a layout, or what lies over and under Ann's picture.
struct clock_case_t {
  const char* name;
  int64_t step_ms;
  int64_t step_at = 4000;
  // The host corrects its clock again and again: so many steps of step_ms, step_every apart.
  int steps = 1;
  int64_t step_every = 1000;
  int64_t caption_after = 1000;  // the first step
  int64_t length = 8000;
  int64_t frame_ms = kFrameMs;
  bool as_screen = false;
  bool with_b_frames = false;
  // Ann's camera sends nothing in between, as when it is muted.
  int64_t muted_from = 0;
  int64_t muted_to = 0;
  bool events_in_the_step = false;
  // In that 10 ms, Ann's background changes, her label is set and she turns translucent.
  bool overlays_in_the_step = false;
  // Or Ann is on a backdrop, which changes then, as a sticky sample or pushed as a picture.
  bool backdrop_in_the_step = false;
  bool backdrop_pushed = false;
};

class HostClockSetBack : public testing::TestWithParam<clock_case_t> {};

TEST_P(HostClockSetBack, CostsNoFrameNorTheCaptionsPlace) {
  const clock_case_t& test = GetParam();
  constexpr int32_t kAnn = ChannelOf(1);
  constexpr int32_t kBob = ChannelOf(2);
  constexpr int kBobsFirst = 512;
  constexpr int32_t kBackdrop = ChannelOf(9);
  const std::vector<std::string> baseline = {"-profile:v", "baseline"};
  const std::vector<std::string>& options =
      test.with_b_frames ? kHighWithAPyramidOfThree : baseline;
  test_meeting_t meeting;
  PushInBursts(meeting);
  meeting.Start();
  // Each of Ann's pictures shows the number of frame times since the start.
  const auto send_from = [&](int64_t time) {
    const clip_t& clip =
        NumberedClip(static_cast<int>((test.length - time - 1) / test.frame_ms + 1),
                     static_cast<int>(time / test.frame_ms), options);
    if (test.as_screen) {
      meeting.AddShare(kAnn, clip, {}, test.frame_ms);
    } else {
      meeting.AddCamera(kAnn, clip, {}, test.frame_ms);
    }
  };
  send_from(0);
  // Ann on the middle quarter of her background, which makes the file twice her width.
  const auto set_background = [&](uint32_t rgb) {
    std::string bitmap = ColourBitmap({128, 72}, rgb);
    meeting.Set(QTN_RECORD_SET_BACKGROUND,
                qtnBackSplashPic{.data = bitmap.data(),
                                 .length = static_cast<int32_t>(bitmap.size()),
                                 .width = 128,
                                 .height = 72,
                                 .area = {32, 18, 64, 36}});
  };
  if (test.overlays_in_the_step) {
    set_background(kYellow);
    // Opaque but for the top left corner, which shows the background once Ann is translucent.
    std::string mask = MakeBitmap(
        {320, 180}, 32, [](point_t at) { return at.x < 40 && at.y < 40 ? 0 : 0xFF000000; });
    meeting.Set(QTN_RECORD_SET_VIDEO_MASK,
                qtnVideoMaskInfo{.picture = mask.data(),
                                 .picture_length = static_cast<int32_t>(mask.size())});
  }
  // Ann on the top middle of a backdrop, as a sub-layout puts her.
  const auto set_backdrop = [&](uint32_t rgb) {
    std::string bitmap = ColourBitmap({192, 108}, rgb);
    routed_side_info_t side = {.size = sizeof(side),
                               .kind = QTN_ROUTED_BACKDROP,
                               .channel = kBackdrop,
                               .area = {0, 0, 1920, 1080}};
    qtnSampleInfo sample = {.data = bitmap.data(),
                            .length = static_cast<int32_t>(bitmap.size()),
                            .type = QTN_MEDIA_ROUTED_AVATAR,
                            .side_info = &side,
                            .side_length = sizeof(side)};
    if (test.backdrop_pushed) {
      meeting.Push(QTN_MEDIA_ROUTED_AVATAR, TextBytes(bitmap), BytesOf(side));
    } else {
      meeting.Set(QTN_RECORD_SET_STICKY_SAMPLES, qtnSampleTable{.count = 1, .samples = &sample});
    }
  };
  if (test.events_in_the_step) {
    meeting.AddCamera(kBob, NumberedClip(static_cast<int>(test.length / kFrameMs), kBobsFirst));
  }
  if (test.backdrop_in_the_step) {
    constexpr int32_t kQuarter = QTN_WHOLE_CONTAINER / 4;
    set_backdrop(kYellow);
    meeting.Show(QTN_LAYOUT_SHARE, {ShareTile(kBackdrop, QTN_TILE_CONTAINER, {0, 0, 1920, 1080}),
                                    CameraTile(kAnn, QTN_TILE_SUB_TILE | QTN_TILE_WIDESCREEN,
                                               {kQuarter, 0, 2 * kQuarter, 2 * kQuarter})});
  } else {
    meeting.Show(test.as_screen ? QTN_LAYOUT_SHARE : QTN_LAYOUT_SPEAKER,
                 {test.as_screen ? ShareTile(kAnn) : CameraTile(kAnn)});
  }

  const bool in_the_step =
      test.events_in_the_step || test.overlays_in_the_step || test.backdrop_in_the_step;
  const int64_t caption_at = test.step_at + (in_the_step ? 0 : test.caption_after);
  std::vector<std::pair<int64_t, std::function<void()>>> script;
  for (int n = 1; n <= test.steps; ++n) {
    script.emplace_back(test.step_at + (n - 1) * test.step_every,
                        [&, n] { meeting.SetClockOffset(-n * test.step_ms); });
  }
  script.emplace_back(caption_at, [&] {
    if (in_the_step) meeting.PushDueFrames();
    if (test.backdrop_in_the_step) set_backdrop(kCyan);
    if (test.events_in_the_step) meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kBob)});
    if (test.overlays_in_the_step) {
      set_background(kCyan);
      meeting.SetUser(kAnn, "", ColourBitmap({120, 24}, kPink),
                      {.kind = QTN_USER_LABEL, .rect = {0, 0, 120, 24}});
      meeting.Set(QTN_RECORD_SET_VIDEO_TRANSPARENCY,
                  qtnVideoTransparencyInfo{.value = 1, .level = 1});
    }
    meeting.Caption("Sixth", 500);
  });
  if (test.muted_to > 0) {
    script.emplace_back(test.muted_from, [&] { meeting.StopSending(kAnn); });
    script.emplace_back(test.muted_to, [&] { send_from(test.muted_to); });
  }
  std::stable_sort(script.begin(), script.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [time, action] : script) {
    meeting.Play(time - (meeting.Now() - test_meeting_t::kStartTime));
    action();
  }
  meeting.Play(test.length - (meeting.Now() - test_meeting_t::kStartTime));
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  // Only a notice of each step.
  EXPECT_THAT(ReadLogs(), MatchesRegex("task [^\n]*\n([^\n]* : \\[S612\\]:[0-9]+,[0-9]+\n){" +
                                       std::to_string(test.steps) + "}"));
  const std::string video = meeting.Folder() + "video1.mp4";
  const std::vector<frame_t> frames = DecodeFrames(video);
  ASSERT_FALSE(frames.empty());
  std::vector<taken_t> anns;
  std::vector<taken_t> bobs;
  for (int64_t time = 0; time < test.length; time += test.frame_ms) {
    const bool is_shown = time < test.muted_from || time >= test.muted_to;
    if (!test.events_in_the_step || time < test.step_at) {
      if (is_shown) anns.push_back({static_cast<int>(time / test.frame_ms), time});
    } else {
      bobs.push_back({kBobsFirst + static_cast<int>(time / kFrameMs), time});
    }
  }
  const extent_t size = frames[0].size;
  rect_t tile = RectOf(size);
  if (test.overlays_in_the_step) {
    tile = {size.width / 4, size.height / 4, size.width / 2, size.height / 2};
  }
  if (test.backdrop_in_the_step) tile = {size.width / 4, 0, size.width / 2, size.height / 2};
  // Ann's background, or the backdrop, changes with the step.
  if (test.overlays_in_the_step || test.backdrop_in_the_step) {
    EXPECT_NEAR(FirstShownAt(frames, {8, 8}, kCyan), test.step_at, kFrameMs);
  }
  if (test.overlays_in_the_step) {
    EXPECT_NEAR(FirstShownAt(frames, {tile.x + 60, tile.y + tile.height - 14}, kPink), test.step_at,
                kFrameMs);
    const point_t corner = {tile.x + 10, tile.y + 10};
    EXPECT_NEAR(FirstShownAt(frames, corner, kCyan), test.step_at, kFrameMs);
    EXPECT_EQ(FirstShownAt(frames, corner, kYellow, test.step_at / 2), -1);
  }
  EXPECT_EQ(MistimedPictures(frames, tile, anns), "");
  EXPECT_EQ(MistimedPictures(frames, tile, bobs), "");
  EXPECT_NEAR(ProbeMedia(video).video->duration_ms, test.length, kFrameMs);
  EXPECT_NEAR(ProbeMedia(video).audio->duration_ms, test.length, kFrameMs);
  EXPECT_NEAR(FirstCueStart(ReadFile(meeting.Folder() + "video1.vtt")), caption_at, 250);
}

INSTANTIATE_TEST_SUITE_P(
    By, HostClockSetBack,
    testing::Values(
        clock_case_t{"Half", 500}, clock_case_t{"OneAndAHalf", 1500}, clock_case_t{"Three", 3000},
        clock_case_t{"FourAndAHalf", 4500}, clock_case_t{"Ten", 10000},
        // A camera that sends no frame around the step must take it all the same.
        clock_case_t{
            .name = "TwoWhileMuted", .step_ms = 2000, .muted_from = 2000, .muted_to = 6000},
        clock_case_t{
            .name = "OneWhileMuted", .step_ms = 1000, .muted_from = 2000, .muted_to = 6000},
        clock_case_t{
            .name = "TwoWhileFrozen", .step_ms = 2000, .muted_from = 3700, .muted_to = 4300},
        clock_case_t{.name = "HalfAtFivePerSecond", .step_ms = 500, .frame_ms = 200},
        clock_case_t{.name = "ScreenOfAPictureASecond",
                     .step_ms = 1200,
                     .frame_ms = 1000,
                     .as_screen = true},
        // A host that keeps correcting a clock of its own: every small step adds up.
        clock_case_t{.name = "ThreeTenthsEverySecond",
                     .step_ms = 300,
                     .step_at = 1000,
                     .steps = 8,
                     .caption_after = 500,
                     .length = 9600},
        clock_case_t{.name = "OneAndAHalfTenthsEverySecond",
                     .step_ms = 150,
                     .step_at = 1000,
                     .steps = 8,
                     .caption_after = 500,
                     .length = 9600},
        // Pictures take the step by when they were taken, not by their place.
        clock_case_t{.name = "OneAndAHalfTenthsAcrossBFrames",
                     .step_ms = 150,
                     .step_at = 2000,
                     .with_b_frames = true},
        clock_case_t{
            .name = "HalfAcrossBFrames", .step_ms = 500, .step_at = 2000, .with_b_frames = true},
        clock_case_t{
            .name = "TwoAcrossBFrames", .step_ms = 2000, .step_at = 2000, .with_b_frames = true},
        // The mark of the step comes before the events stamped after it.
        clock_case_t{.name = "TwoWithEventsInTheStep", .step_ms = 2000, .events_in_the_step = true},
        clock_case_t{
            .name = "TwoWithOverlaysInTheStep", .step_ms = 2000, .overlays_in_the_step = true},
        clock_case_t{
            .name = "TwoWithABackdropInTheStep", .step_ms = 2000, .backdrop_in_the_step = true},
        clock_case_t{.name = "TwoWithABackdropPushedInTheStep",
                     .step_ms = 2000,
                     .backdrop_in_the_step = true,
                     .backdrop_pushed = true}),
    [](const testing::TestParamInfo<clock_case_t>& row) { return row.param.name; });

class CameraAhead : public testing::TestWithParam<int64_t> {};

TEST_P(CameraAhead, CostsTheOtherCamerasNoFrame) {
  constexpr int64_t kLength = 6000;
  constexpr int kFrames = kLength / kFrameMs;
  constexpr int kCameras = 4;
  // Further out, the reader no longer trusts the camera's times.
  constexpr int64_t kTrustedOffset = 5000;
  const int64_t offset = GetParam();
  test_meeting_t meeting;
  PushInBursts(meeting);
  meeting.Start();
  std::vector<qtnChannelInfo> tiles;
  for (int n = 0; n < kCameras; ++n) {
    meeting.AddCamera(ChannelOf(n + 1), NumberedClip(kFrames, n * kCameraNumbers));
    tiles.push_back(CameraTile(ChannelOf(n + 1)));
  }
  meeting.SetClockOffset(ChannelOf(kCameras), offset);
  meeting.Show(QTN_LAYOUT_GALLERY, tiles);
  meeting.Play(kLength);
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const std::string video = meeting.Folder() + "video1.mp4";
  const int64_t longest = kLength + (offset > 0 && offset <= kTrustedOffset ? offset : 0);
  ASSERT_LE(ProbeMedia(video).video->duration_ms, longest + kFrameMs);
  const std::vector<frame_t> frames = DecodeFrames(video);
  ASSERT_FALSE(frames.empty());
  // Four tiles, two by two, in the order of the layout.
  const extent_t tile = {frames[0].size.width / 2, frames[0].size.height / 2};
  for (int n = 0; n < kCameras - 1; ++n) {
    SCOPED_TRACE(n);
    const rect_t area = RectAt({n % 2 * tile.width, n / 2 * tile.height}, tile);
    EXPECT_EQ(NumbersShown(frames, area, n * kCameraNumbers, kFrames), EveryNumber(kFrames));
  }
}

INSTANTIATE_TEST_SUITE_P(By, CameraAhead, testing::Values(2500, 4000, 5000, 60000, -60000));

}  // namespace
}  // namespace qTarnel
