// A crash can leave a raw file ending in half a record or chunk. Readers would take whatever is
// appended to it for the other half, so a recording that carries on cuts it off first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/bytes.h"
#include "foundation/result.h"
#include "recording/format/appender.h"

namespace qTarnel {

struct frame_layout_t {
  int64_t first_frame;  // its offset in the file
  size_t header_size;   // after the begin marker
  // The bytes between a header and its end marker; none for a header that no writer would write.
  std::optional<uint64_t> (*body_size)(bytes_t header);
};

// Cuts the file at `path`, which `file` appends to, after its last whole frame, as its framing
// tells from the first frame on. Damage further in is left alone, and so is all that follows it.
result_t CutTornTail(appender_t& file, const std::string& path, const frame_layout_t& layout);

}  // namespace qTarnel
