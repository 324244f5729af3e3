// The engine without its thread, so that a backlog stays until the test drains it.
#include "recording/writer/record_engine.h"

#include <gmock/gmock.h>

#include "tests/support/files.h"
#include "tests/support/full_disk.h"
#include "tests/support/raw_recording.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::Pair;

class RecordEngine : public testing::Test {
 protected:
  RecordEngine() {
    EXPECT_EQ(engine_.Open({.output_folder = folder_.Path()}, SeparateAudio::kOn, {.time = 1}),
              kOk);
  }

  result_t Add(int32_t channel) { return engine_.AddChannel({.channel = channel}); }

  result_t Push(int32_t channel, int64_t time) {
    sample_ptr_t sample = MakeSample();
    sample->SetMediaType({channel < 0 ? QTN_MEDIA_PCM : QTN_MEDIA_H264});
    sample->SetTimes({time, 0});
    sample->SetInfo({.channel = channel});
    return engine_.PushSample({0, channel}, sample);
  }

  const temp_folder_t folder_;
  channel_info_mgr_t names_;
  caption_store_t captions_;
  record_engine_t engine_{{&names_, &captions_}, 0};
};

TEST_F(RecordEngine, APassTakesAShortBurstFromEachChannel) {
  for (const int32_t channel : {kMeetingAudioChannel, 1, 2, 3, 4, 5, 6, 7, 8}) Add(channel);
  for (int64_t time = 100; time < 200; time += 10) {
    for (const int32_t channel : {8, 7, kMeetingAudioChannel}) EXPECT_EQ(Push(channel, time), kOk);
  }
  EXPECT_TRUE(engine_.Drain().did_work);

  std::vector<std::pair<int32_t, int64_t>> written;
  for (const raw_record_t& record : ReadRawRecords(folder_ / kMediaFileName)) {
    written.emplace_back(record.channel, record.time);
  }
  EXPECT_THAT(written, ElementsAre(Pair(-1, 1), Pair(-22, 100), Pair(-22, 110), Pair(-22, 120),
                                   Pair(-22, 130), Pair(7, 100), Pair(7, 110), Pair(8, 100)));
}

// Taken a few records of each channel at a time, a backlog of a camera at 5 fps would run seconds
// ahead of the sound in the file, further than a conversion looks for what belongs together.
TEST_F(RecordEngine, ABacklogIsWrittenInTheOrderOfItsTimesWhateverTheChannelsPace) {
  constexpr int32_t kFastCamera = 1;  // 25 fps
  constexpr int32_t kSlowCamera = 2;  // 5 fps
  constexpr int32_t kOwnClock = 3;    // 25 fps, stamped ten seconds ahead
  constexpr int64_t kOwnClockAhead = 10000;
  for (const int32_t channel : {kMeetingAudioChannel, kFastCamera, kSlowCamera, kOwnClock}) {
    Add(channel);
  }
  for (int64_t time = 100; time < 2100; time += 10) {
    EXPECT_EQ(Push(kMeetingAudioChannel, time), kOk);
    if (time % 40 == 20) {
      EXPECT_EQ(Push(kFastCamera, time), kOk);
      EXPECT_EQ(Push(kOwnClock, time + kOwnClockAhead), kOk);
    }
    if (time % 200 == 100) {
      EXPECT_EQ(Push(kSlowCamera, time), kOk);
    }
  }
  while (engine_.Drain().did_work) {
  }

  // How far each record lies ahead of the latest of its channel's neighbours that follow it.
  int64_t most_ahead = 0;
  std::optional<size_t> first_of_own_clock;
  const std::vector<raw_record_t> records = ReadRawRecords(folder_ / kMediaFileName);
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].channel == kOwnClock) {
      first_of_own_clock = first_of_own_clock.value_or(i);
      continue;
    }
    for (size_t later = i + 1; later < records.size(); ++later) {
      if (records[later].channel == kOwnClock || records[later].time < 100) continue;
      most_ahead = std::max(most_ahead, records[i].time - records[later].time);
    }
  }
  EXPECT_LE(most_ahead, 80);
  // A channel on a clock of its own is written in its turns, not after all the others.
  ASSERT_TRUE(first_of_own_clock);
  EXPECT_LT(*first_of_own_clock, 10u);
}

