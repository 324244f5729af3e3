// The input is a media file. It is read to its end and opened to carry on recording. A whole file
// is also cut in its last record, as by a crash, and carried on with a marker.
#include <algorithm>

#include "recording/format/record_reader.h"
#include "recording/format/record_writer.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

constexpr int64_t kMarkerTime = 1000;

struct read_t {
  int64_t position;
  result_t result;
  bool operator==(const read_t&) const = default;
};

// Every read until the records end, and where each began.
std::vector<read_t> ReadAllRecords(const std::string& path, size_t file_size) {
  result_t result = kOk;
  record_file_t file(path, result);
  if (Failed(result)) return {{0, result}};

  record_reader_t reader(file);
  std::vector<read_t> reads;
  while (file.Percent() < 100) {
    const int64_t position = file.Position();
    sample_t* sample = nullptr;
    reads.push_back({position, reader.ReadRecord(sample)});
    Require(file.Position() > position, "every read moves on");
    if (sample == nullptr) continue;
    Require(sample->GetLength() + sample->SideBytes().size() < file_size,
            "a sample is no larger than its file");
    Require(sample->GetTimes().time1 >= 0, "a sample's time is not negative");
  }
  Require(file.Percent() == 100, "the percentage does not pass 100");
  return reads;
}

bool AllSucceeded(const std::vector<read_t>& reads) {
  return std::ranges::all_of(reads, [](const read_t& read) { return Succeeded(read.result); });
}

bool HasOwnHeaderBlock(bytes_t file) {
  record_file_header_t header = MakeFileHeader();
  header.kind = kRecordFileKind;
  std::vector<uint8_t> block(kHeaderBlockSize);
  std::ranges::copy(BytesOf(header), block.begin());
  return file.size() >= block.size() && std::ranges::equal(file.first(block.size()), block);
}

// Where in its last record, which begins at `last`, a crash cuts a file. The bytes choose it.
size_t CrashPoint(bytes_t file, size_t last) {
  size_t sum = 0;
  for (const uint8_t byte : file) sum += byte;
  return last + 1 + sum % (file.size() - last - 1);
}

// A recording that carries on after a crash is read whole, as what came before the torn record.
void CheckCarryingOnAfterACrash(bytes_t file, std::vector<read_t> reads) {
  const int64_t last = reads.back().position;
  const std::string path = ScratchFile("crashed", file.first(CrashPoint(file, last)));
  result_t result = kOk;
  io_write_mgr_t continued(path, result);
  Require(Succeeded(result) &&
              Succeeded(record_writer_t(continued).WriteMarkerRecord(kResumeMarker, kMarkerTime)),
          "a file cut short by a crash takes a record");
  reads.back().result = Result(0x4C, Kind::kSegmentStart);
  Require(ReadAllRecords(path, file.size()) == reads,
          "a file carried on after a crash reads as before, and then the new record");
}

bool Run(bytes_t input) {
  const std::string path = ScratchFile("records", input);
  const std::vector<read_t> reads = ReadAllRecords(path, input.size());
  const bool accepted = AllSucceeded(reads);
  if (accepted && HasOwnHeaderBlock(input) && std::ssize(input) > kHeaderBlockSize) {
    CheckCarryingOnAfterACrash(input, reads);
  }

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
