#include "recording/format/chunk_reader.h"

#include "recording/format/record_header.h"

namespace qTarnel {
namespace {

struct legacy_event_record_t {
  int32_t kind;
  uint32_t value;
  int32_t width;
  int32_t height;
  uint32_t code_word;
  uint32_t reserved;
  uint32_t type;
  int32_t channel;
  int64_t time;
};
static_assert(sizeof(legacy_event_record_t) == 40);

// Describes one block of a payload. After a chained block comes the header of the next.
struct block_header_t {
  static constexpr uint32_t kChained = 0x80000000;
  bool IsChained() const { return (kind & kChained) != 0; }

  int32_t length;
  uint32_t kind;
};
static_assert(sizeof(block_header_t) == 8);

}  // namespace

result_t chunk_reader_t::ReadChunk(event_record_t& header) {
  consumed_ = 0;
  first_block_length_ = 0;
  uint32_t marker = 0;
  QTN_RETURN_IF_FAILED(Read(WritableBytesOf(marker)));
  if (marker != kBeginMarker) return Result(0x275, Kind::kBadFraming);

  QTN_RETURN_IF_FAILED(ReadHeader(header));
  header.time = clock_.Unwrap(header.time);
  QTN_RETURN_IF_FAILED(ReadPayload(header));

  QTN_RETURN_IF_FAILED(Read(WritableBytesOf(marker)));
  return marker == kEndMarker ? kOk : Result(0x2C0, Kind::kBadFraming);
}

result_t chunk_reader_t::Read(writable_bytes_t bytes) {
  QTN_RETURN_IF_FAILED(file_.Read(bytes));
  consumed_ += bytes.size();
  return kOk;
}

result_t chunk_reader_t::ReadHeader(event_record_t& header) {
  if (version_.level >= kMultiChannelLevel) return Read(WritableBytesOf(header));

  legacy_event_record_t legacy{};
  QTN_RETURN_IF_FAILED(Read(WritableBytesOf(legacy)));
  header.kind = legacy.kind;
  header.value = legacy.value;
  header.area.width = legacy.width;
  header.area.height = legacy.height;
  header.code_word = legacy.code_word;
  header.type = legacy.type;
  header.channel = legacy.channel;
  header.time = legacy.time;
  return kOk;
}

result_t chunk_reader_t::ReadPayload(const event_record_t& header) {
  block_header_t block = {header.payload_length, static_cast<uint32_t>(header.payload_kind)};
  for (bool is_first = true; block.length > 0 || block.IsChained(); is_first = false) {
    // Nothing reads the later blocks, so each overwrites the one before.
    QTN_RETURN_IF_FAILED(ReadBlock(first_block_length_, block.length));
    if (is_first) first_block_length_ = block.length;
    if (!block.IsChained()) break;
    QTN_RETURN_IF_FAILED(Read(WritableBytesOf(block)));
  }
  return kOk;
}

result_t chunk_reader_t::ReadBlock(size_t offset, int32_t length) {
  if (!IsPayloadLength(length)) return Result(0x295, Kind::kBadSize);
  if (length == 0) return kOk;
  if (offset + length > buffer_.size()) {
    if (length > file_.Size() - file_.Tell()) {
      // Run into the end of the file, as reading the block would, without making room for it.
      uint8_t beyond_end = 0;
      file_.Seek(0, SeekOrigin::kEnd);
      return FirstFailure(file_.Read(WritableBytesOf(beyond_end)), Result(0x5B, Kind::kBadSize));
    }
    buffer_.reserve(offset + length);
    buffer_.resize(offset + length);
  }
  return Read(writable_bytes_t(buffer_).subspan(offset, length));
}

}  // namespace qTarnel
