// A host that records through the exported interface alone, with made-up payloads.
#pragma once

#include <gmock/gmock.h>

#include <filesystem>

#include "foundation/folder_settings.h"
#include "foundation/text.h"
#include "recording/format/verification.h"
#include "tests/support/meeting.h"
#include "tests/support/raw_recording.h"

namespace qTarnel {

// In the records these show up as 1024 and 2048; some tests add a small number, as in kAnn + 1,
// and still mean the same channel.
inline constexpr int32_t kAnn = ChannelOf(1);
inline constexpr int32_t kBob = ChannelOf(2);

// "channel flags time payload" of each media record, and "marker type time" of the others.
inline std::vector<std::string> Describe(const std::vector<raw_record_t>& records) {
  std::vector<std::string> lines;
  for (const raw_record_t& record : records) {
    // A negative type means a marker record; the payload is printed up to its first zero byte.
    lines.push_back(record.type < 0 ? Format("marker %d %ld", record.type, record.time)
                                    : Format("%d %u %ld %s", record.channel, record.flags,
                                             record.time, record.payload.c_str()));
  }
  return lines;
}

// Sets up a recorder with a callback host and a fresh folder, and wraps its calls so that tests
// can write records in place. Records are taken by value: whatever the recorder writes back into
// them is lost, though pointers inside them still lead to the caller's memory.
class Recorder : public testing::Test {
 protected:
  Recorder() {
    qtnIMediaRecord* recorder = nullptr;
    EXPECT_EQ(CreateMediaRecordInterface(&recorder), kOk);
    recorder_.reset(recorder);
    EXPECT_EQ(recorder_->Set(QTN_RECORD_SET_CALLBACK, &host_), kOk);
    EXPECT_EQ(Set(QTN_RECORD_SET_FOLDER, PathInfo(folder_.Path())), kOk);
  }

  result_t Start(int64_t time, uint32_t flags = 0) {
    qtnStartInfo info = {time, flags};
    return recorder_->Start(&info);
  }
  result_t Call(uint32_t (qtnIMediaRecord::*operation)(qtnStartInfo*), int64_t time) {
    qtnStartInfo info = {time};
    return (*recorder_.*operation)(&info);
  }
  result_t Pause(int64_t time) { return Call(&qtnIMediaRecord::Pause, time); }
  result_t Resume(int64_t time) { return Call(&qtnIMediaRecord::Resume, time); }
  result_t Stop() { return Call(&qtnIMediaRecord::Stop, 0); }

  result_t Add(qtnChannelInfo channel) { return recorder_->AddChannel(&channel); }
  template <typename Record>
  result_t Set(int32_t id, Record record) {
    return recorder_->Set(id, &record);
  }

  // The side information has no byte to spare, so that reading beyond it is caught.
  result_t Push(uint32_t type, int64_t time, std::string payload, std::vector<int32_t> side,
                uint32_t meeting = 0) {
    // The payload and side belong to this call and are gone when it returns, so the recorder
    // cannot lean on them later. The 7 in time2 is looked for in the files by some tests.
    qtnSampleInfo sample = {.data = payload.data(),
                            .length = static_cast<int32_t>(payload.size()),
                            .time = time,
                            .time2 = 7,
                            .type = type,
                            .side_info = side.data(),
                            .side_length = static_cast<int32_t>(side.size() * sizeof(int32_t)),
                            .meeting = meeting};
    return recorder_->PushSample(&sample);
  }
  result_t PushAudio(int64_t time, int32_t participant = 0, std::string payload = "pcm") {
    // Rate, participant and number of channels; participant 0 is the mixed sound.
    return Push(QTN_MEDIA_PCM, time, std::move(payload), {32000, participant, 1});
  }

  std::vector<raw_record_t> Media() const { return ReadRawRecords(folder_ / kMediaFileName); }
  std::vector<raw_record_t> SeparateAudio() const {
    return ReadRawRecords(folder_ / kSeparateAudioFileName);
  }
  std::vector<raw_chunk_t> Chunks() const { return ReadRawChunks(folder_ / kEventFileName); }
  uint64_t SizeOf(std::string_view name) const {
    return std::filesystem::file_size(folder_ / name);
  }

  result_t Verify(const std::string& prefix = "") const {
    const std::string base = folder_ / prefix;
    verify_check_t check;
    QTN_RETURN_IF_FAILED(check.Load(base + std::string(kTagFileName)));
    // The first file that fails ends the check. The separate audio is asked for even where none
    // was recorded, and tests of that kind expect kOk.
    for (const std::string_view name : {kEventFileName, kMediaFileName, kSeparateAudioFileName}) {
      QTN_RETURN_IF_FAILED(check.Verify(base + std::string(name)));
    }
    return kOk;
  }

  // Members are destroyed from the last to the first: the recorder goes while the host it calls
  // and the folder it writes to still exist.
  const temp_folder_t folder_;
  test_host_t host_;
  std::unique_ptr<qtnIMediaRecord, interface_deleter_t> recorder_;
};

}  // namespace qTarnel
