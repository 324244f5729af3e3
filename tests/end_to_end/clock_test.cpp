// Hosts whose clocks are a little wrong: every frame is still shown, in the order it was pushed,
// and captions stay with the pictures pushed beside them.
#include <gmock/gmock.h>

#include <cstdio>

#include "tests/support/meeting.h"

namespace qTarnel {
namespace {

using testing::MatchesRegex;

constexpr int64_t kFrameMs = 40;
constexpr int kCameraNumbers = 256;  // apart, between the first frames of two cameras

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

class HostClockSetBack : public testing::TestWithParam<int64_t> {};

TEST_P(HostClockSetBack, CostsNoFrameNorTheCaptionsPlace) {
  constexpr int64_t kLength = 8000;
  constexpr int64_t kStepAt = 4000;
  constexpr int64_t kCaptionAt = 5000;
  constexpr int kFrames = kLength / kFrameMs;
  constexpr int32_t kAnn = ChannelOf(1);
  test_meeting_t meeting;
  PushInBursts(meeting);
  meeting.Start();
  meeting.AddCamera(kAnn, NumberedClip(kFrames));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(kStepAt);
  meeting.SetClockOffset(-GetParam());
  meeting.Play(kCaptionAt - kStepAt);
  meeting.Caption("Sixth", 500);
  meeting.Play(kLength - kCaptionAt);
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  // Only a notice of the step.
  EXPECT_THAT(ReadLogs(), MatchesRegex("task [^\n]*\n[^\n]* : \\[S612\\]:[0-9]+,[0-9]+\n"));
  const std::string video = meeting.Folder() + "video1.mp4";
  const std::vector<frame_t> frames = DecodeFrames(video);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(NumbersShown(frames, RectOf(frames[0].size), 0, kFrames), EveryNumber(kFrames));
  EXPECT_NEAR(ProbeMedia(video).video->duration_ms, kLength, kFrameMs);
  EXPECT_NEAR(ProbeMedia(video).audio->duration_ms, kLength, kFrameMs);
  EXPECT_NEAR(FirstCueStart(ReadFile(meeting.Folder() + "video1.vtt")), kCaptionAt, 250);
}

INSTANTIATE_TEST_SUITE_P(By, HostClockSetBack, testing::Values(500, 1500, 3000, 4500, 10000));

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
