// Pictures, sound and cues stay in step: through pauses, without audio, and in early recordings.
#include <gmock/gmock.h>

#include <filesystem>
#include <set>

#include "foundation/clock.h"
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

// Records meetings with tones, flashes, captions and numbered pictures at known times, converts
// them, and measures when these marks come out in the files. The usual path is to set the sound
// up, start, play, stop, convert, and then probe or decode the results. Flashes(), BeepOnset() and
// BeepOnsets() reduce a file to times by way of Onsets(), while NumbersShown() tells which picture
// stands at which time. The last test writes its raw files by itself, byte by byte, in place of
// the recorder.
constexpr int32_t kAnn = ChannelOf(1);
constexpr int32_t kBob = ChannelOf(2);
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr int64_t kFrameMs = 40;
constexpr int64_t kPacketMs = 10;
constexpr double kBeepHertz = 2000;

// One pixel in the middle is enough, as the pictures asked about are of one colour.
bool Shows(const frame_t& frame, uint32_t rgb) {
  return IsNear(frame.At({frame.size.width / 2, frame.size.height / 2}), YuvOf(rgb));
}

// The times at which something begins to hold, tried at every step.
std::vector<int64_t> Onsets(int64_t end, int64_t step, const std::function<bool(int64_t)>& holds) {
  std::vector<int64_t> onsets;
  // Starting from false lets something that holds from the very beginning count as an onset at 0.
  bool held = false;
  // Only whole steps are tried: an end of 35 with a step of 10 gives 0, 10 and 20.
  for (int64_t time = 0; time + step <= end; time += step) {
    // The new state is stored and the old one handed back, so an unbroken run gives one time, its
    // first, and a run after a break gives another.
    const bool held_before = std::exchange(held, holds(time));
    if (held && !held_before) onsets.push_back(time);
  }
  return onsets;
}

// The times at which a video's middle turns bright.
std::vector<int64_t> Flashes(const std::string& path) {
  const std::string luma =
      Ffmpeg({"-i", path, "-an", "-vf", "crop=4:4,format=gray", "-f", "rawvideo", "-"});
  // Sixteen grey pixels of one byte each, of which the first stands for the frame: 80 bytes are 5
  // frames, and the time 120 reads byte 3 * 16 = 48.
  constexpr int64_t kFrameBytes = 4 * 4;
  return Onsets(std::ssize(luma) / kFrameBytes * kFrameMs, kFrameMs, [&](int64_t time) {
    // The cast matters where char is signed: a white 255 would read as -1 and fail the comparison.
    return static_cast<uint8_t>(luma[time / kFrameMs * kFrameBytes]) > 200;
  });
}

// When a sound of this pitch begins.
int64_t BeepOnset(const std::string& path) {
  const sound_t sound = DecodeSound(path);
  const std::vector<int64_t> beeps = Onsets(sound.DurationMs(), 10, [&](int64_t time) {
    // Half of the full amplitude within 10 ms tells the beep from silence and from a tone of
    // another pitch.
    return sound.Level(kBeepHertz, time, time + 10) > kToneAmplitude / 2;
  });
  // The callers expect beeps seconds into the file, so -1 makes a missing beep fail their checks.
  return beeps.empty() ? -1 : beeps.front();
}

