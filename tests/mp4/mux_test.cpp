/*
 * Feeds H.264 frames from an ffmpeg clip and sound through a real transcoder into two muxers, and
 * reads the resulting files back by probing and decoding them. Control messages travel the same
 * graph as the samples: a segment message finishes the file before it and opens the next, and an
 * end message finishes the last. A frame sent before the first segment is refused. Where a test
 * sends no end, the files are finished as the rig is destroyed, so such tests close the rig's
 * block before they look at the folder.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>

#include "audio/audio_transcode.h"
#include "foundation/file_tool.h"
#include "mp4/box/box_writer.h"
#include "mp4/dump.h"
#include "mp4/mp4_mux.h"
#include "pipeline/node_graph.h"
#include "tests/support/files.h"
#include "tests/support/full_disk.h"
#include "tests/support/logged_run.h"
#include "tests/support/media_probe.h"
#include "tests/support/pcm_samples.h"
#include "tests/support/test_nodes.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;

constexpr extent_t kSize = {64, 48};
constexpr int kFrameMs = 40;
constexpr audio_side_info_t kMono = {.sample_rate = 32000, .channels = 1};

// Puts a length in the place of each start code.
std::vector<uint8_t> WithLengths(std::string_view annex_b) {
  // The length is given because the literal starts with a zero byte, at which a view made from the
  // bare pointer would stop, empty.
  constexpr std::string_view kStartCode("\0\0\1", 3);
  box_writer_t out;
  for (size_t start = annex_b.find(kStartCode); start != std::string_view::npos;) {
    start += kStartCode.size();
    const size_t end = annex_b.find(kStartCode, start);
    std::string_view unit = annex_b.substr(start, end - start);
    // A start code may have a fourth zero in front, which the search leaves at the end of the unit
    // before. In 65 88 00 00 00 01 the match begins at the second zero, so the unit is cut as 65
    // 88 00 and trimmed to two bytes. A NAL unit does not end in a zero byte, so nothing of its
    // own is lost.
    unit = unit.substr(0, unit.find_last_not_of('\0') + 1);
    out.U32(unit.size());
    out.Bytes(TextBytes(unit));
    // After the last unit this is npos, which ends the loop.
    start = end;
  }
  return out.Take();
}

// Fifty frames at 25 a second last 2000 ms, the length that several tests expect.
const clip_t& Clip() { return MakeClip("testsrc2=s=64x48:r=25", kSize, 50); }

// An audio node and a source of frames, feeding two muxers as in a conversion.
struct rig_t {
  // The config of m4a comes before that of mp4, so that a test can change the audio file's muxer
  // alone. By default mp4 makes the video file and m4a the sound file.
  explicit rig_t(const std::string& folder, node_config_t second = {.mode = kMuxAudioOnly},
                 node_config_t first = {}) {
    settings.output_folder = folder;
    audio.SetState(QTN_STATE_INIT);
    Attach(mp4, first);
    Attach(m4a, second);
  }

  void Attach(qtnINode& sink, node_config_t config = {}) {
    // The node gets the address of the rig's settings, so a test can still change names and
    // suffixes after the rig is built, as long as it does so before the segment that should use
    // them.
    sink.SetParam(QTN_PARAM_FOLDER_SETTINGS, &settings);
    sink.SetParam(QTN_PARAM_NODE_CONFIG, &config);
    sink.SetState(QTN_STATE_INIT);
    node_graph_t::ConnectNodes(audio, sink);
    node_graph_t::ConnectNodes(video, sink);
  }

  // To every node, whatever the others answer. The answer is the MP4 muxer's.
  result_t Send(uint32_t msg, void* payload = nullptr) {
    SendDownstream(*audio.GetPort(0), msg, payload);
    SendDownstream(*m4a.GetPort(1), msg, payload);
    return SendDownstream(*mp4.GetPort(1), msg, payload);
  }

  result_t Frame(int number, int64_t duration = kFrameMs) {
    const access_unit_t& unit = Clip().frames[number];
    std::vector<uint8_t> bytes = WithLengths(unit.bytes);
    sample_t sample(bytes);
    sample.SetMediaType({QTN_MEDIA_H264});
    // Just the duration is set, so a frame's place in the file follows from the order and lengths
    // of the frames before it.
    sample.SetTimes({.time2 = duration});
    const video_frame_side_t side = {unit.key, unit.key, 0, 0, kSize.width, kSize.height};
    sample.SetSideData(kSideData, BytesOf(side));
    return video.GetPort(0)->Deliver(&sample);
  }

  void Sound(const sample_ptr_t& sample) { audio.GetPort(0)->Receive(sample.get()); }

  // The sound goes out in pieces of 10 ms. Each piece is made for its own place in time, so the
  // wave runs on from one to the next, and each value is repeated for every channel.
  void Tone(double hertz, int from_ms, int to_ms, audio_side_info_t side = kMono) {
    for (int ms = from_ms; ms < to_ms; ms += 10) {
      std::vector<int16_t> pcm;
      for (const int16_t value : MakeTone(hertz, side.sample_rate, ms, ms + 10)) {
        pcm.insert(pcm.end(), side.channels, value);
      }
      Sound(PcmSample(pcm, side));
    }
  }

  // The sound that belongs to a frame is sent before the frame itself, so both streams advance
  // together in steps of 40 ms.
  void Play(int frames, audio_side_info_t side = kMono) {
    for (int frame = 0; frame < frames; ++frame) {
      Tone(1000, frame * kFrameMs, (frame + 1) * kFrameMs, side);
      Frame(frame);
    }
  }

  // Members are destroyed in reverse order, so the settings, being first, outlive the nodes that
  // hold their address.
  folder_settings_t settings;
  qtnCMp4Mux mp4;
  qtnCMp4Mux m4a;
  qtnCAudioTranscode audio;
  test_source_t video{{{QTN_MEDIA_H264}}};
};

class Mp4Mux : public testing::Test {
 protected:
  // ffmpeg must have run before any limit on the size of files.
  Mp4Mux() { Clip(); }

  std::vector<std::string> Files() const { return ListFiles(folder_.Path()); }

  const temp_folder_t folder_;
  const logged_run_t run_;
};

TEST_F(Mp4Mux, WritesPlayableFilesForEachSegment) {
  rig_t rig(folder_.Path());
  rig.settings.SetName("Weekly");
  rig.settings.SetNameSuffix("_x");
  // No segment is open yet, so there is no file to take the frame.
  EXPECT_EQ(rig.Frame(0), 0xCB0005u);
  ASSERT_EQ(rig.Send(QTN_MSG_SEGMENT), kOk);
  rig.Play(50);
  ASSERT_EQ(rig.Send(QTN_MSG_SEGMENT), kOk);
  rig.Play(25, {.sample_rate = 48000, .channels = 2});
  ASSERT_EQ(rig.Send(QTN_MSG_END), kOk);
  // An end with no file open is answered with success and changes nothing.
  ASSERT_EQ(rig.Send(QTN_MSG_END), kOk);
  ASSERT_THAT(Files(), ElementsAre("Weekly_audio1_x.m4a", "Weekly_audio2_x.m4a",
                                   "Weekly_video1_x.mp4", "Weekly_video2_x.mp4"));
  EXPECT_THAT(ReadLogs(), IsEmpty());

  const media_facts_t first = ProbeMedia(folder_ / "Weekly_video1_x.mp4");
  ASSERT_TRUE(first.video && first.audio);
  EXPECT_THAT(*first.video, testing::FieldsAre("h264", 2000, 50, kSize, 0, 0, testing::_));
  // An AAC frame of 1024 samples lasts 32 ms at 32000 Hz. The 2000 ms of sound fill 62.5 of them,
  // so 63, and one more comes from the encoder's delay: 64 frames, or 2048 ms.
  EXPECT_THAT(*first.audio, testing::FieldsAre("aac", 2048, 64, extent_t{}, 32000, 1, testing::_));
  ExpectDecodesSilently(folder_ / "Weekly_video1_x.mp4");
  ExpectDecodesSilently(folder_ / "Weekly_video2_x.mp4");

  const media_facts_t second = ProbeMedia(folder_ / "Weekly_audio2_x.m4a");
  ASSERT_TRUE(!second.video && second.audio);
  // At 48000 Hz one second fills 46.875 AAC frames, so 47, and the delay adds one: 48 × 1024
  // samples are 1024 ms.
  EXPECT_THAT(*second.audio, testing::FieldsAre("aac", 1024, 48, extent_t{}, 48000, 2, testing::_));
  EXPECT_NEAR(DecodeSound(folder_ / "Weekly_audio2_x.m4a").Level(1000, 100, 900), kToneAmplitude,
              400);
}

// Where a sound is loud: from its first sample above half its peak to its last.
struct loud_span_t {
  explicit loud_span_t(const sound_t& sound) {
    // The projection compares by size without sign but gives back the signed sample, so its sign
    // is taken off again below. The sound must not be empty, as max needs at least one element.
    const int16_t peak = std::ranges::max(sound.samples, {}, [](int16_t s) { return std::abs(s); });
    const auto loud = [&](int16_t s) { return std::abs(s) > std::abs(peak) / 2; };
    first = std::ranges::find_if(sound.samples, loud) - sound.samples.begin();
    // Counting from the reverse end gives one more than the index. With 10 samples and the last
    // loud one at 7, the difference is 8, so 1 is taken off.
    last = sound.samples.rend() -
           std::ranges::find_if(sound.samples.rbegin(), sound.samples.rend(), loud) - 1;
  }
  int64_t first = 0;
  int64_t last = 0;
};

TEST_F(Mp4Mux, GivesBackAToneFromFfmpegAtItsPitchAndWholeLength) {
  constexpr int kHertz = 1000;
  constexpr int kFrames = 50;
  constexpr int64_t kToneMs = kFrames * kFrameMs;
  for (const audio_side_info_t side :
       {kMono, audio_side_info_t{.sample_rate = 48000, .channels = 2}}) {
    const std::string bytes = Ffmpeg({"-f", "lavfi", "-i",
                                      "sine=frequency=" + std::to_string(kHertz) +
                                          ":sample_rate=" + std::to_string(side.sample_rate) +
                                          ":duration=" + std::to_string(kToneMs / 1000.0),
                                      "-ac", std::to_string(side.channels), "-f", "s16le", "-"});
    std::vector<int16_t> pcm(bytes.size() / sizeof(int16_t));
    std::memcpy(pcm.data(), bytes.data(), bytes.size());
    // For 48000 Hz in stereo this is 960 values, and 3840 for each video frame; for 32000 Hz in
    // mono it is 320 and 1280.
    const size_t per_sample = side.sample_rate / 100 * side.channels;  // 10 ms, as recorded
    const size_t per_frame = per_sample * kFrameMs / 10;
    // The loop below takes exact slices, so a shorter answer from ffmpeg has to stop the test
    // here.
    ASSERT_EQ(pcm.size(), per_frame * kFrames);

    const temp_folder_t folder;
    rig_t rig(folder.Path());
    rig.Send(QTN_MSG_SEGMENT);
    for (int frame = 0; frame < kFrames; ++frame) {
      for (size_t at = frame * per_frame; at < (frame + 1) * per_frame; at += per_sample) {
        rig.Sound(PcmSample(std::span(pcm).subspan(at, per_sample), side));
      }
      ASSERT_EQ(rig.Frame(frame), kOk);
    }
    ASSERT_EQ(rig.Send(QTN_MSG_END), kOk);

    // A decoder gives the first sound one AAC frame of 1024 samples late, and the last frame is
    // filled up with silence.
    const int64_t aac_frame_ms = 1024 * 1000 / side.sample_rate + 1;
    for (const std::string_view name : {"video1.mp4", "audio1.m4a"}) {
      const media_facts_t facts = ProbeMedia(folder / name);
      ASSERT_TRUE(facts.audio) << name;
      EXPECT_EQ(facts.video ? facts.video->duration_ms : 0, name == "video1.mp4" ? kToneMs : 0);
      EXPECT_EQ(facts.audio->sample_rate, side.sample_rate);
      EXPECT_EQ(facts.audio->channels, side.channels);
      EXPECT_GE(facts.audio->duration_ms, kToneMs) << name;
      // The two frames allowed are the one of delay and the one filled up at the end. For 32000 Hz
      // the frame is rounded up to 33 ms, so the limit is 2066 ms.
      EXPECT_LE(facts.audio->duration_ms, kToneMs + 2 * aac_frame_ms) << name;
      ExpectDecodesSilently(folder / name);

      const sound_t sound = DecodeSound(folder / name);
      const loud_span_t span(sound);
      EXPECT_LE(span.first * 1000 / side.sample_rate, aac_frame_ms) << name;
      EXPECT_NEAR((span.last - span.first + 1) * 1000.0 / side.sample_rate, kToneMs, 1) << name;
      int crossings = 0;
      for (int64_t at = span.first + 1; at <= span.last; ++at) {
        // A tone changes sign twice in each period, so 1000 Hz over 2000 ms gives about 4000
        // crossings, and 4000 × 500 / 2000 gives back 1000.
        crossings += (sound.samples[at - 1] < 0) != (sound.samples[at] < 0);
      }
      EXPECT_NEAR(crossings * 500.0 / kToneMs, kHertz, 2) << name;
    }
  }
}

TEST_F(Mp4Mux, KeepsSoundWholeAndInStepAcrossLongSilence) {
  rig_t rig(folder_.Path());
  rig.Send(QTN_MSG_SEGMENT);
  rig.Tone(1000, 0, 200);
  // The length is in bytes: 32 samples of two bytes for each millisecond make 64. After the 200 ms
  // of tone, 59,800 ms of silence lead up to the second tone at 60,000 ms.
  rig.Sound(SilenceSample(59'800 * 64, kMono));
  rig.Tone(2000, 60'000, 60'250);
  rig.Send(QTN_MSG_END);

  // One AAC frame late, which is less than a video frame lasts.
  constexpr int kLag = 32;
  const sound_t sound = DecodeSound(folder_ / "audio1.m4a");
  EXPECT_NEAR(sound.Level(1000, kLag, kLag + 10), kToneAmplitude, 800);
  EXPECT_NEAR(sound.Level(1000, kLag + 190, kLag + 200), kToneAmplitude, 800);
  // The silence has to decode to exact zeros, and at() throws if the file is too short to hold it.
  // The margins at both ends keep clear of the tones and the codec's lag.
  EXPECT_TRUE(std::all_of(&sound.samples.at(32 * 400), &sound.samples.at(32 * 59'900),
                          [](int16_t value) { return value == 0; }));
  // The second tone must not be heard in the 10 ms before its time, which together with the next
  // line pins its start.
  EXPECT_LT(sound.Level(2000, kLag + 59'990, kLag + 60'000), 800);
  EXPECT_NEAR(sound.Level(2000, kLag + 60'000, kLag + 60'010), kToneAmplitude, 800);
  EXPECT_NEAR(sound.Level(2000, kLag + 60'240, kLag + 60'250), kToneAmplitude, 800);
}

TEST_F(Mp4Mux, AFileWithoutASampleGetsNoName) {
  rig_t rig(folder_.Path());
  rig.Send(QTN_MSG_SEGMENT);
  rig.Frame(0);
  // The second segment gets no sample at all and the sound file none in either segment, so
  // video1.mp4 is the one name given.
  EXPECT_EQ(rig.Send(QTN_MSG_SEGMENT), kOk);
  EXPECT_EQ(rig.Send(QTN_MSG_END), kOk);
  ASSERT_THAT(Files(), ElementsAre("video1.mp4"));
  const media_facts_t silent = ProbeMedia(folder_ / "video1.mp4");
  EXPECT_TRUE(silent.video && !silent.audio);
  EXPECT_THAT(ReadLogs(), HasSubstr("[M385]:NoSampleSoNoFile."));
  EXPECT_FALSE(run_.HasError());
}

TEST_F(Mp4Mux, TwoRunsWithTheFixedTimeAreIdentical) {
  // The variable holds for the whole process, so it is unset again after the runs, and later tests
  // get the real time.
  setenv("QTN_USE_FIXED_TIMESTAMP", "1", 1);
  const temp_folder_t other;
  for (const temp_folder_t* folder : {&folder_, &other}) {
    rig_t rig(folder->Path());
    rig.Send(QTN_MSG_SEGMENT);
    rig.Play(30);
  }
  unsetenv("QTN_USE_FIXED_TIMESTAMP");
  EXPECT_THAT(ReadFile(other / "video1.mp4"), HasSubstr("\x9B\xA7\xE9\x10"));
  EXPECT_TRUE(ReadFile(folder_ / "video1.mp4") == ReadFile(other / "video1.mp4"));
}

TEST_F(Mp4Mux, AFullDiskAtAnyPointLeavesTheEarlierFileAndStillOpensTheNext) {
  {
    rig_t rig(folder_.Path());
    rig.Send(QTN_MSG_SEGMENT);
    rig.Play(30);
  }
  const std::string earlier = ReadFile(folder_ / "video1.mp4");
  // Both tags stand at the same place in their boxes, so with the movie box just before the media
  // their distance is its size. If the file had 10,000 bytes and the movie box 1,500, the limits
  // below would be 1000, 8499 and 9999.
  const size_t movie_size = earlier.find("mdat") - earlier.find("moov");

  // Early in the media, at its last byte, and in the move that makes room for the movie box.
  for (const size_t room : {size_t{1000}, earlier.size() - movie_size - 1, earlier.size() - 1}) {
    // Each limit gets a log of its own, so that an error from one round cannot stand in for one
    // that another round failed to log.
    const logged_run_t run;
    rig_t rig(folder_.Path());
    rig.Send(QTN_MSG_SEGMENT);
    {
      const file_size_limit_t limit(room);
      rig.Play(30);
      // The message reports the failure of the file it finishes, and still opens the next one: the
      // frame played after the limit is lifted goes into video2.mp4.
      EXPECT_TRUE(Failed(rig.Send(QTN_MSG_SEGMENT))) << room;
    }
    rig.Play(1);
    EXPECT_EQ(rig.Send(QTN_MSG_END), kOk);
    EXPECT_TRUE(run.HasError());
    EXPECT_TRUE(ReadFile(folder_ / "video1.mp4") == earlier);
    EXPECT_TRUE(file_tool_t::exists(folder_ / "video2.mp4"));
    // Without this the next round would find video2.mp4 there already.
    file_tool_t::remove_file(folder_ / "video2.mp4");
  }
}

TEST_F(Mp4Mux, GivesNoNameAfterAnAbortOrAFailureThatHasPassed) {
  {
    rig_t rig(folder_.Path());
    rig.Send(QTN_MSG_SEGMENT);
    {
      const file_size_limit_t limit(1000);
      rig.Play(50);
    }
    // The limit is gone by now, but a file that lost data stays failed, so a later frame is
    // refused too and the end cannot give it a name.
    EXPECT_EQ(KindOf(rig.Frame(0)), Kind::kIoError);
    EXPECT_EQ(SendDownstream(*rig.m4a.GetPort(1), QTN_MSG_ABORT, nullptr), kOk);
  }
  // The aborted file is gone; the one that failed waits for a later run to take it over.
  EXPECT_THAT(Files(), ElementsAre("video1.mp4.tmp"));
}

TEST_F(Mp4Mux, ReportsAFileThatCannotBeOpened) {
  EXPECT_EQ(rig_t(folder_ / "missing/").Send(QTN_MSG_SEGMENT), 0x1D00097u);
  EXPECT_TRUE(run_.HasError());
}

TEST_F(Mp4Mux, FallsBackOnPlainNames) {
  {
    rig_t rig(folder_.Path());
    // A suffix of 300 bytes is over the 255 that Linux file systems commonly allow for a name, so
    // each file has to fall back, and the second segment needs a number to avoid the first.
    rig.settings.SetNameSuffix(std::string(300, 'x'));
    for (int segment = 0; segment < 2; ++segment) {
      rig.Send(QTN_MSG_SEGMENT);
      rig.Play(2);
    }
  }
  EXPECT_THAT(Files(),
              ElementsAre("audio_only.m4a", "audio_only_1.m4a", "quex_0.mp4", "quex_1.mp4"));
}

TEST_F(Mp4Mux, ParticipantsWhoFallBackKeepAWholeFileEach) {
  const node_config_t ann = {.id = 1024, .mode = kMuxAudioOnly, .name = std::string(16, 'A')};
  // The lengths are chosen to go just over the limit: "audio", 16 letters, at least two digits,
  // 230 for the suffix and ".m4a" make 257 bytes.
  const node_config_t bob = {.id = 2048, .mode = kMuxAudioOnly, .name = std::string(16, 'B')};
  {
    // Both muxers write sound alone here. The first config goes to m4a, which is ended after 25
    // frames, or 1000 ms, and the second to mp4, which runs on to 2000 ms.
    rig_t rig(folder_.Path(), ann, bob);
    rig.settings.SetNameSuffix(std::string(230, 'x'));
    rig.Send(QTN_MSG_SEGMENT);
    rig.Play(25);
    // The first to finish must not take the other's file with it.
    SendDownstream(*rig.m4a.GetPort(1), QTN_MSG_END, nullptr);
    rig.Play(25);
    rig.Send(QTN_MSG_END);
  }
  ASSERT_THAT(Files(), ElementsAre("audio_only.m4a", "audio_only_1.m4a"));
  // Ann's muxer took the first name, and finished half-way.
  EXPECT_NEAR(DecodeSound(folder_ / "audio_only.m4a").DurationMs(), 1000, 70);
  EXPECT_NEAR(DecodeSound(folder_ / "audio_only_1.m4a").DurationMs(), 2000, 70);
  ExpectDecodesSilently(folder_ / "audio_only_1.m4a");
}

TEST_F(Mp4Mux, KeepsParticipantsOfOneNameApart) {
  const node_config_t ann = {.id = 1024, .mode = kMuxAudioOnly, .value = 6, .name = "Ann"};
  {
    rig_t rig(folder_.Path(), ann, ann);
    rig.Send(QTN_MSG_SEGMENT);
    rig.Play(2);
  }
  // The two configs are equal, id included, and yet both files must exist. A folder cannot hold
  // one name twice, so two matches mean that the digits before the 7 differ.
  const auto named = MatchesRegex("audioAnn[0-9]+7\\.m4a");
  EXPECT_THAT(Files(), ElementsAre(named, named));
}

TEST_F(Mp4Mux, SingleOutputGoesOnAcrossSegments) {
  rig_t rig(folder_.Path(), {.mode = kMuxAudioOnly}, {.mode = kMuxSingleOutput});
  extent_t size = kSize;
  // The size is sent before the first segment, as the muxer with a single output is told it ahead
  // of any frame.
  rig.Send(QTN_MSG_VIDEO_SIZE, &size);
  for (int segment = 0; segment < 2; ++segment) {
    rig.Send(QTN_MSG_SEGMENT);
    rig.Play(5);
  }
  rig.Send(QTN_MSG_END);
  ASSERT_THAT(Files(), ElementsAre("audio1.m4a", "audio2.m4a", "video1.mp4"));
  // Both segments put their 5 frames into one file, while the sound muxer, which is not in this
  // mode, starts a new file for each.
  EXPECT_EQ(ProbeMedia(folder_ / "video1.mp4").video.value().frames, 10);
}

TEST_F(Mp4Mux, RefusesFramesThatCannotStartOrHaveNoLength) {
  rig_t rig(folder_.Path());
  for (int segment = 0; segment < 2; ++segment) {
    EXPECT_EQ(rig.Send(QTN_MSG_SEGMENT), kOk);
    // Frame 1 is refused while the file is empty and accepted once frame 0 is in it. The second
    // round shows that a new segment asks for a frame to start from again.
    EXPECT_EQ(rig.Frame(1), 0x12100E6u);
    EXPECT_EQ(rig.Frame(0, 0), 0x10300A8u);
    EXPECT_EQ(rig.Frame(0), kOk);
    EXPECT_EQ(rig.Frame(1), kOk);
  }
  EXPECT_EQ(rig.Send(QTN_MSG_END), kOk);
  EXPECT_THAT(ReadLogs(), HasSubstr("[Z292]"));
  ExpectDecodesSilently(folder_ / "video2.mp4");
}

TEST_F(Mp4Mux, WarnsOfUnsteadyFramesTenTimesUnlessTheRecordingIsOld) {
  for (const int32_t level : {2, 4}) {
    rig_t rig(folder_.Path());
    format_version_t version = {.level = level};
    // The version goes ahead of the segment, so it is known by the time the first frame is judged.
    rig.Send(QTN_MSG_VERSION, &version);
    rig.Send(QTN_MSG_SEGMENT);
    for (int frame = 0; frame < 12; ++frame) rig.Frame(frame, 33);
    // The older level has to run first: the log is read whole each time, so warnings from the
    // newer one would make its check fail.
    EXPECT_EQ(ReadLogs().empty(), level == 2);
  }
  // The fourth number counts the warnings from 0, so the one with 9 is the tenth and last,
  // although 12 frames were sent.
  EXPECT_THAT(ReadLogs(), HasSubstr("[M325]:33,1,0,9,0"));
  EXPECT_THAT(ReadLogs(), Not(HasSubstr("[M325]:33,1,0,10,")));
}

TEST_F(Mp4Mux, TheDumpNodeKeepsTheBareStreams) {
  // The sink is declared outside the block, so its samples can still be read when the rig and the
  // dump node are gone and the dumped files are complete.
  test_sink_t sink({media_type_t{QTN_MEDIA_AAC}});
  {
    qtnCDump dump;
    rig_t rig(folder_.Path());
    rig.Attach(dump);
    rig.Attach(sink);
    rig.Play(1);
    // The longer tone gives the encoder enough sound for several AAC frames, while the video stays
    // at the one frame that the first comparison expects.
    rig.Tone(1000, 40, 500);
  }
  EXPECT_EQ(ReadFile(folder_ / "quex_dump.264"), AsText(WithLengths(Clip().frames[0].bytes)));
  std::string frames;
  for (const sample_ptr_t& sample : sink.samples) frames += AsText(sample->Payload());
  EXPECT_THAT(frames, Not(IsEmpty()));
  // The sink hangs on the same nodes as the dump, so the payloads it received, joined in order,
  // are just what the dumped file must hold.
  EXPECT_TRUE(ReadFile(folder_ / "quex_dump.aac") == frames);
}

}  // namespace
}  // namespace qTarnel
