// The input is a media file. It is read to its end, and then opened to carry on recording.
#include "recording/format/record_reader.h"
#include "recording/format/record_writer.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

bool ReadAllRecords(const std::string& path, size_t file_size) {
  result_t result = kOk;
  record_file_t file(path, result);
  if (Failed(result)) return false;

  record_reader_t reader(file);
  while (file.Percent() < 100) {
    const int64_t position = file.Position();
    sample_t* sample = nullptr;
    result = FirstFailure(result, reader.ReadRecord(sample));
    Require(file.Position() > position, "every read moves on");
    if (sample == nullptr) continue;
    Require(sample->GetLength() + sample->SideBytes().size() < file_size,
            "a sample is no larger than its file");
    Require(sample->GetTimes().time1 >= 0, "a sample's time is not negative");
  }
  Require(file.Percent() == 100, "the percentage does not pass 100");
  return Succeeded(result);
}

bool Run(bytes_t input) {
  const std::string path = ScratchFile("records", input);
  const bool accepted = ReadAllRecords(path, input.size());

  result_t result = kOk;
  const io_write_mgr_t continued(path, result);
  Require(input.size() < kHeaderBlockSize || AsText(input).starts_with(ReadFile(path)),
          "carrying on changes nothing but the file's tail");
  return accepted;
}

std::vector<std::string> MakeSeeds() {
  const std::string path = ScratchFile("records");
  result_t result = kOk;
  io_write_mgr_t file(path, result);
  record_writer_t writer(file);
  uint8_t payload[] = {0, 0, 1, 0x65, 0x88};
  sample_t sample(payload);
  sample.SetSideData(kSideData, BytesOf(audio_side_info_t{32000, QTN_MIXED_AUDIO, 1}));

  // On a clock that wraps after the first pause.
  uint32_t time = UINT32_MAX - 25;
  for (const int32_t marker : {kSegmentEndMarker, kResumeMarker}) {
    writer.WriteMarkerRecord(marker, time);
    for (const uint32_t type : {QTN_MEDIA_PCM, QTN_MEDIA_H264, QTN_MEDIA_CURSOR}) {
      sample.SetMediaType({type});
      sample.SetTimes({time += 10, 0});
      writer.WriteRecord(sample);
    }
  }
  return {ReadFile(path)};
}

}  // namespace

const fuzz_target_t kRecordsTarget = {"records", Run, MakeSeeds};

}  // namespace qTarnel
