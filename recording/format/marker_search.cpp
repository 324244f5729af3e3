#include "recording/format/marker_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "recording/format/framing.h"

namespace qTarnel {
namespace {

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

std::optional<size_t> FindBeginMarker(bytes_t bytes, size_t from) {
  if (from >= bytes.size()) return std::nullopt;
  const std::optional<size_t> found = Find(bytes.subspan(from), BytesOf(kBeginMarker));
  return found ? std::optional(from + *found) : std::nullopt;
}

std::optional<int64_t> FindBeginMarker(io64_read_t& file, int64_t from) {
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
