// How a background picture, with its place for the speaker, shapes the output picture.
#pragma once

#include "recording/store/resource_units.h"

namespace qTarnel {

// Whether a rectangle is a place in a picture of this size.
bool ValidBox(extent_t picture, const rect_t& place);

// The smallest 16:9 output in which the background's place holds `video`, as far as H.264 allows.
// Without a place it is `video` itself.
extent_t BackgroundOutputSize(const backsplash_desc_t& background, extent_t video);

// The background's place in an output of this size; without a place, all of it.
rect_t BackgroundVideoRect(const backsplash_desc_t& background, extent_t output);

}  // namespace qTarnel
