// Killed processes, full disks, damaged files and rivals for one folder. Whatever happens, a file
// under its final name plays, and the raw files go only when the output is whole.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <future>

#include "foundation/folder_settings.h"
#include "pipeline/channel_key.h"
#include "recording/format/record_header.h"
#include "tests/support/full_disk.h"
#include "tests/support/meeting.h"
#include "tests/support/stop_points.h"

namespace qTarnel {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;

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

bool HasFinalName(const std::string& name) {
  return name.ends_with(".mp4") || name.ends_with(".m4a");
}

// The output files whose paths in `folder` begin with `prefix` and that have their final names.
std::vector<std::string> NamedOutputs(const std::string& folder, std::string_view prefix = "") {
  std::vector<std::string> names = ListFiles(folder);
  std::erase_if(names, [&](const std::string& name) {
    return !name.starts_with(prefix) || !HasFinalName(name);
  });
  return names;
}

// In one run of ffmpeg, which takes longer to start than to decode these. A recording cut before
// its first sound and picture has outputs without a track, which need only be read.
void ExpectNamedFilesPlay(const std::string& folder) {
  std::vector<std::string> arguments;
  std::vector<std::string> outputs;
  int input = 0;
  for (const std::string& name : NamedOutputs(folder)) {
    const media_facts_t facts = ProbeMedia(folder + name);
    if (!facts.audio && !facts.video) continue;
    arguments.insert(arguments.end(), {"-i", folder + name});
    outputs.insert(outputs.end(), {"-map", std::to_string(input++), "-f", "null", "-"});
  }
  if (input == 0) return;
  arguments.insert(arguments.end(), outputs.begin(), outputs.end());
  Ffmpeg(arguments);
}

void ExpectVideoLasts(const std::string& folder, int64_t duration_ms,
                      const std::string& name = "video1.mp4") {
  const media_facts_t facts = ProbeMedia(folder + name);
  ASSERT_TRUE(facts.video);
  EXPECT_NEAR(facts.video->duration_ms, duration_ms, kLengthToleranceMs);
}

void ExpectVideoLastsAtMost(const std::string& folder, int64_t duration_ms) {
  if (!fs::exists(folder + "video1.mp4")) return;
  const media_facts_t facts = ProbeMedia(folder + "video1.mp4");
  if (facts.video) {
    EXPECT_LE(facts.video->duration_ms, duration_ms + kLengthToleranceMs);
  }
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

// Where the first record of the meeting's mixed sound begins, at its begin marker.
size_t FirstMixedSound(const std::string& bytes) {
  for (size_t record = 0;; ++record) {
    const size_t header = HeaderOf(bytes, record);
    const auto head = LoadPrefix<record_header_t>(TextBytes(bytes).subspan(header));
    if (head.channel == kMeetingAudioChannel) return header - sizeof(kBeginMarker);
  }
}

TEST(Faults, AMediaFileThatEndsBeforeItsFirstSoundNamesNoEmptyFile) {
  test_meeting_t meeting;
  RecordMeeting(meeting);
  const std::string bytes = ReadFile(meeting.Folder() + kMedia);
  const size_t end = FirstMixedSound(bytes);
  const std::pair<const char*, std::function<void(std::string&)>> cuts[] = {
      {"cut short", [&](std::string& media) { media.resize(end); }},
      {"ended by its header",
       [&](std::string& media) {
         const auto length = static_cast<int64_t>(end);
         media.replace(offsetof(record_file_header_t, data_length), sizeof(length),
                       AsText(BytesOf(length)));
       }},
  };
  for (const auto& [what, cut] : cuts) {
    SCOPED_TRACE(what);
    const snapshot_t folder(meeting.Folder());
    Edit(folder / kMedia, cut);
    ConvertUnverified(folder.Path());
    for (const std::string& name : NamedOutputs(folder.Path())) {
      const media_facts_t facts = ProbeMedia(folder / name);
      EXPECT_TRUE(facts.audio || facts.video) << name;
    }
    EXPECT_FALSE(fs::exists(folder / "audio1.m4a"));
    EXPECT_THAT(ListFiles(folder.Path()),
                testing::Not(testing::Contains(testing::EndsWith(".tmp"))));
    EXPECT_THAT(ReadLogs(), HasSubstr("[M385]:NoSampleSoNoFile."));
    EXPECT_THAT(ReadLogs(), HasSubstr("[S872]"));
    EXPECT_TRUE(HasRawFiles(folder.Path()));
  }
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

TEST(Faults, ADamagedLengthLosesNothingThatFollowsItWhenTheRecordingGoesOn) {
  // Believable, and far beyond the end of the file.
  constexpr uint32_t kDamagedLength = 0x08000000;
  const struct {
    const std::string& file;
    size_t length_field;  // after the begin marker
  } cases[] = {{kMedia, offsetof(record_header_t, payload_length)}, {kEvents, 56}};
  test_meeting_t meeting;
  RecordMeeting(meeting);
  for (const auto& [file, length_field] : cases) {
    SCOPED_TRACE(file);
    const snapshot_t folder(meeting.Folder());
    Edit(folder / file, [&](std::string& bytes) {
      // Of a sample, in the media file: readers look at no length of a time marker.
      const std::string_view marker = AsText(BytesOf(kBeginMarker));
      size_t frame = bytes.find(marker, bytes.size() / 2);
      while (bytes.at(frame + 2 * sizeof(kBeginMarker) - 1) < 0)
        frame = bytes.find(marker, frame + 1);
      bytes.replace(frame + sizeof(kBeginMarker) + length_field, sizeof(kDamagedLength),
                    AsText(BytesOf(kDamagedLength)));
    });
    const std::string damaged = ReadFile(folder / file);

    test_meeting_t restarted("", folder.Path());
    RecordMeeting(restarted);
    EXPECT_TRUE(ReadFile(folder / file).starts_with(damaged));
    ConvertUnverified(folder.Path());
    ExpectVideoLasts(folder.Path(), 2 * kPartMs);
    ExpectVideoLasts(folder.Path(), 2 * kPartMs, "video2.mp4");
    ExpectNamedFilesPlay(folder.Path());
    EXPECT_TRUE(HasRawFiles(folder.Path()));
  }
}

// Runs `body` until a file of this process is about to grow beyond `file_size`, and kills the
// process there, half-way through a write.
void KillWhenAFileReaches(uint64_t file_size, const std::function<void()>& body) {
  const file_size_limit_t limit(file_size);
  std::signal(SIGXFSZ, [](int) { std::raise(SIGKILL); });
  body();
}

uint64_t MediaFileSizeOf(const std::function<void(test_meeting_t&)>& record) {
  test_meeting_t meeting;
  record(meeting);
  return fs::file_size(meeting.Folder() + kMedia);
}

TEST(Faults, AKilledRecorderLeavesWhatReachedTheDiskToAConversionWithoutTags) {
  struct case_t {
    const char* what;
    uint64_t file_size;
    result_t unverified;
  };
  const uint64_t size = MediaFileSizeOf(RecordMeeting);
  const std::vector<case_t> cases = {
      {"in the header block", kHeaderBlockSize / 2, Result(Kind::kRawFilesMissing)},
      {"in the first record", kHeaderBlockSize + 100, kOk},
      {"before the pause", size / 4, kOk},
      {"after the pause", size * 3 / 4, kOk},
      {"in the last record", size - 1, kOk}};

  for (const case_t& test : cases) {
    SCOPED_TRACE(test.what);
    const temp_folder_t folder;
    const auto record = [&] {
      test_meeting_t meeting("", folder.Path());
      RecordMeeting(meeting);
    };
    EXPECT_EXIT(KillWhenAFileReaches(test.file_size, record), testing::KilledBySignal(SIGKILL), "");
    const snapshot_t left(folder.Path());
    EXPECT_TRUE(Failed(Convert(left.Path()).result)) << "there are no tags for what is left";
    EXPECT_TRUE(fs::exists(left / kMedia));
    EXPECT_EQ(ConvertUnverified(left.Path()), test.unverified);
    ExpectVideoLastsAtMost(left.Path(), 2 * kPartMs);
    ExpectNamedFilesPlay(left.Path());

    test_meeting_t restarted("", folder.Path());
    RecordMeeting(restarted);
    EXPECT_EQ(Convert(folder.Path()).result, kOk);
    ExpectNamedFilesPlay(folder.Path());
    const std::vector<std::string> videos = NamedOutputs(folder.Path(), "video");
    ASSERT_FALSE(videos.empty());
    ExpectVideoLasts(folder.Path(), 2 * kPartMs, videos.back());
  }
}

// Records RecordMeeting without its pause, for a recorder that may fail, and gives its answers.
std::vector<result_t> RecordWithoutPause(test_meeting_t& meeting) {
  qtnStartInfo info = {.time = meeting.Now(), .flags = QTN_START_SEPARATE_AUDIO};
  const result_t started = meeting.Recorder().Start(&info);
  meeting.SetTone(kAnn, 700);
  ShowAnn(meeting);
  meeting.Play(2 * kPartMs);
  info.time = meeting.Now();
  return {started, meeting.Recorder().Stop(&info)};
}

TEST(Faults, ADiskThatFillsWhileRecordingReachesTheHostAndWhatFitConverts) {
  struct case_t {
    const char* what;
    uint64_t room;
    bool converts;
  };
  const uint64_t size =
      MediaFileSizeOf([](test_meeting_t& meeting) { RecordWithoutPause(meeting); });
  const std::vector<case_t> cases = {{"in the header block", kHeaderBlockSize / 2, false},
                                     {"in the first record", kHeaderBlockSize + 100, true},
                                     {"half-way", size / 2, true},
                                     {"in the last record", size - 1, true}};

  for (const case_t& test : cases) {
    SCOPED_TRACE(test.what);
    test_meeting_t meeting;
    // The writer would never catch up.
    meeting.SetPaced(false);
    std::vector<result_t> answers;
    {
      const file_size_limit_t full_disk(test.room);
      answers = RecordWithoutPause(meeting);
    }
    EXPECT_THAT(answers, testing::Contains(testing::Truly(Failed)));
    EXPECT_EQ(Succeeded(Convert(meeting.Folder()).result), test.converts);
    ExpectVideoLastsAtMost(meeting.Folder(), 2 * kPartMs);
    ExpectNamedFilesPlay(meeting.Folder());
  }
}

// Kills a conversion of `folder` where a file reaches `file_size`, and then has a disk fill there.
// The outputs whose paths begin with `prefix` must then not have their final names, and a second
// run must make them.
void ExpectASecondRunFinishes(const std::string& folder, uint64_t file_size,
                              std::string_view prefix) {
  const auto convert = [&] { Convert(folder); };
  EXPECT_EXIT(KillWhenAFileReaches(file_size, convert), testing::KilledBySignal(SIGKILL), "");
  EXPECT_THAT(NamedOutputs(folder, prefix), IsEmpty());
  {
    const file_size_limit_t full_disk(file_size);
    EXPECT_TRUE(Failed(Convert(folder).result));
  }
  EXPECT_THAT(NamedOutputs(folder, prefix), IsEmpty());
  EXPECT_TRUE(HasRawFiles(folder));
  ExpectNamedFilesPlay(folder);

  EXPECT_EQ(Convert(folder).result, kOk);
  EXPECT_THAT(NamedOutputs(folder, prefix), testing::Not(IsEmpty()));
  ExpectNamedFilesPlay(folder);
  EXPECT_FALSE(HasRawFiles(folder));
  // The meeting once, whatever the stops and the full disk left.
  EXPECT_THAT(NamedOutputs(folder, "video"), testing::ElementsAre("video1.mp4"));
  EXPECT_THAT(ListFiles(folder), testing::Not(testing::Contains(testing::EndsWith(".tmp"))));
}

TEST(Faults, ASecondRunFinishesAfterAKillAndAfterAFullDisk) {
  test_meeting_t meeting;
  RecordMeeting(meeting);
  const snapshot_t undisturbed(meeting.Folder());
  ASSERT_EQ(Convert(undisturbed.Path()).result, kOk);
  const uint64_t size = fs::file_size(undisturbed / "video1.mp4");
  // In its head, in its media, and being closed, when its media moves up behind its tables.
  for (const uint64_t file_size : {uint64_t{100}, size / 3, size - 1}) {
    SCOPED_TRACE(file_size);
    const snapshot_t folder(meeting.Folder());
    ExpectASecondRunFinishes(folder.Path(), file_size, "video1.mp4");
    ExpectVideoLasts(folder.Path(), 2 * kPartMs);
  }
}

TEST(Faults, ASecondRunFinishesAfterAKillAndAfterAFullDiskInTheParticipantsPass) {
  // A silent mix and a camera that sends nothing leave the main pass only small files.
  test_meeting_t meeting;
  meeting.SetTone(QTN_MIXED_AUDIO, 0);
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetTone(kAnn, 700);
  meeting.AddChannel(kAnn, QTN_MEDIA_H264);
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  PlayTwoPartsAndStop(meeting);

  const snapshot_t undisturbed(meeting.Folder());
  ASSERT_EQ(Convert(undisturbed.Path()).result, kOk);
  const std::vector<std::string> own = NamedOutputs(undisturbed.Path(), "Audio Record/");
  ASSERT_EQ(own.size(), 1u);
  const uint64_t size = fs::file_size(undisturbed / own[0]);
  uint64_t main_size = 0;
  for (const std::string& name : NamedOutputs(undisturbed.Path())) {
    if (name != own[0]) {
      main_size = std::max<uint64_t>(main_size, fs::file_size(undisturbed / name));
    }
  }
  ASSERT_LT(main_size + 1, size - 1);
  for (const uint64_t file_size : {(main_size + size) / 2, size - 1}) {
    SCOPED_TRACE(file_size);
    const snapshot_t folder(meeting.Folder());
    ExpectASecondRunFinishes(folder.Path(), file_size, "Audio Record/");
  }
}

// A meeting's video takes its name after its captions and sound. A stop in between leaves them
// without it, beside the video's whole ".tmp", as a kill at its rename does.
TEST(Faults, ARerunTakesOverWhatAStopJustBeforeTheVideosNameLeft) {
  const struct {
    const char* what;
    std::vector<std::string> named;
    std::vector<std::string> unnamed;
  } cases[] = {
      {"after the captions", {"video1.vtt"}, {"audio1.m4a", "video1.mp4"}},
      {"after the sound", {"video1.vtt", "audio1.m4a"}, {"video1.mp4"}},
  };
  test_meeting_t meeting;
  StartWithAnnsVoice(meeting);
  meeting.Caption("Hello", 100);
  PlayTwoPartsAndStop(meeting);
  const snapshot_t whole(meeting.Folder());
  ASSERT_EQ(Convert(whole.Path()).result, kOk);

  for (const auto& [what, named, unnamed] : cases) {
    SCOPED_TRACE(what);
    const snapshot_t folder(meeting.Folder());
    for (const std::string& name : named) fs::copy(whole / name, folder / name);
    for (const std::string& name : unnamed) fs::copy(whole / name, folder / name + ".tmp");

    EXPECT_EQ(Convert(folder.Path()).result, kOk);
    EXPECT_THAT(ListFiles(folder.Path()),
                testing::ElementsAre(testing::MatchesRegex("Audio Record/audio[0-9]+1.m4a"),
                                     "audio1.m4a", "video1.mp4", "video1.vtt"));
    ExpectNamedFilesPlay(folder.Path());
    ExpectVideoLasts(folder.Path(), 2 * kPartMs);
    EXPECT_THAT(ReadFile(folder / "video1.vtt"), HasSubstr("\nHello\n"));
  }
}

// Two segments, each with the participant's own sound and a caption: every kind of file that a
// conversion names.
void RecordTwoSegments(test_meeting_t& meeting) {
  StartWithAnnsVoice(meeting);
  meeting.Caption("Hello", 100);
  meeting.Play(kPartMs);
  meeting.Stop();
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Caption("Again", 100);
  meeting.Play(2 * kPartMs);
  meeting.Stop();
}

bool IsInOutputFolder(const std::string& name) { return name.find('/') == std::string::npos; }

// Kills a conversion of `folder` just before its `step`-th rename or removal of a file.
void KillConversionAt(const std::string& folder, int step, const convert_options_t& options = {}) {
  const auto convert = [&] {
    KillAtFileStep(step);
    Convert(folder, options);
  };
  EXPECT_EXIT(convert(), testing::KilledBySignal(SIGKILL), "");
}

// The files of each number once, whole, and nothing else: no raw file, ".tmp" or note.
void ExpectTheTwoSegmentsOnce(const std::string& folder, const std::vector<std::string>& own) {
  std::vector<std::string> files = ListFiles(folder);
  const auto participants = std::ranges::stable_partition(files, IsInOutputFolder);
  EXPECT_EQ(std::vector(files.begin(), participants.begin()), own);
  EXPECT_THAT(std::vector(participants.begin(), participants.end()),
              testing::ElementsAre(testing::MatchesRegex("Audio Record/audio[0-9]+1.m4a"),
                                   testing::MatchesRegex("Audio Record/audio[0-9]+2.m4a")));
  ExpectNamedFilesPlay(folder);
  ExpectVideoLasts(folder, kPartMs, "video1.mp4");
  ExpectVideoLasts(folder, 2 * kPartMs, "video2.mp4");
  EXPECT_THAT(ReadFile(folder + "video2.vtt"), HasSubstr("\nAgain\n"));
}

// Wherever a stop comes, the next run ends with the meeting once: it finishes what is left of a
// number, or makes it again under that number, and finishes a removal of the raw files. In another
// folder the raw files stay, and so does the rule.
TEST(Faults, ARerunAfterAStopAtAnyRenameOrRemovalLeavesEachNumberOnceAndWhole) {
  const std::vector<std::string> own = {"audio1.m4a", "audio2.m4a", "video1.mp4",
                                        "video1.vtt", "video2.mp4", "video2.vtt"};
  test_meeting_t meeting;
  RecordTwoSegments(meeting);
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "into another folder" : "into its own folder");
    const auto outputs = [&](const temp_folder_t& recording, const temp_folder_t& other) {
      return elsewhere ? other.Path() : recording.Path();
    };
    const auto options = [&](const temp_folder_t& other) {
      return convert_options_t{.output_folder = elsewhere ? other.Path() : ""};
    };
    const snapshot_t undisturbed(meeting.Folder());
    const temp_folder_t undisturbed_elsewhere;
    CountFileSteps();
    ASSERT_EQ(Convert(undisturbed.Path(), options(undisturbed_elsewhere)).result, kOk);
    const int steps = FileStepsCounted();
    ExpectTheTwoSegmentsOnce(outputs(undisturbed, undisturbed_elsewhere), own);

    for (int step = 1; step <= steps; ++step) {
      SCOPED_TRACE(step);
      const snapshot_t folder(meeting.Folder());
      const temp_folder_t other;
      KillConversionAt(folder.Path(), step, options(other));
      const conversion_t rerun = Convert(folder.Path(), options(other));
      EXPECT_EQ(rerun.result, kOk);
      EXPECT_EQ(rerun.statuses.back().percent, 100);
      ExpectTheTwoSegmentsOnce(outputs(folder, other), own);
      EXPECT_EQ(HasRawFiles(folder.Path()), elsewhere);
      EXPECT_FALSE(fs::exists(folder / kJournalFileName));
    }
  }
}

// A stop while the raw files go leaves the note that lets a rerun finish; it never reaches the raw
// files of a later meeting, nor those of a conversion that is to keep them.
TEST(Faults, ANoteOfAStoppedRemovalTakesNoOtherRawFiles) {
  test_meeting_t meeting;
  RecordMeeting(meeting);
  const snapshot_t undisturbed(meeting.Folder());
  CountFileSteps();
  ASSERT_EQ(Convert(undisturbed.Path()).result, kOk);

  int removal_stops = 0;
  for (int step = FileStepsCounted(); step > 0; --step) {
    const snapshot_t folder(meeting.Folder());
    KillConversionAt(folder.Path(), step);
    if (!fs::exists(folder / kRemovalFileName)) break;
    SCOPED_TRACE(step);
    ++removal_stops;
    const std::string first_video = ReadFile(folder / "video1.mp4");
    if (HasRawFiles(folder.Path())) {
      const snapshot_t kept(folder.Path());
      const temp_folder_t elsewhere;
      EXPECT_EQ(Convert(kept.Path(), {.output_folder = elsewhere.Path()}).result, kOk);
      ExpectVideoLasts(elsewhere.Path(), 2 * kPartMs);
      EXPECT_EQ(Convert(kept.Path(), {.keep_raw_files = true}).result, kOk);
      EXPECT_TRUE(HasRawFiles(kept.Path()));
      ExpectNamedFilesPlay(kept.Path());
    }

    test_meeting_t later("", folder.Path());
    StartWithAnnsVoice(later);
    later.Play(3 * kPartMs);
    later.Stop();
    EXPECT_FALSE(fs::exists(folder / kRemovalFileName));
    EXPECT_EQ(Convert(folder.Path()).result, kOk);
    EXPECT_TRUE(ReadFile(folder / "video1.mp4") == first_video);
    const std::vector<std::string> videos = NamedOutputs(folder.Path(), "video");
    ASSERT_FALSE(videos.empty());
    ExpectVideoLasts(folder.Path(), 3 * kPartMs, videos.back());
    EXPECT_FALSE(HasRawFiles(folder.Path()));
    EXPECT_FALSE(fs::exists(folder / kRemovalFileName));
  }
  // Before the journal, the event file, the separate sound, the tags, the media file and the note
  // go.
  EXPECT_EQ(removal_stops, 6);
}

// An earlier build's note named only the outputs, and none of the raw files: it allows no removal,
// and is finished only where no raw file is left.
TEST(Faults, ANoteOfAnEarlierFormRemovesNoRawFile) {
  test_meeting_t meeting;
  RecordMeeting(meeting);
  const snapshot_t whole(meeting.Folder());
  ASSERT_EQ(Convert(whole.Path(), {.keep_raw_files = true}).result, kOk);

  for (const bool raw_files_left : {false, true}) {
    SCOPED_TRACE(raw_files_left);
    const snapshot_t folder(whole.Path());
    if (!raw_files_left) {
      for (const std::string& name : {kMedia, kEvents, kVoices, std::string("quexver.tag")}) {
        fs::remove(folder / name);
      }
    }
    WriteFile(folder / kRemovalFileName, "video1.mp4\naudio1.m4a\n");

    const conversion_t conversion = Convert(folder.Path());
    EXPECT_EQ(conversion.result, kOk);
    EXPECT_EQ(conversion.made.empty(), !raw_files_left);
    EXPECT_FALSE(fs::exists(folder / kRemovalFileName));
    EXPECT_FALSE(HasRawFiles(folder.Path()));
    if (raw_files_left) ExpectVideoLasts(folder.Path(), 2 * kPartMs, "video2.mp4");
  }
}

// Under a name that a conversion opens, a pipe would keep it waiting for the other end for ever,
// and a link would lead its writes out of the folder. Neither stops it, nor is followed.
TEST(Faults, APipeOrALinkUnderANameOfTheConversionNeitherHangsItNorLeadsOutOfTheFolder) {
  enum class Odd { kPipe, kLink };
  const struct {
    std::string name;
    Odd kind;
  } cases[] = {
      {"video1.mp4.tmp", Odd::kPipe},
      {"video1.vtt.tmp", Odd::kPipe},
      {"Audio Record/audio01.m4a.tmp", Odd::kPipe},
      {std::string(kRemovalFileName), Odd::kPipe},
      {std::string(kJournalFileName), Odd::kPipe},
      {"video1.mp4.tmp", Odd::kLink},
      {std::string(kRemovalFileName), Odd::kLink},
      {std::string(kJournalFileName), Odd::kLink},
  };
  test_meeting_t meeting;
  StartWithAnnsVoice(meeting);
  meeting.Caption("Hello", 100);
  PlayTwoPartsAndStop(meeting);
  const temp_folder_t outside;
  const std::string kept = "not the converter's\n";

  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    const snapshot_t folder(meeting.Folder());
    fs::create_directory(folder / "Audio Record");
    const std::string path = folder / name;
    WriteFile(outside / "target", kept);
    if (kind == Odd::kPipe) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
      fs::create_symlink(outside / "target", path);
    }

