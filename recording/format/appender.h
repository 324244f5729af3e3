// Appends to a file in whole pieces. Each piece reaches the system at once and in one write, so a
// killed process loses none that it has appended. A piece that fails half-way is taken back, so
// that those after it stay readable. One thread at a time uses an appender.
#pragma once

#include <memory>
#include <vector>

#include "foundation/file.h"

namespace qTarnel {

class appender_t : no_copy {
 public:
  explicit appender_t(std::unique_ptr<io64_write_t> file);

  bool IsOpen() const { return file_->IsOpen(); }
  int64_t Size() const { return size_; }

  // Adds to the piece in the making, and pads with zeros to a multiple of `padding` bytes.
  void Gather(bytes_t bytes, size_t padding = 1);
  // Appends all that was gathered, or nothing.
  result_t Commit();

  result_t CutTo(int64_t size);
  // Returns once the file is on the disk.
  result_t Close();

 private:
  const std::unique_ptr<io64_write_t> file_;
  int64_t size_;       // up to the end of the last whole piece
  bool torn_ = false;  // the file may hold bytes beyond `size_`
  std::vector<uint8_t> piece_;
};

}  // namespace qTarnel
