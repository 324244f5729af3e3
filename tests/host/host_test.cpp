/*
 * Runs the tarnel-host program as a child process and judges it by its exit status, its two output
 * streams and the files it leaves. Most tests record a short meeting of two participants into the
 * fixture's temporary folder and then convert it, once or several times. Where the program cannot
 * bring about the state that a test needs, the recorder or the converter is driven inside the test
 * process instead. Status 0 stands for success, 1 for a failure and 130 for a run ended by SIGINT,
 * which is sent once a file on disk shows that the work has begun.
 */
#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>

#include "recording/format/framing.h"
#include "tests/support/command.h"
#include "tests/support/media_probe.h"
#include "tests/support/meeting.h"
#include "tests/support/stop_points.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAre;

class Host : public testing::Test {
 protected:
  void Record(const char* seconds) { Record(folder_.Path(), seconds); }
  // ASSERT_EQ can stand only in a function that returns void, and its failure leaves this function
  // alone: the calling test goes on with whatever is in the folder. The two participants are what
  // gives the pair of files in "Audio Record" that the tests list.
  static void Record(const std::string& folder, const char* seconds) {
    const command_result_t result =
        RunCommand({TARNEL_HOST, "record", folder, "-s", seconds, "-p", "2"});
    ASSERT_EQ(result.status, 0) << result.err;
  }

  // GoogleTest builds a new fixture for each test, so no test finds the files of another here.
  const temp_folder_t folder_;
};

