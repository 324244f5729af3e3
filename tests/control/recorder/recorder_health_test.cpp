/*
 * Polls a running recorder and checks the health report it hands to the host, together with the
 * result code that goes with it. Time is moved by hand through timer_clock_t, and AwaitPass holds
 * a test until the writer has caught up, so that the numbers in a report are settled. NextReport
 * joins the two and clears the host's earlier reports before it polls, while record_codes keep
 * adding up over a whole test. Full disks are played by limits on file size.
 */
#include "foundation/clock.h"
#include "tests/control/recorder/recorder_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

class RecorderHealth : public Recorder {
 protected:
  // Returns once the writer has begun a pass after this call and finished it.
  void AwaitPass() {
    // Meeting information is written last in a pass, and counts in no statistics.
    for (int32_t pass = 0; pass < 2; ++pass) {
      // The first mark may still join a pass that was under way; the second goes in only after the
      // first was seen in the file, so what was queued before this call has been written by then.
      // The running number keeps marks apart over a test.
      const std::string mark = "pass " + std::to_string(++passes_);
      qtnMeetingInfo info = {.length = static_cast<int32_t>(mark.size())};
      SetFieldText(info.info, mark);
      Set(QTN_RECORD_SET_MEETING_INFO, info);
      ASSERT_TRUE(WaitUntil(
          [&] { return ReadFile(folder_ / kEventFileName).find(mark) != std::string::npos; }));
    }
  }

  // The report of half a minute later, on the few things that were pushed so far.
  std::string NextReport() {
    AwaitPass();
    AwaitPass();
    timer_clock_t::Advance(31s);
    AwaitPass();
    host_.reports.clear();
    EXPECT_EQ(recorder_->Poll(), kOk);
    return host_.reports.empty() ? "none" : host_.reports.back();
  }

  void Show(std::vector<qtnChannelInfo> tiles) {
    const int32_t count = std::ssize(tiles);
    Set(QTN_RECORD_SET_LAYOUT, qtnChannelEntry{2, 9, count, 0, 1005, tiles.data()});
  }

  int32_t passes_ = 0;
};

TEST_F(RecorderHealth, ReportsAtOnceAndThenEveryHalfMinuteWhileRunning) {
  Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{8, -60});
  recorder_->Poll();
  Start(1000, QTN_START_SEPARATE_AUDIO);
  recorder_->Poll();
  timer_clock_t::Advance(10s);
  recorder_->Poll();
  EXPECT_THAT(host_.reports,
              ElementsAre(MatchesRegex("R=0,0,[0-5],0,0,0,0,0,0,0;4,8,-60, bg=0, bs=0, vm=0")));
  EXPECT_THAT(host_.record_codes, ElementsAre(kOk));

  Add({.type = QTN_MEDIA_SHARE, .channel = kAnn, .time = 1001});
  Push(QTN_MEDIA_SHARE, 1010, std::string(1 << 20, 'x'), {kAnn, 1, 640, 360});
  Push(QTN_MEDIA_SHARE, 1050, "frame", {kAnn, 8, 1280, 720});
  Push(QTN_MEDIA_H264, 1050, "lost", {kBob}, 3);
  PushAudio(1020);
  PushAudio(1020, kBob);
  Set(QTN_RECORD_SET_VIDEO_MASK, qtnVideoMaskInfo{});
  Set(QTN_RECORD_SET_OWN_CHANNEL, qtnChannelInfo{.channel = 2});
  Show({ShareTile(kAnn, 1, {0, 0, 640, 360}), CameraTile(2, 0, {5, 6}), CameraTile(3, 0, {0, 6}),
        CameraTile(4), CameraTile(5), CameraTile(6), CameraTile(7), CameraTile(8), CameraTile(9)});
  // The share part shows the time its channel was added, 1001, its first and last frames at 1010
  // and 1050 and the later size, 1280x720.
  EXPECT_EQ(NextReport(),
            "R=1,1,7,2,2,1,1,1050,1020,0;4,8,-60, bg=0, bs=0, vm=1"
            ";S=0,1024,32,9,2,1001,1010,1050,1280x720;A=2,2,1,0,2048,1;L=1,3,2048"
            ";D=1,0,2,9,1024,32,r1,w640,h360,2,16,r2,x5,3,16,r0,y6,4,16,r0,5,16,6,16,7,16,8,16"
            ",1005,0,2");

  Pause(2000);
  timer_clock_t::Advance(31s);
  recorder_->Poll();
  EXPECT_EQ(host_.reports.size(), 1u);
}

