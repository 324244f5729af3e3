#include "recording/format/chunk_writer.h"

#include <utility>

#include "recording/format/torn_tail.h"

namespace qTarnel {
namespace {

std::optional<frame_body_t> ChunkBodySize(bytes_t header) {
  const int32_t length = LoadPrefix<event_record_t>(header).payload_length;
  if (!IsPayloadLength(length)) return std::nullopt;
  return frame_body_t{.unpadded = static_cast<uint64_t>(length),
                      .padded = static_cast<uint64_t>(length)};
}

}  // namespace

chunk_writer_t::chunk_writer_t(const std::string& path, result_t& result)
    : file_(std::make_unique<io_write_t>(path, WriteMode::kAppendUnbuffered)) {
  result = file_.IsOpen() ? CutTornTail(file_, path, {0, sizeof(event_record_t), ChunkBodySize})
                          : Result(0x18A, Kind::kNotOpen);
}

result_t chunk_writer_t::WriteChunk(event_record_t header, bytes_t payload) {
  // Readers would stop at such a chunk, and lose every event after it.
  if (std::cmp_greater(payload.size(), kMaxPayloadLength)) return Result(0x18B, Kind::kBadSize);
  header.payload_length = static_cast<int32_t>(payload.size());
  file_.Gather(BytesOf(kBeginMarker));
  file_.Gather(BytesOf(header));
  file_.Gather(payload);
  file_.Gather(BytesOf(kEndMarker));
  return file_.Commit();
}

}  // namespace qTarnel