TEST_F(Host, TurnsItsMeetingIntoFilesAndLeavesNothingElse) {
  Record("3");
  const command_result_t result =
      RunCommand({TARNEL_HOST, "convert", folder_.Path(), "--suffix", "_x"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The slash binds tighter than the plus, so the folder and the name are joined first and "Made "
  // is put before the whole path.
  EXPECT_THAT(result.out, AllOf(HasSubstr("100%"), HasSubstr("Made " + folder_ / "video1_x.mp4")));
  // The matcher takes the exact set of names, so a raw file, a tag file or a .tmp file left behind
  // fails it as surely as a lost output does.
  EXPECT_THAT(
      ListFiles(folder_.Path()),
      UnorderedElementsAre("video1_x.mp4", "audio1_x.m4a", "video1_x.vtt",
                           "Audio Record/audioAda01_x.m4a", "Audio Record/audioBruno11_x.m4a"));
  EXPECT_EQ(ReadLogs(), "");

  ExpectDecodesSilently(folder_ / "video1_x.mp4");
  // A file without a video stream makes value() throw, which GoogleTest reports as a failure of
  // this test.
  EXPECT_NEAR(ProbeMedia(folder_ / "video1_x.mp4").video.value().duration_ms, 3000, 80);
  EXPECT_THAT(ReadFile(folder_ / "video1_x.vtt"), HasSubstr("Bruno: And we're back."));
}

TEST_F(Host, ASecondMeetingInTheFolderLeavesTheFirstOneWhole) {
  Record("2");
  ASSERT_EQ(RunCommand({TARNEL_HOST, "convert", folder_.Path()}).status, 0);
  std::vector<std::pair<std::string, std::string>> first;
  for (const std::string& name : ListFiles(folder_.Path())) {
    first.emplace_back(name, ReadFile(folder_ / name));
  }
  // Without this count an empty list would let the comparison of the first meeting's files pass
  // with nothing compared.
  ASSERT_EQ(first.size(), 5);

  Record("2");
  const command_result_t result = RunCommand({TARNEL_HOST, "convert", folder_.Path()});
  EXPECT_EQ(result.status, 0) << result.err;
  // Number 1 is taken, so the second meeting gets 2 throughout. For participants it is the last
  // digit that goes up: audioAda01 is followed by audioAda02, and audioBruno11 by audioBruno12.
  EXPECT_THAT(result.out, HasSubstr("Made " + folder_ / "video2.mp4"));
  // A failed EXPECT_EQ would print the contents of both media files, while this form prints just
  // the name.
  for (const auto& [name, bytes] : first) EXPECT_TRUE(ReadFile(folder_ / name) == bytes) << name;
  EXPECT_THAT(ListFiles(folder_.Path()),
              UnorderedElementsAre("video1.mp4", "audio1.m4a", "video1.vtt", "video2.mp4",
                                   "audio2.m4a", "video2.vtt", "Audio Record/audioAda01.m4a",
                                   "Audio Record/audioBruno11.m4a", "Audio Record/audioAda02.m4a",
                                   "Audio Record/audioBruno12.m4a"));
  ExpectDecodesSilently(folder_ / "Audio Record/audioAda02.m4a");
}

TEST_F(Host, ExplainsEachFailureInOneSentence) {
  Record("2");
  const temp_folder_t empty, damaged, converted, without_events, without_media, blocked, live;
  // The list leaves out two folders on purpose: "empty" has to stay empty, and "live" gets its
  // files from the recorder below.
  for (const temp_folder_t* copy :
       {&damaged, &converted, &without_events, &without_media, &blocked}) {
    // Without the recursive option just the files directly in the folder are copied, which is
    // where the raw files lie. The copies have to be made before the media file in folder_ is
    // tampered with, or the other cases would fail for that reason and not for their own.
    std::filesystem::copy(folder_.Path(), copy->Path());
  }
  // A conversion without --keep removes the raw files, so this folder ends up with nothing but the
  // files made.
  ASSERT_EQ(RunCommand({TARNEL_HOST, "convert", converted.Path()}).status, 0);
  const std::string events = damaged / "kelvoro_02.quex";
  // The zeros keep the file's length, and the case for this folder passes --no-verify, so the
  // error has to come from reading the events and not from the check against the tag file.
  WriteFile(events, std::string(ReadFile(events).size(), '\0'));
  const std::string media = folder_ / "kelvoro_01.quex";
  // The extra bytes are for the case that expects the offer of --no-verify. The same path serves
  // twice more below: as a file given in place of a folder, and as a file that an output folder
  // cannot lie under.
  WriteFile(media, ReadFile(media) + "tampered with");
  std::filesystem::remove(without_events / "kelvoro_02.quex");
  std::filesystem::remove(without_media / "kelvoro_01.quex");
  WriteFile(blocked / "Audio Record", "a file of the user's");
  // Recording, paused or not, until the end of the test.
  test_meeting_t recording("", live.Path());
  // Separate audio adds a third raw file, kelvoro_03.quex, to the two of a plain start. The list
  // at the end of the test expects it, and expects no quexver.tag, as the recording has not
  // stopped.
  recording.Start(QTN_START_SEPARATE_AUDIO);
  recording.Play(1000);

  // Each case pairs the arguments with the end of the one line expected on the error stream, less
  // its full stop. Where a code is given in two forms, the decimal one is the low end of the
  // hexadecimal one: 0x5C3009B ends in 0x9B, which is 155, and 0x27500B0 in 0xB0, which is 176.
  // Numbers are tried one past their limit: a name of 233 bytes against 232, and 50 participants
  // against 49.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"convert", empty / "missing"}, "no such folder, so check the path (code 155, 0x5C3009B)"},
      {{"convert", empty.Path()}, "give --name (code 614)"},
      {{"convert", folder_.Path()}, "--no-verify converts it anyway (code 622)"},
      {{"convert", "--no-verify", damaged.Path()},
       "the raw files are damaged, so keep them and report the code (code 176, 0x27500B0)"},
      {{"convert", folder_.Path(), "-o", media + "/below"}, "so choose another folder"},
      {{"record", folder_.Path()}, "give another --name"},
      {{"convert", media}, "it is a file, so give the folder that holds the raw files"},
      {{"convert", converted.Path()},
       "it was converted already and holds no raw files, so open the files it made"},
      {{"convert", without_events.Path()},
       "its raw file kelvoro_02.quex is missing, without which none of it can be converted, so "
       "put it back (code 614)"},
      {{"convert", without_media.Path()},
       "its raw file kelvoro_01.quex is missing"
       ", without which none of it can be converted, so put "
       "it back (code 614)"},
      {{"convert", blocked.Path()},
       "\"Audio Record\" in " + blocked.Path() +
           " is not a folder, but each participant's sound goes into a folder of that name, so "
           "move it away"},
      {{"convert", "--no-verify", live.Path()},
       "it is being recorded, so convert it once the recording stops (code 177, 0x5E300B1)"},
      {{"record", empty.Path(), "-n", std::string(233, 'n')},
       "the name is too long to begin the names of its files, so give one of at most 232 bytes"},
      {{"record", empty.Path(), "-s", "abc"},
       "Cannot record: --seconds abc is not a whole number, so give one from 2 to 86400"},
      {{"record", empty.Path(), "-p", "50"}, "--participants 50 is out of range, so give 2 to 49"},
      {{"play", "x"}, "Cannot play: there is no such command, so give record or convert"},
  };
  // The pair is copied, as the table is const and the program's path has to go in front of the
  // arguments.
  for (auto [arguments, ending] : cases) {
    arguments.insert(arguments.begin(), TARNEL_HOST);
    const command_result_t result = RunCommand(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, EndsWith(ending + ".\n"));
    // The ending alone would also match a message of several lines, so the line breaks are counted
    // too.
    EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    // With the program at index 0 and the command at 1, index 2 is the first argument after the
    // command, which tells the cases apart in a failure.
    EXPECT_THAT(result.out, Not(HasSubstr("Made "))) << arguments[2];
  }
  // The refused conversion of a running recording must leave its raw files alone, so they are
  // listed after all the cases have run.
  EXPECT_THAT(ListFiles(live.Path()),
              UnorderedElementsAre("kelvoro_01.quex", "kelvoro_02.quex", "kelvoro_03.quex"));
  EXPECT_THAT(ListFiles(blocked.Path()), Contains("kelvoro_01.quex"));
}

// The recording's files take its folder's name as it was given, and each conversion is of one
// recording.
TEST_F(Host, TakesAFolderAsNamedOnceHoweverOftenAndInWhateverWayItIsNamed) {
  // The blank at the end is part of the name. Were it trimmed on the way, the files would land in
  // another folder, which the next check would show.
  const std::string folder = folder_ / "trailing blank ";
  Record(folder, "2");
  EXPECT_TRUE(std::filesystem::exists(folder + "/kelvoro_01.quex"));

  // One folder is given in three spellings: plain, with a slash at the end and by way of "./".
  // Converting it a second time would find no raw files, and so fail or add to the error stream.
  const command_result_t result =
      RunCommand({TARNEL_HOST, "convert", folder, folder + "/", folder_ / "./trailing blank "});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(ListFiles(folder + "/"),
              UnorderedElementsAre("video1.mp4", "audio1.m4a", "video1.vtt",
                                   "Audio Record/audioAda01.m4a", "Audio Record/audioBruno11.m4a"));
  // ListFiles also goes into subfolders, so these five are the files listed above, and nothing was
  // made beside the folder.
  EXPECT_EQ(ListFiles(folder_.Path()).size(), 5);
}

TEST_F(Host, SaysThatAMeetingWithoutASampleHoldsNothingToConvert) {
  {
    // The block ends the meeting object's life before the program opens the folder.
    test_meeting_t meeting("", folder_.Path());
    meeting.Start();
    meeting.Stop();
  }
  const command_result_t result = RunCommand({TARNEL_HOST, "convert", folder_.Path()});
  EXPECT_EQ(result.status, 0) << result.err;
  // Nothing to convert counts as a success, with status 0, and yet the raw files stay. The user is
  // told both in one message.
  EXPECT_THAT(result.out, EndsWith("Made no file, as the meeting in " + folder_.Path() +
                                   " holds nothing to convert: no sound, picture or caption was "
                                   "recorded between its start and its stop, so check that its "
                                   "host pushed them. Its raw files were kept.\n"));
  EXPECT_THAT(ListFiles(folder_.Path()),
              UnorderedElementsAre("kelvoro_01.quex", "kelvoro_02.quex", "quexver.tag"));
}

TEST_F(Host, SaysWhyItKeptTheRawFilesOfACleanConversion) {
  Record("2");
  const temp_folder_t elsewhere;
  const temp_folder_t settings;
  WriteFile(settings / "tarnel/preferences", "CleanTemp=0\n");
  // The preference reaches the program through its environment: "env" sets the variable for that
  // one run, so the other cases keep the settings they would have anyway.
  const std::string clean_temp_off = "XDG_CONFIG_HOME=" + settings.Path();

  // The order matters, as the runs share the raw files and two of the first three write into their
  // folder. The first makes video1 there, the second makes video1 in the empty folder elsewhere,
  // the third finds video1 taken and makes video2, and the fourth has a suffix too long for a file
  // name and falls back on quex_0. The captions file is the last one named in each.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{TARNEL_HOST, "convert", "--keep", folder_.Path()}, ""},
      {{TARNEL_HOST, "convert", "-o", elsewhere.Path(), folder_.Path()},
       "The raw files were kept, as always when the output goes to another folder.\n"},
      {{"env", clean_temp_off, TARNEL_HOST, "convert", folder_.Path()},
       "The raw files were kept, as the preference CleanTemp asks.\n"},
      {{TARNEL_HOST, "convert", folder_.Path(), "--suffix", std::string(250, 'x')},
       "The raw files were kept, as the files made could not take their usual names and took "
       "fallback names; a shorter --name or --suffix gives them theirs.\n"},
  };
  // Each conversion of the kept raw files into their folder makes files of its own.
  const char* const captions[] = {"video1.vtt\n", "video1.vtt\n", "video2.vtt\n", "quex_0.vtt\n"};
  for (size_t index = 0; index < std::size(cases); ++index) {
    const auto& [arguments, explanation] = cases[index];
    const command_result_t result = RunCommand(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    // With --keep the explanation is empty, so the output has to end with the captions file: a
    // user who asked for the raw files is not told why they are there.
    EXPECT_THAT(result.out, EndsWith(captions[index] + explanation)) << arguments[2];
    EXPECT_TRUE(std::filesystem::exists(folder_ / "kelvoro_01.quex"));
  }
  // With no reason left to keep them, the same raw files are removed, which shows that none of the
  // earlier runs changed how later ones behave.
  EXPECT_EQ(RunCommand({TARNEL_HOST, "convert", folder_.Path()}).status, 0);
  EXPECT_THAT(ListFiles(folder_.Path()), Not(Contains("kelvoro_01.quex")));
}

TEST_F(Host, ConvertsSeveralRecordingsIntoOneFolder) {
  const temp_folder_t second;
  Record("2");
  Record(second.Path(), "2");
  for (const std::string suffix : {"", "_s"}) {
    SCOPED_TRACE(suffix);
    // Each suffix gets a new folder, so the exact list below holds nothing from the round before.
    const temp_folder_t output;
    std::vector<std::string> arguments = {TARNEL_HOST,   "convert", folder_.Path(),
                                          second.Path(), "-o",      output.Path()};
    if (!suffix.empty()) arguments.insert(arguments.end(), {"--suffix", suffix});
    const command_result_t result = RunCommand(arguments);
    EXPECT_EQ(result.status, 0) << result.err;

    std::vector<std::string> made = ListFiles(output.Path());
    // erase_if gives the number of names it took out: two recordings of two participants make 4.
    // What is left in the list is the files of the meetings themselves.
    EXPECT_EQ(
        std::erase_if(
            made, [](const std::string& name) { return name.starts_with("Audio Record/audio"); }),
        4);
    const auto name = [&](const char* stem) { return stem + suffix; };
    // The matcher ignores order, and both recordings last 2 seconds, so nothing here depends on
    // which of them gets number 1.
    EXPECT_THAT(made, UnorderedElementsAre(name("audio1") + ".m4a", name("audio2") + ".m4a",
                                           name("video1") + ".mp4", name("video2") + ".mp4",
                                           name("video1") + ".vtt", name("video2") + ".vtt"));
    for (const char* video : {"video1", "video2"}) {
      EXPECT_NEAR(ProbeMedia(output / (name(video) + ".mp4")).video.value().duration_ms, 2000, 80);
    }
  }
}

// A notice says what the conversion chose, and keeps nothing.
TEST_F(Host, AMeetingWithCamerasAndNoSoundConvertsWhole) {
  {
    test_meeting_t meeting("", folder_.Path());
    // Taking away the mixed tone leaves the meeting without sound, so the video file is the one
    // output to expect.
    meeting.SetTone(QTN_MIXED_AUDIO, std::nullopt);
    meeting.Start();
    meeting.AddCamera(ChannelOf(1), ColourClip(0xFF0000));
    meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(ChannelOf(1))});
    meeting.Play(1000);
    meeting.Stop();
  }
  const command_result_t result = RunCommand({TARNEL_HOST, "convert", folder_.Path()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, EndsWith("Made " + folder_ / "video1.mp4\n"));
  // The raw files are gone although the log has an entry. An error in the log would have kept them
  // and made the status 1, as the next test shows.
  EXPECT_THAT(ListFiles(folder_.Path()), UnorderedElementsAre("video1.mp4"));
  EXPECT_THAT(ReadLogs(), HasSubstr(" notice : [M385]:NoSampleSoNoFile.\n"));
}

