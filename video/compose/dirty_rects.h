// What was drawn on the canvas for one frame, in the form that the encoder takes.
#pragma once

#include <vector>

#include "foundation/geometry.h"
#include "qpk/encoder.h"

namespace qTarnel {

class dirty_rect_list_t {
 public:
  void Reset() { entries_.clear(); }
  void Add(qpkDirtyKind kind, const rect_t& rect) { entries_.push_back({kind, rect}); }
  bool IsEmpty() const { return entries_.empty(); }

  // Valid until the list changes.
  qpkDirtyRects Describe(bool first_tile_unchanged) const {
    return {entries_.data(), static_cast<int32_t>(entries_.capacity()),
            static_cast<int32_t>(entries_.size()), first_tile_unchanged};
  }

 private:
  std::vector<qpkDirtyRect> entries_;
};

}  // namespace qTarnel
