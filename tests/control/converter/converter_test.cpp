// The converter's calls, and its reports when something goes wrong inside a graph. Whole
// conversions are in tests/end_to_end.
#include "control/converter/converter.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "control/node_table.h"
#include "pipeline/module_names.h"
#include "tests/support/meeting.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;

result_t AddTask(qtnITarnel& converter, std::string_view folder, std::string_view name,
                 std::string_view output) {
  qtnPathInfo texts[] = {PathInfo(folder), PathInfo(name), PathInfo(output)};
  qtnTaskOption option = QTN_DEFAULT_TASK_OPTION;
  return converter.AddTask(&option, &texts[0], &texts[1], &texts[2]);
}

// Nothing is queued and Init is not called here, so Poll and Uninit have to answer kOk from an
// idle converter and tell the host nothing.
TEST(Converter, TakesItsOwnOptionsOnly) {
  test_host_t host;
  const auto converter = MakeConverter(host);
  int32_t value = 1;
  EXPECT_EQ(converter->Set(QTN_CONVERT_SET_KEEP_RAW_FILES, nullptr), 0x5F900A5);
  EXPECT_EQ(converter->Set(QTN_CONVERT_SET_RESERVED, &value), kOk);
  EXPECT_EQ(converter->Set(213, &value), 100);
  EXPECT_EQ(converter->Poll(), kOk);
  EXPECT_EQ(converter->Uninit(), kOk);
  EXPECT_TRUE(host.statuses.empty());
}

// One folder is queued and removed again, one is kept, and two tasks are refused, one for its
// recording folder and one for its output folder. A refused task must not become the last accepted
// one: the empty texts below would then stand for it, and its folder would turn up in the
// statuses.
TEST(Converter, ARefusedOrRemovedTaskLeavesNoTrace) {
  const temp_folder_t first, second, removed;
  test_host_t host;
  const auto converter = MakeConverter(host);
  ASSERT_EQ(AddTask(*converter, removed.Path(), "", removed.Path()), kOk);
  ASSERT_EQ(AddTask(*converter, first.Path(), "Weekly", first.Path()), kOk);
  EXPECT_EQ(AddTask(*converter, first / "missing", "Other", first.Path()), 0x5C3009B);
  EXPECT_EQ(AddTask(*converter, second.Path(), "Other", second / "missing"), 0x5C8009B);
  // Empty texts stand for the last folders that were accepted, which are queued already.
  EXPECT_EQ(AddTask(*converter, "", "Other", ""), kOk);
  qtnPathInfo path = PathInfo(removed.Path());
  EXPECT_EQ(converter->RemoveTask(&path), kOk);

  ASSERT_EQ(converter->Init(), kOk);
  PollUntil(*converter, [&] { return !host.statuses.empty() && host.statuses.back().result; });
  int polls = 0;
  // The predicate counts its own calls, so polling goes on a little after the first failure. A
  // second task left in the queue could show itself here and spoil the count of 614 below, which
  // must be one although the folder was given twice.
  PollUntil(*converter, [&] { return ++polls == 5; });
  for (const convert_status_t& status : host.statuses) {
    EXPECT_EQ(status.path.text, first.Path());
    EXPECT_STREQ(status.video_name.text, "Weekly_video1.mp4");
  }
  EXPECT_EQ(std::ranges::count(host.statuses, 614, &convert_status_t::result), 1);
}

TEST(Converter, PollsAtMostOnceASecond) {
  test_meeting_t meeting;
  meeting.Start();
  meeting.Play(100);
  meeting.Stop();
  test_host_t host;
  const auto converter = MakeConverter(host);
  ASSERT_EQ(AddTask(*converter, meeting.Folder(), "", meeting.Folder()), kOk);
  ASSERT_EQ(converter->Init(), kOk);
  PollUntil(*converter, [&] { return !host.statuses.empty(); });

  const auto began = std::chrono::steady_clock::now();
  for (int poll = 0; poll < 100; ++poll) converter->Poll();
  // Whole seconds, cut down by the integer division. A loop of 0.3 seconds counts as 0 and allows
  // two statuses: the one waited for above and one more that falls due during the loop. A loop of
  // 2.4 seconds allows four.
  const auto seconds = (std::chrono::steady_clock::now() - began) / std::chrono::seconds(1);
  EXPECT_LE(host.statuses.size(), 2 + seconds);
}

TEST(Converter, LeavesTheStatusWithTheHostUntilTheNextReport) {
  const temp_folder_t empty;
  test_host_t host;
  const auto converter = MakeConverter(host);
  ASSERT_EQ(AddTask(*converter, empty.Path(), "", empty.Path()), kOk);
  ASSERT_EQ(converter->Init(), kOk);
  PollUntil(*converter, [&] { return !host.statuses.empty() && host.statuses.back().result; });
  EXPECT_TRUE(host.LastBlockIsWhole(QTN_MSG_STATUS));
  EXPECT_EQ(host.statuses.back().result, 614u);

  converter->Poll();
  EXPECT_TRUE(host.LastBlockIsWhole(QTN_MSG_STATUS));
}

