// Reads the media file or the separate-audio file, strictly forward. One thread at a time uses a
// file and its reader.
#pragma once

#include <optional>
#include <string>

#include "foundation/file.h"
#include "pipeline/sample.h"
#include "recording/format/record_header.h"

namespace qTarnel {

class record_file_t : no_copy {
 public:
  // A damaged header is logged as an error, and the file is read as one of this build.
  record_file_t(const std::string& path, result_t& result);

  // Fills `buffer` and passes over the padding after it. When the records end first, the position
  // moves to their end and the kind is 149.
  result_t GuardedRead(writable_bytes_t buffer);
  // Fills `buffer` and stays in place; false when the records end first.
  bool Peek(writable_bytes_t buffer);
  // Moves to the next begin marker at `from` or after it. False when the records hold none, and
  // then the position is at their end.
  bool SeekBeginMarker(int64_t from);

  const format_version_t& Version() const { return version_; }
  int64_t Position() const { return position_; }
  int64_t End() const { return end_; }
  // 100 exactly when all has been read.
  uint32_t Percent() const;

 private:
  result_t Open();
  bool AcceptHeader(const record_file_header_t& header);
  int64_t FindEnd(int64_t data_length);

  io64_read_t file_;
  int64_t position_ = 0;
  int64_t end_ = 0;
  bool padded_ = false;
  format_version_t version_;
};

// Whether a read met the marker that ends a recorded part or begins one.
constexpr bool IsPartMarker(result_t result) {
  return KindOf(result) == Kind::kSegmentEnd || KindOf(result) == Kind::kSegmentStart;
}

class record_reader_t : no_copy {
 public:
  explicit record_reader_t(record_file_t& file) : file_(file) {}

  // `sample` becomes the reader's own, which the next call overwrites, or null for a record
  // without payload. A control record answers with its kind: 4 segment end, 6 segment start,
  // 150 reserved, 154 unknown. Kind 153 is broken framing, and kind 149 a record cut short. Where
  // a record should begin and does not, the reader moves on to the next begin marker, wherever it
  // lies; kind 176 says that none follows, so that the records end in damage.
  result_t ReadRecord(sample_t*& sample);

  // The time of the record that comes next, if one does and it has a time.
  std::optional<int64_t> PeekTime();

  sample_times_t LastControlTimes() const { return last_control_times_; }

 private:
  result_t ReadControlRecord(const record_header_t& header);
  result_t ReadMediaRecord(const record_header_t& header, int64_t start);
  result_t ReadSideData(const record_header_t& header);
  result_t ReadPayload(const record_header_t& header, int64_t time);
  bool IsPartLength(uint32_t length) const { return length > 0 && length < file_.End(); }

  record_file_t& file_;
  const sample_ptr_t sample_ = MakeSample();
  time_unwrapper_t clock_;
  sample_times_t last_control_times_ = {0, 0};
};

}  // namespace qTarnel