TEST(Timing, AFlashAndABeepStayTogetherThroughALongMeetingWithPauses) {
  constexpr int kPauses = 24;
  // No multiple of a frame or of an AAC block, so that any rounding at a pause adds up.
  constexpr int64_t kPartMs = 410;
  test_meeting_t meeting;
  // Flash, beep and caption start at the same meeting time and last 200 ms. Another 200 ms of blue
  // and silence follow, so that the next mark is an onset of its own. The tone of 0 is silence
  // that is still sent, unlike nullopt, which stops the sound.
  const auto flash_and_beep = [&] {
    meeting.Caption("Now", 200);
    meeting.AddCamera(kAnn, ColourClip(0xFFFFFF));
    meeting.SetTone(QTN_MIXED_AUDIO, kBeepHertz);
    meeting.Play(200);
    // The last argument is the time between the camera's pictures; 330 ms is no multiple of a
    // frame either.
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
    // Ten minutes, and 10 ms more each time: together a little over four hours of clock time that
    // must leave no trace in the file.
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
  // A lead of 200 ms and a first mark of 400 make 600, and 24 parts of 410 add 9840. The second
  // mark is thus due at 10440 ms, the time that the cue below must have.
  EXPECT_NEAR(beeps[1], 600 + kPauses * kPartMs, 100);
  EXPECT_THAT(ReadFile(meeting.Folder() + "video1.vtt"), HasSubstr("00:00:10.440 --> "));
}

TEST(Timing, AMeetingWithoutAudioHasAFrameEvery40MsAndNoPause) {
  // Each part's last picture comes 960 to 990 ms after its first, and so makes its 25th frame.
  for (const int64_t frame_ms : {40, 33, 960}) {
    SCOPED_TRACE(frame_ms);
    test_meeting_t meeting;
    // Without any packets of sound, the pictures alone have to set the pace.
    meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
    meeting.Start();
    meeting.AddShare(kAnn, ColourClip(kRed), {}, frame_ms);
    meeting.Show(QTN_LAYOUT_SHARE, {ShareTile(kAnn)});
    meeting.Play(1000);
    // No multiple of 40 ms, so a pause that leaked into the file would upset the even frames. The
    // caption is due at 1000 + 500 = 1500 ms, as if there had been no pause.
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
    // The pattern above has to match the whole log, so what this round has left there must go
    // before the next round reads it.
    std::filesystem::remove_all(GetDiagnosticReportsDir());
    const std::string video = meeting.Folder() + "video1.mp4";
    EXPECT_THAT(FrameIntervals(video), Each(kFrameMs));
    EXPECT_EQ(ProbeMedia(video).video->frames, 50);
    // The frames next to the start, the pause and the end. Each part of 1000 ms makes 25 frames,
    // so red has to last through frame 24 and green has to begin with frame 25.
    const std::vector<frame_t> frames = DecodeFrames(video, {1, 24, 25, 49});
    EXPECT_TRUE(Shows(frames[0], kRed) && Shows(frames[1], kRed));
    EXPECT_TRUE(Shows(frames[2], kGreen) && Shows(frames[3], kGreen));
    EXPECT_THAT(ReadFile(meeting.Folder() + "video1.vtt"), HasSubstr("00:00:01.500 --> "));
  }
}

constexpr int kNumberedFrames = 100;

// The numbers that a video shows, and the time at which each first shows.
std::vector<std::pair<int, int64_t>> NumbersShown(const std::string& path) {
  std::vector<std::pair<int, int64_t>> numbers;
  const std::vector<frame_t> frames = DecodeFrames(path);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int number = NumberOn(frames[i], RectOf(frames[i].size));
    // Frames that repeat a picture are folded into the first of them. A number that comes back
    // after another one is listed again, and so upsets the comparison in
    // ExpectEveryNumberAtItsTime().
    if (numbers.empty() || numbers.back().first != number) {
      numbers.emplace_back(number, i * kFrameMs);
    }
  }
  return numbers;
}

// Every frame of the clip once, in order, each at its time.
void ExpectEveryNumberAtItsTime(const std::string& path) {
  std::string numbers;
  int64_t worst_offset = 0;
  for (const auto& [number, time] : NumbersShown(path)) {
    numbers += std::to_string(number) + " ";
    // Picture 7, for one, is due at 7 * 40 = 280 ms. It may be off by one frame either way.
    worst_offset = std::max(worst_offset, std::abs(time - number * kFrameMs));
  }
  std::string all;
  for (int number = 0; number < kNumberedFrames; ++number) all += std::to_string(number) + " ";
  // Comparing the lists as text catches a lost, returning or swapped number, and a failure shows
  // where it is.
  EXPECT_EQ(numbers, all);
  EXPECT_LE(worst_offset, kFrameMs);
}

// A host that hands over its samples a burst at a time.
struct host_t {
  const char* name;
  int64_t burst_ms;
  int speed;  // times real time, and it never waits for the writer; 0: it waits after each burst
};

class HostPace : public testing::TestWithParam<host_t> {};

TEST_P(HostPace, CostsNoFrameAndKeepsPictureAndSoundTogether) {
  constexpr int64_t kBeepStart = 2000;
  test_meeting_t meeting;
  meeting.SetBurst(GetParam().burst_ms);
  // A speed of 0 is not passed on, which leaves the meeting at its usual way of waiting for the
  // writer.
  if (GetParam().speed > 0) meeting.SetSpeed(GetParam().speed);
  meeting.Start();
  // A hundred pictures of 40 ms last just the 4000 ms that are played, so no spare picture can
  // hide a lost one.
  meeting.AddCamera(kAnn, NumberedClip(kNumberedFrames));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(kBeepStart);
  meeting.SetTone(QTN_MIXED_AUDIO, kBeepHertz);
  meeting.Play(kNumberedFrames * kFrameMs - kBeepStart);
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const std::string video = meeting.Folder() + "video1.mp4";
  ExpectEveryNumberAtItsTime(video);
  // The beep is due together with picture 2000 / 40 = 50, so sound and pictures are held to the
  // same clock.
  EXPECT_NEAR(BeepOnset(video), kBeepStart, kFrameMs);
  const media_facts_t facts = ProbeMedia(video);
  EXPECT_NEAR(facts.video->duration_ms, kNumberedFrames * kFrameMs, kFrameMs);
  EXPECT_NEAR(facts.audio->duration_ms, kNumberedFrames * kFrameMs, kFrameMs);
}