TEST_F(RecordEngine, AClosedChannelGivesUpItsSlotOnceItIsWritten) {
  for (int32_t channel = 1; channel <= 16; ++channel) Add(channel);
  EXPECT_EQ(Push(5, 100), kOk);
  engine_.CloseChannel({.channel = 5});
  engine_.CloseChannel({.channel = 99});
  Add(17);
  EXPECT_EQ(Push(17, 100), 0x1D200ABu);
  engine_.Drain();
  Add(17);
  Add(17);
  EXPECT_EQ(Push(17, 100), kOk);
  EXPECT_EQ(Push(5, 100), 0x1D200ABu);
  EXPECT_EQ(engine_.Close(), kOk);

  std::vector<int32_t> slots;
  for (const raw_chunk_t& chunk : ReadRawChunks(folder_ / kEventFileName)) {
    if (chunk.Kind() == 8) slots.push_back(chunk.words[8]);
  }
  EXPECT_THAT(std::span(slots).subspan(15), ElementsAre(15, 4, -1, -1, 4, 4));
}

TEST_F(RecordEngine, FullQueuesRefuseAndAllTheyHoldPrecedesTheResumeMarker) {
  Add(1);
  for (int32_t i = 0; i < 4096; ++i) {
    ASSERT_EQ(Push(1, 100), kOk);
    ASSERT_EQ(engine_.AddCommand(EventOf(qtnCtrlInfo{})), i < 4095 ? kOk : 0x6500AAu);
    captions_.Add(i, 1, "text");
  }
  EXPECT_EQ(Push(1, 100), 0x6500AAu);
  EXPECT_EQ(Add(2), 0x6500AAu);
  EXPECT_EQ(engine_.WriteMarker(kResumeMarker, 200), kOk);

  const std::vector<raw_record_t> records = ReadRawRecords(folder_ / kMediaFileName);
  EXPECT_EQ(records.size(), 1 + 4096 + 1u);
  EXPECT_EQ(records.back().type, -4);
  const std::vector<raw_chunk_t> chunks = ReadRawChunks(folder_ / kEventFileName);
  EXPECT_EQ(chunks.size(), 1 + 2 * 4096 + 1u);
  EXPECT_EQ(chunks.back().Kind(), -4);
}

// Captions wait in a store of their own, which a pass takes after the commands: the mark of a
// clock set back must still come after a caption set before it, and before one set after it.
TEST_F(RecordEngine, AClockStepFollowsTheCaptionsSetBeforeIt) {
  captions_.Add(900, 1, "before");
  EXPECT_EQ(engine_.WriteAfterAllQueued(
                EventOf(time_mark_t{.time = 700, .flags = kClockSetBackMark, .step_ms = 300})),
            kOk);
  captions_.Add(710, 1, "after");
  engine_.Drain();

  std::vector<std::pair<int32_t, int32_t>> events;  // code and time
  for (const raw_chunk_t& chunk : ReadRawChunks(folder_ / kEventFileName)) {
    if (chunk.Kind() == kEventChunk) events.emplace_back(chunk.Code(), chunk.Time());
  }
  const auto mark = static_cast<int32_t>(EventCode::kTimeMark);
  const auto caption = static_cast<int32_t>(EventCode::kCaption);
  ASSERT_GE(events.size(), 3u);
  EXPECT_THAT(std::vector(events.end() - 3, events.end()),
              ElementsAre(Pair(caption, 900), Pair(mark, 700), Pair(caption, 710)));
}

TEST_F(RecordEngine, AMarkerGoesIntoEveryFileOrNone) {
  const file_size_limit_t room_in_the_event_file_only(1100);
  EXPECT_EQ(KindOf(engine_.WriteMarker(kResumeMarker, 200)), Kind::kIoError);
  EXPECT_EQ(ReadRawChunks(folder_ / kEventFileName).size(), 1u);
}

TEST_F(RecordEngine, FailuresOfSeparateAudioAndMeetingInformationCount) {
  Add(kSeparateAudioChannel);
  EXPECT_EQ(engine_.Drain().result, kOk);
  const file_size_limit_t full_disk(10);
  Push(kSeparateAudioChannel, 100);
  EXPECT_EQ(engine_.Drain().result, 0xEA0079u);
  engine_.AddMeetingInfo({.length = 1});
  EXPECT_EQ(engine_.Drain().result, 0x1900079u);
  EXPECT_EQ(engine_.Drain().result, kOk);
  EXPECT_EQ(engine_.Close(), 0x1900079u) << "the tag lines";
}

}  // namespace
}  // namespace qTarnel