TEST(Converter, TellsWhetherAFolderIsConverted) {
  // The expected percent is 0 for raw recordings, 100 for converted output and -1 where neither is
  // recognised. A playlist counts with its part and the sound beside it, but not alone. An answer
  // left out, as in the third case, is an empty string, which stands for no record.
  const struct {
    std::vector<std::string> files;
    int32_t percent;
    result_t result;
    std::string answer;
  } cases[] = {
      {{}, -1, 614, ""},
      {{"kelvoro_01.quex", "kelvoro_02.quex"}, 0, kOk, ""},
      {{"0A7E44D93B1C6F20d5E871BC2F49A0D7.quex", "03F9C61B7D2E58A4E0C37B96A1D4E25F.quex"}, 0, kOk},
      {{"Quex-Talk.mp4", "audio_only.m4a"}, 100, kOk, "Quex-Talk.mp4"},
      {{"playback.m3u", "part1.mp4", "audio_only_2.m4a"}, 100, 614, "quex_0.mp4"},
      {{"playback.m3u"}, -1, 614, ""},
      {{"video1.mp4", "audio1.m4a", "video1.vtt"}, -1, 614, ""},
  };
  test_host_t host;
  const auto converter = MakeConverter(host);
  for (const auto& [files, percent, result, answer] : cases) {
    SCOPED_TRACE(testing::PrintToString(files));
    const temp_folder_t root;
    std::filesystem::create_directory(root / "Talk");
    // The same text goes into every file, so playback.m3u lists part1.mp4, and no .quex or .mp4
    // file holds real media. The expected states therefore rest on names and on the playlist.
    for (const std::string& file : files) WriteFile(root / ("Talk/" + file), "part1.mp4\n");

    qtnPathInfo info = PathInfo(root / "Talk/");
    name_record_t* record = nullptr;
    EXPECT_EQ(converter->Get(QTN_CONVERT_GET_FOLDER_STATE, &info, &record), kOk);
    EXPECT_EQ(info.percent, percent);
    EXPECT_EQ(info.result, result);
    // Under any number it took.
    EXPECT_EQ(info.flag, std::ranges::count_if(files, [](const std::string& file) {
                return file.starts_with("audio_only");
              }));
    EXPECT_EQ(record ? std::filesystem::path(record->text).filename().string() : "", answer);
  }
  qtnPathInfo missing = PathInfo("/no/such/folder/");
  EXPECT_EQ(converter->Get(QTN_CONVERT_GET_FOLDER_STATE, &missing, nullptr), 0x881009B);
  EXPECT_EQ(missing.result, 614);
}

// With two passes each is worth half the bar: 40 gives 20, the fall to 20 would give 10 and stays
// at 20, and 100 gives 50. In the second pass 40 gives 50 + 20 = 70, and 255 is taken as 100 and
// held at 99, because 100 is kept for EndFolder. Failures noted on the way are held back too:
// reports say kOk until the last one carries 358.
TEST(StatusBoard, SharesTheProgressBetweenPassesAndHoldsBackTheEnd) {
  status_board_t board;
  board.BeginFolder({.recording_folder = "/talk/"}, 2);
  std::vector<int32_t> percents;
  const auto note = [&](int32_t percent, result_t result) {
    board.NoteProgress(percent, result);
    const convert_status_t report = board.TakeReport()->status;
    EXPECT_EQ(report.result, kOk);
    percents.push_back(report.percent);
  };
  note(40, Result(Kind::kBadFraming));
  note(20, Result(Kind::kNoCodecModule));
  note(100, kOk);
  board.NextPass();
  note(40, Result(Kind::kIoError));
  note(255, kOk);
  EXPECT_THAT(percents, ElementsAre(20, 20, 50, 70, 99));

  // Each file is told once, with the first report after its naming.
  board.NoteOutputName({.path = "/talk/video1.mp4"});
  EXPECT_THAT(board.TakeReport()->made, ElementsAre("/talk/video1.mp4"));
  // The captions mark keeps this name out of video_name, which still says video1.mp4 in the last
  // report, while made lists the captions file alone.
  board.NoteOutputName({.path = "/talk/video1.vtt", .captions = true});
  board.EndFolder(Ending::kReadToEnd, kOk);
  const status_board_t::report_t last = *board.TakeReport();
  EXPECT_EQ(last.status.percent, 100);
  EXPECT_EQ(last.status.result, 358);
  EXPECT_STREQ(last.status.video_name.text, "video1.mp4");
  EXPECT_THAT(last.made, ElementsAre("/talk/video1.vtt"));
  EXPECT_FALSE(board.TakeReport());
}