TEST_F(Host, FailsAndSaysWhereTheLogIsWhenAnErrorKeptTheRawFiles) {
  Record("2");
  // The reader logs a header block without its markers, and then reads the file all the same.
  const std::string media = folder_ / "kelvoro_01.quex";
  // Four bytes take the place of four, so whatever follows stays at its offset.
  WriteFile(media, ReadFile(media).replace(0, 4, "none"));

  const command_result_t result = RunCommand({TARNEL_HOST, "convert", folder_.Path()});
  EXPECT_EQ(result.status, 1);
  // Status 1 does not mean that nothing was made: the video is there and named, and the logged
  // error costs only the removal of the raw files.
  EXPECT_THAT(result.out, HasSubstr("Made " + folder_ / "video1.mp4"));
  EXPECT_THAT(result.err, AllOf(HasSubstr("an error was logged in "),
                                HasSubstr(".log, so the raw files were kept")));
  EXPECT_TRUE(std::filesystem::exists(media));
}

TEST_F(Host, AConversionWithoutTheCodecModuleNamesNoFile) {
  Record("2");
  // The program finds its module in the "lib" beside its own folder, and the codec module there.
  const temp_folder_t installed;
  const std::filesystem::path program = TARNEL_HOST;
  // The copies below do not create the folders they go into, so these come first.
  std::filesystem::create_directories(installed / "bin");
  std::filesystem::create_directories(installed / "lib");
  std::filesystem::copy(program, installed / "bin/tarnel-host");
  // Two steps up from the program is the folder that holds both "bin" and "lib". The codec module
  // is left out of the copy, which is the state under test.
  std::filesystem::copy(program.parent_path().parent_path() / "lib/tarnel.bundle",
                        installed / "lib/tarnel.bundle");

  const command_result_t lacking =
      RunCommand({installed / "bin/tarnel-host", "convert", folder_.Path()});
  EXPECT_EQ(lacking.status, 1);
  EXPECT_THAT(lacking.err, HasSubstr("put qpk.bundle beside tarnel.bundle"));
  EXPECT_THAT(lacking.out, Not(HasSubstr("Made ")));
  EXPECT_THAT(ListFiles(folder_.Path()), UnorderedElementsAre("kelvoro_01.quex", "kelvoro_02.quex",
                                                              "kelvoro_03.quex", "quexver.tag"));

  // The failed run must have left the recording fit to convert. The result is video1, so that run
  // did not use up a number either.
  const command_result_t converted = RunCommand({TARNEL_HOST, "convert", folder_.Path()});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_THAT(converted.out, HasSubstr("Made " + folder_ / "video1.mp4"));
  EXPECT_NEAR(ProbeMedia(folder_ / "video1.mp4").video.value().duration_ms, 2000, 80);
}

