// What a conversion leaves in the folders and tells the host: the files, the reports, and when the
// raw files go.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "foundation/file_lock.h"
#include "foundation/file_tool.h"
#include "foundation/platform/system_info.h"
#include "foundation/text.h"
#include "pipeline/channel_key.h"
#include "tests/support/command.h"
#include "tests/support/full_disk.h"
#include "tests/support/meeting.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::MatchesRegex;

// Channel keys of the two usual participants. Tests that need more people, or one person on two
// channels, call ChannelOf themselves.
constexpr int32_t kAnn = ChannelOf(1);
constexpr int32_t kBob = ChannelOf(2);
// The tones differ so that a test can tell from the sound alone whose voice a file holds. A third
// tone has to keep clear of both, as the 2000 Hz beep of the mixed audio does.
constexpr double kAnnHertz = 700;
constexpr double kBobHertz = 1100;
// A tone counts as present above 80% of the amplitude it was made with and as absent below 5%. A
// level in between satisfies neither check, so a half-lost or leaking tone fails the test
// whichever way it is asked.
constexpr double kLoud = 0.8 * kToneAmplitude;
constexpr double kQuiet = 0.05 * kToneAmplitude;

// Leaves no usual output name room within the 255 bytes of a file name.
constexpr size_t kLongestFileName = 250;

// Media, events, separate audio and the tag, in the order in which ListFiles returns them: one
// test compares the two lists with EXPECT_EQ, so the order here matters.
const std::vector<std::string> kRawFiles = {"kelvoro_01.quex", "kelvoro_02.quex", "kelvoro_03.quex",
                                            "quexver.tag"};

// Gives the meeting a picture. Tests that look at a video or its captions call this after Start;
// those about participants' audio alone can do without.
void ShowAnn(test_meeting_t& meeting) {
  meeting.AddCamera(kAnn, ColourClip(0xFF0000));
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
}

// The least that gives a file of every kind.
void RecordShortMeeting(test_meeting_t& meeting, int64_t duration_ms = 200,
                        std::string_view caption = "Hello") {
  // Separate audio is asked for so that the recording also has kelvoro_03.quex, which the damage
  // tests change or remove.
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  ShowAnn(meeting);
  meeting.SetUser(kAnn, "Ann");
  meeting.SetTone(kAnn, kAnnHertz);
  // The caption is set after 40 ms, so its cue does not start at zero.
  meeting.Play(40);
  meeting.Caption(caption, 100);
  // The rest of the time, so that the video lasts duration_ms in total: 40 + 160 for the default
  // 200. A caller must therefore ask for at least 40.
  meeting.Play(duration_ms - 40);
  meeting.Stop();
}

// Puts the folder in front of the relative names from ListFiles. The two are joined as plain text,
// so the folder must end in a slash. The order of ListFiles is kept, and callers rely on it to
// find a participant by index.
std::vector<std::string> Paths(const std::string& folder) {
  std::vector<std::string> paths = ListFiles(folder);
  for (std::string& path : paths) path.insert(0, folder);
  return paths;
}

// Opening for reading as well as writing keeps the other bytes of the file; with std::ios::out
// alone the stream would empty it first. The file must exist already, as this mode does not create
// one.
void Overwrite(const std::string& path, uint64_t position, std::string_view bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(position) << bytes;
}

// Equal neighbours pass, so a percentage may be reported twice but may not fall. There must be at
// least one status, since the last one is read.
void ExpectProgressOnlyRises(const std::vector<convert_status_t>& statuses) {
  EXPECT_TRUE(std::ranges::is_sorted(statuses, {}, &convert_status_t::percent));
  EXPECT_EQ(statuses.back().percent, 100);
}