// The last argument names the cases. GoogleTest takes only letters, digits and underscores there,
// hence names without spaces.
INSTANTIATE_TEST_SUITE_P(Of, HostPace,
                         testing::Values(host_t{"Steady", 40, 0}, host_t{"InBurstsOf50Ms", 50, 0},
                                         host_t{"InBurstsOf200Ms", 200, 0},
                                         host_t{"ThirteenTimesRealTime", 40, 13},
                                         host_t{"ThirteenTimesRealTimeInBursts", 200, 13}),
                         [](const auto& test) { return std::string(test.param.name); });

struct sound_gap_t {
  const char* name;
  int64_t from_ms;  // 0: the sound starts late
  int64_t to_ms;
};

class SoundGap : public testing::TestWithParam<sound_gap_t> {};

TEST_P(SoundGap, IsSilenceInFilesThatKeepTheMeetingsLengthAndEveryFrameAndCue) {
  const sound_gap_t& gap = GetParam();
  constexpr int64_t kLength = kNumberedFrames * kFrameMs;
  test_meeting_t meeting;
  // Turns a time within the meeting into what is left to play until then. The times must not run
  // backwards: they are 500, the gap's start if it has one, its end, 3500 and 4000. A new gap
  // therefore has to start at 0 or from 500 on, and end by 3500.
  const auto play_until = [&](int64_t time) {
    meeting.Play(test_meeting_t::kStartTime + time - meeting.Now());
  };
  // For a late start the sound is off before Start(). Otherwise the meeting's usual tone runs
  // until from_ms.
  if (gap.from_ms == 0) meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
  meeting.Start();
  meeting.AddCamera(kAnn, NumberedClip(kNumberedFrames));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  play_until(500);
  meeting.Caption("Early", 300);
  if (gap.from_ms > 0) {
    play_until(gap.from_ms);
    meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
  }
  play_until(gap.to_ms);
  meeting.SetTone(QTN_MIXED_AUDIO, test_meeting_t::kMixedHertz);
  play_until(3500);
  meeting.Caption("Beep", 300);
  meeting.SetTone(QTN_MIXED_AUDIO, kBeepHertz);
  play_until(kLength);
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const std::string video = meeting.Folder() + "video1.mp4";
  const std::string audio = meeting.Folder() + "audio1.m4a";
  ExpectEveryNumberAtItsTime(video);
  const media_facts_t facts = ProbeMedia(video);
  EXPECT_NEAR(facts.video->duration_ms, kLength, kFrameMs);
  EXPECT_NEAR(facts.audio->duration_ms, kLength, kFrameMs);
  EXPECT_NEAR(ProbeMedia(audio).audio->duration_ms, kLength, kFrameMs);
  // The whole text is compared, so an extra, lost or shifted cue fails. The first cue comes before
  // the gap or inside it and the second after it, so the gap may not move either.
  EXPECT_EQ(ReadFile(meeting.Folder() + "video1.vtt"),
            "WEBVTT\n\n\n00:00:00.500 --> 00:00:00.800\nEarly\n\n"
            "00:00:03.500 --> 00:00:03.800\nBeep\n\n");
  EXPECT_NEAR(BeepOnset(video), 3500, kFrameMs);
  // The sound file is measured by itself, since its silence is written without any pictures to go
  // by.
  EXPECT_NEAR(BeepOnset(audio), 3500, kFrameMs);
}

INSTANTIATE_TEST_SUITE_P(Of, SoundGap,
                         testing::Values(sound_gap_t{"OfTwoSeconds", 1000, 3000},
                                         sound_gap_t{"AtTheStart", 0, 1500},
                                         sound_gap_t{"AtTheStartForThreeSeconds", 0, 3000}),
                         [](const auto& test) { return std::string(test.param.name); });

std::vector<std::string> ParticipantFiles(const std::string& folder) {
  // The iterator promises no order, so callers make sure that there is just one file before they
  // rely on it.
  std::vector<std::string> files;
  for (const auto& own : std::filesystem::directory_iterator(folder + "Audio Record")) {
    files.push_back(own.path());
  }
  return files;
}

// The times at which a beep begins, every 10 ms looked at.
std::vector<int64_t> BeepOnsets(const std::string& path) {
  const sound_t sound = DecodeSound(path);
  return Onsets(sound.DurationMs(), 10, [&](int64_t time) {
    return sound.Level(kBeepHertz, time, time + 10) > kToneAmplitude / 2;
  });
}

