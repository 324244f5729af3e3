// Pictures, sound and cues stay in step: through pauses, without audio, and in early recordings.
#include <gmock/gmock.h>

#include <filesystem>

#include "foundation/platform/system_info.h"
#include "pipeline/sample.h"
#include "recording/format/event_record.h"
#include "recording/format/record_header.h"
#include "tests/support/meeting.h"

namespace qTarnel {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

constexpr int32_t kAnn = ChannelOf(1);
constexpr int32_t kBob = ChannelOf(2);
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr int64_t kFrameMs = 40;

bool Shows(const frame_t& frame, uint32_t rgb) {
  return IsNear(frame.At({frame.size.width / 2, frame.size.height / 2}), YuvOf(rgb));
}

// The times at which something begins to hold, tried at every step.
std::vector<int64_t> Onsets(int64_t end, int64_t step, const std::function<bool(int64_t)>& holds) {
  std::vector<int64_t> onsets;
  bool held = false;
  for (int64_t time = 0; time + step <= end; time += step) {
    const bool held_before = std::exchange(held, holds(time));
    if (held && !held_before) onsets.push_back(time);
  }
  return onsets;
}

// The times at which a video's middle turns bright.
std::vector<int64_t> Flashes(const std::string& path) {
  const std::string luma =
      Ffmpeg({"-i", path, "-an", "-vf", "crop=4:4,format=gray", "-f", "rawvideo", "-"});
  constexpr int64_t kFrameBytes = 4 * 4;
  return Onsets(std::ssize(luma) / kFrameBytes * kFrameMs, kFrameMs, [&](int64_t time) {
    return static_cast<uint8_t>(luma[time / kFrameMs * kFrameBytes]) > 200;
  });
}

TEST(Timing, AFlashAndABeepStayTogetherThroughALongMeetingWithPauses) {
  constexpr double kBeepHertz = 2000;
  constexpr int kPauses = 24;
  // No multiple of a frame or of an AAC block, so that any rounding at a pause adds up.
  constexpr int64_t kPartMs = 410;
  test_meeting_t meeting;
  const auto flash_and_beep = [&] {
    meeting.Caption("Now", 200);
    meeting.AddCamera(kAnn, ColourClip(0xFFFFFF));
    meeting.SetTone(QTN_MIXED_AUDIO, kBeepHertz);
    meeting.Play(200);
    meeting.AddCamera(kAnn, ColourClip(kBlue), {}, 330);
    meeting.SetTone(QTN_MIXED_AUDIO, 0);
    meeting.Play(200);
  };
  meeting.Start();
  meeting.AddCamera(kAnn, ColourClip(kBlue));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(200);
  flash_and_beep();
  for (int pause = 0; pause < kPauses; ++pause) {
    meeting.Pause(600'000 + 10 * pause);
    meeting.Play(kPartMs);
  }
  flash_and_beep();
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const std::string video = meeting.Folder() + "video1.mp4";
  const sound_t sound = DecodeSound(video);
  const std::vector<int64_t> beeps = Onsets(sound.DurationMs(), 10, [&](int64_t time) {
    return sound.Level(kBeepHertz, time, time + 10) > kToneAmplitude / 2;
  });
  const std::vector<int64_t> flashes = Flashes(video);
  ASSERT_EQ(beeps.size(), 2);
  ASSERT_EQ(flashes.size(), 2);
  EXPECT_NEAR(flashes[0], beeps[0], 100);
  EXPECT_NEAR(flashes[1], beeps[1], 100);
  EXPECT_NEAR(beeps[1], 600 + kPauses * kPartMs, 100);
  EXPECT_THAT(ReadFile(meeting.Folder() + "video1.vtt"), HasSubstr("00:00:10.440 --> "));
}

TEST(Timing, AMeetingWithoutAudioHasAFrameEvery40MsAndNoPause) {
  // Each part's last picture comes 960 to 990 ms after its first, and so makes its 25th frame.
  for (const int64_t frame_ms : {40, 33, 960}) {
    SCOPED_TRACE(frame_ms);
    test_meeting_t meeting;
    meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
    meeting.Start();
    meeting.AddShare(kAnn, ColourClip(kRed), {}, frame_ms);
    meeting.Show(QTN_LAYOUT_SHARE, {ShareTile(kAnn)});
    meeting.Play(1000);
    meeting.Pause(7010);
    meeting.AddShare(kAnn, ColourClip(kGreen), {}, frame_ms);
    meeting.Play(500);
    meeting.Caption("Green", 200);
    meeting.Play(500);
    meeting.Stop();

    const conversion_t conversion = Convert(meeting.Folder());
    ASSERT_EQ(conversion.result, kOk);
    EXPECT_STREQ(conversion.statuses.back().video_name.text, "video1.mp4");
    EXPECT_STREQ(conversion.statuses.back().audio_name.text, "");
    // Only that the M4A file had no sound to hold.
    EXPECT_THAT(ReadLogs(), MatchesRegex("task [^\n]*\n[^\n]* : \\[M385\\]:NoSampleSoNoFile\\.\n"));
    EXPECT_THAT(ListFiles(meeting.Folder()), ElementsAre("video1.mp4", "video1.vtt"));
    std::filesystem::remove_all(GetDiagnosticReportsDir());
    const std::string video = meeting.Folder() + "video1.mp4";
    EXPECT_THAT(FrameIntervals(video), Each(kFrameMs));
    EXPECT_EQ(ProbeMedia(video).video->frames, 50);
    const std::vector<frame_t> frames = DecodeFrames(video, {1, 24, 25, 49});
    EXPECT_TRUE(Shows(frames[0], kRed) && Shows(frames[1], kRed));
    EXPECT_TRUE(Shows(frames[2], kGreen) && Shows(frames[3], kGreen));
    EXPECT_THAT(ReadFile(meeting.Folder() + "video1.vtt"), HasSubstr("00:00:01.500 --> "));
  }
}

TEST(Timing, AfterAPauseAStreamHoldsItsPictureUntilItsNextKeyFrame) {
  const clip_t& moving = MakeClip("testsrc2=s=320x180:r=25", {320, 180}, 10);
  test_meeting_t meeting;
  meeting.Start();
  meeting.AddCamera(kAnn, ColourClip(kRed), {}, 1'000'000);
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(200);
  qtnStartInfo now = {.time = meeting.Now()};
  ASSERT_EQ(meeting.Recorder().Pause(&now), kOk);
  ASSERT_EQ(meeting.Recorder().Resume(&now), kOk);
  // These build on a key frame that went by during the pause.
  for (const access_unit_t& frame : std::span(moving.frames).subspan(1, 5)) {
    const video_side_info_t side = {kAnn, 0, moving.size.width, moving.size.height};
    meeting.Push(QTN_MEDIA_H264, TextBytes(frame.bytes), BytesOf(side));
    meeting.Play(kFrameMs);
  }
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  const std::vector<frame_t> frames = DecodeFrames(meeting.Folder() + "video1.mp4");
  EXPECT_EQ(frames.back().BoundsOf(YuvOf(kRed)), RectOf(frames.back().size));
  EXPECT_TRUE(IsNear(frames.back().Mean(RectOf(frames.back().size)), YuvOf(kRed), 2));
}

// The raw files as a build of level 1 wrote them: unpadded records, 40-byte chunks, no markers in
// the media file, and the old file names.
class early_recording_t {
 public:
  early_recording_t() {
    record_file_header_t header = MakeFileHeader();
    header.version = 13 << 16 | 22684;
    media_ = AsText(BytesOf(header));
    media_.resize(kHeaderBlockSize);
    AddChunk({.kind = kSegmentEndMarker});
  }

  // Half a second of a stream, and of a blue camera that is not on show.
  void Show(qtnLayoutKind layout, uint32_t type, int32_t channel, const clip_t& clip) {
    AddChunk({.kind = kLegacyTileChunk,
              .code_word = layout << 16 | 1,
              .type = type,
              .channel = channel});
    AddChunk({kSyncFrameChunk, 0, clip.size, 0, 0, type, channel});
    for (int packet = 0; packet < 50; ++packet, now_ += 10) {
      if (packet % 10 == 0) {
        AddFrame(type, channel, kSampleOnShow, clip, packet / 10);
        AddFrame(QTN_MEDIA_H264, ChannelOf(9), 0, ColourClip(kBlue), packet / 10);
      }
      const std::vector<int16_t> pcm = MakeTone(440, 32000, now_, now_ + 10);
      AddRecord({.type = QTN_MEDIA_PCM, .channel = kMeetingAudioChannel},
                BytesOf(audio_side_info_t{32000, 0, 1}), BytesAt(pcm.data(), 2 * pcm.size()));
    }
  }

  void Save(const temp_folder_t& folder) const {
    WriteFile(folder / "0A7E44D93B1C6F20d5E871BC2F49A0D7.quex", media_);
    WriteFile(folder / "03F9C61B7D2E58A4E0C37B96A1D4E25F.quex", events_);
  }

 private:
  struct chunk_t {
    int32_t kind;
    uint32_t value;
    extent_t size;
    uint32_t code_word;
    uint32_t reserved;
    uint32_t type;
    int32_t channel;
    int64_t time;
  };

  static void Frame(std::string& file, std::initializer_list<bytes_t> parts) {
    file += AsText(BytesOf(kBeginMarker));
    for (const bytes_t part : parts) file += AsText(part);
    file += AsText(BytesOf(kEndMarker));
  }

  void AddChunk(chunk_t chunk) {
    chunk.time = now_;
    Frame(events_, {BytesOf(chunk)});
  }

  void AddRecord(record_header_t header, bytes_t side, bytes_t payload) {
    header.time1 = now_;
    header.side_length = side.size();
    header.payload_length = payload.size();
    Frame(media_, {BytesOf(header), side, payload});
  }

  void AddFrame(int32_t type, int32_t channel, uint32_t flags, const clip_t& clip, int number) {
    const access_unit_t& frame = clip.frames[number];
    const video_side_info_t side = {channel, frame.key, clip.size.width, clip.size.height};
    AddRecord({.type = type, .channel = channel, .flags = flags | frame.key}, BytesOf(side),
              TextBytes(frame.bytes));
  }

  int64_t now_ = 5000;
  std::string media_;
  std::string events_;
};

TEST(Timing, AnEarlyRecordingConvertsWithItsVideoAndANewFileForItsSharedScreen) {
  early_recording_t recording;
  recording.Show(QTN_LAYOUT_SPEAKER, QTN_MEDIA_H264, kAnn, ColourClip(kRed));
  recording.Show(QTN_LAYOUT_SHARE, QTN_MEDIA_SHARE, kBob, ColourClip(kGreen));
  const temp_folder_t folder;
  recording.Save(folder);

  ASSERT_EQ(Convert(folder.Path(), {.skip_verification = true}).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  ASSERT_THAT(ListFiles(folder.Path()),
              ElementsAre("audio1.m4a", "audio2.m4a", "video1.mp4", "video2.mp4"));
  for (const auto& [name, colour] : {std::pair("video1.mp4", kRed), {"video2.mp4", kGreen}}) {
    SCOPED_TRACE(name);
    const media_facts_t facts = ProbeMedia(folder / name);
    EXPECT_NEAR(facts.video->duration_ms, 500, 60);
    EXPECT_NEAR(facts.audio->duration_ms, 500, 100);
    // A shared screen's very first frame is left blank.
    const std::vector<frame_t> frames = DecodeFrames(folder / name);
    for (const frame_t& frame : std::span(frames).subspan(1)) EXPECT_TRUE(Shows(frame, colour));
  }
}

}  // namespace
}  // namespace qTarnel
