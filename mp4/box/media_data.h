#pragma once

#include "foundation/file.h"

namespace qTarnel {

// The media in a file that is being written: one run of bytes that all tracks append to, at the
// file's position. Once a write has failed, the tables describe bytes that are not there, so the
// failure stays.
class media_data_t : no_copy {
 public:
  media_data_t(io64_write_t& file, int64_t start) : file_(file), start_(start) {}

  int64_t Start() const { return start_; }
  int64_t End() const { return start_ + size_; }
  int64_t Size() const { return size_; }
  result_t Failure() const { return failure_; }

  result_t Append(bytes_t bytes);
  result_t Flush();
  // Takes the file's position back after a write elsewhere.
  result_t SeekToEnd();
  // Goes on after the media that an interrupted file holds up to `end`, and drops the rest.
  result_t ResumeAt(int64_t end);
  // Moves all of it towards the end of the file, to make room in front.
  result_t MoveBy(int64_t distance);

 private:
  io64_write_t& file_;
  int64_t start_;
  int64_t size_ = 0;
  result_t failure_ = kOk;
};

}  // namespace qTarnel