// While another conversion, which is then interrupted, and a recording write into the same folder.
TEST_F(Host, AConversionMakesAndNamesOnlyItsOwnFilesInASharedFolder) {
  const temp_folder_t other, shared;
  // The long meeting keeps its conversion busy until the signal comes, while the short one lets
  // the other conversion finish soon.
  Record("60");
  Record(other.Path(), "2");
  const auto exists = [&](const char* name) { return std::filesystem::exists(shared / name); };

  process_t interrupted({TARNEL_HOST, "convert", "-k", folder_.Path(), "-o", shared.Path()});
  // Each wait fixes the order of the steps. The first conversion has to hold video1 before the
  // other starts, or the numbers expected below would be open to chance.
  ASSERT_TRUE(WaitUntil([&] { return exists("video1.mp4.tmp"); }));
  process_t recorder({TARNEL_HOST, "record", shared.Path(), "--name", "live", "-s", "600"});
  ASSERT_TRUE(WaitUntil([&] { return exists("live_kelvoro_01.quex"); }));
  process_t converter({TARNEL_HOST, "convert", "-k", other.Path(), "-o", shared.Path()});
  // The signal waits until the second conversion has taken video2. Sent earlier, it could free
  // video1 for it, and the two would not have run side by side.
  ASSERT_TRUE(WaitUntil([&] { return exists("video2.mp4.tmp"); }));
  interrupted.Signal(SIGINT);

  EXPECT_EQ(interrupted.Wait().status, 130);
  // The converter is waited for before the recorder is stopped, so the recording goes on writing
  // through the whole conversion.
  const command_result_t converted = converter.Wait();
  recorder.Signal(SIGINT);
  EXPECT_EQ(recorder.Wait().status, 130);
  EXPECT_EQ(converted.status, 0) << converted.err;
  // The names are in the order of a sorted listing, capitals first, as they are compared one by
  // one both with the "Made" lines and with the folder.
  const std::vector<std::string> own = {"Audio Record/audioAda02.m4a",
                                        "Audio Record/audioBruno12.m4a", "audio2.m4a", "video2.mp4",
                                        "video2.vtt"};
  std::string made;
  for (const std::string& name : own) made += "Made " + shared / name + "\n";
  EXPECT_THAT(converted.out, EndsWith(made));
  // The expected lines form the end of the output, and the first "Made " has to stand just where
  // they begin. An extra line before them, naming a file of the other conversion, would move it
  // forward.
  EXPECT_EQ(converted.out.find("Made "), converted.out.size() - made.size()) << converted.out;

  std::vector<std::string> files = ListFiles(shared.Path());
  std::erase_if(files, [](const std::string& name) { return name.starts_with("live_"); });
  // With the recorder's files taken out, the list must equal the converter's own, so the
  // interrupted conversion left neither a finished file nor a .tmp file.
  EXPECT_EQ(files, own);
  EXPECT_NEAR(ProbeMedia(shared / "video2.mp4").video.value().duration_ms, 2000, 80);
}