// A meeting of `seconds` with a numbered camera, and a beep at the start of every second in the
// meeting's sound and in Ann's, but for the seconds in `quiet`, when no sound comes at all.
void PlayBeepingSeconds(test_meeting_t& meeting, int seconds, const std::set<int>& quiet = {}) {
  constexpr int64_t kBeepMs = 200;
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetUser(kAnn, "Ann");
  // One picture for every 40 ms, so the clip ends with the meeting: 8 seconds take 200 pictures.
  meeting.AddCamera(kAnn, NumberedClip(seconds * 25));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  for (int second = 0; second < seconds; ++second) {
    // First 200 ms of beep, then 800 ms at 440 Hz. That tone keeps the sound coming without
    // counting as a beep, so real gaps arise only in the seconds of `quiet`.
    for (const int64_t part : {kBeepMs, kMsPerSecond - kBeepMs}) {
      const std::optional<double> hertz = quiet.contains(second)
                                              ? std::nullopt
                                              : std::optional(part == kBeepMs ? kBeepHertz : 440.0);
      meeting.SetTone(QTN_MIXED_AUDIO, hertz);
      meeting.SetTone(kAnn, hertz);
      meeting.Play(part);
    }
  }
  meeting.Stop();
}

// What every file of such a meeting must show: its length, a beep on every second that had sound,
// and in the video each camera frame once, in order, in the frame after its own time.
void ExpectBeepingSeconds(const std::string& folder, int seconds, const std::set<int>& quiet = {}) {
  const std::string video = folder + "video1.mp4";
  EXPECT_NEAR(ProbeMedia(video).video->duration_ms, seconds * kMsPerSecond, 100);
  const std::vector<frame_t> frames = DecodeFrames(video);
  std::vector<int> late_frames;
  for (size_t i = 1; i < frames.size(); ++i) {
    // Frame 1 has to show number 0, frame 2 number 1 and so on, which is why the loop leaves frame
    // 0 out. The misfits are gathered first, so that a failure lists them together.
    if (NumberOn(frames[i], RectOf(frames[i].size)) != static_cast<int>(i) - 1) {
      late_frames.push_back(static_cast<int>(i));
    }
  }
  EXPECT_THAT(late_frames, testing::IsEmpty());

  std::vector<std::string> files = ParticipantFiles(folder);
  ASSERT_EQ(files.size(), 1);
  files.push_back(video);
  files.push_back(folder + "audio1.m4a");
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    EXPECT_NEAR(ProbeMedia(path).audio->duration_ms, seconds * kMsPerSecond, 100);
    const std::vector<int64_t> beeps = BeepOnsets(path);
    // This stops the test before the loop below could index past the beeps. With one quiet second
    // out of 20 there must be 19.
    ASSERT_EQ(beeps.size(), seconds - quiet.size()) << testing::PrintToString(beeps);
    for (int second = 0, beep = 0; second < seconds; ++second) {
      if (!quiet.contains(second)) {
        // The index moves on only at seconds with sound: when second 12 is quiet, the beep at
        // index 12 belongs to second 13.
        EXPECT_NEAR(beeps[beep++], second * kMsPerSecond, kFrameMs) << second;
      }
    }
  }
}

// Sound devices deliver packets of 5, 10, 20 ms or more, and each is as long as it holds.
class SoundPacketLength : public testing::TestWithParam<int64_t> {};

TEST_P(SoundPacketLength, KeepsThePicturesAtTheMeetingsPaceInEveryFile) {
  constexpr int kSeconds = 8;
  test_meeting_t meeting;
  // Set before PlayBeepingSeconds(), which starts the meeting, so that the first packet already
  // has this length.
  meeting.SetPacketMs(GetParam());
  PlayBeepingSeconds(meeting, kSeconds);

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  ExpectBeepingSeconds(meeting.Folder(), kSeconds);
}

// These lengths all go evenly into the parts of 200 and 800 ms, so a beep begins with a packet of
// its own.
INSTANTIATE_TEST_SUITE_P(Of, SoundPacketLength, testing::Values(5, 10, 20, 40, 100),
                         [](const auto& test) { return std::to_string(test.param) + "Ms"; });

// A host that stamps its sound as it takes it from a jitter buffer, a burst at a time.
class SoundStampedInBursts : public testing::TestWithParam<int64_t> {};

TEST_P(SoundStampedInBursts, StaysOnItsTimesAndStillHasItsGapsFilled) {
  constexpr int kSeconds = 20;
  // One second without any sound, far from both ends. It has to become silence of its full length,
  // while the unevenness that comes from stamping in bursts must not be taken for gaps.
  const std::set<int> quiet = {12};
  test_meeting_t meeting;
  meeting.SetBurst(GetParam());
  meeting.SetSoundStampedOnArrival(true);
  PlayBeepingSeconds(meeting, kSeconds, quiet);

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  ExpectBeepingSeconds(meeting.Folder(), kSeconds, quiet);
}

