// What holds for one output file. The index owns its segments; once they are planned, only the
// source's thread uses them.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "recording/store/caption_store.h"
#include "recording/store/resource_units.h"
#include "recording/store/timed_list.h"

namespace qTarnel {

// Bits of a segment's `media`.
inline constexpr uint32_t kSegmentHasAudio = 0x1;
inline constexpr uint32_t kSegmentHasVideo = 0x2;
inline constexpr uint32_t kSegmentHasShare = 0x4;

// Bits of a segment's `flags`.
inline constexpr uint32_t kSegmentFitsShare = 0x2;  // shared screens are scaled or drawn over
inline constexpr uint32_t kSegmentMarked = 0x4;     // recorded with QTN_OPTION_MARK

// The times at which a shared screen's channel was added and closed.
struct share_events_t {
  std::set<int64_t> adds;
  std::set<int64_t> closes;
};

// A null unit ends the background before it.
using background_list_t = timed_list_t<std::unique_ptr<backsplash_unit_t>>;

struct segment_t {
  extent_t OutSize() const { return {out_w, out_h}; }
  void SetOutSize(extent_t size);
  void TrackShareSize(extent_t size);

  // Whether a shared screen whose last packet came at `last_packet_time` has since been closed
  // and, by `time`, added again. It says so once: that close and what came before are dropped.
  bool PruneReopenedChannel(int32_t channel, int64_t time, int64_t last_packet_time);

  int64_t start = 0;         // the time of the first layout
  int32_t share_area_w = 0;  // the width left to a shared screen beside the thumbnail column
  int32_t side_w = 0;        // that column's width
  int32_t out_w = 0;         // the output picture: even, and within H.264's limits
  int32_t out_h = 0;
  uint32_t modes = 0;  // the kinds of its layouts, as a set of LayoutBit
  uint32_t media = 0;
  uint32_t flags = 0;

  int32_t share_max_h = 0;
  extent_t share_size;  // the widest shared screen; once planned, the area for any
  extent_t share_min;

  int64_t wall_base = 0;  // seconds since 1970 at `rec_base`; 0: no date and time are drawn
  int64_t rec_base = 0;
  int32_t tz_minutes = 0;

  std::map<int32_t, share_events_t> shares;  // by channel
  std::map<int32_t, int64_t> share_times;    // when each shared screen was last put in a layout
  caption_map_t captions;
  background_list_t backgrounds;
};

// The background in force at a time, or null.
const backsplash_unit_t* GetTimedValueAt(const background_list_t& backgrounds, int64_t time);

}  // namespace qTarnel