TEST_F(Host, CtrlCEndsARecordingThatThenConverts) {
  process_t host({TARNEL_HOST, "record", folder_.Path(), "-s", "600", "-p", "2"});
  ASSERT_TRUE(WaitUntil([&] {
    std::error_code not_yet;
    // The error code keeps file_size from throwing while the file does not exist yet. On an error
    // it returns the largest uintmax_t, which would pass for a file of over a million bytes, so
    // the code has to be looked at as well.
    const uintmax_t size = std::filesystem::file_size(folder_ / "kelvoro_01.quex", not_yet);
    return !not_yet && size > 1'000'000;
  }));
  host.Signal(SIGINT);

  const command_result_t recorded = host.Wait();
  EXPECT_EQ(recorded.status, 130);
  EXPECT_THAT(recorded.out, HasSubstr("Stopped early: " + folder_.Path() + " holds the meeting"));
  const command_result_t converted = RunCommand({TARNEL_HOST, "convert", folder_.Path()});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_THAT(ProbeMedia(folder_ / "video1.mp4").video.value().duration_ms,
              testing::AllOf(testing::Gt(0), testing::Lt(600'000)));
}

TEST_F(Host, CtrlCStopsAConversionAndKeepsTheRawFiles) {
  // Twelve seconds of meeting give the conversion enough work for the signal to arrive before it
  // ends.
  Record("12");
  process_t host({TARNEL_HOST, "convert", folder_.Path()});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(folder_ / "video1.mp4.tmp"); }));
  host.Signal(SIGINT);

  const command_result_t stopped = host.Wait();
  EXPECT_EQ(stopped.status, 130);
  EXPECT_THAT(stopped.err, EndsWith("it was interrupted and its raw files kept, so run the command "
                                    "again.\n"));
  EXPECT_THAT(ListFiles(folder_.Path()),
              AllOf(Contains("kelvoro_01.quex"), Contains("kelvoro_03.quex"),
                    Not(Contains("video1.mp4")), Not(Contains(EndsWith(".tmp")))));
}

