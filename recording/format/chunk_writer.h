// Appends to the event file. A chunk is in the file, whole, when its call succeeds, and not at all
// when it fails. One thread at a time uses a writer.
#pragma once

#include <string>

#include "recording/format/appender.h"
#include "recording/format/event_record.h"

namespace qTarnel {

class chunk_writer_t : no_copy {
 public:
  chunk_writer_t(const std::string& path, result_t& result);

  // Fills in the payload's length; its kind is the caller's to set.
  result_t WriteChunk(event_record_t header, bytes_t payload = {});
  result_t Close() { return file_.Close(); }

  appender_t& File() { return file_; }

 private:
  appender_t file_;
};

}  // namespace qTarnel
