// Walks the whole chunks of an event file that may be damaged or cut short. One thread at a time
// uses a walker, and nothing else moves the file's position meanwhile.
//
//   for (chunks.Rewind(); chunks.HasChunk(); chunks.Advance()) Use(chunks.Header());
#pragma once

#include "recording/format/chunk_reader.h"

namespace qTarnel {

// No chunk's time is later, so that times can be added without overflow; none is negative.
inline constexpr int64_t kLatestEventTime = int64_t{1} << 60;

class chunk_walker_t : no_copy {
 public:
  chunk_walker_t(io_read_t& file, format_version_t version) : file_(file), reader_(file, version) {}

  // Go to the first chunk, or the next. What is damaged is passed over.
  void Rewind();
  void Advance();

  bool HasChunk() const { return Succeeded(status_); }
  const event_record_t& Header() const { return header_; }
  bytes_t Payload() const { return reader_.FirstSubBlock(); }
  // Where the chunk ends.
  int64_t Position() const { return position_; }

  // Why there is no chunk: kind 149 at the end of the file.
  result_t Status() const { return status_; }
  // The first failure that cost a chunk. A last chunk that was never finished doesn't count.
  result_t Damage() const { return damage_; }

 private:
  result_t ReadChunk();
  bool FindNextChunk();

  io_read_t& file_;
  chunk_reader_t reader_;
  event_record_t header_;
  int64_t position_ = 0;
  int32_t steps_back_ = 0;
  result_t status_ = Result(Kind::kNotReady);
  result_t damage_ = kOk;
};

}  // namespace qTarnel
