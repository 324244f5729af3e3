/*
 * Drives the recorder through its exported calls and reads the files back, down to single words:
 * media records, separate audio, event chunks and tags. Starts, pauses, resumes and stops cut a
 * recording into parts, each begun by a marker, and the tests check what belongs to which part,
 * what a new part repeats and what is dropped. Others check how samples find their channels, how
 * events wait for the sound that settles their order, and how bad input is answered. The last test
 * runs the calls from several threads against each other.
 */
#include <atomic>
#include <thread>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "tests/control/recorder/recorder_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

// Each header's 16 words, and the payload unless that is a tile's.
std::vector<std::string> DescribeChunks(const std::vector<raw_chunk_t>& chunks) {
  std::vector<std::string> lines;
  for (const raw_chunk_t& chunk : chunks) {
    std::string line;
    // Words above 0xFFFF are printed in hex, so a code in the upper half stays readable:
    // 0x10050000 is code 0x1005. The blank after the last word is trimmed where no payload
    // follows.
    for (const int32_t word : chunk.words) line += Format(word > 0xFFFF ? "%#x " : "%d ", word);
    lines.emplace_back(TrimBlanks(chunk.Kind() == 16 ? line : line + chunk.payload));
  }
  return lines;
}

std::vector<int32_t> SideWords(const raw_record_t& record) {
  std::vector<int32_t> words(record.side.size() / sizeof(int32_t));
  SafeMemcpy(words.data(), record.side.data(), std::ssize(record.side));
  return words;
}

// What was recorded of each stream, by the number of markers before it.
using streams_t = std::map<std::pair<int32_t, int32_t>, std::vector<std::string>>;

// Parts are counted anew in each call, so the media file and the separate audio line up although
// each has its own markers. In separate audio the speaker is the second side word; it is negated
// to keep Ann's voice, -1024, apart from her camera, 1024. Records of type QTN_MEDIA_AUDIO are
// clock records and not something the test pushed.
void AddStreams(streams_t& streams, const std::vector<raw_record_t>& records) {
  int32_t part = 0;
  for (const raw_record_t& record : records) {
    if (record.type < 0) ++part;
    if (record.type < 0 || record.type == QTN_MEDIA_AUDIO) continue;
    const int32_t stream = record.channel == -25 ? -SideWords(record)[1] : record.channel;
    streams[{part, stream}].push_back(std::to_string(record.time) + record.payload);
  }
}

// Plays three parts, split by a Pause with Resume and by a Stop with Start, and keeps its own copy
// of what it sends. The maps must then match as wholes, so a lost, doubled or swapped sample in
// any stream shows.
TEST_F(Recorder, AWholeMeetingReadsBackInEachChannelsOrderAndVerifies) {
  const std::vector<int32_t> cameras = {kAnn, kBob, ChannelOf(3), ChannelOf(4)};
  streams_t pushed;
  const auto play = [&](int32_t part, int64_t start) {
    std::vector<qtnChannelInfo> tiles;
    for (const int32_t camera : cameras) {
      EXPECT_EQ(Add(tiles.emplace_back(CameraTile(camera))), kOk);
      EXPECT_EQ(Set(QTN_RECORD_SET_USER_INFO, qtnUserInfo{camera, 0, start, "Name"}), kOk);
    }
    Set(QTN_RECORD_SET_LAYOUT, qtnChannelEntry{QTN_LAYOUT_GALLERY, 0, 4, 0, start, tiles.data()});
    for (int64_t time = start; time < start + 2000; time += 10) {
      const auto sent = [&](int32_t stream) {
        // Length and letter follow from time and stream, so mixed-up payloads show. For the mixed
        // sound at 1000 it is 1 + (7000 + 22) % 5003 = 2020 times the letter l.
        std::string payload(1 + (time * 7 + std::abs(stream)) % 5003, 'a' + time % 23);
        pushed[{part, stream}].push_back(std::to_string(time) + payload);
        return payload;
      };
      ASSERT_EQ(PushAudio(time, 0, sent(-22)), kOk);
      ASSERT_EQ(PushAudio(time, kAnn, sent(-kAnn)), kOk);
      ASSERT_EQ(PushAudio(time, kBob, sent(-kBob)), kOk);
      // Pictures and captions come every 40 ms, which makes 50 in the 2000 ms of a part. The
      // starts 1000, 4000 and 7000 are multiples of 40, so the first picture of a part is sent and
      // is its key frame.
      if (time % 40 != 0) continue;
      for (const int32_t camera : cameras) {
        ASSERT_EQ(Push(QTN_MEDIA_H264, time, sent(camera), {camera, time == start}), kOk);
      }
      Set(QTN_RECORD_SET_CAPTION, qtnCaptionInfo{time, 40, 2, "Hi"});
    }
  };

  EXPECT_EQ(Start(1000, QTN_START_SEPARATE_AUDIO), kOk);
  play(1, 1000);
  EXPECT_EQ(Pause(3000), kOk);
  // Accepted but not recorded: pushed has no such sample, so finding it in the file would break
  // the comparison.
  EXPECT_EQ(PushAudio(3000), kOk);
  EXPECT_EQ(Resume(4000), kOk);
  play(2, 4000);
  EXPECT_EQ(Stop(), kOk);
  EXPECT_EQ(Start(7000, QTN_START_SEPARATE_AUDIO), kOk);
  play(3, 7000);
  EXPECT_EQ(Stop(), kOk);

  streams_t recorded;
  AddStreams(recorded, Media());
  AddStreams(recorded, SeparateAudio());
  EXPECT_TRUE(recorded == pushed);

  std::map<int32_t, std::map<int32_t, int32_t>> events;  // by marker time and code
  int32_t marker_time = 0;
  for (const raw_chunk_t& chunk : Chunks()) {
    if (chunk.Kind() < 0) marker_time = chunk.Time();
    ++events[marker_time][chunk.Code()];
  }
  for (const int32_t start : {1000, 4000, 7000}) {
    const int32_t layouts = start == 4000 ? 2 : 1;  // a Resume repeats the last one
    EXPECT_THAT(events[start], IsSupersetOf({std::pair{1, layouts}, {0x1006, 4}, {0x1007, 50}}));
  }

  EXPECT_EQ(Verify(), kOk);
  std::filesystem::resize_file(folder_ / kSeparateAudioFileName,
                               SizeOf(kSeparateAudioFileName) - 4);
  EXPECT_EQ(KindOf(Verify()), Kind::kTagMismatch);
}

