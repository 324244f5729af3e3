/*
 * Walks the records of a file from the header block to the end, one per call, and picks up again
 * after damage. Opening settles the version, the start and the end; from then on `position_` and
 * `end_` bound the reads. ReadRecord checks the begin marker, then passes the header to the
 * control or the media path, which reads on through the closing marker. The media path fills one
 * sample that serves for the next record too, so a caller has to be done with it before reading
 * on.
 */
#include "recording/format/record_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "foundation/log.h"
#include "recording/format/marker_search.h"

namespace qTarnel {
namespace {

constexpr uint16_t kFirstPaddedBuild = 50689;
constexpr int32_t kReservedControlType = static_cast<int32_t>(0xFFFF0000);
// Room for all but the largest records, so that reading seldom allocates.
constexpr int64_t kUsualSampleCapacity = 3686400;

bool IsKnownVersion(uint32_t version) {
  // The search needs these in ascending order.
  constexpr std::array<uint16_t, 7> kKnownBuilds = {20000, 22684, 34313, 43086,
                                                    46583, 48070, 50689};
  return MajorVersion(version) == MajorVersion(kFormatVersion) &&
         std::ranges::binary_search(kKnownBuilds, BuildNumber(version));
}

result_t ResultOfControlRecord(int32_t type) {
  if (type == kSegmentEndMarker) return Result(0x4A, Kind::kSegmentEnd);
  if (IsStartMarker(type)) return Result(0x4C, Kind::kSegmentStart);
  if (type == kReservedControlType) return Result(0x48, Kind::kReservedRecord);
  return Result(0x4E, Kind::kSkip);
}

}  // namespace

record_file_t::record_file_t(const std::string& path, result_t& result) : file_(path) {
  result = Open();
}

result_t record_file_t::Open() {
  if (!file_.IsOpen()) return Result(0x319, Kind::kCreateFailed);
  record_file_header_t header{};
  QTN_RETURN_IF_FAILED(file_.Read(WritableBytesOf(header)));
  if (!AcceptHeader(header)) header = MakeFileHeader();
  version_ = VersionLevel(header.version);

  // Set before FindEnd, which compares the data length with it. A negative header size becomes 0.
  position_ = std::max(header.header_size, 0);
  end_ = FindEnd(header.data_length);
  if (end_ < 1) return Result(0x33F, Kind::kBadSize);
  // A damaged header size would pass for a file without records.
  if (position_ > end_) LogError("[R%d]:%" PRId64 ",%" PRId64, 830, position_, end_);
  return file_.SeekTo(position_) ? kOk : Result(0x342, Kind::kBadArgument);
}

bool record_file_t::AcceptHeader(const record_file_header_t& header) {
  const uint16_t build = BuildNumber(header.version);
  const bool has_level = VersionLevel(header.version).level >= 0;
  padded_ = has_level && build >= kFirstPaddedBuild;
  if (padded_ && header.kind != kRecordFileKind) {
    LogError("[R%d]:%d,%d,%" PRId64, 805, build, header.kind, header.data_length);
  }
  if (has_level && header.begin_marker == kBeginMarker && header.end_marker == kEndMarker) {
    return true;
  }
  LogError("[R%d]:%d,%d,%d,%d,%d,%" PRId64, 809, errno, header.begin_marker, header.end_marker,
           build, header.kind, header.data_length);
  // Wrong markers alone do not condemn a header: if its version is a known one, its sizes are
  // still used.
  return IsKnownVersion(header.version);
}

// In a file of 500 MiB, a data length of 450 MiB leaves out 50 MiB and is used; one of 300 MiB
// leaves out 200 MiB and gives 500 MiB, as does one of 600 MiB. A length of 0 is never above
// `position_`, so it gives the file's size.
int64_t record_file_t::FindEnd(int64_t data_length) {
  // A data length that leaves out this much of the file is taken for stale.
  constexpr int64_t kImplausibleExcess = int64_t{100} << 20;
  const int64_t size = file_.Size();
  if (data_length <= position_) return size;
  if (size - data_length < kImplausibleExcess) return std::min(size, data_length);
  LogError("[R%d]:%" PRId64 ",%" PRId64, 826, data_length, size);
  return size;
}

// In a padded file, 10 bytes take 12, and the padding has to fit before `end_` too, or nothing is
// read. When it fits, `position_` moves only after the reads have succeeded.
result_t record_file_t::GuardedRead(writable_bytes_t buffer) {
  if (buffer.empty()) return Result(0x350, Kind::kBadArgument);
  const int64_t length = padded_ ? RoundUp(buffer.size(), kRecordPadding) : buffer.size();
  if (length > end_ - position_) {
    position_ = end_;
    return Result(0x35B, Kind::kEndOfData);
  }
  QTN_RETURN_IF_FAILED(file_.Read(buffer));
  if (length > std::ssize(buffer)) {
    std::array<uint8_t, kRecordPadding> padding;
    QTN_RETURN_IF_FAILED(file_.Read(std::span(padding).first(length - buffer.size())));
  }
  position_ += length;
  return kOk;
}

bool record_file_t::Peek(writable_bytes_t buffer) {
  const bool filled = std::ssize(buffer) <= end_ - position_ && Succeeded(file_.Read(buffer));
  // The seek stands first so that it also happens after a failed read; the other way round, `&&`
  // would skip it.
  return file_.SeekTo(position_) && filled;
}

bool record_file_t::SeekBeginMarker(int64_t from) {
  const std::optional<int64_t> found = FindBeginMarker(file_, from);
  // A marker found beyond `end_` counts as none. The search leaves the file anywhere, hence the
  // seek below.
  position_ = found ? std::min(*found, end_) : end_;
  return file_.SeekTo(position_) && position_ < end_;
}

uint32_t record_file_t::Percent() const {
  constexpr int64_t kWhole = 100;
  // Adding 1 on both sides avoids a division by zero, and rounding down keeps 100 for the end:
  // with an end of 999, position 998 gives 99900 / 1000 = 99.
  return (std::min(position_, end_) + 1) * kWhole / (end_ + 1);
}

result_t record_reader_t::ReadRecord(sample_t*& sample) {
  sample = nullptr;
  const int64_t start = file_.Position();
  uint32_t marker = 0;
  QTN_RETURN_IF_FAILED(file_.GuardedRead(WritableBytesOf(marker)));
  // No marker begins at `start`, so the search goes on one byte later. The call fails even when it
  // finds one; the next call reads the record there.
  if (marker != kBeginMarker) {
    // Damage may run on for gigabytes, and the search reads it in blocks.
    if (!file_.SeekBeginMarker(start + 1)) return Result(0x38, Kind::kDamagedRecording);
    return Result(0x37, Kind::kBadFraming);
  }
  record_header_t header;
  QTN_RETURN_IF_FAILED(file_.GuardedRead(WritableBytesOf(header)));
  if (header.type < 0) return ReadControlRecord(header);

  QTN_RETURN_IF_FAILED(ReadMediaRecord(header, start));
  if (sample_->GetLength() > 0) sample = sample_.get();
  return kOk;
}

std::optional<int64_t> record_reader_t::PeekTime() {
  std::array<uint8_t, sizeof(kBeginMarker) + sizeof(record_header_t)> head;
  if (!file_.Peek(head)) return std::nullopt;
  byte_reader_t reader(head);
  if (reader.Read<uint32_t>() != kBeginMarker) return std::nullopt;
  const int64_t time = LoadPrefix<record_header_t>(reader.Take(sizeof(record_header_t))).time1;
  return time > 0 ? std::optional(clock_.Unwrap(time)) : std::nullopt;
}

result_t record_reader_t::ReadControlRecord(const record_header_t& header) {
  uint32_t unchecked_marker = 0;
  // The closing marker is passed over without a comparison, but if it cannot be read, the last
  // control times stay as they were.
  QTN_RETURN_IF_FAILED(file_.GuardedRead(WritableBytesOf(unchecked_marker)));
  last_control_times_ = {clock_.Unwrap(header.time1), header.time2};
  return ResultOfControlRecord(header.type);
}

result_t record_reader_t::ReadMediaRecord(const record_header_t& header, int64_t start) {
  // A refusal leaves the position just after the header, and the next ReadRecord looks for a
  // marker from there.
  if (header.time1 < 0 || !ArePartsInLimit(header)) {
    LogError("[R%d]:%d,%d,%d,%" PRId64, 83, errno, header.payload_length, header.side_length,
             start);
    return Result(0x54, Kind::kBadFraming);
  }
  sample_->Reset();
  const bool is_cursor = header.type == static_cast<int32_t>(QTN_MEDIA_CURSOR);
  const int64_t time = is_cursor ? header.time1 : clock_.Unwrap(header.time1);
  // A part as long as the whole stretch up to `End()` cannot be there, so it is neither allocated
  // nor read; the marker test below then meets whatever follows the header.
  if (IsPartLength(header.side_length)) QTN_RETURN_IF_FAILED(ReadSideData(header));
  if (IsPartLength(header.payload_length)) QTN_RETURN_IF_FAILED(ReadPayload(header, time));

  uint32_t marker = 0;
  QTN_RETURN_IF_FAILED(file_.GuardedRead(WritableBytesOf(marker)));
  if (marker == kEndMarker) return kOk;
  LogError("[R%d]:%d,%d,%d,%" PRId64 ",%d", 140, errno, header.payload_length, header.side_length,
           start, marker);
  return Result(0x8D, Kind::kBadFraming);
}

result_t record_reader_t::ReadSideData(const record_header_t& header) {
  buffer_t side(header.side_length);
  QTN_RETURN_IF_FAILED(file_.GuardedRead(side.Bytes()));
  sample_->SwapSideData(kSideData, side);
  return kOk;
}

result_t record_reader_t::ReadPayload(const record_header_t& header, int64_t time) {
  if (sample_->GetCapacity() < header.payload_length) {
    QTN_RETURN_IF_FAILED(
        sample_->Reserve(std::max<int64_t>(header.payload_length, kUsualSampleCapacity)));
  }
  // This reads straight into the sample's buffer, so the capacity has to be there first.
  QTN_RETURN_IF_FAILED(file_.GuardedRead(sample_->GetBuffer().first(header.payload_length)));
  sample_->SetMediaType({static_cast<uint32_t>(header.type)});
  sample_->SetTimes({time, header.time2});
  sample_->SetInfo({.channel = header.channel, .meeting = header.meeting});
  sample_->SetFlags(header.flags);
  return sample_->SetLength(header.payload_length);
}

}  // namespace qTarnel
