/*
 * Turns hand-made event files into an index and checks what comes out: the layout at a given time,
 * captions, segments, names and the log lines for trouble. Most tests fill a scanned_script_t and
 * then query its index through At, Segment or Log. Queries have to go forward in time, because the
 * index drops layouts that have been passed. The ReaderSet tests read recordings from a folder
 * instead, one made by a test_meeting_t and one built by hand, and scan the index before reading
 * samples.
 */
#include <gmock/gmock.h>

#include <bit>

#include "recording/index/record_reader_set.h"
#include "tests/recording/index/scanned_script.h"
#include "tests/support/meeting.h"

namespace qTarnel {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

std::pair<int32_t, int32_t> KindAndCount(const index_record_t& layout) {
  return {layout.kind, layout.count};
}

// The code word ends up as the caption's duration, read back as 700 by a test below.
void Caption(event_script_t& script, int64_t time, std::string_view text) {
  script.Event(EventCode::kCaption,
               {.time = time, .code_word = 700, .payload_kind = PayloadKind::kCaption}, text);
}

TEST(IndexScan, LayoutsTakeOverAtTheirTimesAndAreSharedNotCopied) {
  scanned_script_t script;
  // Two layouts of one time are both kept: the first, with 2 tiles, answers up to 2000 and the
  // second from 2001 on. A time before the first layout gets the first one too.
  script.Layout(2000, QTN_LAYOUT_GALLERY, CameraColumn(2));
  script.Layout(2000, QTN_LAYOUT_GALLERY, CameraColumn(3));
  script.Event(EventCode::kEmptyLayout, {.time = 3000});
  script.Event(EventCode::kCtrlInfo, {.size_word = 1, .time = 3500});
  script.Layout(4000, QTN_LAYOUT_SPEAKER, CameraColumn(1));

  layout_ptr_t first, again;
  script.Index().GetLayoutAt(1500, first);
  script.Index().GetLayoutAt(2000, again);
  EXPECT_EQ(first, again);
  EXPECT_EQ(KindAndCount(*first), std::pair(1, 2));
  EXPECT_EQ(first->head->count, 3);

  EXPECT_EQ(KindAndCount(script.At(2001)), std::pair(1, 3));
  EXPECT_EQ(first.use_count(), 2) << "the index lets go of what has passed";
  EXPECT_EQ(script.At(3000).kind, 5);
  EXPECT_EQ(script.At(3500).kind, 5);
  EXPECT_EQ(script.At(4000).control, 1u);
  // With 4000 already asked for, the layout of 2000 is gone, and the question gets the one that is
  // left.
  EXPECT_EQ(script.At(2000).time, 4000);
}

TEST(IndexScan, ASettingRepeatsTheLayoutOnlyWhenItChanges) {
  scanned_script_t script;
  const auto transparency = [&](int64_t time, uint32_t value, float level) {
    script.Event(EventCode::kVideoTransparency,
                 {.value = std::bit_cast<uint32_t>(level), .size_word = value, .time = time});
  };
  script.Layout(1000, QTN_LAYOUT_GALLERY, CameraColumn(2));
  script.Event(EventCode::kFlashDetect, {.size_word = 7, .time = 1000});
  // A level sent with 0 in size_word adds no layout, so at 1999 the one from 1000 still holds. 0.5
  // and 0.500001 differ as floats, but by too little to count as a change, so the last layout
  // stays that of 2000.
  transparency(1500, 0, 0.3f);
  transparency(2000, 3, 0.5f);
  transparency(3000, 3, 0.500001f);

  EXPECT_EQ(script.At(1999).time, 1000);
  const index_record_t last = script.At(9000);
  EXPECT_EQ(std::tuple(last.time, last.count, last.flash, last.transparency_level),
            std::tuple(2000, 2, 7u, 0.5f));
  EXPECT_EQ(script.Segment().flags, kSegmentFitsShare);
}

// The writer frees a time as it takes a caption, so the next of that time may come at it too.
TEST(IndexScan, CaptionsOfOneTimeKeepTheOrderOfTheFile) {
  scanned_script_t script;
  script.Layout(1000, QTN_LAYOUT_SPEAKER, CameraColumn(1));
  // The first takes 1040, the next two move on to 1041 and 1042, and so the caption written for
  // 1041 ends up at 1043.
  for (const char* text : {"a", "b", "c"}) Caption(script, 1040, text);
  Caption(script, 1041, "d");
  script.Marker(kSegmentEndMarker, 9000);

  std::vector<std::pair<int64_t, std::string>> captions;
  for (const auto& [time, caption] : script.Segment().captions)
    captions.emplace_back(time, caption.text);
  EXPECT_THAT(captions, ElementsAre(std::pair(1040, "a"), std::pair(1041, "b"),
                                    std::pair(1042, "c"), std::pair(1043, "d")));
}

TEST(IndexScan, APauseContinuesASegmentAndAStopEndsIt) {
  scanned_script_t script;
  script.Layout(1000, QTN_LAYOUT_GALLERY, CameraColumn(2));
  script.Marker(kResumeMarker, 5000);
  script.Layout(5000, QTN_LAYOUT_GALLERY, CameraColumn(4));
  Caption(script, 5500, "first file");
  script.Marker(kSegmentEndMarker, 9000);
  script.Event(EventCode::kFirstMedia, {.value = kFirstAudio, .time = 9000});
  Caption(script, 20, "from long ago");
  script.Marker(kSegmentEndMarker, 12000);
  script.Layout(1000, QTN_LAYOUT_SPEAKER, CameraColumn(1));
  script.Marker(kSegmentEndMarker, 300);
  script.Layout(300, QTN_LAYOUT_SPEAKER, CameraColumn(1));

  record_index_t& index = script.Index();
  // Segment 0 runs to 9000 and segment 1 to 12000; segment 2 has an end marker that says 300, and
  // segment 3 follows from there.
  EXPECT_EQ(index.FindSegmentAt(1000, 0), 0) << "stale times lead into no later segment";
  EXPECT_EQ(script.At(5000).count, 4);
  EXPECT_EQ(script.At(20000).count, 4) << "nor into its layouts";
  EXPECT_EQ(script.Segment().captions.at(5500).duration, 700u);
  EXPECT_EQ(index.LargestOutputSize(), (extent_t{1280, 720}));

  // 9000 ends segment 0 and starts segment 1, and the later one gets it.
  EXPECT_EQ(index.SetCurrentSegment(index.FindSegmentAt(9000, 0)), kOk);
  index.PruneBeforeSegment();
  EXPECT_EQ(index.GetSegmentMedia(), kSegmentHasAudio);
  // No layout was written for this segment, so it gets kind 5, as from an empty-layout event, at
  // an output of 640x360.
  EXPECT_EQ(script.At(9000).kind, 5);
  EXPECT_TRUE(script.At(9000).IsUsable());
  EXPECT_EQ(script.Segment().OutSize(), (extent_t{640, 360}));

  EXPECT_EQ(index.FindSegmentAt(12000, 2), 2) << "the last segment's clock was set back";
  // An index past the end is reported as an error, yet the current segment is then the one that
  // starts at 300 and no longer segment 1.
  EXPECT_EQ(index.SetCurrentSegment(5), 0x06BF00A8u);
  EXPECT_EQ(script.Segment().start, 300);
  EXPECT_EQ(index.SetCurrentSegment(-1), 0x06BA00A8u);
  EXPECT_EQ(index.GetSegment(4), nullptr);
}

TEST(IndexScan, KeepsNoMoreTilesThanAKindCanShow) {
  scanned_script_t script;
  script.KeyFrame(1000, QTN_MEDIA_SHARE, kScreen, {1920, 1080});
  script.Layout(1000, QTN_LAYOUT_SHARE_THUMBNAILS, ScreenAnd(CameraColumn(60)));
  script.Layout(2000, QTN_LAYOUT_SHARE_GALLERY, ScreenAnd(CameraColumn(60)));
  script.Layout(3000, QTN_LAYOUT_GALLERY, CameraColumn(120));
  // Tiles over the limit are dropped from the end. Of a screen and 60 cameras, 7 tiles stay as
  // thumbnails and 50 in the share gallery; of 120 cameras, with channels 1024 apart, the last one
  // left is number 100.
  EXPECT_EQ(script.At(1000).count, 7);
  EXPECT_EQ(script.At(2000).count, 50);
  EXPECT_EQ(script.At(3000).entries.back().channel, 100 * 1024);
}

TEST(IndexScan, AContainerBecomesAScreenWithItsSubTilesAsExtras) {
  scanned_script_t script;
  std::vector<qtnChannelInfo> tiles = CameraColumn(3, {32768, 16384});
  // The container carries the sub-tile flag as well but must not become its own extra: three tiles
  // give one entry and two extras.
  tiles[0].flags = QTN_TILE_CONTAINER | QTN_TILE_SUB_TILE;
  tiles[1].flags = tiles[2].flags = QTN_TILE_SUB_TILE;
  tiles[2].alpha = 0.25f;
  script.Layout(1000, QTN_LAYOUT_SPEAKER, tiles);

  const index_record_t layout = script.At(1000);
  EXPECT_EQ(KindAndCount(layout), std::pair(3, 1));
  EXPECT_EQ(layout.entries[0].rect, (rect_t{0, 0, 1920, 1080}));
  ASSERT_EQ(layout.extras.size(), 2u);
  // The third tile lies two heights of 16384 down. Extras keep these units, while the entry has
  // been given 1920x1080.
  EXPECT_EQ(layout.extras[1].rect, (rect_t{0, 32768, 32768, 16384}));
  EXPECT_EQ(layout.extras[1].alpha, 0.25f);
  EXPECT_EQ(layout.extra_channel, 3072);
}

TEST(IndexScan, AScreenCountsAsReopenedOnceForEachCloseAfterItsLastPacket) {
  scanned_script_t script;
  const auto share = [&](EventCode code, int64_t time) {
    script.Event(code, {.type = QTN_MEDIA_SHARE, .channel = kScreen, .time = time});
  };
  share(EventCode::kCloseChannel, 1050);
  share(EventCode::kAddChannel, 1100);
  share(EventCode::kCloseChannel, 2000);
  share(EventCode::kAddChannel, 3000);
  script.Marker(kResumeMarker, 5000);
  share(EventCode::kAddChannel, 6000);

  segment_t& segment = script.Segment();
  // The arguments are the channel, the present time and the time of its last packet. The close at
  // 2000 counts from 3000 on, when the screen is added again, and only if the last packet is older
  // than the close. A hit uses the close up, so 3040 finds none.
  EXPECT_FALSE(segment.PruneReopenedChannel(kScreen, 1500, 1000)) << "it had not been added";
  EXPECT_FALSE(segment.PruneReopenedChannel(kScreen, 2999, 1900));
  EXPECT_FALSE(segment.PruneReopenedChannel(kScreen, 3000, 2001));
  EXPECT_TRUE(segment.PruneReopenedChannel(kScreen, 3000, 1900));
  EXPECT_FALSE(segment.PruneReopenedChannel(kScreen, 3040, 1900));
  // No close was written before the add at 6000. It is taken to lie 100 earlier, so a last packet
  // at 5900 is old enough and one at 5901 is not.
  EXPECT_FALSE(segment.PruneReopenedChannel(kScreen, 6000, 5901));
  EXPECT_TRUE(segment.PruneReopenedChannel(kScreen, 6000, 5900)) << "closed across the pause";
}

TEST(IndexScan, TheFirstStartOfASegmentSetsItsWallClock) {
  scanned_script_t script;
  const auto start = [&](int64_t time, int32_t zone, int32_t seconds, uint32_t flags = 0) {
    script.Options(QTN_OPTION_DATE_TIME, zone);
    script.Event(EventCode::kTimeMark, {.size_word = flags, .time = time, .area = {seconds}});
  };
  // The start that counts is the one at 1200. The one at 1000 only resumes, and the zone 841, one
  // minute over 14 hours, is refused and logged. Later starts change nothing, but 699 is logged
  // because it lies before the 700 already set.
  start(1000, 60, 500, QTN_START_RESUME);
  start(1100, 841, 600);
  start(1200, -720, 700, QTN_START_SEPARATE_AUDIO);
  start(1300, 60, 800);
  start(1400, 60, 699);

  const segment_t& segment = script.Segment();
  EXPECT_EQ(std::tuple(segment.wall_base, segment.rec_base, segment.tz_minutes),
            std::tuple(700, 1200, -720));
  EXPECT_THAT(script.Log(), ContainsRegex("H2301]:841\n.*H2295]:699,700,1400"));
}

TEST(IndexScan, FilesNamesAndMasksUnderTheKeysThatLayoutsUse) {
  const auto main_channel = [](uint32_t meetings, uint32_t option, bool with_user_id) {
    scanned_script_t script;
    for (uint32_t meeting = 1; meeting <= meetings; ++meeting) {
      script.Event(EventCode::kMeetingInfo, {.meeting = meeting});
    }
    event_record_t user = {
        .meeting = 1, .channel = 1024, .time = 1500, .payload_kind = PayloadKind::kName};
    script.Event(EventCode::kUserInfo, user, "  Ann Lee  ");
    user.value = QTN_USER_IDENTITY;
    if (with_user_id) script.Event(EventCode::kUserInfo, user, "ann@example");
    script.Event(EventCode::kVideoMask,
                 {.meeting = 1, .time = 1500, .payload_kind = PayloadKind::kVideoMask}, "mask");
    script.Layout(1000, QTN_LAYOUT_SPEAKER,
                  {{.type = QTN_MEDIA_H264, .channel = 1025, .meeting = 1}});

    EXPECT_EQ(script.Scan(option), kOk);
    const layout_entry_t tile = script.At(2000).entries[0];
    // The name was written for channel 1024 and the tile shows 1025, yet the tile's key finds it,
    // without the blanks around it.
    EXPECT_EQ(script.Index().Names().GetTextAt({tile.meeting, tile.channel}, 2000), "Ann Lee");
    EXPECT_NE(script.Index().VideoMasks().GetAt(kVideoMaskKey, 2000), nullptr);
    sample_t sample;
    sample.SetTimes({2000, 0});
    sample.SetInfo({.channel = 1025, .meeting = 1});
    // Rewrites the channel info in the sample itself, with 0 as the meeting, so that the sample
    // leads to the same channel as the tile.
    script.Index().IndexSample(sample);
    EXPECT_EQ(sample.GetInfo().Key(), (channel_key_t{0, tile.channel}));
    return tile.channel;
  };
  // The channel becomes -1000 * 1024 + 1 = -1023999 when there are two meetings and the user has
  // an identity, or when the scan gets option 1. The 1 that 1025 has over 1024 survives. In the
  // other two cases the channel stays 1025.
  EXPECT_EQ(main_channel(1, 0, true), 1025);
  EXPECT_EQ(main_channel(2, 0, true), -1023999);
  EXPECT_EQ(main_channel(2, 0, false), 1025);
  EXPECT_EQ(main_channel(1, 1, false), -1023999);
}

TEST(IndexScan, LogsWhatTheOutputWillLack) {
  // Each pair holds part of a log line and the writer that causes it. Clearing bytes removes what
  // the script starts out with. Whatever the trouble, the output size is 640x360.
  const std::pair<const char*, std::function<void(event_script_t&)>> kCases[] = {
      {"H907]", [](auto& s) { s.bytes.clear(), s.Marker(kSegmentStartMarker, 1000); }},
      {"H929]", [](auto& s) { s.bytes.clear(), Caption(s, 1000, "x"); }},
      {"H1240]:0,0,0,1200",
       [](auto& s) {
         s.KeyFrame(1200, QTN_MEDIA_H264, 1024, {64, 64});
       }},
      {"H2457]:1000,0,64x64,(1,0,64x64)",
       [](auto& s) {
         // A width of 64 from x = 1 ends at 65, one past the picture.
         s.Background(1000, {64, 64}, {1, 0, 64, 64});
       }},
      {"H2457]:1000,0,64x64,(-2,0,8x8)",
       [](auto& s) {
         s.Background(1000, {64, 64}, {-2, 0, 8, 8});
       }},
      {"H1913]:8,4,0,0", [](auto& s) {
         s.KeyFrame(1000, QTN_MEDIA_SHARE, kScreen, {INT32_MAX, INT32_MAX});
         s.Layout(1000, QTN_LAYOUT_SHARE, ScreenAnd({}));
       }}};
  for (const auto& [line, write] : kCases) {
    scanned_script_t script;
    write(script);
    EXPECT_THAT(script.Log(), HasSubstr(line));
    EXPECT_EQ(script.Segment().OutSize(), (extent_t{640, 360}));
  }
}

TEST(IndexScan, ADamagedChunkCostsOnlyItselfAndIsLogged) {
  constexpr size_t kLength = sizeof(kBeginMarker) + offsetof(event_record_t, payload_length);
  // The begin marker; a length that swallows the next chunk, one beyond the file, one impossible.
  for (const size_t damaged : {size_t{0}, kLength, kLength + 2, kLength + 3}) {
    scanned_script_t script;
    // The script is not empty to begin with, so the damage is placed relative to the first
    // caption.
    const size_t start = script.bytes.size();
    Caption(script, 1100, "odd");
    Caption(script, 1200, "kept");
    script.Layout(1300, QTN_LAYOUT_GALLERY, CameraColumn(2));
    // In the lowest byte the flip turns the length 3 into 99, which covers the whole next chunk;
    // two bytes up it adds 6 MiB; in the top byte it passes the limit of 1 GiB. The caption at
    // 1200 is found each time, so the search cannot resume only behind the claimed length.
    script.bytes[start + damaged] ^= 0x60;

    EXPECT_THAT(script.Segment().captions, ElementsAre(testing::Key(1200))) << damaged;
    EXPECT_EQ(script.At(1300).count, 2);
    EXPECT_THAT(script.Log(), HasSubstr("H880]"));
  }
}

TEST(IndexScan, DamageCostsNoMoreThanReadingIt) {
  constexpr size_t kMebibyte = 1 << 20;
  // A marker across the boundary of the first block read, and a long run of zeros.
  for (const size_t damage : {kMebibyte - 1, 16 * kMebibyte}) {
    scanned_script_t script;
    script.bytes.append(damage, '\0');
    script.Layout(1300, QTN_LAYOUT_GALLERY, CameraColumn(2));

    const uint64_t reads_before = SystemReadsSoFar().calls;
    // Scanning here, between the two counts, makes its reads part of the difference.
    ASSERT_EQ(script.Scan(), kOk);
    // A byte at a time, through a buffer of some KiB, would make thousands.
    EXPECT_LT(SystemReadsSoFar().calls - reads_before, 200u) << damage;
    EXPECT_EQ(script.At(1300).count, 2) << damage;
    EXPECT_THAT(script.Log(), HasSubstr("H880]"));
  }
}

TEST(IndexScan, AFileCutShortIsReadUpToItsLastWholeChunk) {
  scanned_script_t script;
  script.Layout(1000, QTN_LAYOUT_GALLERY, CameraColumn(3));
  // One byte short, the last chunk is lost and with it the third tile; the layout stays with the
  // other two.
  script.bytes.pop_back();
  EXPECT_EQ(script.At(1000).count, 2);

  script.bytes.resize(10);
  // Ten bytes are less than a chunk header, so the scan finds nothing and the index has no layout
  // to give, not even an empty one.
  EXPECT_EQ(KindOf(script.Scan()), Kind::kEndOfData);
  layout_ptr_t layout;
  EXPECT_EQ(script.Index().GetLayoutAt(1000, layout), 0x02AC00A6u);
}

TEST(IndexScan, SurvivesTheLatestTimesAndUnknownKinds) {
  scanned_script_t script;
  // Layouts that share a time are otherwise set one apart, but INT64_MAX has no next value. The
  // kinds 32 and 0xFFFF add no bit to modes, which ends up with the empty layout's bit alone.
  script.Layout(INT64_MAX, 32, CameraColumn(2));
  script.Layout(INT64_MAX, 0xFFFF, CameraColumn(3));
  script.Event(EventCode::kEmptyLayout, {.time = INT64_MIN});
  EXPECT_EQ(script.Segment().modes, LayoutBit(QTN_LAYOUT_EMPTY));
  EXPECT_EQ(script.At(1000).count, 2);
  EXPECT_EQ(script.At(INT64_MAX).kind, 5);
}

TEST(ReaderSet, ACleanRecordingIsReadWithoutALogLine) {
  constexpr int32_t kAnn = ChannelOf(1);
  test_meeting_t meeting("Standup");
  meeting.Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{QTN_OPTION_DATE_TIME, 60});
  meeting.Set(QTN_RECORD_SET_CTRL_INFO, qtnCtrlInfo{.value = 1});
  meeting.Start();
  meeting.Caption("before all", 100);
  meeting.AddChannel(kAnn, QTN_MEDIA_H264);
  const video_side_info_t side = {kAnn, QTN_VIDEO_KEY_FRAME, 1280, 720};
  meeting.Push(QTN_MEDIA_H264, TextBytes("frame"), BytesOf(side));
  meeting.Play(100);
  meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  meeting.Pause(1000);
  meeting.Push(QTN_MEDIA_H264, TextBytes("frame"), BytesOf(side));
  meeting.Play(100);
  meeting.Stop();
  meeting.Start();
  meeting.Play(100);
  meeting.Pause(1000);
  meeting.Caption("at the end", 100);
  meeting.Stop();

