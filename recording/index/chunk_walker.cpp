#include "recording/index/chunk_walker.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// Where `pattern` starts in `bytes`. Its first byte is looked for with memchr, which passes over
// long runs of bytes that cannot start it many times faster than a general search.
std::optional<size_t> Find(bytes_t bytes, bytes_t pattern) {
  for (bytes_t rest = bytes; rest.size() >= pattern.size(); rest = rest.subspan(1)) {
    const size_t starts = rest.size() - pattern.size() + 1;
    const auto* first = static_cast<const uint8_t*>(std::memchr(rest.data(), pattern[0], starts));
    if (first == nullptr) return std::nullopt;
    rest = rest.subspan(first - rest.data());
    if (std::ranges::equal(rest.first(pattern.size()), pattern)) return rest.data() - bytes.data();
  }
  return std::nullopt;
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

std::optional<int64_t> FindBeginMarker(io_read_t& file, int64_t from) {
  constexpr int64_t kBlockSize = int64_t{1} << 20;
  const bytes_t marker = BytesOf(kBeginMarker);
  // A marker may lie across two blocks, so each block reads again the end of the one before.
  constexpr int64_t kOverlap = sizeof(kBeginMarker) - 1;

  const int64_t size = file.Size();
  std::vector<uint8_t> block;
  for (int64_t start = std::max<int64_t>(from, 0); start + kOverlap < size;) {
    block.resize(std::min(kBlockSize, size - start));
    if (!file.SeekTo(start) || Failed(file.Read(block))) return std::nullopt;
    if (const std::optional<size_t> found = Find(block, marker)) return start + *found;
    start += std::ssize(block) - kOverlap;
  }
  return std::nullopt;
}

}  // namespace qTarnel