// Stands in for the audio transcoder, and runs out of memory at its tenth sample.
class throwing_node_t : public qtnCNodeBase {
 public:
  throwing_node_t() : qtnCNodeBase(kAudioTranscodeModule) {
    AddPort<port_t>(*this, QTN_PORT_INPUT, media_type_t{QTN_MEDIA_AUDIO});
  }

 private:
  struct port_t : qtnCNodePortBase {
    using qtnCNodePortBase::qtnCNodePortBase;
    // Nine samples are accepted and the tenth throws, so the exception comes out of a running
    // graph and has to be turned into a result of kind kOutOfMemory.
    result_t Receive(sample_if*) override { return ++samples < 10 ? kOk : throw std::bad_alloc(); }
    int samples = 0;
  };
};

std::unique_ptr<qtnINode> WithoutMuxer(std::string_view name) {
  return name == kMp4MuxModule ? nullptr : MakeNode(name);
}

std::unique_ptr<qtnINode> WithThrowingNode(std::string_view name) {
  return name == kAudioTranscodeModule ? std::make_unique<throwing_node_t>() : MakeNode(name);
}

// The factories are given nothing but a module name, so the file to resize reaches them through
// this variable. ConvertWith sets it before the converter starts, and it keeps the path of the
// latest conversion afterwards.
std::string media_file;

// Nodes are made once the media file is open and measured.
template <int64_t kChange>
std::unique_ptr<qtnINode> WithResizedFile(std::string_view name) {
  if (name == kFileSourceMcModule) {
    // A negative kChange wraps in the unsigned sum and comes out right, 60'000 and -50'000 giving
    // 10'000, as long as the file has at least that many bytes.
    std::filesystem::resize_file(media_file, std::filesystem::file_size(media_file) + kChange);
  }
  return MakeNode(name);
}

// Records a second of sound and converts it with these nodes; the last report.
convert_status_t ConvertWith(node_factory_t factory, test_meeting_t& meeting) {
  meeting.Start();
  meeting.Play(1000);
  meeting.Stop();
  media_file = meeting.Folder() + "kelvoro_01.quex";

  test_host_t host;
  qtnCTarnelImpl converter(factory);
  // The converter is built directly to pass in the factory, so the callback is set by hand, as the
  // address of its interface.
  converter.Set(QTN_CONVERT_SET_CALLBACK, static_cast<qtnIMsgCallBack*>(&host));
  EXPECT_EQ(AddTask(converter, meeting.Folder(), "", meeting.Folder()), kOk);
  EXPECT_EQ(converter.Init(), kOk);
  PollUntil(converter, [&] {
    return !host.statuses.empty() &&
           (host.statuses.back().percent == 100 || Failed(host.statuses.back().result));
  });
  return host.statuses.at(host.statuses.size() - 1);
}

TEST(Converter, APassThatBreaksOffEndsWithItsFailureAndNoOutput) {
  const std::pair<node_factory_t, Kind> cases[] = {{WithoutMuxer, Kind::kCreateFailed},
                                                   {WithThrowingNode, Kind::kOutOfMemory},
                                                   {WithResizedFile<-50'000>, Kind::kIoError}};
  for (const auto& [factory, kind] : cases) {
    test_meeting_t meeting;
    const convert_status_t last = ConvertWith(factory, meeting);
    EXPECT_EQ(KindOf(last.result), kind);
    EXPECT_LT(last.percent, 100);
    std::vector<std::string> files = ListFiles(meeting.Folder());
    // Leftover .tmp files are allowed; what counts is that the three recorded files remain and no
    // output stands beside them.
    std::erase_if(files, [](const std::string& name) { return name.ends_with(".tmp"); });
    EXPECT_THAT(files, ElementsAre("kelvoro_01.quex", "kelvoro_02.quex", "quexver.tag"));
  }
}

// Growth of 1000 bytes is still tolerated and the media file is deleted after the conversion; one
// byte more keeps it and logs a line. media_file is checked straight after each conversion because
// the next one replaces it.
TEST(Converter, KeepsARecordingThatIsStillGrowing) {
  test_meeting_t settled, growing;
  EXPECT_EQ(ConvertWith(WithResizedFile<1000>, settled).result, kOk);
  EXPECT_FALSE(std::filesystem::exists(media_file));
  EXPECT_EQ(ConvertWith(WithResizedFile<1001>, growing).result, kOk);
  EXPECT_TRUE(std::filesystem::exists(media_file));
  EXPECT_THAT(ReadLogs(), testing::HasSubstr("[Z1976]"));
}

}  // namespace
}  // namespace qTarnel
