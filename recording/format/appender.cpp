#include "recording/format/appender.h"

#include <utility>

#include "foundation/memory.h"

namespace qTarnel {

appender_t::appender_t(std::unique_ptr<io64_write_t> file)
    : file_(std::move(file)), size_(file_->Size()) {}

void appender_t::Gather(bytes_t bytes, size_t padding) {
  // Should memory run out, what was gathered so far goes too, and cannot spoil the next piece.
  std::vector<uint8_t> piece = std::exchange(piece_, {});
  const size_t end = piece.size() + RoundUp(bytes.size(), padding);
  piece.insert(piece.end(), bytes.begin(), bytes.end());
  piece.resize(end);
  piece_ = std::move(piece);
}

result_t appender_t::Commit() {
  result_t result = torn_ ? CutTo(size_) : kOk;
  if (Succeeded(result)) result = file_->Write(piece_, Flushing::kNow);
  if (Succeeded(result)) {
    size_ += std::ssize(piece_);
  } else {
    CutTo(size_);
  }
  piece_.clear();
  return result;
}

result_t appender_t::CutTo(int64_t size) {
  const result_t result = file_->Truncate(size);
  size_ = size;
  torn_ = Failed(result);
  return result;
}

result_t appender_t::Close() {
  const result_t synced = file_->Sync();
  return FirstFailure(synced, file_->Close());
}

}  // namespace qTarnel