TEST(Conversion, AWholeMeetingBecomesItsFilesAndLeavesNothingElse) {
  constexpr double kBeepHertz = 2000;
  test_meeting_t meeting("Weekly");
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  ShowAnn(meeting);
  meeting.SetUser(kAnn, "Ann Lee");
  // The slash and the tab cannot stay in the file name; each becomes an underscore, which gives
  // "Bob__" below.
  meeting.SetUser(kBob, "Bob/\t");
  meeting.SetTone(kAnn, kAnnHertz);
  meeting.Play(400);
  // Ann stops here, at 400 ms, and is not heard again, yet her file must still run to the end of
  // the first part. With no tone in the second part she gets no file numbered 2.
  meeting.SetTone(kAnn, std::nullopt);
  // Paused time takes no room in the outputs: the caption set after it starts at 400 + 200 = 600
  // ms, not at 5600.
  meeting.Pause(5000);
  meeting.Play(200);
  meeting.Caption("Beep", 300);
  meeting.SetTone(QTN_MIXED_AUDIO, kBeepHertz);
  // Bob is first heard at 600 ms, so his file has to begin with silence to line up with Ann's. His
  // tone is not cleared before the second start, which is why he has a file there too.
  meeting.SetTone(kBob, kBobHertz);
  meeting.Play(300);
  meeting.SetTone(QTN_MIXED_AUDIO, 0);
  meeting.Play(300);
  meeting.Stop();

  // A second start in the same folder gives a second set of files, numbered 2, whose times begin
  // again at zero.
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  ShowAnn(meeting);
  meeting.Play(120);
  meeting.Caption("Bye", 200);
  meeting.Play(280);
  meeting.Stop();

  const conversion_t conversion =
      Convert(meeting.Folder(), {.name = "Weekly", .configure = [](qtnITarnel& converter) {
                                   qtnPathInfo suffix = PathInfo("_x");
                                   converter.Set(QTN_CONVERT_SET_NAME_SUFFIX, &suffix);
                                 }});
  EXPECT_EQ(conversion.result, kOk);
  // The last status describes the ending and names the first sound file, although a second one was
  // made.
  ExpectProgressOnlyRises(conversion.statuses);
  EXPECT_EQ(conversion.statuses.back().path.text, meeting.Folder());
  EXPECT_STREQ(conversion.statuses.back().audio_name.text, "Weekly_audio1_x.m4a");
  EXPECT_EQ(ReadLogs(), "");
  // The list is exact, so it also shows that the raw files are gone after a conversion that
  // succeeded without doubt.
  ASSERT_THAT(ListFiles(meeting.Folder()),
              testing::UnorderedElementsAre(
                  MatchesRegex("Audio Record/Weekly_audioAnnLee[0-9]+1_x.m4a"),
                  MatchesRegex("Audio Record/Weekly_audioBob__[0-9]+1_x.m4a"),
                  MatchesRegex("Audio Record/Weekly_audioBob__[0-9]+2_x.m4a"),
                  "Weekly_audio1_x.m4a", "Weekly_audio2_x.m4a", "Weekly_video1_x.mp4",
                  "Weekly_video1_x.vtt", "Weekly_video2_x.mp4", "Weekly_video2_x.vtt"));

  const std::string base = meeting.Folder() + "Weekly_";
  // The first part played 400 + 200 + 300 + 300 = 1200 ms and the second 120 + 280 = 400.
  EXPECT_NEAR(ProbeMedia(base + "video1_x.mp4").video->duration_ms, 1200, 40);
  EXPECT_NEAR(ProbeMedia(base + "video2_x.mp4").video->duration_ms, 400, 40);
  EXPECT_EQ(ReadFile(base + "video1_x.vtt"), "WEBVTT\n\n\n00:00:00.600 --> 00:00:00.900\nBeep\n\n");
  EXPECT_EQ(ReadFile(base + "video2_x.vtt"), "WEBVTT\n\n\n00:00:00.120 --> 00:00:00.320\nBye\n\n");
  // The beep sounds from 600 to 900 ms in the mixed audio. The windows stop short of those edges,
  // because a lossy encoder smears a sudden change. The sound inside the video and the sound file
  // must both have it in the same place.
  for (const char* name : {"video1_x.mp4", "audio1_x.m4a"}) {
    const sound_t sound = DecodeSound(base + name);
    EXPECT_LT(sound.Level(kBeepHertz, 0, 590), kQuiet);
    EXPECT_GT(sound.Level(kBeepHertz, 680, 890), kLoud);
    EXPECT_LT(sound.Level(kBeepHertz, 1000, 1200), kQuiet);
  }

  const std::vector<std::string> own = Paths(meeting.Folder() + "Audio Record/");
  const sound_t ann = DecodeSound(own[0]);
  // The digits between a participant's name and the number are not known here, so Bob's two files
  // can sort either way. The ending tells which belongs to the first part.
  const sound_t bob = DecodeSound(own[1].ends_with("1_x.m4a") ? own[1] : own[2]);
  EXPECT_NEAR(ann.DurationMs(), 1200, 100);
  // Bob spoke 600 ms later than Ann, yet both files must have the same length, or they would not
  // line up when played together.
  EXPECT_NEAR(ann.DurationMs(), bob.DurationMs(), 40);
  EXPECT_GT(ann.Level(kAnnHertz, 100, 400), kLoud);
  EXPECT_GT(bob.Level(kBobHertz, 700, 1200), kLoud);
  EXPECT_LT(bob.Level(kBobHertz, 0, 580), kQuiet);
  EXPECT_LT(bob.Level(kAnnHertz, 0, 1200), kQuiet);
  // Samples from 0.6 s onwards, 200 ms after Ann stopped; at 32000 samples a second that is from
  // index 19200. The peak is checked rather than the level of one tone, so noise of another
  // frequency would be noticed too.
  const std::span anns_silence = std::span(ann.samples).subspan(ann.sample_rate * 6 / 10);
  EXPECT_LT(std::ranges::max(anns_silence), 10);
}

TEST(Conversion, ParticipantsLineUpWhateverTheirFormatAndRhythm) {
  test_meeting_t meeting;
  meeting.SetPaced(false);
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  meeting.SetUser(kAnn, "Ann");
  meeting.SetUser(kBob, "Bob");
  // Pushes one packet of 10 ms of silence. At 48000 Hz in stereo that is 480 * 2 * 2 = 1920 bytes,
  // at 32000 Hz in mono 640.
  const auto push = [&](audio_side_info_t side) {
    const std::vector<uint8_t> pcm(side.sample_rate / 100 * side.channels * sizeof(int16_t));
    meeting.Push(QTN_MEDIA_PCM, pcm, BytesOf(side));
  };
  // Ann is in another format than the meeting and then falls silent; Bob's packets come in pairs.
  push({48000, kAnn, 2});
  // Each turn hands over both packets at once and then lets their 20 ms pass, so Bob's sound keeps
  // up with the meeting on average though not packet by packet. The 60 turns make 1200 ms.
  for (int pair = 0; pair < 60; ++pair) {
    push({32000, kBob, 1});
    push({32000, kBob, 1});
    meeting.Play(20);
  }
  meeting.Stop();

  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadLogs(), "");
  const std::vector<std::string> own = Paths(meeting.Folder() + "Audio Record/");
  ASSERT_EQ(own.size(), 2);
  // Ann sorts first. Her file keeps her own two channels.
  EXPECT_EQ(ProbeMedia(own[0]).audio->channels, 2);
  // Ann sent a single packet of 10 ms, so nearly all of her file has to be filled in. Gaps between
  // Bob's pairs must not be filled as well, or his file would grow past the limit.
  for (const std::string& path : own) EXPECT_NEAR(DecodeSound(path).DurationMs(), 1250, 50) << path;
}

