// The media file's records, read back in the order of their times.
#include <gtest/gtest.h>

#include <map>

#include "pipeline/channel_key.h"
#include "recording/format/framing.h"
#include "recording/format/record_writer.h"
#include "recording/source/time_order.h"
#include "tests/support/files.h"
#include "tests/support/logged_run.h"

namespace qTarnel {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;
const std::map<char, int32_t> kChannels = {{'a', kMeetingAudioChannel},
                                           {'v', QTN_CHANNELS_PER_PARTICIPANT},
                                           {'w', 2 * QTN_CHANNELS_PER_PARTICIPANT}};

// A packet of a channel ('a' the mixed sound, 'v' and 'w' cameras), or '|' a marker of a resume.
struct written_t {
  char channel;
  int64_t time;
  int64_t bytes = 4;
};

void Write(record_writer_t& writer, const written_t& record) {
  if (record.channel == '|') {
    EXPECT_EQ(writer.WriteMarkerRecord(kResumeMarker, record.time), kOk);
    return;
  }
  result_t result = kOk;
  sample_t sample(record.bytes, result);
  sample.SetMediaType({record.channel == 'a' ? QTN_MEDIA_PCM : QTN_MEDIA_H264});
  sample.SetTimes({record.time, 0});
  sample.SetInfo({.channel = kChannels.at(record.channel)});
  EXPECT_EQ(writer.WriteRecord(sample), kOk);
}

// Writes the records in this order and reads them back: each as its channel and its time.
std::string Reordered(const std::vector<written_t>& records) {
  const temp_folder_t folder;
  {
    result_t result = kOk;
    io_write_mgr_t file(folder / kMediaFileName, result);
    EXPECT_EQ(result, kOk);
    record_writer_t writer(file);
    for (const written_t& record : records) Write(writer, record);
  }
  const logged_run_t run;
  result_t result = kOk;
  record_reader_set_t readers({.recording_folder = folder.Path()}, result);
  EXPECT_EQ(result, kOk);
  time_order_t order(readers);
  std::string read;
  for (sample_t* sample = nullptr; KindOf(result = order.ReadNext(sample)) != Kind::kEndOfInput;) {
    if (sample == nullptr) {
      read += KindOf(result) == Kind::kSegmentStart ? "| " : "? ";
      continue;
    }
    for (const auto& [letter, channel] : kChannels) {
      if (sample->GetInfo().channel == channel) read += letter;
    }
    read += std::to_string(sample->GetTimes().time1) + " ";
  }
  EXPECT_TRUE(order.IsEmpty());
  return read;
}

// Only camera v's records of what `Reordered` read.
std::string CameraTimes(const std::string& read) {
  std::string times;
  for (size_t at = read.find('v'); at != std::string::npos; at = read.find('v', at + 1)) {
    times += read.substr(at, read.find(' ', at) + 1 - at);
  }
  return times;
}

TEST(TimeOrder, PutsTheChannelsInOrderOfTimeButNeverAcrossAMarker) {
  EXPECT_EQ(Reordered({{'a', 1000},
                       {'a', 1010},
                       {'a', 1020},
                       {'a', 1030},
                       {'a', 1040},
                       {'v', 1000},
                       {'v', 1040},
                       {'w', 990}}),
            "w990 a1000 v1000 a1010 a1020 a1030 a1040 v1040 ");
  EXPECT_EQ(Reordered({{'a', 1000}, {'a', 1010}, {'|', 1020}, {'v', 1005}, {'a', 1020}}),
            "a1000 a1010 | v1005 a1020 ");
}

TEST(TimeOrder, KeepsEachChannelsOwnOrder) {
  // A camera whose clock goes back, as with B-frames, so that it takes its turn at the earliest
  // time it holds; and one with a damaged time.
  EXPECT_EQ(Reordered({{'v', 1000}, {'v', 1040}, {'v', 1020}, {'a', 1030}}),
            "v1000 v1040 v1020 a1030 ");
  EXPECT_EQ(Reordered({{'a', 1000}, {'v', 1000 + (int64_t{1} << 20)}, {'a', 1010}, {'v', 1040}}),
            "a1000 v1049576 a1010 v1040 ");
}

TEST(TimeOrder, WaitsForTheMeetingsSoundWhenACameraIsStampedAhead) {
  EXPECT_EQ(Reordered({{'a', 1000}, {'v', 4000}, {'a', 1010}, {'w', 990}}),
            "w990 a1000 a1010 v4000 ");
}

TEST(TimeOrder, FollowsEveryChannelAcrossAClockThatWasSetBack) {
  // The host's clock goes back by 500 ms after the sound of 1070 and the frame of 1040; 'w' joins
  // after the step.
  EXPECT_EQ(Reordered({{'a', 1000},
                       {'v', 1000},
                       {'a', 1010},
                       {'a', 1020},
                       {'a', 1030},
                       {'v', 1040},
                       {'a', 1040},
                       {'a', 1050},
                       {'a', 1060},
                       {'a', 1070},
                       {'v', 580},
                       {'a', 580},
                       {'a', 590},
                       {'w', 600},
                       {'v', 620}}),
            "a1000 v1000 a1010 a1020 a1030 v1040 a1040 a1050 a1060 a1070 v1080 a1080 a1090 w1100 "
            "v1120 ");
  // However far back it goes, and whichever channel shows the step first, all take one step.
  EXPECT_EQ(Reordered({{'a', 10000}, {'a', 10010}, {'v', 10000}, {'a', 2000}, {'v', 2000}}),
            "a10000 v10000 a10010 a10020 v10020 ");
  // A camera past a step of 10 s in the file before the sound: the reader takes its first frame
  // after the step for damaged, as the sound goes on beside it, and the sound tells the step later.
  EXPECT_EQ(Reordered({{'a', 13950},
                       {'v', 13920},
                       {'a', 13960},
                       {'v', 13960},
                       {'a', 13970},
                       {'v', 4000},
                       {'a', 13980},
                       {'a', 13990},
                       {'v', 4040},
                       {'a', 4000},
                       {'a', 4010}}),
            "v13920 a13950 a13960 v13960 a13970 a13980 a13990 v14000 a14000 a14010 v14040 ");
}

// A camera that sends nothing from 2 s to 6 s, while the host's clock goes back by 2 s at 4 s.
TEST(TimeOrder, ACameraThatSentNothingAroundAStepTakesItWithItsNextFrame) {
  std::vector<written_t> records;
  std::string expected;
  for (int64_t time = 0; time < 8000; time += 10) {
    const int64_t stamped = time < 4000 ? time : time - 2000;
    if (time % 40 == 0 && (time < 2000 || time >= 6000)) {
      records.push_back({'v', stamped});
      expected += "v" + std::to_string(time) + " ";
    }
    records.push_back({'a', stamped});
  }
  EXPECT_EQ(CameraTimes(Reordered(records)), expected);
}

// The host's clock goes back by 300 ms every second, and the camera's frames lie 900 ms ahead of
// the sound in the file, so that each step shows in the camera's stamps before the sound tells it.
TEST(TimeOrder, ACameraAheadOfTheSoundTakesEverySmallStep) {
  constexpr int64_t kAhead = 900;
  std::vector<written_t> sound;
  std::vector<written_t> camera;
  std::string expected;
  for (int64_t time = 0; time < 6000; time += 10) {
    const int64_t stamped = time - time / 1000 * 300;
    if (time % 40 == 0) {
      camera.push_back({'v', stamped});
      expected += "v" + std::to_string(time) + " ";
    }
    sound.push_back({'a', stamped});
  }
  std::vector<written_t> records;
  for (size_t next_frame = 0, packet = 0; packet < sound.size(); ++packet) {
    for (; next_frame < camera.size() &&
           static_cast<int64_t>(next_frame) * 40 <= static_cast<int64_t>(packet) * 10 + kAhead;
         ++next_frame) {
      records.push_back(camera[next_frame]);
    }
    records.push_back(sound[packet]);
  }
  EXPECT_EQ(CameraTimes(Reordered(records)), expected);
}

TEST(TimeOrder, HoldsNoMoreThanItsBoundOfBytes) {
  constexpr int64_t kLarge = 4 * kMiB;
  static_assert(time_order_t::kMostHeldBytes == 8 * kLarge);
  std::vector<written_t> records;
  for (int64_t time = 1000; time <= 1320; time += 40) records.push_back({'v', time, kLarge});
  records.push_back({'a', 990});
  EXPECT_EQ(Reordered(records), "v1000 v1040 a990 v1080 v1120 v1160 v1200 v1240 v1280 v1320 ");
}

}  // namespace
}  // namespace qTarnel
