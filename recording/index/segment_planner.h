// Settles all geometry of a segment before it is converted, so that the compositor decides none.
#pragma once

#include "recording/index/segment_draft.h"

namespace qTarnel {

// Sets the segment's start, its output size and the areas in it, and the place of every tile.
// Where the host has announced no usable camera size, the scan's becomes 1080p.
void PlanSegment(segment_draft_t& draft, scan_state_t& scan);

}  // namespace qTarnel