TEST_F(RecorderHealth, LeavesTheReportWithTheHostUntilTheNextOne) {
  const auto expect_whole_blocks = [&] {
    for (const uint32_t msg : {QTN_MSG_REPORT, QTN_MSG_STATUS}) {
      EXPECT_TRUE(host_.LastBlockIsWhole(msg)) << "message " << msg;
    }
  };
  Start(1000);
  PushAudio(1000);
  recorder_->Poll();
  ASSERT_EQ(host_.reports.size(), 1u);
  expect_whole_blocks();
  recorder_->Poll();
  EXPECT_EQ(host_.reports.size(), 1u);
  expect_whole_blocks();

  NextReport();
  ASSERT_EQ(host_.reports.size(), 1u);
  EXPECT_EQ(host_.last_payloads.at(QTN_MSG_REPORT), host_.reports.back() + '\0');
  expect_whole_blocks();
  Stop();
  expect_whole_blocks();
}

TEST_F(RecorderHealth, StallsShowInTheReportOnly) {
  const auto has_stall = [](int32_t code) {
    return MatchesRegex(Format(".*;E=[0-9]+,%d,.*", code));
  };
  Start(1000);
  Add({.type = QTN_MEDIA_SHARE, .channel = kAnn, .time = 1000});
  PushAudio(1000);
  EXPECT_THAT(NextReport(), Not(HasSubstr(";E=")));
  // Nothing was pushed since the last report, so sound has stalled: 618. A share tile on show
  // without a frame turns this into 619 further down, and a share that has had one into 620.
  EXPECT_THAT(NextReport(), has_stall(618));
  PushAudio(1010);
  EXPECT_THAT(NextReport(), Not(HasSubstr(";E=")));
  Show({ShareTile(kAnn)});
  EXPECT_THAT(NextReport(), has_stall(619));
  PushAudio(1020);
  Push(QTN_MEDIA_SHARE, 1020, "frame", {kAnn});
  EXPECT_THAT(NextReport(), Not(HasSubstr(";E=")));
  EXPECT_THAT(NextReport(), has_stall(620));
  EXPECT_THAT(host_.record_codes, testing::Each(kOk));

  // The media file is filled up to the limit first, so later writes to it fail, while the small
  // event file can still take the marks that AwaitPass looks for.
  Push(QTN_MEDIA_SHARE, 1030, std::string(100'000, 'x'), {kAnn});
  AwaitPass();
  const file_size_limit_t full_media_file(100'000);
  for (int32_t i = 0; i < 3001; ++i) PushAudio(1030);
  EXPECT_THAT(NextReport(), has_stall(614));
}

TEST_F(RecorderHealth, EveryThirdReportWarnsOfLowDiskSpace) {
  Start(1000);
  // 400 mebibytes are still enough and 399 are not. Reports three and six look at the space, so
  // the 613 comes with the sixth alone.
  for (const uint64_t mebibytes : {400, 399}) {
    const free_space_t room(mebibytes);
    for (int32_t report = 0; report < 3; ++report) NextReport();
  }
  EXPECT_THAT(host_.record_codes, ElementsAre(0, 0, 0, 0, 0, 613));
  EXPECT_THAT(host_.reports.back(), EndsWith(",0,613"));
}

TEST_F(RecorderHealth, AFullDiskReachesTheHostOnceAndTheRecordingGoesOn) {
  const auto lose_a_sample = [&] {
    // The limit ends with this scope, so one sample is lost and later ones are written again. The
    // push itself says kOk because the write fails afterwards.
    const file_size_limit_t full_disk(50'000);
    EXPECT_EQ(PushAudio(1010, 0, std::string(60'000, 'x')), kOk);
    AwaitPass();
  };
  Start(1000);
  lose_a_sample();
  PushAudio(1020);
  // 15335545 is 0xEA0079 in decimal, the code the host gets below.
  EXPECT_THAT(NextReport(), EndsWith(",0,15335545"));
  PushAudio(1030);
  NextReport();
  EXPECT_THAT(host_.record_codes, ElementsAre(0xEA0079, kOk));

  lose_a_sample();
  EXPECT_EQ(Stop(), 0xEA0079u) << "no report has carried this one";
  EXPECT_THAT(Describe(Media()), ElementsAre("marker -1 1000", "-22 1 1020 pcm", "-22 1 1030 pcm"));
  EXPECT_EQ(Verify(), kOk);
}

}  // namespace
}  // namespace qTarnel