TEST_F(Recorder, EachWayToStartHasItsMarkerAndEveryStopTags) {
  // A paused Start creates no files; the Resume after it opens them and writes the marker of a
  // plain start, -1. The next Resume finds the recorder running and writes nothing.
  EXPECT_EQ(Start(1, QTN_START_PAUSED), kOk);
  EXPECT_THAT(ListFiles(folder_.Path()), IsEmpty());
  EXPECT_EQ(Resume(2), kOk);
  EXPECT_EQ(Resume(3), kOk);
  EXPECT_EQ(Stop(), kOk);
  EXPECT_EQ(Verify(), kOk);
  Start(4, QTN_START_SEGMENT_MARK);
  PushAudio(5);
  // Starting again while running gives a resume marker, -4, as does a Resume after Stop.
  Start(6);
  Stop();
  Resume(7);
  Stop();
  // With nothing open this Stop adds no tag. Two lines for each of the four closings, the last one
  // by reset, make the eight counted below.
  EXPECT_EQ(Stop(), kOk);
  Start(8);
  PushAudio(9);
  recorder_.reset();

  EXPECT_THAT(Describe(Media()),
              ElementsAre("marker -1 2", "marker -2 4", "-22 1 5 pcm", "marker -4 6", "marker -4 7",
                          "marker -1 8", "-22 1 9 pcm"));
  EXPECT_EQ(Verify(), kOk);
  EXPECT_EQ(std::ranges::count(ReadFile(folder_ / kTagFileName), '\n'), 4 * 2);
}

TEST_F(Recorder, AFolderOrNameSetWhileRecordingWaitsForTheNextStart) {
  const temp_folder_t other;
  Set(QTN_RECORD_SET_NAME, PathInfo(" Standup 10:30"));
  EXPECT_EQ(KindOf(Set(QTN_RECORD_SET_FOLDER, PathInfo(other / "missing/"))), Kind::kBadPath);
  Start(1);
  // Folder and name are taken over by the next Start alone, not by the Resume in between, so the
  // three files of this recording stay together under the old prefix.
  Set(QTN_RECORD_SET_FOLDER, PathInfo(other.Path()));
  Set(QTN_RECORD_SET_NAME, PathInfo("next"));
  Pause(2);
  Resume(3);
  EXPECT_EQ(Stop(), kOk);
  EXPECT_EQ(ListFiles(folder_.Path()).size(), 3u);
  EXPECT_EQ(Verify(" Standup 10:30_"), kOk);

  Start(4);
  EXPECT_THAT(ListFiles(other.Path()), ElementsAre("next_kelvoro_01.quex", "next_kelvoro_02.quex"));
}