INSTANTIATE_TEST_SUITE_P(Of, SoundStampedInBursts, testing::Values(60, 100, 200),
                         [](const auto& test) { return std::to_string(test.param) + "Ms"; });

TEST(Timing, APacketOfSoundLongerThanASecondIsRefusedAndTheMeetingGoesOn) {
  constexpr int64_t kLength = 4000;
  test_meeting_t meeting;
  meeting.Start();
  meeting.AddCamera(kAnn, ColourClip(kBlue));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(kLength / 2);
  const audio_side_info_t side = {32000, QTN_MIXED_AUDIO, 1};
  // 64 MiB, and a second and one frame: no device gives either at once.
  for (const int32_t length : {64 << 20, 32000 * 2 + 2}) {
    // A second of 16-bit sound at 32000 Hz in one channel is 64000 bytes, so 64002 is the shortest
    // packet of whole samples beyond it.
    std::vector<uint8_t> pcm(length);
    qtnSampleInfo sample = {.data = pcm.data(),
                            .length = length,
                            .time = meeting.Now(),
                            .type = QTN_MEDIA_PCM,
                            .side_info = const_cast<audio_side_info_t*>(&side),
                            .side_length = sizeof(side)};
    // Handed to the recorder directly, so that the refusal can be read from the result. The
    // meeting's clock stands still meanwhile, and the two halves played around it must still add
    // up to 4000 ms.
    EXPECT_EQ(KindOf(meeting.Recorder().PushSample(&sample)), Kind::kBadSize) << length;
  }
  meeting.Play(kLength / 2);
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const media_facts_t video = ProbeMedia(meeting.Folder() + "video1.mp4");
  EXPECT_NEAR(video.video->duration_ms, kLength, kFrameMs);
  EXPECT_NEAR(video.audio->duration_ms, kLength, kFrameMs);
  EXPECT_NEAR(ProbeMedia(meeting.Folder() + "audio1.m4a").audio->duration_ms, kLength, kFrameMs);
}

// A host that moves to another sound device in the middle of a meeting.
TEST(Timing, SoundThatChangesItsFormatKeepsItsPitchAndItsLength) {
  constexpr int64_t kPartMs = 1000;
  constexpr double kHertz = 440;
  test_meeting_t meeting;
  // The meeting's own tone is off, so the packets pushed by the lambda below are the only sound.
  meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetUser(kAnn, "Ann");
  meeting.AddCamera(kAnn, ColourClip(kBlue));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  // Takes the side information by value, since the loop writes each participant into it.
  const auto play = [&](audio_side_info_t side) {
    for (int64_t end = meeting.Now() + kPartMs; meeting.Now() < end;) {
      std::vector<int16_t> pcm;
      // The tone is asked for by meeting time and not from the start of a part, so the wave runs
      // on through the changes of format.
      for (const int16_t value :
           MakeTone(kHertz, side.sample_rate, meeting.Now(), meeting.Now() + 10)) {
        // The same value for each channel, one after the other, as interleaved PCM has it. Ten ms
        // at 48000 Hz in two channels are 480 * 2 = 960 values, or 1920 bytes.
        pcm.insert(pcm.end(), side.channels, value);
      }
      // Both get the same packet before the clock moves on, so the meeting's sound and Ann's own
      // file can be held to the same checks.
      for (const int32_t participant : {QTN_MIXED_AUDIO, kAnn}) {
        side.participant = participant;
        meeting.Push(QTN_MEDIA_PCM, BytesAt(pcm.data(), std::ssize(pcm) * 2), BytesOf(side));
      }
      meeting.Play(10);
    }
  };
  play({.sample_rate = 32000, .channels = 1});
  play({.sample_rate = 48000, .channels = 2});
  play({.sample_rate = 32000, .channels = 1});
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  std::vector<std::string> files = {meeting.Folder() + "video1.mp4"};
  for (const auto& own : std::filesystem::directory_iterator(meeting.Folder() + "Audio Record")) {
    files.push_back(own.path());
  }
  ASSERT_EQ(files.size(), 2);
  for (const std::string& path : files) {
    const sound_t sound = DecodeSound(path);
    EXPECT_NEAR(sound.DurationMs(), 3 * kPartMs, kFrameMs) << path;
    // Measured across both changes of format, from 100 to 2900 ms. Samples taken at the wrong rate
    // would shift the pitch, from 440 to 660 Hz for 32000 read as 48000, and the level at 440
    // would drop.
    EXPECT_NEAR(sound.Level(kHertz, 100, 3 * kPartMs - 100), kToneAmplitude, kToneAmplitude / 10)
        << path;
  }
}

// Packets of 10 ms by the host's clock, from a sound device that runs 1 % slow, on time or 1 %
// fast.
class DriftingDevice : public testing::TestWithParam<uint32_t> {};

