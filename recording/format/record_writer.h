// Appends to the media file or the separate-audio file. A record is in the file, whole, when its
// call succeeds, and not at all when it fails. One thread at a time uses a file and its writer.
#pragma once

#include <string>

#include "pipeline/sample.h"
#include "recording/format/appender.h"
#include "recording/format/record_header.h"

namespace qTarnel {

// A record file, open for appending: it has its header block, and ends with a whole record.
class io_write_mgr_t : public appender_t {
 public:
  io_write_mgr_t(const std::string& path, result_t& result);

  uint64_t TotalSize() const { return Size(); }
  // True until the file has its first record.
  bool IsNew() const { return Size() == kHeaderBlockSize; }

 private:
  result_t Open(const std::string& path);
  result_t WriteHeaderBlock();
};

class record_writer_t : no_copy {
 public:
  explicit record_writer_t(io_write_mgr_t& file) : file_(file) {}

  result_t WriteRecord(sample_if& sample);
  result_t WriteMarkerRecord(int32_t type, int64_t time, uint32_t flags = 0);

 private:
  result_t Write(record_header_t header, bytes_t side, bytes_t payload);

  io_write_mgr_t& file_;
};

}  // namespace qTarnel
