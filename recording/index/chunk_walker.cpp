#include "recording/index/chunk_walker.h"

#include <climits>

namespace qTarnel {
namespace {

// Going back into what a damaged length has swallowed reads it again. Without a limit, a file full
// of such lengths would take quadratic time.
constexpr int32_t kMaxStepsBack = 100;

bool IsCutShort(result_t result) { return KindOf(result) == Kind::kEndOfData; }

bool IsFaultOfChunk(result_t result) {
  return IsCutShort(result) || KindOf(result) == Kind::kBadFraming ||
         KindOf(result) == Kind::kBadSize;
}

}  // namespace

void chunk_walker_t::Rewind() {
  file_.SeekTo(0);
  position_ = 0;
  steps_back_ = 0;
  Advance();
}

void chunk_walker_t::Advance() {
  const result_t first_try = ReadChunk();
  status_ = first_try;
  while (IsFaultOfChunk(status_) && FindNextChunk()) status_ = ReadChunk();
  if (HasChunk() || !IsCutShort(first_try)) damage_ = FirstFailure(damage_, first_try);
}

result_t chunk_walker_t::ReadChunk() {
  header_ = {};
  QTN_RETURN_IF_FAILED(reader_.ReadChunk(header_));
  header_.time = std::clamp<int64_t>(header_.time, 0, kLatestEventTime);
  position_ += reader_.Consumed();
  return kOk;
}

// Chunks are not aligned, so the search for a begin marker goes byte by byte.
bool chunk_walker_t::FindNextChunk() {
  if (steps_back_ < kMaxStepsBack) {
    ++steps_back_;
    if (!file_.SeekTo(position_ + 1)) return false;
  }
  uint32_t window = 0;
  constexpr int kNewestByteShift = (sizeof(window) - 1) * CHAR_BIT;
  for (uint8_t byte = 0; window != kBeginMarker;) {
    if (Failed(file_.Read(WritableBytesOf(byte)))) return false;
    window = window >> CHAR_BIT | uint32_t{byte} << kNewestByteShift;
  }
  position_ = file_.Tell() - sizeof(window);
  return file_.SeekTo(position_);
}

}  // namespace qTarnel
