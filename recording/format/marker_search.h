// Finding where a frame may begin in a raw file whose framing is broken.
#pragma once

#include <optional>

#include "foundation/file.h"

namespace qTarnel {

// Where the next begin marker starts, at `from` or after it. Frames are not aligned, so one may
// start at any byte; the search reads in blocks, so that a damaged stretch costs no more than
// reading it. It leaves the position anywhere.
std::optional<int64_t> FindBeginMarker(io64_read_t& file, int64_t from);
// The same in bytes that are already in memory.
std::optional<size_t> FindBeginMarker(bytes_t bytes, size_t from);

}  // namespace qTarnel