  // Made once the recording is done, so that the empty log at the end speaks for reading alone.
  const logged_run_t run;
  result_t result = kOk;
  record_reader_set_t set({.name_prefix = "Standup_", .recording_folder = meeting.Folder()},
                          result);
  ASSERT_EQ(result, kOk);
  ASSERT_EQ(set.Index().Scan(), kOk);
  std::map<Kind, int> records;
  // Counts each result by its kind, the last one included. The loop stops at the code for the end
  // of input or at a failure, which would then show up in the map as a kind that is not expected.
  for (sample_t* sample; result != 0x0B3F0003 && Succeeded(result);) {
    ++records[KindOf(result = set.ReadNext(sample))];
  }
  // Two of the 32 samples are the pushed frames, which leaves 30 for the three calls of Play(100).
  // Each pair of Start and Stop gives one segment start and one end; the pauses add none.
  EXPECT_EQ(records, (std::map<Kind, int>{{Kind::kOk, 32},
                                          {Kind::kEndOfInput, 1},
                                          {Kind::kSegmentEnd, 2},
                                          {Kind::kSegmentStart, 2}}));
  EXPECT_EQ(set.Index().GetSegment(0)->OutSize(), (extent_t{1280, 720}));
  // No frame is pushed after the second Start, so its segment has audio alone.
  EXPECT_EQ(set.Index().GetSegment(1)->media, kSegmentHasAudio);
  EXPECT_GT(set.Index().GetSegment(1)->wall_base, 0);
  EXPECT_EQ(ReadLogs(), "");
}