TEST_F(Recorder, SamplesFindTheirChannelsByTypeAndSideInformation) {
  Start(1);
  Add({.channel = kAnn, .meeting = 3});
  Add({.channel = -21});
  std::string bitmap = "face";
  // kAnn + 1 still means Ann's channel: the stored side below comes back with kAnn. The two avatar
  // samples without a payload are given this picture.
  int32_t avatar_side[] = {kAnn + 1, QTN_VIDEO_AVATAR_LABEL};
  EXPECT_EQ(Set(QTN_RECORD_SET_AVATAR,
                qtnSampleInfo{bitmap.data(), 4, 0, 0, 0, QTN_MEDIA_AVATAR, 0, avatar_side, 8, 3}),
            kOk);

  EXPECT_EQ(Push(QTN_MEDIA_H264, 2, "key", {kAnn, 1}, 3), kOk);
  EXPECT_EQ(Push(QTN_MEDIA_AVATAR, 3, "", {kAnn, 0}, 3), kOk);
  EXPECT_EQ(Push(QTN_MEDIA_AVATAR, 4, "", {kAnn}, 3), kOk);
  EXPECT_EQ(Push(QTN_MEDIA_H264, 5, "unnamed", {-1}, 3), kOk);
  // These records come back on fixed channels: -21 for the raw share, -23 for the cursor and for
  // the routed avatar, although the side of the latter mentions Bob.
  EXPECT_EQ(Push(QTN_MEDIA_RAW_SHARE, 6, "raw", {}), kOk);
  EXPECT_EQ(Push(QTN_MEDIA_CURSOR, 7, "cursor", {}), kOk);
  EXPECT_EQ(Push(QTN_MEDIA_ROUTED_AVATAR, 8, "routed", {40, 1, kBob, 0, 0, 0, 1, 2, 3, 4}), kOk);
  EXPECT_EQ(Push(QTN_MEDIA_PCM, 9, "short side", {32000}), kOk);
  EXPECT_EQ(PushAudio(10, kAnn), kOk) << "separate audio is off";
  EXPECT_EQ(Push(QTN_MEDIA_H264, 11, "other meeting", {kAnn}, 4), 0x1D200ABu);
  EXPECT_EQ(Push(0x4000, 12, "no channel", {}), 0x1D200ABu);
  EXPECT_EQ(Push(0, 13, "no type", {}), 0x2C00A7u);
  EXPECT_EQ(KindOf(Push(0x80000004, 14, "would read as a marker", {})), Kind::kWrongType);
  EXPECT_EQ(KindOf(PushAudio(-1)), Kind::kBadArgument);
  Stop();

  const std::vector<raw_record_t> media = Media();
  EXPECT_THAT(Describe(media), testing::UnorderedElementsAre(
                                   "marker -1 1", "1024 1 2 key", "1024 0 3 face", "1024 0 4 face",
                                   "-21 0 5 unnamed", "-21 0 6 raw", "-23 0 7 cursor",
                                   "-23 1 8 routed", "-22 1 9 short side"));
  EXPECT_THAT(SideWords(*std::ranges::find(media, 3, &raw_record_t::time)), ElementsAre(kAnn, 4));
  EXPECT_THAT(DescribeChunks(Chunks()), IsSupersetOf({"3 0 0 16 1024 1 2 0 0 0 0 0 0 0 0 0",
                                                      "0 0 0 8256 2048 0 8 0 1 2 3 4 0 0 0 0"}));
}

TEST_F(Recorder, RefusesSoundThatNoFileCouldHoldAndWritesNoneOfIt) {
  Start(1, QTN_START_SEPARATE_AUDIO);
  const std::pair<std::vector<int32_t>, result_t> cases[] = {
      {{44000, 0, 1}, 0x2DC00E7}, {{32000, kAnn, 3}, 0x2DC00E7},
      {{-1, 0, 1}, 0x2DC00E7},    {{44100, 0, 2}, kOk},
      {{96000, kAnn, 1}, kOk},    {{8000}, kOk},
      {{0, 0, 0}, kOk},           {{}, kOk},
  };
  int64_t time = 10;
  for (const auto& [side, expected] : cases) {
    // The time moves on with refused samples too: the three refusals use 10 to 12, and the five
    // accepted ones come at 13 to 17. Missing or zero words pass.
    EXPECT_EQ(Push(QTN_MEDIA_PCM, time++, "pcm", side), expected) << side.size();
  }
  Stop();

  EXPECT_THAT(Describe(Media()), ElementsAre("marker -1 1", "-22 1 13 pcm", "-22 1 15 pcm",
                                             "-22 1 16 pcm", "-22 1 17 pcm"));
  // The lines that end in a blank are clock records, whose payload of zero bytes prints as
  // nothing; the sample at 14 is Ann's own voice. The mixed frame at 17 had no side words and gets
  // no clock record.
  EXPECT_THAT(Describe(SeparateAudio()),
              ElementsAre("marker -1 1", "-25 9 13 ", "-25 9 14 pcm", "-25 9 15 ", "-25 9 16 "));
}