// A stop at each step of a removal of the raw files, as a kill of tarnel-host there leaves it. Once
// the media file went, tarnel-host records the next meeting into the folder.
TEST_F(Host, FinishesARemovalThatAStopBrokeOffAndKeepsTheNextMeetingWhole) {
  Record("2");
  const auto snapshot = [&](const temp_folder_t& copy) {
    std::filesystem::copy(folder_.Path(), copy.Path());
  };
  int steps = 0;
  {
    const temp_folder_t undisturbed;
    snapshot(undisturbed);
    // Counting takes place on a copy, in this process, and tells the loop below how many points
    // there are at which a conversion can be stopped.
    CountFileSteps();
    ASSERT_EQ(Convert(undisturbed.Path()).result, kOk);
    steps = FileStepsCounted();
  }
  int recorded_next_meetings = 0;
  // The stops run from the last step backwards. The removal comes at the end of a conversion, so
  // the first stop that leaves no kelvoro_removal.txt lies before the removal began, and the loop
  // ends there.
  for (int step = steps; step > 0; --step) {
    const temp_folder_t stopped;
    snapshot(stopped);
    const auto convert = [&] {
      KillAtFileStep(step);
      Convert(stopped.Path());
    };
    // EXPECT_EXIT runs the lambda in a child process, so both the arming of the stop and the
    // SIGKILL stay out of the test itself.
    EXPECT_EXIT(convert(), testing::KilledBySignal(SIGKILL), "");
    if (!std::filesystem::exists(stopped / "kelvoro_removal.txt")) break;
    SCOPED_TRACE(step);

    const temp_folder_t recorded_next;
    // This copy has to be taken before the rerun, which finishes the removal and so destroys the
    // state that the next recording should meet.
    std::filesystem::copy(stopped.Path(), recorded_next.Path());
    const command_result_t rerun = RunCommand({TARNEL_HOST, "convert", stopped.Path()});
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_THAT(rerun.out, EndsWith("Finished removing the raw files, as an earlier conversion "
                                    "that had made the files of this meeting was stopped on the "
                                    "way.\n"));
    // The part "kelvoro" is in the names of the raw files and of the removal note alike, so
    // neither may be left.
    EXPECT_THAT(ListFiles(stopped.Path()),
                AllOf(Contains("video1.mp4"), Not(Contains(HasSubstr("kelvoro")))));

    // tarnel-host records only into a folder without raw files; a later Start into one that still
    // has some is tried on the converter alone.
    if (std::filesystem::exists(recorded_next / "kelvoro_01.quex")) continue;
    // This point is reached when the media file is gone and the note is still there. The count has
    // to end at 1, which also shows that the part below did run.
    ++recorded_next_meetings;
    // The new meeting lasts 3 seconds and the old one 2, so the length of video2 tells which of
    // them it holds.
    Record(recorded_next.Path(), "3");
    const command_result_t next = RunCommand({TARNEL_HOST, "convert", recorded_next.Path()});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_THAT(next.out, HasSubstr("Made " + recorded_next / "video2.mp4"));
    EXPECT_NEAR(ProbeMedia(recorded_next / "video2.mp4").video.value().duration_ms, 3000, 80);
    EXPECT_THAT(ListFiles(recorded_next.Path()), Not(Contains(HasSubstr("kelvoro"))));
  }
  // The note goes last, after the media file.
  EXPECT_EQ(recorded_next_meetings, 1);
}