TEST_P(DriftingDevice, KeepsTheSoundWithThePicturesInEveryFile) {
  // Drift needs time to show: left alone, a device at 31700 Hz would be 50000 * 300 / 32000 = 469
  // ms short at the beep, far more than the 40 allowed below.
  constexpr int64_t kStep = 50'000;
  constexpr int64_t kLength = 60'000;
  test_meeting_t meeting;
  // The packets claim 32000 Hz, while the last argument is the rate at which the device really
  // runs: at 31700 it gives 317 samples in 10 ms instead of 320.
  meeting.SetSoundFormat(32000, 1, GetParam());
  // Ann sends silence from the start, so her file too has 50 seconds in which drift can build up
  // before her beep.
  meeting.SetTone(kAnn, 0);
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetUser(kAnn, "Ann");
  meeting.AddCamera(kAnn, ColourClip(kBlue));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(kStep);
  // The flash and both beeps begin at the same meeting time, so the flash found in the video can
  // serve as the mark for the sound in each file.
  meeting.AddCamera(kAnn, ColourClip(0xFFFFFF));
  meeting.SetTone(QTN_MIXED_AUDIO, kBeepHertz);
  meeting.SetTone(kAnn, kBeepHertz);
  meeting.Play(kLength - kStep);
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const std::string video = meeting.Folder() + "video1.mp4";
  const std::vector<int64_t> flashes = Flashes(video);
  ASSERT_EQ(flashes.size(), 1);
  EXPECT_NEAR(flashes[0], kStep, kFrameMs);
  const media_facts_t facts = ProbeMedia(video);
  std::vector<std::string> files = ParticipantFiles(meeting.Folder());
  ASSERT_EQ(files.size(), 1);
  files.push_back(video);
  files.push_back(meeting.Folder() + "audio1.m4a");
  for (const std::string& path : files) {
    EXPECT_NEAR(BeepOnset(path), flashes[0], 40) << path;
    EXPECT_NEAR(ProbeMedia(path).audio->duration_ms, facts.video->duration_ms, 60) << path;
    // The beep stays one pitch to the end.
    EXPECT_NEAR(DecodeSound(path).Level(kBeepHertz, kStep + 100, kLength - 100), kToneAmplitude,
                kToneAmplitude / 10)
        << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Of, DriftingDevice, testing::Values(31700, 32000, 32300));

// What comes in, and the rate that the files must then have: 16000 doubles to 32000, 96000 halves
// to 48000, and 44100 goes up to 48000.
struct sound_format_t {
  uint32_t sample_rate;
  uint32_t channels;
  int32_t file_rate;
};

class SoundFormat : public testing::TestWithParam<sound_format_t> {};

TEST_P(SoundFormat, OfAnyAacRateKeepsItsPitchAndItsLengthInEveryFile) {
  constexpr int64_t kLength = 4000;
  constexpr double kHertz = 400;
  test_meeting_t meeting;
  meeting.SetSoundFormat(GetParam().sample_rate, GetParam().channels);
  meeting.SetTone(QTN_MIXED_AUDIO, kHertz);
  meeting.SetTone(kAnn, kHertz);
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetUser(kAnn, "Ann");
  meeting.AddCamera(kAnn, ColourClip(kBlue));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(kLength);
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  std::vector<std::string> files = ParticipantFiles(meeting.Folder());
  ASSERT_EQ(files.size(), 1);
  files.push_back(meeting.Folder() + "video1.mp4");
  files.push_back(meeting.Folder() + "audio1.m4a");
  for (const std::string& path : files) {
    const media_facts_t facts = ProbeMedia(path);
    EXPECT_EQ(facts.audio->sample_rate, GetParam().file_rate) << path;
    // The rate may change on the way but the channels may not: two must not be mixed into one, nor
    // one doubled.
    EXPECT_EQ(facts.audio->channels, GetParam().channels) << path;
    const sound_t sound = DecodeSound(path);
    EXPECT_NEAR(sound.DurationMs(), kLength, kFrameMs) << path;
    // A conversion that changed the rate without resampling would move the pitch, and the level at
    // 400 Hz would drop. The first and last 100 ms are left out, so that the edges of the tone do
    // not count.
    EXPECT_NEAR(sound.Level(kHertz, 100, kLength - 100), kToneAmplitude, kToneAmplitude / 10)
        << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Of, SoundFormat,
                         testing::Values(sound_format_t{16000, 1, 32000},
                                         sound_format_t{44100, 2, 48000},
                                         sound_format_t{96000, 1, 48000}),
                         [](const auto& test) {
                           // The name holds nothing but the rate, so a second case with the same
                           // rate would clash with the first.
                           return std::to_string(test.param.sample_rate) + "Hz";
                         });

// The header says that fields beyond the side information read as 0.
TEST(Timing, SoundWithoutSideInformationIsTheMeetingsAt32000HzInOneChannel) {
  constexpr int64_t kLength = 4000;
  test_meeting_t meeting;
  meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
  meeting.Start();
  meeting.AddCamera(kAnn, ColourClip(kBlue));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  // Ten ms are pushed and then played by turns. Play() is what moves Now(), and so ends the loop.
  while (meeting.Now() < test_meeting_t::kStartTime + kLength) {
    const std::vector<int16_t> pcm =
        MakeTone(test_meeting_t::kMixedHertz, 32000, meeting.Now(), meeting.Now() + 10);
    // Empty side information is the point here: rate, participant and channels are left for the
    // recorder to settle.
    meeting.Push(QTN_MEDIA_PCM, BytesAt(pcm.data(), std::ssize(pcm) * 2), {});
    meeting.Play(10);
  }
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  for (const std::string name : {"video1.mp4", "audio1.m4a"}) {
    const sound_t sound = DecodeSound(meeting.Folder() + name);
    // A wrong guess at the rate would also show below, in the length and in the pitch.
    EXPECT_EQ(sound.sample_rate, 32000);
    EXPECT_NEAR(sound.DurationMs(), kLength, kFrameMs) << name;
    EXPECT_NEAR(sound.Level(test_meeting_t::kMixedHertz, 100, kLength - 100), kToneAmplitude,
                kToneAmplitude / 10)
        << name;
  }
}

class MixedSoundGap : public testing::TestWithParam<sound_gap_t> {};

// Ann speaks in bursts of 300 ms, with 200 ms between them, and sends nothing in between.
TEST_P(MixedSoundGap, CostsTheParticipantsNeitherTheirPausesNorTheirTimes) {
  constexpr int64_t kLength = 8000;
  constexpr int64_t kBurstMs = 300;
  constexpr int64_t kEvery = 500;
  constexpr double kAnnHertz = 1000;
  const sound_gap_t& gap = GetParam();
  test_meeting_t meeting;
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetUser(kAnn, "Ann");
  meeting.AddCamera(kAnn, ColourClip(kBlue));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  // Played one packet at a time, as either tone may change at any of them. The two follow separate
  // rules: the mixed sound is off from from_ms up to to_ms, while Ann's is on whenever time % 500
  // is below 300.
  for (int64_t time = 0; time < kLength; time += kPacketMs) {
    const bool mixed = time < gap.from_ms || time >= gap.to_ms;
    meeting.SetTone(QTN_MIXED_AUDIO,
                    mixed ? std::optional(test_meeting_t::kMixedHertz) : std::nullopt);
    meeting.SetTone(kAnn, time % kEvery < kBurstMs ? std::optional(kAnnHertz) : std::nullopt);
    meeting.Play(kPacketMs);
  }
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const media_facts_t video = ProbeMedia(meeting.Folder() + "video1.mp4");
  EXPECT_NEAR(video.video->duration_ms, kLength, kFrameMs);
  const std::vector<std::string> files = ParticipantFiles(meeting.Folder());
  ASSERT_EQ(files.size(), 1);
  const sound_t ann = DecodeSound(files[0]);
  // Ann's last burst ends at 7500 + 300 = 7800 ms, so her file may end 200 ms before the video
  // does.
  EXPECT_NEAR(ann.DurationMs(), video.video->duration_ms, 200);
  const std::vector<int64_t> bursts = Onsets(ann.DurationMs(), 10, [&](int64_t time) {
    return ann.Level(kAnnHertz, time, time + 10) > kToneAmplitude / 2;
  });
  // There must be 8000 / 500 = 16 bursts. If the pauses between them were lost, bursts would run
  // together and the count would fall.
  ASSERT_EQ(bursts.size(), kLength / kEvery) << testing::PrintToString(bursts);
  for (size_t burst = 0; burst < bursts.size(); ++burst) {
    // Burst 5 is due at 2500 ms, for example, which lies inside the gap of the mixed sound in both
    // cases.
    EXPECT_NEAR(bursts[burst], burst * kEvery, 30) << burst;
  }
}

INSTANTIATE_TEST_SUITE_P(Of, MixedSoundGap,
                         testing::Values(sound_gap_t{"FromTwoToFiveSeconds", 2000, 5000},
                                         sound_gap_t{"UntilThreeSeconds", 0, 3000}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Timing, AfterAPauseAStreamHoldsItsPictureUntilItsNextKeyFrame) {
  const clip_t& moving = MakeClip("testsrc2=s=320x180:r=25", {320, 180}, 10);
  test_meeting_t meeting;
  meeting.Start();
  // With 1'000'000 ms between pictures the camera sends only this red one, so a change after it
  // can only come from the frames pushed below.
  meeting.AddCamera(kAnn, ColourClip(kRed), {}, 1'000'000);
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Play(200);
  // Pause and Resume get the same time: even a pause without length cuts the stream off from the
  // key frame before it.
  qtnStartInfo now = {.time = meeting.Now()};
  ASSERT_EQ(meeting.Recorder().Pause(&now), kOk);
  ASSERT_EQ(meeting.Recorder().Resume(&now), kOk);
  // These build on a key frame that went by during the pause.
  for (const access_unit_t& frame : std::span(moving.frames).subspan(1, 5)) {
    // The flags of 0 say that this is no key frame. Frame 0 of the clip, on which these build, is
    // left out on purpose, so showing them would smear the test pattern over the red.
    const video_side_info_t side = {kAnn, 0, moving.size.width, moving.size.height};
    meeting.Push(QTN_MEDIA_H264, TextBytes(frame.bytes), BytesOf(side));
    meeting.Play(kFrameMs);
  }
  meeting.Stop();

  ASSERT_EQ(Convert(meeting.Folder()).result, kOk);
  const std::vector<frame_t> frames = DecodeFrames(meeting.Folder() + "video1.mp4");
  EXPECT_EQ(frames.back().BoundsOf(YuvOf(kRed)), RectOf(frames.back().size));
  // The bounds alone would allow blemishes inside them, so the mean of the whole frame has to be
  // red as well.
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
    // The header fills a block of fixed size: resize() pads it with zeros, and the records follow
    // from there.
    media_.resize(kHeaderBlockSize);
    AddChunk({.kind = kSegmentEndMarker});
  }

  // Half a second of a stream, and of a blue camera that is not on show.
  void Show(qtnLayoutKind layout, uint32_t type, int32_t channel, const clip_t& clip) {
    // The layout goes into the upper 16 bits of the code word. This chunk and the next get the
    // same time as the first records after them, since the clock moves only in the loop below.
    AddChunk({.kind = kLegacyTileChunk,
              .code_word = layout << 16 | 1,
              .type = type,
              .channel = channel});
    // Given by position, so this line depends on the order of the fields in chunk_t. The time is
    // left out, as AddChunk() sets it.
    AddChunk({kSyncFrameChunk, 0, clip.size, 0, 0, type, channel});
    // Fifty packets of 10 ms with a picture at every tenth use frames 0 to 4, so a clip needs at
    // least five. The clock is a member and runs on: a second call begins at 5500.
    for (int packet = 0; packet < 50; ++packet, now_ += 10) {
      if (packet % 10 == 0) {
        AddFrame(type, channel, kSampleOnShow, clip, packet / 10);
        // Without kSampleOnShow the blue camera is recorded but hidden. Should it get into a video
        // after all, the check of the frames' colour would fail.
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
  // Goes into the file byte for byte, so the order and width of these fields are the format. The
  // fields before `time` fill 32 bytes, which puts it on a multiple of 8 and leaves no holes in
  // the 40.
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

  // Joins the parts between the two markers without any padding. The parts are only views, copied
  // into the file before the call returns.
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
    // The time and both lengths are set here, from the clock and the real parts, so a caller's
    // values for them would be overwritten.
    header.time1 = now_;
    header.side_length = side.size();
    header.payload_length = payload.size();
    Frame(media_, {BytesOf(header), side, payload});
  }

  void AddFrame(int32_t type, int32_t channel, uint32_t flags, const clip_t& clip, int number) {
    const access_unit_t& frame = clip.frames[number];
    const video_side_info_t side = {channel, frame.key, clip.size.width, clip.size.height};
    // The key flag stands both in the side information and in the record's own flags, there beside
    // kSampleOnShow if the picture is on show.
    AddRecord({.type = type, .channel = channel, .flags = flags | frame.key}, BytesOf(side),
              TextBytes(frame.bytes));
  }

  // One clock in ms for both files, so that chunks and records can be matched by time. Only Show()
  // moves it.
  int64_t now_ = 5000;
  std::string media_;
  std::string events_;
};

TEST(Timing, AnEarlyRecordingConvertsWithItsVideoAndANewFileForItsSharedScreen) {
  early_recording_t recording;
  recording.Show(QTN_LAYOUT_SPEAKER, QTN_MEDIA_H264, kAnn, ColourClip(kRed));
  // A shared screen after a speaker has to begin a second file, so the half second of each call
  // ends up in a video of its own.
  recording.Show(QTN_LAYOUT_SHARE, QTN_MEDIA_SHARE, kBob, ColourClip(kGreen));
  const temp_folder_t folder;
  recording.Save(folder);

  ASSERT_EQ(Convert(folder.Path(), {.skip_verification = true}).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  // ElementsAre() asks for just these names, so the two raw files must be gone after the
  // conversion.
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