TEST(Conversion, AParticipantWhoRejoinsUnderAnotherChannelKeepsOneFile) {
  test_meeting_t meeting;
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  for (const int32_t channel : {ChannelOf(1), ChannelOf(7)}) {
    // The same identity on both channels is what joins them. The call that follows gives the name
    // that is shown in the file name.
    meeting.SetUser(channel, "user-17", {}, {.kind = QTN_USER_IDENTITY});
    meeting.SetUser(channel, "Ann");
    meeting.SetTone(channel, kAnnHertz);
    meeting.Play(300);
    meeting.SetTone(channel, std::nullopt);
  }
  meeting.Stop();

  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  const std::vector<std::string> own = Paths(meeting.Folder() + "Audio Record/");
  ASSERT_THAT(own, ElementsAre(HasSubstr("/audioAnn")));
  // The window crosses the change of channel at 300 ms, so the one file has to hold the sound from
  // before and after it.
  EXPECT_GT(DecodeSound(own[0]).Level(kAnnHertz, 100, 600), kLoud);
}

TEST(Conversion, ParticipantsWhoseNamesDoNotFitKeepAWholeFileEach) {
  test_meeting_t meeting;
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  ShowAnn(meeting);
  meeting.SetUser(kAnn, "Ann");
  meeting.SetUser(kBob, "Bob");
  meeting.SetTone(kAnn, kAnnHertz);
  meeting.SetTone(kBob, kBobHertz);
  meeting.Play(1000);
  meeting.Stop();

  // Names are counted in bytes: 80 of these leave room for the meeting's files only.
  std::string suffix;
  // The character takes three bytes in UTF-8, so the suffix is 240 bytes long. "video1" and ".mp4"
  // bring it to 250, within the 255 allowed. "audioAnn", the number and ".m4a" come to 253 before
  // the participant's digits are added, which is too much.
  for (int character = 0; character < 80; ++character) suffix += "\u4f1a";
  EXPECT_EQ(Convert(meeting.Folder(), {.configure =
                                           [&](qtnITarnel& converter) {
                                             qtnPathInfo text = PathInfo(suffix);
                                             converter.Set(QTN_CONVERT_SET_NAME_SUFFIX, &text);
                                           }})
                .result,
            kOk);
  EXPECT_TRUE(fs::exists(meeting.Folder() + "video1" + suffix + ".mp4"));
  const std::string own = meeting.Folder() + "Audio Record/";
  // The fallback name is the same for everybody, so the second file gets "_1" rather than
  // replacing the first.
  ASSERT_THAT(ListFiles(own), ElementsAre("audio_only.m4a", "audio_only_1.m4a"));
  for (const char* name : {"audio_only.m4a", "audio_only_1.m4a"}) {
    ExpectDecodesSilently(own + name);
    EXPECT_NEAR(DecodeSound(own + name).DurationMs(), 1000, 100) << name;
  }
  // Whichever finished first, each holds one participant.
  const sound_t first = DecodeSound(own + "audio_only.m4a");
  const sound_t second = DecodeSound(own + "audio_only_1.m4a");
  // As it is unknown which file is Ann's, the levels are added: one loud file is enough to pass.
  // The smaller level must then be quiet, which shows that her sound did not end up in both.
  EXPECT_GT(first.Level(kAnnHertz, 200, 900) + second.Level(kAnnHertz, 200, 900), kLoud);
  EXPECT_GT(first.Level(kBobHertz, 200, 900) + second.Level(kBobHertz, 200, 900), kLoud);
  EXPECT_LT(std::min(first.Level(kAnnHertz, 200, 900), second.Level(kAnnHertz, 200, 900)), kQuiet);
}

TEST(Conversion, ParticipantsBeyondThe81stGetNoFileAndKeepTheRawFiles) {
  test_meeting_t meeting;
  meeting.Start(QTN_START_SEPARATE_AUDIO);
  // Two more participants than there can be files.
  for (int32_t participant = 1; participant <= 83; ++participant) {
    meeting.SetTone(ChannelOf(participant), kAnnHertz);
  }
  meeting.Play(20);
  meeting.Stop();

  // The participants left out do not make the conversion fail. The log and the raw files that stay
  // behind are the signs that something is not in the outputs.
  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ListFiles(meeting.Folder() + "Audio Record/").size(), 81);
  EXPECT_THAT(ReadLogs(), HasSubstr("[1S815]:TooManySeparateAudioFiles."));
  EXPECT_THAT(ListFiles(meeting.Folder()), IsSupersetOf(kRawFiles));
}

TEST(Conversion, AStartWithoutMediaDoesNotCostTheRestOfTheMeeting) {
  test_meeting_t meeting;
  // This start uses up the number 1 though it yields no video, so the files of the next one are
  // numbered 2.
  meeting.Start();
  meeting.Stop();
  meeting.Start();
  // A pause before the first picture does not count either: the caption starts at 40 ms and the
  // video lasts 40 + 360.
  meeting.Pause(1000);
  ShowAnn(meeting);
  meeting.Play(40);
  meeting.Caption("Hello", 100);
  meeting.Play(360);
  meeting.Stop();

  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_NEAR(ProbeMedia(meeting.Folder() + "video2.mp4").video->duration_ms, 400, 40);
  EXPECT_THAT(ReadFile(meeting.Folder() + "video2.vtt"), HasSubstr("00:00:00.040 --> "));
}