TEST_F(Recorder, SeparateAudioIsNumberedByTheMixedFramesBeforeIt) {
  Start(1, QTN_START_SEPARATE_AUDIO);
  PushAudio(10);
  Pause(20);
  Resume(30);
  PushAudio(30);
  PushAudio(30, kAnn);
  Stop();
  Start(40, QTN_START_SEPARATE_AUDIO);
  PushAudio(40, kBob);
  Stop();

  const std::vector<raw_record_t> records = SeparateAudio();
  ASSERT_THAT(Describe(records),
              ElementsAre("marker -1 1", "-25 9 10 ", "marker -4 30", "-25 9 30 ", "-25 9 30 pcm",
                          "marker -1 40", "-25 9 40 pcm"));
  EXPECT_EQ(records[0].flags, 256u);
  EXPECT_EQ(records[1].type, 15);
  EXPECT_EQ(records[1].payload, std::string(16, '\0'));
  EXPECT_THAT(SideWords(records[1]), ElementsAre(32000, -29, 1, 0, 0, 0, 0, 0, 0, 0));
  // The caller's 7 fills the upper half and the number of mixed frames so far the lower one. Ann's
  // sample comes after two mixed frames, counted on through the pause, while the new Start begins
  // at zero again. In the media file time2 stays as it was pushed.
  EXPECT_EQ(records[1].time2, 0x700000001);
  EXPECT_EQ(records[4].time2, 0x700000002);
  EXPECT_EQ(records[6].time2, 0x700000000);
  EXPECT_EQ(Media()[1].time2, 7);
}

