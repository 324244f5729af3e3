// All that a recording's event file says: its segments, their planned layouts, and the names and
// masks that go with them.
//
// The reader set owns the index. The converter's worker scans it before the graph runs; from then
// on only the source's thread uses it, and moves it forward:
//
//   at each segment:  SetCurrentSegment(FindSegmentAt(time, number)), PruneBeforeSegment()
//   at each tick:     GetLayoutAt(time, layout), SetCurrentRecord(layout)
#pragma once

#include <deque>

#include "recording/index/chunk_walker.h"
#include "recording/index/index_record.h"
#include "recording/index/segment.h"
#include "recording/store/channel_info_mgr.h"
#include "recording/store/resource_mgr.h"
#include "recording/store/userid_table.h"

namespace qTarnel {

struct scan_state_t;
struct segment_draft_t;

class record_index_t : no_copy {
 public:
  // `version` is that of the media file.
  record_index_t(io_read_t& event_file, format_version_t version) : chunks_(event_file, version) {}

  // Not 0: participants go by their user ids even in a recording of one meeting.
  void SetIdentityOption(uint32_t option) { identity_option_ = option; }
  // Called once. Fails, with the reader's result, only when the file holds no whole chunk; after a
  // success there is a segment. Damage is passed over and logged as an error.
  result_t Scan();

  // Null for an index out of range.
  segment_t* GetSegment(int32_t index);
  segment_t* CurrentSegment() { return GetSegment(current_segment_); }
  // An index out of range fails, and selects the nearest segment.
  result_t SetCurrentSegment(int32_t index);
  // The last segment from `index` on that has started by this time; `index` when none has.
  int32_t FindSegmentAt(int64_t time, int32_t index) const;
  // Of the current segment; 0 when there is none.
  uint32_t GetSegmentMedia() const;
  // Frees the layouts of the segments before the current one.
  void PruneBeforeSegment();
  // The largest width and height of any segment's picture.
  extent_t LargestOutputSize() const { return largest_output_; }

  // The current segment's layout at a time, or its first before that. The layouts before it are
  // dropped, so an earlier time gives the same one again. `layout` is usable, or null on failure.
  result_t GetLayoutAt(int64_t time, layout_ptr_t& layout);
  // The layout that the compositor draws; null until the source has set one.
  void SetCurrentRecord(layout_ptr_t layout) { current_record_ = std::move(layout); }
  const layout_ptr_t& CurrentRecord() const { return current_record_; }

  channel_info_mgr_t& Names() { return names_; }
  const resource_mgr_t& VideoMasks() const { return video_masks_; }

  // By which the host's clock was set back, as the recorder measured each step on the meeting's
  // sound, in the order of the file.
  const std::vector<int64_t>& ClockSteps() const { return clock_steps_; }

  // Gives a sample of the media file the key by which the layouts and names know its stream.
  void IndexSample(sample_if& sample);
  // The recorder writes a chunk after each key frame of the media file. False when this one is the
  // first without: the event file has lost its end, and with it the layouts of what follows.
  bool MatchKeyFrame() { return unmatched_key_frames_-- != 0; }

 private:
  struct planned_segment_t {
    segment_t segment;
    std::deque<layout_ptr_t> layouts;
  };

  void ScanSegment(scan_state_t& scan);
  void ScanPass(scan_state_t& scan, segment_draft_t& draft);
  void AppendSegment(segment_draft_t draft);
  bool HasSegment(int32_t index) const { return index >= 0 && index < std::ssize(segments_); }
  bool RemapsIdentities() const { return identity_option_ != 0 || identities_.SpansMeetings(); }
  event_record_t RemapChunk(event_record_t chunk);

  chunk_walker_t chunks_;
  uint32_t identity_option_ = 0;
  userid_table_t identities_;
  channel_info_mgr_t names_;
  resource_mgr_t video_masks_;
  std::deque<planned_segment_t> segments_;
  extent_t largest_output_;
  int64_t unmatched_key_frames_ = 0;
  std::vector<int64_t> clock_steps_;

  int32_t current_segment_ = 0;
  int32_t pruned_segments_ = 0;
  layout_ptr_t current_record_;
};

}  // namespace qTarnel
