// Killed processes, full disks, damaged files and rivals for one folder. Whatever happens, a file
// under its final name plays, and the raw files go only when the output is whole.
#include <gmock/gmock.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <future>

#include "recording/format/record_header.h"
#include "tests/support/full_disk.h"
#include "tests/support/meeting.h"

namespace qTarnel {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr int32_t kAnn = ChannelOf(1);
constexpr int64_t kPartMs = 200;
constexpr int64_t kPauseMs = 5000;
constexpr int64_t kFrameMs = 40;
constexpr int64_t kLengthToleranceMs = 2 * kFrameMs;

const std::string kMedia = "kelvoro_01.quex";
const std::string kEvents = "kelvoro_02.quex";
const std::string kVoices = "kelvoro_03.quex";

void ShowAnn(test_meeting_t& meeting) {
  meeting.AddCamera(kAnn, ColourClip(0xFF0000));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
}

void StartWithAnnsVoice(test_meeting_t& meeting) {
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetTone(kAnn, 700);
  ShowAnn(meeting);
}

void PlayTwoPartsAndStop(test_meeting_t& meeting) {
  meeting.Play(kPartMs);
  meeting.Pause(kPauseMs);
  meeting.Play(kPartMs);
  meeting.Stop();
}

void RecordMeeting(test_meeting_t& meeting) {
  StartWithAnnsVoice(meeting);
  PlayTwoPartsAndStop(meeting);
}

// The files of a folder at this moment, which is all that a killed recorder leaves of them.
struct snapshot_t : temp_folder_t {
  explicit snapshot_t(const std::string& folder) { fs::copy(folder, Path()); }
};

result_t ConvertUnverified(const std::string& folder) {
  return Convert(folder, {.skip_verification = true}).result;
}

bool HasRawFiles(const std::string& folder) {
  return fs::exists(folder + kMedia) && fs::exists(folder + kEvents);
}

// In one run of ffmpeg, which takes longer to start than to decode these.
void ExpectNamedFilesPlay(const std::string& folder) {
  std::vector<std::string> arguments;
  std::vector<std::string> outputs;
  int input = 0;
  for (const std::string& name : ListFiles(folder)) {
    if (!name.ends_with(".mp4") && !name.ends_with(".m4a")) continue;
    arguments.insert(arguments.end(), {"-i", folder + name});
    outputs.insert(outputs.end(), {"-map", std::to_string(input++), "-f", "null", "-"});
  }
  arguments.insert(arguments.end(), outputs.begin(), outputs.end());
  Ffmpeg(arguments);
}

void ExpectVideoLasts(const std::string& folder, int64_t duration_ms) {
  const media_facts_t facts = ProbeMedia(folder + "video1.mp4");
  ASSERT_TRUE(facts.video);
  EXPECT_NEAR(facts.video->duration_ms, duration_ms, kLengthToleranceMs);
}

void ExpectConverted(const std::string& folder) {
  ExpectVideoLasts(folder, 2 * kPartMs);
  ExpectNamedFilesPlay(folder);
  EXPECT_FALSE(HasRawFiles(folder));
}

void Edit(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string bytes = ReadFile(path);
  change(bytes);
  WriteFile(path, bytes);
}

void FlipBit(std::string& bytes, size_t field, size_t bit) {
  bytes.at(field + bit / CHAR_BIT) ^= 1 << bit % CHAR_BIT;
}

// Where the header of a record lies; they are counted from 0.
size_t HeaderOf(const std::string& bytes, size_t record) {
  const std::string_view marker = AsText(BytesOf(kBeginMarker));
  size_t place = kHeaderBlockSize;
  for (size_t passed = 0; passed <= record; ++passed) {
    place = bytes.find(marker, place) + marker.size();
  }
  return place;
}

TEST(Faults, WhatAKilledRecorderLeftConvertsAndCanBeRecordedOn) {
  test_meeting_t meeting;
  StartWithAnnsVoice(meeting);
  const snapshot_t at_start(meeting.Folder());
  meeting.Play(kPartMs);
  meeting.Pause(kPauseMs);
  const snapshot_t after_pause(meeting.Folder()), torn(meeting.Folder());

  EXPECT_EQ(ConvertUnverified(at_start.Path()), kOk);
  EXPECT_EQ(ConvertUnverified(after_pause.Path()), kOk);
  ExpectVideoLasts(after_pause.Path(), kPartMs);

  for (const std::string& name : {kMedia, kEvents, kVoices}) {
    Edit(torn / name, [](std::string& bytes) { bytes.pop_back(); });
  }
  test_meeting_t restarted("", torn.Path());
  StartWithAnnsVoice(restarted);
  restarted.Play(kPartMs);
  restarted.Stop();
  EXPECT_EQ(Convert(torn.Path()).result, kOk);
  ExpectVideoLasts(torn.Path(), kPartMs);
  EXPECT_TRUE(fs::exists(torn / "video2.mp4"));
  ExpectNamedFilesPlay(torn.Path());
}

// The sizes at which a file of RecordMeeting's conversion is in its head, in its media, and being
// closed, when its media moves up behind its tables.
std::vector<uint64_t> CriticalSizes(const std::string& recording) {
  const snapshot_t undisturbed(recording);
  EXPECT_EQ(Convert(undisturbed.Path()).result, kOk);
  const uint64_t size = fs::file_size(undisturbed / "video1.mp4");
  return {100, size / 3, size - 1};
}

void ConvertUntilKilledAt(const std::string& folder, uint64_t file_size) {
  const file_size_limit_t limit(file_size);
  std::signal(SIGXFSZ, [](int) { std::raise(SIGKILL); });
  Convert(folder);
}

TEST(Faults, ASecondRunFinishesAfterAKillAndAfterAFullDisk) {
  test_meeting_t meeting;
  RecordMeeting(meeting);
  for (const uint64_t size : CriticalSizes(meeting.Folder())) {
    SCOPED_TRACE(size);
    const snapshot_t folder(meeting.Folder());
    EXPECT_EXIT(ConvertUntilKilledAt(folder.Path(), size), testing::KilledBySignal(SIGKILL), "");
    EXPECT_FALSE(fs::exists(folder / "video1.mp4"));
    {
      const file_size_limit_t full_disk(size);
      EXPECT_TRUE(Failed(Convert(folder.Path()).result));
    }
    EXPECT_FALSE(fs::exists(folder / "video1.mp4"));
    EXPECT_EQ(Convert(folder.Path()).result, kOk);
    ExpectConverted(folder.Path());
  }
}

TEST(Faults, DamageThatCostsOutputKeepsTheRawFiles) {
  struct case_t {
    const char* what;
    std::string file;
    std::function<void(std::string&)> damage;
  };
  const auto zero_middle = [](std::string& bytes) {
    bytes.replace(bytes.size() / 2, bytes.size() / 4, bytes.size() / 4, '\0');
  };
  const std::vector<case_t> cases = {
      {"zeroed media", kMedia, zero_middle},
      {"zeroed events", kEvents, zero_middle},
      {"zeroed voices", kVoices, zero_middle},
      {"events that end before the media", kEvents,
       [](std::string& bytes) { bytes.resize(bytes.find(AsText(BytesOf(kEndMarker))) + 4); }},
      {"records that begin beyond the end", kVoices,
       [](std::string& bytes) { FlipBit(bytes, offsetof(record_file_header_t, header_size), 24); }},
      {"a year of silence", kVoices, [](std::string& bytes) {
         const size_t packet = HeaderOf(bytes, 10);
         FlipBit(bytes, packet + offsetof(record_header_t, time1), 40);
         FlipBit(bytes, packet + offsetof(record_header_t, time2), 31);
       }}};

  test_meeting_t meeting;
  RecordMeeting(meeting);
  for (const case_t& test : cases) {
    SCOPED_TRACE(test.what);
    const snapshot_t folder(meeting.Folder());
    Edit(folder / test.file, test.damage);
    ConvertUnverified(folder.Path());
    EXPECT_TRUE(HasRawFiles(folder.Path()));
    ExpectNamedFilesPlay(folder.Path());
  }
}

TEST(Faults, OneDamagedTimeNeitherStretchesNorCutsAMeetingWithoutAudio) {
  test_meeting_t meeting;
  meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
  meeting.Start();
  ShowAnn(meeting);
  PlayTwoPartsAndStop(meeting);

  constexpr size_t kFirstFrame = 1;
  constexpr size_t kLastBeforePause = kPartMs / kFrameMs;
  // A minute back, a quarter of an hour ahead, and days ahead.
  const std::vector<std::pair<size_t, size_t>> flips = {
      {kFirstFrame, 16}, {kLastBeforePause, 20}, {kFirstFrame + 2, 28}};
  for (const std::pair<size_t, size_t>& flip : flips) {
    SCOPED_TRACE(flip.second);
    const snapshot_t folder(meeting.Folder());
    Edit(folder / kMedia, [&](std::string& bytes) {
      FlipBit(bytes, HeaderOf(bytes, flip.first) + offsetof(record_header_t, time1), flip.second);
    });
    EXPECT_EQ(ConvertUnverified(folder.Path()), kOk);
    ExpectVideoLasts(folder.Path(), 2 * kPartMs);
  }
}

std::future<result_t> ConvertMeanwhile(const std::string& folder) {
  return std::async(std::launch::async, [folder] { return Convert(folder).result; });
}

TEST(Faults, AFailingConverterDisturbsNeitherAnotherNorARecorder) {
  test_meeting_t sound, blocked, live;
  RecordMeeting(sound);
  RecordMeeting(blocked);
  WriteFile(blocked.Folder() + "video1.mp4/in the way", "");

  std::future<result_t> first = ConvertMeanwhile(sound.Folder());
  std::future<result_t> second = ConvertMeanwhile(blocked.Folder());
  RecordMeeting(live);
  EXPECT_EQ(first.get(), kOk);
  EXPECT_TRUE(Failed(second.get()));
  ExpectConverted(sound.Folder());
  EXPECT_TRUE(HasRawFiles(blocked.Folder()));
  EXPECT_EQ(Convert(live.Folder()).result, kOk);
  ExpectConverted(live.Folder());
}

TEST(Faults, TwoConvertersOfOneRecordingTakeTurns) {
  test_meeting_t meeting;
  RecordMeeting(meeting);
  std::future<result_t> rival = ConvertMeanwhile(meeting.Folder());
  const std::array results = {Convert(meeting.Folder()).result, rival.get()};
  EXPECT_THAT(results, testing::UnorderedElementsAre(kOk, Result(Kind::kRawFilesMissing)));
  ExpectConverted(meeting.Folder());
}

TEST(Faults, ConvertingAPausedRecordingDoesNotTakeItsFilesAway) {
  test_meeting_t meeting;
  StartWithAnnsVoice(meeting);
  meeting.Play(kPartMs);
  qtnStartInfo now = {.time = meeting.Now()};
  ASSERT_EQ(meeting.Recorder().Pause(&now), kOk);
  EXPECT_EQ(ConvertUnverified(meeting.Folder()), kOk);
  ASSERT_TRUE(HasRawFiles(meeting.Folder()));
  EXPECT_THAT(ReadLogs(), HasSubstr("[Z1976]"));

  meeting.Pause(kPauseMs);
  meeting.Play(kPartMs);
  meeting.Stop();
  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  ExpectVideoLasts(meeting.Folder(), 2 * kPartMs);
  EXPECT_FALSE(HasRawFiles(meeting.Folder()));
}

}  // namespace
}  // namespace qTarnel