TEST_F(Recorder, EventsAreExactToTheWord) {
  std::string bitmap = "BM";
  const int64_t before_start = TimeNow();
  Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{8, -60});
  // Of two settings made before Start the later one is kept and written at the time of the start,
  // 100. The caption given before Start leaves no event.
  Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{1, 5});
  Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{2, 6});
  Set(QTN_RECORD_SET_CAPTION, qtnCaptionInfo{3, 10, 5, "early"});
  Start(100);
  qtnChannelInfo channel = {32, kAnn, 101, 9, {1, 2, 3, 4}, 5, 6};
  Add(channel);
  Set(QTN_RECORD_SET_CHANNEL_INFO, channel);
  Push(QTN_MEDIA_SHARE, 102, "key", {kAnn, 3, 640, 360}, 6);
  PushAudio(103);
  recorder_->CloseChannel(&channel);
  qtnUserInfo user = {kAnn + 1, 0, 104, "Ann", 1, 0, bitmap.data(), 2, {1, 2, 3, 4}, 16, 9, 1, 6};
  Set(QTN_RECORD_SET_USER_INFO, user);
  Set(QTN_RECORD_SET_USER_INFO_ENDED, user);
  Set(QTN_RECORD_SET_VIDEO_MASK, user);
  // Too long for the 16 bits of its event: it lasts as long as they can say.
  Set(QTN_RECORD_SET_CAPTION, qtnCaptionInfo{105, 0x10020, 2, "Hi"});
  Set(QTN_RECORD_SET_MEETING_INFO, qtnMeetingInfo{106, "topic", 3, 6});
  Set(QTN_RECORD_SET_FLASH_DETECT, qtnFlashDetectInfo{107, 1, kAnn, 6});
  // A half as a float has the bits 0x3f000000, and that is how the value appears in the event.
  Set(QTN_RECORD_SET_VIDEO_TRANSPARENCY, qtnVideoTransparencyInfo{108, 1, 0.5});
  qtnBackSplashPic background = {bitmap.data(), 2, 0, 109, 1, 7, 16, 9, {1, 2, 3, 4}, 8};
  Set(QTN_RECORD_SET_BACKGROUND, background);
  background.time = 110;
  Set(QTN_RECORD_SET_NO_BACKGROUND, background);
  Pause(111);
  Stop();

  std::vector<raw_chunk_t> chunks = Chunks();
  // This word differs between runs. It is compared with the clock read before Start, give or take
  // 100, and set to zero for the exact comparison below.
  int32_t& wall_clock = std::ranges::find(chunks, 0x1003, &raw_chunk_t::Code)->words[8];
  EXPECT_NEAR(std::exchange(wall_clock, 0), static_cast<int32_t>(before_start), 100);
  // meeting kind value type channel size time(2) area(4) code entry length payload-kind payload
  EXPECT_THAT(DescribeChunks(chunks), testing::UnorderedElementsAreArray({
                                          "0 -1 0 0 0 0 100 0 0 0 0 0 0 0 0 0",
                                          "0 8 0 4 -22 0 100 0 0 0 0 0 0x10050000 0 0 0",
                                          "0 8 0 4096 -23 0 100 0 1 0 0 0 0x10050000 0 0 0",
                                          "0 8 0 0 0 6 100 0 0 0 0 0 0x10080000 0 0 0",
                                          "0 8 0 0 0 0 100 0 8 -60 0 0 0x100a0000 0 0 0",
                                          "0 8 0 0 0 0 100 0 0 0 0 0 0x10030000 0 0 0",
                                          "6 8 5 32 1024 9 101 0 2 2 3 4 0x10050000 0 0 0",
                                          "6 8 5 32 1024 9 101 0 1 2 3 4 0x10020000 0 0 0",
                                          "6 8 5 32 1024 9 101 0 2 2 3 4 0x10010000 0 0 0",
                                          "6 0 0 32 1024 3 102 0 0 0 640 360 0 0 0 0",
                                          "0 8 2 0 0 0 102 0 0 0 0 0 0x10040000 0 0 0",
                                          "0 8 1 0 0 0 103 0 0 0 0 0 0x10040000 0 0 0",
                                          "6 8 -1 0 1024 0 104 0 0 0 0 0 0x10060000 0 3 1 Ann",
                                          "6 8 1 0 1024 0x90010 104 0 1 2 3 4 0x10060000 1 2 8 BM",
                                          "6 8 1 0 1024 0 104 0 0 0 0 0 0x100b0000 0 0 8",
                                          "0 8 0 0 -28 1 104 0 0 0 0 0 0x10110000 0 2 0x20000 BM",
                                          "0 8 0 0 0 0 105 0 0 0 0 0 0x1007ffff 0 2 2 Hi",
                                          "6 8 0 0 0 0 106 0 0 0 0 0 0x100f0000 0 3 0x10000 top",
                                          "6 8 0 0 1024 1 107 0 0 0 0 0 0x100e0000 0 0 0",
                                          "0 8 0x3f000000 0 0 1 108 0 0 0 0 0 0x10100000 0 0 0",
                                          "0 8 8 7 -27 0x90010 109 0 1 2 3 4 0x100c0000 0 2 32 BM",
                                          "0 8 8 0 0 0 109 0 0 0 0 0 0x10120000 0 0 0",
                                          "0 8 8 0 -27 0 110 0 0 0 0 0 0x100d0000 0 0 32",
                                          "0 8 8 0 0 0 110 0 0 0 0 0 0x10120000 0 0 0",
                                          "0 8 0 0 0 1 111 0 0 0 0 0 0x10030000 0 0 0",
                                      }));
}

// The host's clock is set back by a second, and events are set before the sound that shows it:
// each waits for that sound, which writes the mark of the step first. One merely late keeps its
// time, and a Start or a Pause sets what still waits.
TEST_F(Recorder, EventsStampedBehindTheSoundFollowTheMarkOfAClockStep) {
  std::string bitmap = "BM";
  Start(1000);
  PushAudio(2000);
  qtnUserInfo user = {kAnn, 0, 1010, "Ann", 1, 0, bitmap.data(), 2, {1, 2, 3, 4}, 16, 9};
  Set(QTN_RECORD_SET_USER_INFO, user);
  Set(QTN_RECORD_SET_VIDEO_MASK, user);
  Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{1010, 1});
  Set(QTN_RECORD_SET_BACKGROUND, qtnBackSplashPic{bitmap.data(), 2, 0, 1010, 0, 7, 16, 9});
  Set(QTN_RECORD_SET_CAPTION, qtnCaptionInfo{1010, 10, 2, "Hi"});
  PushAudio(1010);
  // 900 is also behind the sound, but the next sound at 1020 runs on from 1010, so the clock was
  // not stepped and the event stays at 900.
  Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{900, 2});
  PushAudio(1020);
  // No sound follows before the Start, so the Start has to write this one ahead of its own mark;
  // the Pause does the same for 930.
  Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{910, 3});
  Start(1030);
  PushAudio(1040);
  Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{930, 4});
  Pause(1050);
  Stop();

  std::vector<std::string> events;
  for (const raw_chunk_t& chunk : Chunks()) {
    if (chunk.Kind() == 8) events.push_back(Format("%#x %d", chunk.Code(), chunk.Time()));
  }
  const auto place = [&](const std::string& event) {
    // Gives the position, or the number of events where there is none, which is why the checks
    // below also ask for a position inside the list.
    return std::ranges::find(events, event) - events.begin();
  };
  const auto step = place("0x1003 1010");
  ASSERT_LT(step, std::ssize(events));
  for (const char* event :
       {"0x1006 1010", "0x1011 1010", "0x1008 1010", "0x100c 1010", "0x1012 1010", "0x1007 1010"}) {
    EXPECT_GT(place(event), step) << event;
    EXPECT_LT(place(event), std::ssize(events)) << event;
  }
  EXPECT_LT(place("0x1008 900"), place("0x1008 910"));
  EXPECT_LT(place("0x1008 910"), place("0x1003 1030"));
  EXPECT_LT(place("0x1008 930"), place("0x1003 1050"));
}

