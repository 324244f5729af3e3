// What is done to the views of a scan pass once all its layouts are known.
#pragma once

#include <span>

#include "recording/index/segment_draft.h"
#include "recording/index/stream_sizes.h"

namespace qTarnel {

// Takes the cameras out of every layout with a shared screen.
void ShareOnly(std::span<view_t> views);
// Leaves only two kinds of layout with a shared screen: the plain one, and that with a gallery.
void ForceShareKind(std::span<view_t> views);
// Fills in each head from its layouts and their key frames. Returns the bits of all heads.
uint32_t FinalizeHeads(std::span<view_t> views, stream_sizes_t& sizes);

}  // namespace qTarnel