// A recorder killed while it wrote its first large record leaves damage that fails the conversion,
// after files were made of what lies before it: the host learns each of them.
TEST_F(Host, AFailedConversionNamesEachFileThatItMade) {
  Record("2");
  const std::string media = folder_ / "kelvoro_01.quex";
  std::string bytes = ReadFile(media);
  const std::string_view marker = AsText(BytesOf(kBeginMarker));
  size_t longest_start = 0;
  size_t longest = 0;
  // A record is taken to run from one marker to the next, or to the end of the file. With markers
  // at 0, 40 and 940 in a file of 1000 bytes the lengths are 40, 900 and 60, so the longest starts
  // at 40 and the file is cut at 40 + 450 = 490, in the middle of it.
  for (size_t at = bytes.find(marker), next = 0; at != std::string::npos; at = next) {
    next = bytes.find(marker, at + 1);
    const size_t length = (next == std::string::npos ? bytes.size() : next) - at;
    if (length > longest) longest_start = at, longest = length;
  }
  bytes.resize(longest_start + longest / 2);
  WriteFile(media, bytes);

  // The cut file no longer agrees with its tag, so verification has to be skipped for the
  // conversion to get as far as making files.
  const command_result_t result =
      RunCommand({TARNEL_HOST, "convert", "--no-verify", folder_.Path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("(code 176"));
  std::vector<std::string> named = ListFiles(folder_.Path());
  // Raw files, the tag file and other leftovers are dropped, so just the names of media and
  // caption files remain.
  std::erase_if(named, [](const std::string& name) {
    return !name.ends_with(".mp4") && !name.ends_with(".m4a") && !name.ends_with(".vtt");
  });
  EXPECT_THAT(named, Not(testing::IsEmpty()));
  for (const std::string& name : named)
    EXPECT_THAT(result.out, HasSubstr("Made " + folder_ / name));
  // Every file is named in the output, as checked above, and an equal number of "Made " lines
  // leaves no room for one named twice or for one that does not exist.
  size_t made_lines = 0;
  for (size_t at = result.out.find("Made "); at != std::string::npos;
       at = result.out.find("Made ", at + 1)) {
    ++made_lines;
  }
  EXPECT_EQ(made_lines, named.size()) << result.out;
}

}  // namespace
}  // namespace qTarnel