TEST_F(Recorder, AResumeRepeatsTheLayoutsAndTheStickySamples) {
  Start(100);
  Set(QTN_RECORD_SET_OWN_CHANNEL, qtnChannelInfo{.channel = kBob});
  qtnChannelInfo tiles[] = {{32, kAnn, 101, 1, {1, 2, 3, 4}, 5, 0, 2, 1, 0.5}, {16, kBob, 101}};
  qtnChannelEntry layouts[] = {{QTN_LAYOUT_EMPTY, 7, 0, 0, 101}, {2, 8, 2, 0, 101, tiles}};
  EXPECT_EQ(Set(QTN_RECORD_SET_CHANNEL_TABLE, qtnChannelTable{0, 2, 101, layouts}), kOk);
  std::string bitmap = "BM";
  // The first word is left at 0 for the recorder to fill in: it puts 40 there, in the host's own
  // memory, as checked below.
  std::vector<int32_t> side = {0, 2, kAnn};
  qtnSampleInfo sticky = {bitmap.data(), 2, 0, 0, 0, QTN_MEDIA_ROUTED_AVATAR, 0, side.data(), 12};
  EXPECT_EQ(Set(QTN_RECORD_SET_STICKY_SAMPLES, qtnSampleTable{102, 0, 1, &sticky}), kOk);
  EXPECT_THAT(side, ElementsAre(40, 2, kAnn));
  // Changed after the call, so the BM written at 200 can only come from a copy the recorder made.
  bitmap = "??";
  Pause(150);
  Resume(200);
  Stop();

  EXPECT_THAT(Describe(Media()),
              ElementsAre("marker -1 100", "-23 1 102 BM", "marker -4 200", "-23 1 200 BM"));
  std::vector<raw_chunk_t> chunks = Chunks();
  // Keeps tiles, which have kind 16, and the empty layout, which has code 5. The three come once
  // at 101 and again at 200, the time of the Resume.
  std::erase_if(chunks, [](const auto& chunk) { return chunk.Kind() != 16 && chunk.Code() != 5; });
  ASSERT_THAT(DescribeChunks(chunks), ElementsAre("0 8 0 0 -1 1 101 0 0 0 0 0 0x50000 7 0 0",
                                                  "0 16 0 32 1024 1 101 0 1 2 3 4 0x20002 8 32 4",
                                                  "0 16 1 16 2048 2 101 0 0 0 0 0 0 8 32 4",
                                                  "0 8 0 0 -1 1 200 0 0 0 0 0 0x50000 7 0 0",
                                                  "0 16 0 32 1024 1 200 0 1 2 3 4 0x20002 8 32 4",
                                                  "0 16 1 16 2048 2 200 0 0 0 0 0 0 8 32 4"));
  // Eight words, 32 bytes: the tile's last values 0, 2, 1 and 0.5, whose float bits are
  // 0x3F000000, and four zeros.
  EXPECT_EQ(chunks[1].payload, AsText(BytesOf(std::array<int32_t, 8>{0, 2, 1, 0x3F000000})));
}

// Only a Start that opens the files begins a new part of its own: one into open files writes a
// resume marker, and the part after it needs the layouts as much as after a Resume.
TEST_F(Recorder, AStartIntoOpenFilesRepeatsTheLayoutsAndTheStickySamplesToo) {
  Start(100);
  qtnChannelInfo tile = {16, kAnn, 101};
  EXPECT_EQ(Set(QTN_RECORD_SET_LAYOUT, qtnChannelEntry{0, 0, 1, 0, 101, &tile}), kOk);
  std::string bitmap = "BM";
  std::vector<int32_t> side = {0, 2, kAnn};
  qtnSampleInfo sticky = {bitmap.data(), 2, 0, 0, 0, QTN_MEDIA_ROUTED_AVATAR, 0, side.data(), 12};
  EXPECT_EQ(Set(QTN_RECORD_SET_STICKY_SAMPLES, qtnSampleTable{102, 0, 1, &sticky}), kOk);
  // The files are open and running here, and open but paused at 300; both write marker -4 and
  // repeat the sample and the layout.
  EXPECT_EQ(Start(200), kOk);
  Pause(250);
  EXPECT_EQ(Start(300), kOk);
  Stop();

  EXPECT_THAT(Describe(Media()), ElementsAre("marker -1 100", "-23 1 102 BM", "marker -4 200",
                                             "-23 1 200 BM", "marker -4 300", "-23 1 300 BM"));
  std::vector<int32_t> layout_times;
  for (const raw_chunk_t& chunk : Chunks()) {
    if (chunk.Kind() == 16) layout_times.push_back(chunk.Time());
  }
  EXPECT_THAT(layout_times, ElementsAre(101, 200, 300));
}

