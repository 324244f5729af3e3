// The characters of a date and time, drawn with a round pen, so that Tarnel needs no font.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/bytes.h"

namespace qTarnel {

inline constexpr int32_t kGlyphHeight = 16;

struct glyph_t {
  bytes_t Row(int32_t y) const { return bytes_t(coverage).subspan(y * width, width); }

  int32_t width = 0;
  std::vector<uint8_t> coverage;  // kGlyphHeight rows of `width`: how much ink each pixel holds
};

using glyph_atlas_t = std::map<char, glyph_t>;

// The digits, '-', ':' and ' '.
glyph_atlas_t DrawGlyphAtlas();

}  // namespace qTarnel
