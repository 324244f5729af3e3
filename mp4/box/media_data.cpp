#include "mp4/box/media_data.h"

#include <vector>

namespace qTarnel {
namespace {

constexpr int64_t kMoveBlockSize = 4 << 20;

}  // namespace

result_t media_data_t::Append(bytes_t bytes) {
  if (Succeeded(failure_)) failure_ = file_.Write(bytes, Flushing::kLater);
  if (Succeeded(failure_)) size_ += std::ssize(bytes);
  return failure_;
}

result_t media_data_t::Flush() {
  if (Succeeded(failure_)) failure_ = file_.Flush();
  return failure_;
}

result_t media_data_t::SeekToEnd() {
  if (!file_.SeekTo(End())) failure_ = Result(0x197, Kind::kMp4IoError);
  return failure_;
}

result_t media_data_t::ResumeAt(int64_t end) {
  // A file without media may end before the place where that would start.
  if (end < start_ || end > std::max(start_, file_.Size())) return Result(0x23, Kind::kMp4IoError);
  size_ = end - start_;
  return file_.Truncate(end);
}

result_t media_data_t::MoveBy(int64_t distance) {
  io64_read_t reader(file_.Path());
  if (!reader.IsOpen()) return Result(0xC9, Kind::kNotOpen);

  // From the end backwards, so that no block lands on bytes that are still to be read.
  std::vector<uint8_t> buffer(std::min(size_, kMoveBlockSize));
  for (int64_t position = End(); position > start_;) {
    const int64_t length = std::min(position - start_, kMoveBlockSize);
    const writable_bytes_t block = std::span(buffer).first(length);
    position -= length;
    if (!reader.SeekTo(position) || Failed(reader.Read(block))) {
      return Result(0xD6, Kind::kMp4IoError);
    }
    if (!file_.SeekTo(position + distance) || Failed(file_.Write(block, Flushing::kNow))) {
      return Result(0xD8, Kind::kMp4IoError);
    }
  }
  start_ += distance;
  return kOk;
}

}  // namespace qTarnel