TEST_F(Recorder, DistrustsTheHostsRecords) {
  EXPECT_EQ(Add({}), 0x14600A5u);
  for (const result_t result :
       {recorder_->Start(nullptr), recorder_->Stop(nullptr), recorder_->Pause(nullptr),
        recorder_->Resume(nullptr), recorder_->AddChannel(nullptr),
        recorder_->CloseChannel(nullptr), recorder_->PushSample(nullptr),
        Set(QTN_RECORD_SET_LAYOUT, qtnChannelEntry{.count = 1}),
        Set(QTN_RECORD_SET_CHANNEL_TABLE, qtnChannelTable{.count = 1})}) {
    EXPECT_EQ(KindOf(result), Kind::kNullPointer);
  }
  EXPECT_EQ(recorder_->Set(QTN_RECORD_SET_FOLDER, nullptr), kOk);
  EXPECT_EQ(Set(QTN_RECORD_SET_STICKY_SAMPLES, qtnSampleTable{.count = 1}), 0x48000A8u);
  EXPECT_EQ(Set(QTN_RECORD_SET_EXTRA_CHANNELS, INT32_MAX), kOk);
  EXPECT_EQ(Start(1), kOk);

  qtnUserInfo user = {.channel = kAnn, .kind = -1};
  // The name fills its field to the last byte without an ending zero, so its length must come from
  // the field: 128 bytes are written.
  std::ranges::fill(user.name, 'n');
  Set(QTN_RECORD_SET_USER_INFO, user);
  qtnCaptionInfo caption = {.length = 600};
  std::ranges::fill(caption.text, 'c');
  // Called directly and not through the fixture's Set, which would pass a copy: the recorder cuts
  // the length of 600 to 512 in the record itself.
  recorder_->Set(QTN_RECORD_SET_CAPTION, &caption);
  EXPECT_EQ(caption.length, 512);
  Set(QTN_RECORD_SET_MEETING_INFO, qtnMeetingInfo{.length = 5000});
  Stop();

  std::map<int32_t, size_t> lengths;
  for (const raw_chunk_t& chunk : Chunks()) lengths[chunk.Code()] = chunk.payload.size();
  EXPECT_THAT(lengths, IsSupersetOf({std::pair{0x1006, 128u}, {0x1007, 512u}, {0x100f, 128u}}));
}

TEST_F(Recorder, AnswersQueriesAndLendsIds) {
  Start(1);
  std::string bitmap = "BM";
  int32_t side = kAnn;
  Set(QTN_RECORD_SET_AVATAR, qtnSampleInfo{bitmap.data(), 2, 0, 0, 0, 64, 0, &side, 4});
  Set(QTN_RECORD_SET_USER_INFO, qtnUserInfo{kBob, 0, 1, "", 1, 0, bitmap.data(), 2});
  for (const int32_t id : {QTN_RECORD_GET_HAS_AVATAR, QTN_RECORD_GET_HAS_NAME_PICTURE}) {
    for (const int32_t channel : {kAnn, kBob}) {
      qtnChannelQuery query = {9, channel + 3};
      EXPECT_EQ(recorder_->Get(id, &query), kOk);
      // Ann has an avatar and Bob a name picture, so the answer is yes where the two comparisons
      // agree, both true or both false. The 3 added to the channel must not matter.
      EXPECT_EQ(query.answer, (id == QTN_RECORD_GET_HAS_AVATAR) == (channel == kAnn));
    }
  }

  // 768 ids can be out at once, so 769 are refused outright.
  std::vector<int32_t> ids(769);
  const auto ask = [&](uint32_t operation, int32_t owner, int64_t count) {
    qtnIdRequest request = {operation, owner, count, ids.data()};
    return recorder_->Get(QTN_RECORD_GET_IDS, &request);
  };
  EXPECT_EQ(ask(QTN_IDS_ALLOCATE, 1, 769), 0x28000ADu);
  EXPECT_EQ(ask(QTN_IDS_ALLOCATE, 1, 0), 0x27100A8u);
  EXPECT_EQ(ask(2, 1, 1), 0x27300A7u);
  EXPECT_EQ(ask(QTN_IDS_ALLOCATE, 1, 1), kOk);
  EXPECT_EQ(ask(QTN_IDS_ALLOCATE, 2, 766), kOk);
  // A new request replaces what the owner had: owner 2 gives up 766 ids and gets 3. The search
  // goes on from the end of the range, -1024, and begins again, passing over -257, which owner 1
  // holds. With 1 + 3 in use 764 are free, one too few for owner 3 until owner 1 releases.
  EXPECT_EQ(ask(QTN_IDS_ALLOCATE, 2, 3), kOk);
  EXPECT_THAT(std::span(ids).first(3), ElementsAre(-1024, -258, -259));
  EXPECT_EQ(ask(QTN_IDS_ALLOCATE, 3, 765), 0x28000ADu);
  EXPECT_EQ(ask(QTN_IDS_RELEASE, 1, 0), kOk);
  EXPECT_EQ(ask(QTN_IDS_ALLOCATE, 3, 765), kOk);
}

