// What all parts of one video converter share. The converter owns it, it outlives them, and only
// the source's thread touches it.
#pragma once

#include "recording/index/record_index.h"
#include "video/bridge/codec_owner.h"
#include "video/bridge/vpp.h"
#include "video/picture/picture_ops.h"

namespace qTarnel {

struct compose_context_t {
  // Null without a layout source.
  segment_t* Segment() const { return index != nullptr ? index->CurrentSegment() : nullptr; }

  void AdoptSizes(const segment_t& segment) {
    canvas_size = segment.OutSize();
    share_area = {segment.share_area_w > 0 ? segment.share_area_w : segment.out_w, segment.out_h};
  }
  // Those of the current segment, if there is one.
  void AdoptSegmentSizes() {
    if (const segment_t* segment = Segment()) AdoptSizes(*segment);
  }

  qpk_lib_t lib;
  vpp_t vpp;
  picture_context_t pictures;
  record_index_t* index = nullptr;  // the layout source
  codec_status_t last_error;
  extent_t canvas_size = {640, 360};
  extent_t share_area = canvas_size;  // what the thumbnail column leaves of the canvas
};

}  // namespace qTarnel
