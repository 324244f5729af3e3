// Where each picture of an H.264 stream stands in display order, as the stream's own headers say:
// the picture order count of its slice headers, and how far the sequence parameters let a picture
// be overtaken. Reads the parameter sets and the first slice header of each access unit.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "codec/h264/syntax.h"
#include "codec/status.h"
#include "qpk/decoder.h"

namespace qpk {

inline constexpr uint32_t kMaxReorderDepth = QPK_MAX_REORDER_DEPTH;

struct picture_place_t {
  int64_t order = 0;             // the picture order count: display order within a sequence
  bool starts_sequence = false;  // no picture before it in decoding order is shown after it
  // How many pictures that come after this one in decoding order may go before it.
  uint32_t reorder_depth = 0;
  // The depth is the stream's own word, not the most that its level allows.
  bool depth_is_stated = true;
};

class picture_order_t {
 public:
  // The place of the access unit's picture; none when it has no slice.
  status_t Read(bytes_t access_unit, std::optional<picture_place_t>& place);

 private:
  struct sequence_t {
    bool frames_only = true;
    bool separate_colour_planes = false;
    uint32_t frame_num_bits = 0;
    uint32_t order_type = 0;
    uint32_t order_lsb_bits = 0;
    bool order_deltas_are_zero = false;
    int32_t offset_for_non_reference = 0;
    int32_t offset_top_to_bottom = 0;
    std::vector<int32_t> offsets_for_reference;
    uint32_t reorder_depth = 0;
    bool depth_is_stated = true;
  };

  struct picture_set_t {
    uint32_t sequence_id = 0;
    bool bottom_order_present = false;
  };

  struct slice_t {
    bool is_key = false;
    bool is_reference = false;
    uint32_t frame_num = 0;
    uint32_t order_lsb = 0;
    int32_t order_deltas[2] = {};
  };

  status_t ReadSequence(bytes_t nal);
  status_t ReadPictureSet(bytes_t nal);
  status_t ReadSlice(bytes_t nal, std::optional<picture_place_t>& place);
  int64_t OrderOf(const sequence_t& sequence, const slice_t& slice);
  int64_t FrameNumOffset(const sequence_t& sequence, const slice_t& slice) const;

  std::map<uint32_t, sequence_t> sequences_;
  std::map<uint32_t, picture_set_t> picture_sets_;
  // Of the last reference picture, for order counts of the first type.
  int64_t previous_msb_ = 0;
  int64_t previous_lsb_ = 0;
  // Of the last picture, for the other two.
  uint32_t previous_frame_num_ = 0;
  int64_t previous_frame_num_offset_ = 0;
};

}  // namespace qpk