TEST_F(Recorder, AStartThatFailsLeavesTheEarlierRecordingAsItWas) {
  Start(1);
  Stop();
  {
    // The limit of 500 bytes lasts for this block and makes the new Start fail while it writes.
    // The calls after it find nothing open and still answer kOk, and the tags of the first
    // recording must hold.
    const file_size_limit_t full_disk(500);
    EXPECT_EQ(KindOf(Start(2, QTN_START_SEPARATE_AUDIO)), Kind::kIoError);
  }
  EXPECT_EQ(PushAudio(3), kOk);
  EXPECT_EQ(Stop(), kOk);
  EXPECT_EQ(Verify(), kOk);

  qtnIMediaRecord* without_folder = nullptr;
  CreateMediaRecordInterface(&without_folder);
  recorder_.reset(without_folder);
  EXPECT_EQ(Start(4), 0xA6009Bu);
}

TEST_F(Recorder, PushingPollingPausingAndRestartingMayRace) {
  Start(1, QTN_START_SEPARATE_AUDIO);
  std::atomic<int64_t> now = 1;
  std::atomic<bool> done = false;
  const auto repeat = [&](auto step) {
    return std::thread([&done, step] {
      for (; !done; std::this_thread::sleep_for(50us)) step();
    });
  };
  std::thread threads[] = {
      repeat([&] {
        const int64_t time = ++now;
        PushAudio(time);
        PushAudio(time, kAnn);
        Push(QTN_MEDIA_SHARE, time, "frame", {kAnn, 1});
      }),
      repeat([&] {
        timer_clock_t::Advance(10s);
        recorder_->Poll();
      }),
      repeat([&] {
        Add(ShareTile(kAnn));
        Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{now});
        Set(QTN_RECORD_SET_LAYOUT, qtnChannelEntry{.time = now});
        Set(QTN_RECORD_SET_FOLDER, PathInfo(folder_.Path()));
      }),
  };
  for (int32_t round = 0; round < 40; ++round) {
    // At least ten more steps pass in the pushing thread, so samples arrive between the calls
    // below. Rounds 0, 8, 16, 24 and 32 restart, the others pause and resume.
    const int64_t until = now + 10;
    EXPECT_TRUE(WaitUntil([&] { return now > until; }));
    if (round % 8 == 0) {
      EXPECT_EQ(Stop(), kOk);
      EXPECT_EQ(Start(now, QTN_START_SEPARATE_AUDIO), kOk);
    } else {
      EXPECT_EQ(Pause(now), kOk);
      EXPECT_EQ(Resume(now), kOk);
    }
  }
  done = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Stop(), kOk);
  EXPECT_EQ(Verify(), kOk);

  // A mixed frame and its clock record are queued apart, yet no marker may come between them.
  const auto timeline = [](std::vector<raw_record_t> records, int32_t type) {
    std::vector<int64_t> times;
    for (const raw_record_t& record : records) {
      // Markers are kept in both lists, so a marker that slipped between a frame and its clock
      // record would change the order in one of them.
      if (record.type == type || record.type < 0) times.push_back(record.time);
    }
    return times;
  };
  EXPECT_GT(Media().size(), 400u);
  EXPECT_EQ(timeline(Media(), QTN_MEDIA_PCM), timeline(SeparateAudio(), QTN_MEDIA_AUDIO));
}

}  // namespace
}  // namespace qTarnel