// Captions of one time come a millisecond apart, and one too long for the event file is cut.
TEST(Conversion, EveryCaptionReachesTheWebVttFileInTheOrderGiven) {
  test_meeting_t meeting;
  meeting.Start();
  ShowAnn(meeting);
  meeting.Play(40);
  // Set at 40 ms without any time passing, so the cues start at 40, 41 and 42 ms. Their ends move
  // along with them, and each keeps its length of 500 ms.
  for (const char* text : {"one", "two", "three"}) meeting.Caption(text, 500);
  meeting.Play(1000);
  for (const char* text : {"a", "b", "c", "d"}) meeting.Caption(text, 200);
  meeting.Play(1000);
  // Set at 2040 ms and cut to 65,535 ms, the largest number that 16 bits hold, so the cue ends at
  // 67,575 ms.
  meeting.Caption("long", 70'000);
  // The meeting goes on to 68,040 ms, past the end of the cut caption. That way the cue's end
  // comes from the cut and not from the end of the recording.
  meeting.Play(66'000);
  meeting.Stop();

  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  EXPECT_EQ(ReadFile(meeting.Folder() + "video1.vtt"),
            "WEBVTT\n\n\n"
            "00:00:00.040 --> 00:00:00.540\none\n\n"
            "00:00:00.041 --> 00:00:00.541\ntwo\n\n"
            "00:00:00.042 --> 00:00:00.542\nthree\n\n"
            "00:00:01.040 --> 00:00:01.240\na\n\n"
            "00:00:01.041 --> 00:00:01.241\nb\n\n"
            "00:00:01.042 --> 00:00:01.242\nc\n\n"
            "00:00:01.043 --> 00:00:01.243\nd\n\n"
            "00:00:02.040 --> 00:01:07.575\nlong\n\n");
}

// The writer takes captions while the host still sets more of their time; and a host's text need
// not be UTF-8, which a WebVTT file must be.
TEST(Conversion, CaptionsOfOneTimeSetWhileTheWriterTakesThemKeepTheirOrderAndEveryCueReads) {
  // The 500 captions start from 40 to 539 ms. Their number must stay below 960, or the
  // milliseconds would need a fourth digit and the text built below would no longer be a valid
  // time.
  constexpr int kBatches = 10;
  constexpr int kPerBatch = 50;
  test_meeting_t meeting;
  meeting.Start();
  ShowAnn(meeting);
  meeting.Play(40);
  const std::string events = meeting.Folder() + "kelvoro_02.quex";
  std::string expected;
  for (int batch = 0; batch < kBatches; ++batch) {
    // Read before the batch is set; read later, it might already include the batch, and the wait
    // below would have nothing to see.
    const uintmax_t before = fs::file_size(events);
    for (int i = 0; i < kPerBatch; ++i) {
      const int number = batch * kPerBatch + i;
      meeting.Caption("same" + std::to_string(number), 1000);
      expected +=
          Format("00:00:00.%03d --> 00:00:01.%03d\nsame%d\n\n", 40 + number, 40 + number, number);
    }
    // Growth of the event file shows that the writer has begun to take this batch. The next one is
    // then set with no time played in between, so captions of one time reach the writer in several
    // goes.
    ASSERT_TRUE(WaitUntil([&] { return fs::file_size(events) > before; }));
  }
  // Moves on to 1040 ms, clear of the last start at 539, so that the next captions are counted
  // from a new time.
  meeting.Play(1000);
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and b is one.
  for (const char* text : {"a\xFF"
                           "b",
                           "\xED\xA0\x80", "\xC0\xAF", "cut \xE2\x82"}) {
    meeting.Caption(text, 100);
  }
  meeting.Play(1000);
  meeting.Stop();

  EXPECT_EQ(Convert(meeting.Folder()).result, kOk);
  const std::string vtt = ReadFile(meeting.Folder() + "video1.vtt");
  // U+FFFD, the replacement character, in UTF-8. The surrogate gives three of them and the
  // overlong form two, one for each byte, while the sequence cut short at the end gives one for
  // its two bytes.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(vtt, "WEBVTT\n\n\n" + expected + "00:00:01.040 --> 00:00:01.140\na" + r +
                     "b\n\n"
                     "00:00:01.041 --> 00:00:01.141\n" +
                     r + r + r +
                     "\n\n"
                     "00:00:01.042 --> 00:00:01.142\n" +
                     r + r +
                     "\n\n"
                     "00:00:01.043 --> 00:00:01.143\ncut " +
                     r + "\n\n");
  // A second opinion on the file from a reader that is not part of the project. It prints a line
  // for each cue, 10 * 50 + 4 = 504, and must have nothing to warn about.
  const command_result_t cues =
      RunCommand({"ffprobe", "-v", "warning", "-show_entries", "packet=pts", "-of", "csv",
                  meeting.Folder() + "video1.vtt"});
  EXPECT_EQ(cues.err, "");
  EXPECT_EQ(std::ranges::count(cues.out, '\n'), kBatches * kPerBatch + 4);
}

// Something done to a finished recording, or to the way it is converted.
struct mishap_t {
  const char* what;
  // Runs on a copy of the recording before it is converted, and may change the files, the options
  // or the surroundings.
  std::function<void(const std::string& folder, convert_options_t& options)> arrange;
  Kind reported = Kind::kOk;
  // Text that the log must contain. Null means that nothing may be logged, which is checked as
  // well.
  const char* logged = nullptr;
};

// Records once and converts a fresh copy for each mishap, so that no mishap sees the files another
// has changed. What is left of the recording must outlast the conversion, whether that succeeds or
// fails.
void ExpectRawFilesSurvive(const std::vector<mishap_t>& mishaps) {
  test_meeting_t meeting;
  RecordShortMeeting(meeting);
  for (const mishap_t& mishap : mishaps) {
    SCOPED_TRACE(mishap.what);
    const temp_folder_t folder;
    fs::copy(meeting.Folder(), folder.Path());
    convert_options_t options;
    mishap.arrange(folder.Path(), options);
    // Listed after the mishap, since that may remove or add files itself. The files present now
    // must still be there afterwards; outputs may join them.
    const std::vector<std::string> before = ListFiles(folder.Path());

    EXPECT_EQ(KindOf(Convert(folder.Path(), options).result), mishap.reported);
    EXPECT_THAT(ListFiles(folder.Path()), IsSupersetOf(before));
    if (mishap.logged != nullptr) {
      EXPECT_THAT(ReadLogs(), HasSubstr(mishap.logged));
    } else {
      EXPECT_EQ(ReadLogs(), "");
    }
    // Clears what this mishap logged and any preference it set. A "CleanTemp=0" left behind would
    // keep the raw files for the mishaps after it and hide a failure there.
    fs::remove_all(GetDiagnosticReportsDir());
    fs::remove_all(GetPreferencesDir());
  }
}

// Overwrites four bytes in the second half of a file and leaves its size alone, so what comes
// before can still be converted. The name is captured by value because the returned function runs
// after this one has ended.
auto Damage(std::string name) {
  return [name](const std::string& folder, convert_options_t& options) {
    const size_t middle = fs::file_size(folder + name) / 2;
    // The search begins in the middle of the file, and the file must hold these bytes from there
    // on, as there is no check for a failed search.
    Overwrite(folder + name, ReadFile(folder + name).find("\x58\xF1\x05\x2C", middle), "????");
    // A changed file would otherwise be refused by the verification, as "changed" below shows,
    // before the damage itself is met.
    options.skip_verification = true;
  };
}

// Zeros after the end, as a crash of the file system may leave them; or in place of the file.
auto ZerosAtTheEnd(std::string name, bool in_place) {
  return [name, in_place](const std::string& folder, convert_options_t& options) {
    const std::string path = folder + name;
    // Emptied first, so that the file consists of zeros throughout; otherwise they follow the
    // content.
    if (in_place) fs::resize_file(path, 0);
    // Growing a file this way fills the new part with zeros, here 4 MiB.
    fs::resize_file(path, fs::file_size(path) + (4 << 20));
    // Damage to the tag file is met in the verification, which therefore has to run in that case.
    options.skip_verification = name != "quexver.tag";
  };
}

TEST(Conversion, ARefusedFolderReachesTheHostAndKeepsItsFiles) {
  // Lives outside the mishap that sets it, because the conversion starts after that function has
  // returned. It stays in force until the test ends, so "no room" has to remain the last mishap.
  std::optional<free_space_t> free_space;
  ExpectRawFilesSurvive({
      {"no event file", [](auto& folder, auto&) { fs::remove(folder + "kelvoro_02.quex"); },
       Kind::kRawFilesMissing, "[Z1915]"},
      {"no tag file", [](auto& folder, auto&) { fs::remove(folder + "quexver.tag"); },
       Kind::kVerificationFailed, "[Z1915]"},
      {"changed", [](auto& folder, auto&) { fs::resize_file(folder + "kelvoro_03.quex", 2000); },
       Kind::kVerificationFailed, "[Z1915]"},
      {"no separate-audio file",
       [](auto& folder, auto&) { fs::remove(folder + "kelvoro_03.quex"); },
       Kind::kVerificationFailed, "[Z1915]"},
      {"ten bytes",
       [](auto& folder, auto& options) {
         // Without skipping the verification this would end as "changed" does and never get to the
         // code that reads the file.
         fs::resize_file(folder + "kelvoro_01.quex", 10);
         options.skip_verification = true;
       },
       Kind::kDamagedRecording, "[Z1915]"},
      {"no records",
       [](auto& folder, auto& options) {
         // Long enough to get further than the ten bytes above, so the refusal has another result
         // and another entry in the log.
         fs::resize_file(folder + "kelvoro_01.quex", 500);
         options.skip_verification = true;
       },
       Kind::kBadSize, "[S504]"},
      {"media that end in damage", ZerosAtTheEnd("kelvoro_01.quex", false), Kind::kDamagedRecording,
       "[S504]"},
      {"media that are all damage", ZerosAtTheEnd("kelvoro_01.quex", true), Kind::kDamagedRecording,
       "[S504]"},
      {"separate audio that is all damage", ZerosAtTheEnd("kelvoro_03.quex", true),
       Kind::kDamagedRecording, "[1S173]"},
      {"a tag file that ends in damage", ZerosAtTheEnd("quexver.tag", false),
       Kind::kDamagedRecording, "[Z1915]"},
      {"no room", [&](auto&, auto&) { free_space.emplace(200); }, Kind::kLowDiskSpace, "[Z1915]"},
  });
}

// These conversions all succeed. The first three log nothing, while the damaged ones log what was
// lost; in either case the recording must stay.
TEST(Conversion, KeepsTheRawFilesWhenAskedOrInDoubt) {
  ExpectRawFilesSurvive({
      {"the host asks", [](auto&, auto& options) { options.keep_raw_files = true; }},
      {"the user asks",
       [](auto&, auto&) { WriteFile(GetPreferencesDir() + "preferences", "CleanTemp=0\n"); }},
      {"an output has its fallback name",
       [](auto&, auto& options) {
         options.configure = [](qtnITarnel& converter) {
           // "video1", 250 bytes of suffix and ".mp4" make 260 bytes, more than a file name may
           // have, so even the video needs its fallback name.
           qtnPathInfo suffix = PathInfo(std::string(kLongestFileName, 'x'));
           converter.Set(QTN_CONVERT_SET_NAME_SUFFIX, &suffix);
         };
       }},
      {"damaged media", Damage("kelvoro_01.quex"), Kind::kOk, "[S504]"},
      {"damaged events", Damage("kelvoro_02.quex"), Kind::kOk, "[H"},
      {"damaged separate audio", Damage("kelvoro_03.quex"), Kind::kOk, "[1S173]"},
  });
}

TEST(Conversion, AFileThatCannotBeWrittenReachesTheHostAndKeepsTheRawFiles) {
  // A plain file stands where the folder for the participants' files should be, so none of them
  // can be opened. That file belongs to the user and must survive too.
  ExpectRawFilesSurvive({
      {"participant", [](auto& folder, auto&) { WriteFile(folder + "Audio Record", ""); },
       Kind::kNotOpen, "[Z1944]"},
  });
}

// What a folder holds besides the raw files, by relative path, with each file's bytes.
std::map<std::string, std::string> Outputs(const std::string& folder) {
  std::map<std::string, std::string> outputs;
  for (const std::string& name : ListFiles(folder)) {
    if (std::ranges::find(kRawFiles, name) == kRawFiles.end())
      outputs[name] = ReadFile(folder + name);
  }
  return outputs;
}

TEST(Conversion, ALaterConversionIntoTheFolderReplacesNoEarlierFile) {
  test_meeting_t meeting;
  RecordShortMeeting(meeting);
  const std::string& folder = meeting.Folder();
  // The raw files are kept so that the same recording can be converted a second time.
  EXPECT_EQ(Convert(folder, {.keep_raw_files = true}).result, kOk);
  const std::map<std::string, std::string> first = Outputs(folder);

  // The same raw files again, and then another meeting recorded into the folder.
  EXPECT_EQ(Convert(folder).result, kOk);
  EXPECT_THAT(ListFiles(folder), testing::Not(testing::Contains("kelvoro_01.quex")));
  // Recorded once the raw files are gone, as the new recording uses the same raw file names.
  test_meeting_t later("", folder);
  RecordShortMeeting(later);
  const conversion_t conversion = Convert(folder);
  EXPECT_EQ(conversion.result, kOk);
  EXPECT_STREQ(conversion.statuses.back().video_name.text, "video3.mp4");
  EXPECT_STREQ(conversion.statuses.back().audio_name.text, "audio3.m4a");
  EXPECT_EQ(ReadLogs(), "");

  const std::map<std::string, std::string> all = Outputs(folder);
  // The bytes are compared inside EXPECT_TRUE so that a failure prints the name and not two whole
  // media files. A file that has vanished makes at() throw, which fails the test as well.
  for (const auto& [name, bytes] : first) EXPECT_TRUE(all.at(name) == bytes) << name;
  // Each meeting's participants carry its number too.
  EXPECT_THAT(ListFiles(folder), testing::UnorderedElementsAre(
                                     MatchesRegex("Audio Record/audioAnn[0-9]+1.m4a"),
                                     MatchesRegex("Audio Record/audioAnn[0-9]+2.m4a"),
                                     MatchesRegex("Audio Record/audioAnn[0-9]+3.m4a"), "audio1.m4a",
                                     "audio2.m4a", "audio3.m4a", "video1.mp4", "video1.vtt",
                                     "video2.mp4", "video2.vtt", "video3.mp4", "video3.vtt"));
  for (const char* name : {"video3.mp4", "audio3.m4a"}) ExpectDecodesSilently(folder + name);
  EXPECT_THAT(ReadFile(folder + "video3.vtt"), HasSubstr("Hello"));
}

TEST(Conversion, TwoConversionsIntoOneFolderAtOnceEachGetTheirOwnFiles) {
  test_meeting_t here, there;
  // The lengths differ widely so that a video can be recognised by its duration, with 800 ms as
  // the midpoint between 400 and 1200.
  RecordShortMeeting(here, 400, "Here");
  RecordShortMeeting(there, 1200, "There");
  std::future<result_t> converting_there = std::async(std::launch::async, [&] {
    return Convert(there.Folder(), {.output_folder = here.Folder()}).result;
  });
  EXPECT_EQ(Convert(here.Folder()).result, kOk);
  // Waits for the other converter; until then the folder may still change and must not be looked
  // at.
  EXPECT_EQ(converting_there.get(), kOk);
  EXPECT_EQ(ReadLogs(), "");

  // Each meeting's files carry its own number, whichever converter claimed which first.
  const std::string& folder = here.Folder();
  EXPECT_THAT(ListFiles(folder + "Audio Record/"),
              testing::UnorderedElementsAre(MatchesRegex("audioAnn[0-9]+1.m4a"),
                                            MatchesRegex("audioAnn[0-9]+2.m4a")));
  for (const char* number : {"1", "2"}) {
    const std::string video = folder + "video" + number + ".mp4";
    const std::string sound = folder + "audio" + number + ".m4a";
    ExpectDecodesSilently(video);
    ExpectDecodesSilently(sound);
    const int64_t duration_ms = ProbeMedia(video).video->duration_ms;
    // Catches a sound file paired with the other meeting's video: their lengths would be 800 ms
    // apart, ten times what is allowed.
    EXPECT_NEAR(ProbeMedia(sound).audio->duration_ms, duration_ms, 80) << number;
    EXPECT_THAT(ReadFile(folder + "video" + number + ".vtt"),
                HasSubstr(duration_ms > 800 ? "\nThere\n" : "\nHere\n"));
  }
}

// A file, a folder, a writer's unfinished file or a link that leads nowhere in the way of a name.
// All of the meeting's files move on together, so that none is paired with another meeting's.
TEST(Conversion, ANameInUseMovesAllOfTheMeetingsFilesToTheNextNumber) {
  const struct {
    const char* what;
    // A folder for a name that ends in '/', another writer's file for one that ends in ".tmp", else
    // a link.
    std::vector<std::string> in_the_way;
    // The main outputs in the order of ListFiles, together with the links and unfinished files
    // that were in the way. The participants' files are checked separately.
    std::vector<std::string> made;
    std::string number;  // of the meeting
  } cases[] = {
      {"video", {"video1.mp4/"}, {"audio2.m4a", "video2.mp4", "video2.vtt"}, "2"},
      {"captions", {"video1.vtt/"}, {"audio2.m4a", "video2.mp4", "video2.vtt"}, "2"},
      {"sound",
       {"audio1.m4a/", "audio2.m4a.tmp/"},
       {"audio3.m4a", "video3.mp4", "video3.vtt"},
       "3"},
      {"another writer's video",
       {"video1.mp4.tmp"},
       {"audio2.m4a", "video1.mp4.tmp", "video2.mp4", "video2.vtt"},
       "2"},
      {"video link", {"video1.mp4"}, {"audio2.m4a", "video1.mp4", "video2.mp4", "video2.vtt"}, "2"},
      {"captions link",
       {"video1.vtt"},
       {"audio2.m4a", "video1.vtt", "video2.mp4", "video2.vtt"},
       "2"},
      {"sound link", {"audio1.m4a"}, {"audio1.m4a", "audio2.m4a", "video2.mp4", "video2.vtt"}, "2"},
  };
  // In the "sound" case number 1 is taken by a folder with the final name and number 2 by a folder
  // with the name of the unfinished file. Either is enough to rule a number out, so the meeting
  // becomes 3.
  test_meeting_t meeting;
  RecordShortMeeting(meeting);
  for (const auto& [what, in_the_way, made, number] : cases) {
    SCOPED_TRACE(what);
    const temp_folder_t folder;
    fs::copy(meeting.Folder(), folder.Path());
    std::vector<std::unique_ptr<file_lock_t>> writers;
    for (const std::string& name : in_the_way) {
      if (name.ends_with('/')) {
        // The file inside shows afterwards that the folder was neither emptied nor replaced.
        WriteFile(folder / name + "mine", "kept");
      } else if (name.ends_with(".tmp")) {
        WriteFile(folder / name, "kept");
        // The lock stands for a writer still at work. It is held until the end of this case,
        // throughout the conversion.
        writers.push_back(std::make_unique<file_lock_t>(folder / name));
        ASSERT_TRUE(writers.back()->TryLockExclusivelyForSure());
      } else {
        // fs::exists follows a link and would call this name free, since the target does not
        // exist. The check below therefore asks for the link itself.
        fs::create_symlink(folder / "nowhere", folder / name);
      }
    }

    EXPECT_EQ(Convert(folder.Path()).result, kOk);
    EXPECT_EQ(ReadLogs(), "");
    for (const std::string& name : in_the_way) {
      const bool kept = name.ends_with('/')      ? ReadFile(folder / name + "mine") == "kept"
                        : name.ends_with(".tmp") ? ReadFile(folder / name) == "kept"
                                                 : fs::is_symlink(folder / name);
      EXPECT_TRUE(kept) << name;
    }
    std::vector<std::string> main_outputs = ListFiles(folder.Path());
    // Leaves out the participants' files, whose digits are not known here, and the files put into
    // the folders above.
    std::erase_if(main_outputs, [&](const std::string& name) {
      return name.starts_with("Audio Record/") || name.ends_with("/mine");
    });
    EXPECT_EQ(main_outputs, made);
    EXPECT_THAT(ListFiles(folder / "Audio Record"),
                ElementsAre(MatchesRegex("audioAnn[0-9]+" + number + ".m4a")));
  }
}

// A host of an older build may take any message but the report text for a status block.
TEST(Conversion, NamesItsFilesToTheHostOnlyWhenAsked) {
  test_meeting_t meeting;
  RecordShortMeeting(meeting);
  for (const int32_t asked : {1, 0}) {
    SCOPED_TRACE(asked);
    const temp_folder_t folder;
    fs::copy(meeting.Folder(), folder.Path());
    convert_options_t options;
    // The captured number is read while Convert runs, so it must outlive that call, as the loop
    // variable does.
    options.configure = [&](qtnITarnel& converter) {
      int32_t value = asked;
      EXPECT_EQ(converter.Set(QTN_CONVERT_SET_REPORT_FILES, &value), kOk);
    };

    const conversion_t conversion = Convert(folder.Path(), options);
    EXPECT_EQ(conversion.result, kOk);
    std::vector<std::string> named;
    for (const std::string& path : conversion.made)
      named.push_back(path.substr(folder.Path().size()));
    if (asked != 0) {
      // The two lists must match exactly: a file that was not named fails the test, and so does a
      // name without a file.
      EXPECT_THAT(named, testing::UnorderedElementsAreArray(ListFiles(folder.Path())));
    } else {
      EXPECT_THAT(named, testing::IsEmpty());
    }
  }
}

TEST(Conversion, KeepsTheRawFilesWhenTheDiskFills) {
  test_meeting_t meeting;
  RecordShortMeeting(meeting, 1000);
  // Set after the recording is made, as the limit would otherwise hit the raw files too. It lasts
  // until the end of the test.
  const file_size_limit_t limit(1500);
  EXPECT_TRUE(Failed(Convert(meeting.Folder()).result));
  EXPECT_THAT(ListFiles(meeting.Folder()), IsSupersetOf(kRawFiles));
  // A name without ".tmp" promises a finished file, so an output that could not be completed must
  // not appear under it.
  EXPECT_FALSE(fs::exists(meeting.Folder() + "video1.mp4"));
  EXPECT_FALSE(fs::exists(meeting.Folder() + "audio1.m4a"));
}

TEST(Conversion, IntoAnotherFolderRemovesNeitherFoldersRecording) {
  test_meeting_t meeting, neighbour;
  RecordShortMeeting(meeting);
  // The neighbour's raw files have the same names, so clearing up in the wrong folder would
  // destroy a recording that was not converted.
  RecordShortMeeting(neighbour);
  EXPECT_EQ(Convert(meeting.Folder(), {.output_folder = neighbour.Folder()}).result, kOk);
  // An exact comparison: nothing may be written next to the source either.
  EXPECT_EQ(ListFiles(meeting.Folder()), kRawFiles);
  EXPECT_THAT(ListFiles(neighbour.Folder()), IsSupersetOf(kRawFiles));
  EXPECT_TRUE(fs::exists(neighbour.Folder() + "video1.mp4"));
}

TEST(Conversion, ARecordingCutOffMidRecordConvertsUpToTheCut) {
  test_meeting_t meeting;
  RecordShortMeeting(meeting, 1000);
  const std::string media = meeting.Folder() + "kelvoro_01.quex";
  // Half of the media remains, hence about 500 of the 1000 ms below.
  fs::resize_file(media, fs::file_size(media) / 2 + 1);
  // The missing tag and the shortened file would each fail the verification, so the conversion is
  // told to skip it.
  fs::remove(meeting.Folder() + "quexver.tag");

  const conversion_t conversion = Convert(meeting.Folder(), {.skip_verification = true});
  EXPECT_EQ(conversion.result, kOk);
  ExpectProgressOnlyRises(conversion.statuses);
  ExpectDecodesSilently(meeting.Folder() + "video1.mp4");
  EXPECT_NEAR(ProbeMedia(meeting.Folder() + "video1.mp4").video->duration_ms, 500, 60);
}

TEST(Conversion, EveryQueuedFolderReportsItsOwnEnding) {
  // The folder a stays empty, b and d hold good recordings, and c has raw files without a tag.
  const temp_folder_t root;
  for (const char* name : {"a", "b", "c", "d"}) fs::create_directory(root / name);
  test_meeting_t second("Two", root / "b/"), fourth("", root / "d/");
  RecordShortMeeting(second);
  RecordShortMeeting(fourth);
  WriteFile(root / "c/kelvoro_01.quex", "no tag");
  WriteFile(root / "c/kelvoro_02.quex", "no tag");

  test_host_t host;
  const auto converter = MakeConverter(host);
  // Added from d to a but reported from a to d: the folder added last is converted first.
  for (const std::string_view name : {"d/", "c/", "b/", "a/"}) {
    qtnPathInfo folder = PathInfo(root / name);
    qtnPathInfo recording_name = PathInfo(name == "b/" ? "Two" : "");
    ASSERT_EQ(converter->AddTask(nullptr, &folder, &recording_name, &folder), kOk);
  }
  // The folder d is converted last, and its tag goes when it has succeeded. Waiting for that means
  // that the four endings are queued up before the host asks for the first.
  ASSERT_EQ(converter->Init(), kOk);
  // All end before the first poll, and the failures cost the others nothing.
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(root / "d/quexver.tag"); }));
  PollUntil(*converter,
            [&] { return host.statuses.size() > 3 && host.statuses.back().percent == 100; });

  std::vector<std::pair<std::string, result_t>> endings;
  for (const convert_status_t& status : host.statuses) {
    // Skips reports of progress. An ending is either at 100 percent or carries an error, which may
    // come at a lower percentage.
    if (status.percent < 100 && status.result == kOk) continue;
    endings.emplace_back(file_tool_t::folder_name(status.path.text), status.result);
  }
  using testing::Pair;
  // The empty folder ends with 614 and the one without a tag with 622, and the good recording
  // between them still converts.
  EXPECT_THAT(endings, ElementsAre(Pair("a", 614), Pair("b", 0), Pair("c", 622), Pair("d", 0)));
  EXPECT_THAT(ListFiles(root / "b/"),
              ElementsAre(HasSubstr("Audio Record/Two_audioAnn"), "Two_audio1.m4a",
                          "Two_video1.mp4", "Two_video1.vtt"));
  // One participant, sound, video and captions; the raw files are gone.
  EXPECT_EQ(ListFiles(root / "d/").size(), 4);
}