    EXPECT_EQ(Convert(folder.Path()).result, kOk);
    EXPECT_FALSE(HasRawFiles(folder.Path()));
    ExpectNamedFilesPlay(folder.Path());
    EXPECT_EQ(NamedOutputs(folder.Path(), "video").size(), 1u);
    EXPECT_EQ(ReadFile(outside / "target"), kept);
    EXPECT_FALSE(fs::exists(folder / kRemovalFileName));
    EXPECT_FALSE(fs::exists(folder / kJournalFileName));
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
  const auto cut_in_half = [](std::string& bytes) { bytes.resize(bytes.size() / 2); };
  const std::vector<case_t> cases = {
      {"media cut in half", kMedia, cut_in_half},
      {"voices cut in half", kVoices, cut_in_half},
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
  // The participants' pass cannot begin.
  WriteFile(blocked.Folder() + "Audio Record", "");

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

// A recorder of another name may share the folder; one of the same name writes nothing.
// A conversion of the meeting so far would take the numbers of its files.
void ExpectRivalsOfTheFolder(const std::string& folder) {
  EXPECT_EQ(ConvertUnverified(folder), Result(0x5E3, Kind::kFolderInUse));
  EXPECT_EQ(NamedOutputs(folder), std::vector<std::string>());
  test_meeting_t rival("", folder), neighbour("Neighbour", folder);
  qtnStartInfo info = {.time = rival.Now(), .flags = QTN_START_SEPARATE_AUDIO};
  EXPECT_EQ(rival.Recorder().Start(&info), Result(0x3B0, Kind::kFolderInUse));
  EXPECT_EQ(rival.Recorder().Stop(&info), kOk);
  neighbour.Start();
  neighbour.Stop();
}

TEST(Faults, ARecordingKeepsItsFilesForItselfUntilItStops) {
  test_meeting_t meeting;
  StartWithAnnsVoice(meeting);
  meeting.Play(kPartMs);
  ExpectRivalsOfTheFolder(meeting.Folder());
  meeting.Pause(kPauseMs);
  meeting.Play(kPartMs);
  meeting.Stop();

  // One line for each raw file, all from the one Stop.
  EXPECT_EQ(std::ranges::count(ReadFile(meeting.Folder() + "quexver.tag"), '\n'), 3);
  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  ExpectConverted(meeting.Folder());
}

// One byte through a pipe, for two processes to take turns.
struct baton_t : no_copy {
  baton_t() { EXPECT_EQ(pipe(ends), 0); }
  ~baton_t() {
    close(ends[0]);
    close(ends[1]);
  }
  void Pass() const { EXPECT_EQ(write(ends[1], "!", 1), 1); }
  void Take() const {
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 1);
  }

  int ends[2] = {-1, -1};
};

TEST(Faults, ARecordingInAnotherProcessKeepsItsFilesForItselfToo) {
  const temp_folder_t folder;
  const baton_t started, tried;
  // Forked before this process has threads of its own, as the sanitisers require.
  const pid_t recorder = fork();
  if (recorder == 0) {
    test_meeting_t meeting("", folder.Path());
    StartWithAnnsVoice(meeting);
    meeting.Play(kPartMs);
    started.Pass();
    tried.Take();
    meeting.Play(kPartMs);
    meeting.Stop();
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
  }
  started.Take();
  {
    test_meeting_t rival("", folder.Path());
    qtnStartInfo info = {.time = rival.Now()};
    EXPECT_EQ(rival.Recorder().Start(&info), Result(0x3B0, Kind::kFolderInUse));
  }
  tried.Pass();
  int status = 0;
  ASSERT_EQ(waitpid(recorder, &status, 0), recorder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(Convert(folder.Path()).result, kOk);
  ExpectVideoLasts(folder.Path(), 2 * kPartMs);
  EXPECT_FALSE(HasRawFiles(folder.Path()));
}

// Its recorder holds a paused recording as it does a running one, and the meeting goes on.
TEST(Faults, ConvertingAPausedRecordingMakesNothingAndTakesNoFileAway) {
  test_meeting_t meeting;
  StartWithAnnsVoice(meeting);
  meeting.Play(kPartMs);
  qtnStartInfo now = {.time = meeting.Now()};
  ASSERT_EQ(meeting.Recorder().Pause(&now), kOk);
  const std::vector<std::string> before = ListFiles(meeting.Folder());
  EXPECT_EQ(ConvertUnverified(meeting.Folder()), Result(0x5E3, Kind::kFolderInUse));
  EXPECT_EQ(ListFiles(meeting.Folder()), before);

  meeting.Pause(kPauseMs);
  meeting.Play(kPartMs);
  meeting.Stop();
  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  ExpectConverted(meeting.Folder());
  EXPECT_FALSE(fs::exists(meeting.Folder() + "video2.mp4"));
}

}  // namespace
}  // namespace qTarnel
