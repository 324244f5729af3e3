// A crash can leave a raw file ending in half a record or chunk. Readers would take whatever is
// appended to it for the other half, so a recording that carries on cuts it off first.
//
// A Start may come in the middle of a meeting, on the host's thread, into a file of many GiB, so
// the cut reads only the end of the file:
//
// - It reads the last 1 MiB, and twice as much each time that holds no frame that stands on its
//   own, up to kTornTailLookBack: a begin marker, a header that readers accept, the end marker
//   where the header's lengths put it, and just in front of it the end marker of another frame, or
//   nothing but the header block.
// - From the first such frame it walks forward by the headers' lengths, so bytes inside a frame
//   are not taken for framing, and the cut goes after the last whole frame. Before it cuts, it
//   reads further back, to an earlier whole frame, and walks again from there: the first walk may
//   have begun at bytes shaped like a frame in the payload of a longer one. The longer walk counts.
// - A header that claims more bytes than the file holds is a torn frame, unless a frame that
//   stands on its own lies within its claim: then the length was damaged, and the frames after it
//   stay. After other damage the walk goes on at the next whole frame. So nothing that follows
//   damage is cut; what is cut holds no whole frame, or only bytes shaped like one inside a torn
//   frame's claim.
// - Past the bound, when the last kTornTailLookBack bytes hold no frame that stands on its own, or
//   no whole frame before it for a cut (a longer frame, or that much damage), the file is left as
//   it is. Readers
//   pass over damage by themselves; only a torn frame longer than the bound still hides what is
//   appended after it.
//
// A record's side data and payload are each padded to 4 bytes since build 50689, and earlier files
// have no padding; a frame is whole where either puts its end marker, so files of both layouts, and
// files of one with the other appended, keep all their whole frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/bytes.h"
#include "foundation/result.h"
#include "recording/format/appender.h"

namespace qTarnel {

inline constexpr int64_t kTornTailLookBack = int64_t{64} << 20;

// The bytes between a header and its end marker, unpadded and padded.
struct frame_body_t {
  uint64_t unpadded;
  uint64_t padded;
};

struct frame_layout_t {
  int64_t first_frame;  // its offset in the file
  size_t header_size;   // after the begin marker
  // None for a header that no writer would write.
  std::optional<frame_body_t> (*body_size)(bytes_t header);
  int64_t look_back = kTornTailLookBack;  // for tests, which make no files of that size
};

// Cuts the file at `path`, which `file` appends to, after its last whole frame.
result_t CutTornTail(appender_t& file, const std::string& path, const frame_layout_t& layout);

}  // namespace qTarnel
