/*
 * Opens a record file so that it ends on a record boundary, then adds records to it. Opening
 * either begins the file with a header block or leaves its end to CutTornTail, which learns the
 * length of a record's body from RecordBodySize. Writing gathers the pieces of a record, and one
 * Commit puts them in the file.
 */
#include "recording/format/record_writer.h"

#include "recording/format/torn_tail.h"

namespace qTarnel {
namespace {

// Side data of 5 bytes and a payload of 10 give 15 unpadded and 8 + 12 = 20 padded.
std::optional<frame_body_t> RecordBodySize(bytes_t header_bytes) {
  const auto header = LoadPrefix<record_header_t>(header_bytes);
  if (!ArePartsInLimit(header)) return std::nullopt;
  return frame_body_t{.unpadded = uint64_t{header.side_length} + header.payload_length,
                      .padded = RoundUp<uint64_t>(header.side_length, kRecordPadding) +
                                RoundUp<uint64_t>(header.payload_length, kRecordPadding)};
}

}  // namespace

io_write_mgr_t::io_write_mgr_t(const std::string& path, result_t& result)
    : appender_t(std::make_unique<io64_write_t>(path, WriteMode::kAppendUnbuffered)) {
  result = Open(path);
}

result_t io_write_mgr_t::Open(const std::string& path) {
  if (!IsOpen()) return Result(0x372, Kind::kCreateFailed);
  // A file shorter than the header block has no room for a record, so it is emptied and begun
  // again.
  if (Size() < kHeaderBlockSize) return WriteHeaderBlock();
  return CutTornTail(*this, path, {kHeaderBlockSize, sizeof(record_header_t), RecordBodySize});
}

result_t io_write_mgr_t::WriteHeaderBlock() {
  if (Size() > 0) QTN_RETURN_IF_FAILED(CutTo(0));
  record_file_header_t header = MakeFileHeader();
  header.kind = kRecordFileKind;
  // Fills the 96 bytes up to 1024, where the records begin.
  Gather(BytesOf(header), kHeaderBlockSize);
  return Commit();
}

result_t record_writer_t::WriteRecord(sample_if& sample) {
  const sample_info_t info = sample.GetInfo();
  const sample_times_t times = sample.GetTimes();
  return Write({.type = static_cast<int32_t>(sample.GetMediaType().mask),
                .meeting = info.meeting,
                .time1 = times.time1,
                .time2 = times.time2,
                .channel = info.channel,
                .flags = sample.GetFlags()},
               sample.SideBytes(), sample.Payload());
}

result_t record_writer_t::WriteMarkerRecord(int32_t type, int64_t time, uint32_t flags) {
  return Write({.type = type, .time1 = time, .channel = QTN_NO_CHANNEL, .flags = flags}, {}, {});
}

// The header holds the lengths without padding. A marker record, with both parts empty, takes 4 +
// 48 + 4 = 56 bytes.
result_t record_writer_t::Write(record_header_t header, bytes_t side, bytes_t payload) {
  header.side_length = side.size();
  header.payload_length = payload.size();
  file_.Gather(BytesOf(kBeginMarker));
  file_.Gather(BytesOf(header));
  file_.Gather(side, kRecordPadding);
  file_.Gather(payload, kRecordPadding);
  file_.Gather(BytesOf(kEndMarker));
  return file_.Commit();
}

}  // namespace qTarnel