TEST(Conversion, UninitAtAnyMomentIsQuickAndLosesNothing) {
  test_meeting_t meeting;
  RecordShortMeeting(meeting, 1000);
  // Each appears at a later stage of the conversion.
  for (const char* sign : {"", "video1.mp4.tmp", "video1.vtt", "video1.mp4", "Audio Record"}) {
    // The empty sign is the folder itself, which exists already, so Uninit then follows Init at
    // once.
    SCOPED_TRACE(sign);
    const temp_folder_t folder;
    fs::copy(meeting.Folder(), folder.Path());
    test_host_t host;
    const auto converter = MakeConverter(host);
    qtnPathInfo path = PathInfo(folder.Path());
    ASSERT_EQ(converter->AddTask(&path), kOk);
    ASSERT_EQ(converter->Init(), kOk);
    // A sign may come and go between two looks, as the ".tmp" file does when it gets its final
    // name. The participants' folder, the last to appear, therefore ends the wait as well.
    ASSERT_TRUE(WaitUntil(
        [&] { return fs::exists(folder / sign) || fs::exists(folder / "Audio Record"); }));

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(converter->Uninit(), kOk);
    // Far less than a conversion might need to run to its end, so Uninit has to interrupt it.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));

    // Either it had finished, or it can be done again.
    if (fs::exists(folder / "kelvoro_01.quex")) {
      // If the final name is there, the video must be whole, even though the conversion was
      // stopped later on.
      if (fs::exists(folder / "video1.mp4")) {
        EXPECT_NEAR(ProbeMedia(folder / "video1.mp4").video->duration_ms, 1000, 40);
      }
      // The raw files go together or not at all; with one of them missing the recording could not
      // be converted again.
      ASSERT_THAT(ListFiles(folder.Path()), IsSupersetOf(kRawFiles));
      EXPECT_EQ(Convert(folder.Path()).result, kOk);
    }
    // A superset, because a video finished before the interruption stays and the second conversion
    // then adds its files under the next number.
    EXPECT_THAT(ListFiles(folder.Path()),
                IsSupersetOf({MatchesRegex("Audio Record/.*m4a"), MatchesRegex("video1.mp4")}));
    EXPECT_EQ(ReadLogs(), "");
  }
}

}  // namespace
}  // namespace qTarnel