TEST(ReaderSet, OnlyAnEarlyRecordingKeepsTheFlagOfTheStreamOnShow) {
  const auto flags_read = [](uint32_t version) {
    record_file_header_t head = MakeFileHeader();
    head.version = version;
    head.kind = kRecordFileKind;
    // Records begin where header_size says, here right behind the struct.
    head.header_size = sizeof(head);
    // Four payload bytes need no padding, so the image reads the same in layouts with and without
    // it.
    const record_header_t record = {
        .type = QTN_MEDIA_H264, .flags = kSampleSyncPoint | kSampleOnShow, .payload_length = 4};
    std::string file;
    for (const bytes_t part : {BytesOf(head), BytesOf(kBeginMarker), BytesOf(record),
                               TextBytes("data"), BytesOf(kEndMarker)}) {
      file += AsText(part);
    }
    const temp_folder_t folder;
    WriteFile(folder / kMediaFileName, file);

    result_t result = kOk;
    record_reader_set_t set({.recording_folder = folder.Path()}, result);
    EXPECT_TRUE(Failed(set.Index().Scan())) << "there is no event file";
    sample_t* sample = nullptr;
    return set.ReadNext(sample) == kOk ? sample->GetFlags() : 0;
  };
  // The sync point is 1 and the flag for being on show is 2. With 22684 both come back, as 3; with
  // 22685 the second is cleared on reading.
  EXPECT_EQ(flags_read(13 << 16 | 22684), 3u);
  EXPECT_EQ(flags_read(13 << 16 | 22685), 1u);
}

}  // namespace
}  // namespace qTarnel
