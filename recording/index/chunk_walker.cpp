#include "recording/index/chunk_walker.h"

#include "recording/format/marker_search.h"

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

bool chunk_walker_t::FindNextChunk() {
  int64_t from = file_.Tell();
  if (steps_back_ < kMaxStepsBack) {
    ++steps_back_;
    from = position_ + 1;
  }
  const std::optional<int64_t> found = FindBeginMarker(file_, from);
  if (!found) return false;
  position_ = *found;
  return file_.SeekTo(position_);
}

}  // namespace qTarnel
