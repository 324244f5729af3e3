// A segment while the scan collects it and the planner works on it.
#pragma once

#include <optional>
#include <vector>

#include "recording/index/index_record.h"
#include "recording/index/segment.h"

namespace qTarnel {

// A view head with its layouts, of which it has at least one.
struct view_t {
  index_record_t head = {.kind = kViewHeadKind};
  std::vector<index_record_t> layouts;
};

struct segment_draft_t {
  segment_t segment;
  std::vector<view_t> views;
  // Screens that were still shared when the recording paused, and have no close yet.
  std::vector<int32_t> interrupted_shares;
};

// The options of the latest start mark.
struct recording_options_t {
  std::optional<int32_t> time_zone_minutes;  // none: no date and time are drawn
  bool share_only = false;
  bool marked = false;
  bool share_beside_video = false;
};

// What the scan carries from one segment to the next.
struct scan_state_t {
  recording_options_t options;
  extent_t largest_camera;  // that the host has announced
  // By which the host's clock was set back, as the file holds them.
  std::vector<int64_t> clock_steps;
};

}  // namespace qTarnel
