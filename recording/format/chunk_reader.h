// Reads the event file from wherever its position stands, so the owner may seek between chunks.
// One thread at a time uses a reader.
#pragma once

#include <vector>

#include "foundation/file.h"
#include "pipeline/messages.h"
#include "recording/format/event_record.h"

namespace qTarnel {

class chunk_reader_t : no_copy {
 public:
  // `version` is that of the media file: the event file has no header of its own.
  chunk_reader_t(io_read_t& file, format_version_t version) : file_(file), version_(version) {}

  // Fails with kind 149 at the end of the file, 153 for broken framing and 166 for an impossible
  // length. The shorter header of an early build leaves the fields that it lacks as they are.
  result_t ReadChunk(event_record_t& header);

  // The bytes that the last call read.
  uint64_t Consumed() const { return consumed_; }
  // The last chunk's payload, or the first block of a chained one. Valid until the next call.
  bytes_t FirstSubBlock() const { return bytes_t(buffer_).first(first_block_length_); }

 private:
  result_t Read(writable_bytes_t bytes);
  result_t ReadHeader(event_record_t& header);
  result_t ReadPayload(const event_record_t& header);
  result_t ReadBlock(size_t offset, int32_t length);

  io_read_t& file_;
  const format_version_t version_;
  time_unwrapper_t clock_;
  uint64_t consumed_ = 0;
  std::vector<uint8_t> buffer_;  // never grows beyond what the file holds
  size_t first_block_length_ = 0;
};

}  // namespace qTarnel
