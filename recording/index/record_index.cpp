#include "recording/index/record_index.h"

#include <cerrno>

#include "recording/index/identity_scan.h"
#include "recording/index/scan_pass.h"
#include "recording/index/segment_planner.h"

namespace qTarnel {
namespace {

// Every recording opens with a segment-end marker; anything else means that its start is lost.
void CheckOpeningChunk(const chunk_walker_t& chunks) {
  const event_record_t& chunk = chunks.Header();
  if (IsStartMarker(chunk.kind)) {
    LogError("[H%d]:%d,%d,%" PRId64, 907, errno, chunk.kind, chunks.Position());
  } else if (!IsMarker(chunk.kind)) {
    LogError("[H%d]:%d,%d,%" PRId64 ",%" PRId64, 929, errno, chunk.kind, chunk.time,
             chunks.Position());
  }
}

// A view may begin before its first layout does.
int64_t TakeOverTime(const index_record_t& layout, const index_record_t& before) {
  return layout.head == before.head ? layout.time : layout.head->time;
}

}  // namespace

result_t record_index_t::Scan() {
  identities_ = ScanIdentities(chunks_, identity_option_);
  chunks_.Rewind();
  if (!chunks_.HasChunk()) return chunks_.Status();
  CheckOpeningChunk(chunks_);

  scan_state_t scan;
  while (chunks_.HasChunk()) ScanSegment(scan);
  clock_steps_ = std::move(scan.clock_steps);
  // What the lost chunks said is missing from the output, so the raw files must stay.
  if (Failed(chunks_.Damage())) LogError("[H%d]:%d,%d", 880, errno, chunks_.Damage());
  return kOk;
}

void record_index_t::ScanSegment(scan_state_t& scan) {
  segment_draft_t draft;
  do {
    ScanPass(scan, draft);
  } while (chunks_.HasChunk() && IsStartMarker(chunks_.Header().kind));
  PlanSegment(draft, scan);
  AppendSegment(std::move(draft));
}

// Starts at the marker that opens the pass, and stops at the one that opens the next.
void record_index_t::ScanPass(scan_state_t& scan, segment_draft_t& draft) {
  // A layout or a name may carry a time from before its pass. It must not reach back into the
  // passes before and take the place of their layouts.
  const bool is_first = segments_.empty() && draft.views.empty();
  const int64_t earliest = is_first ? 1 : std::max<int64_t>(chunks_.Header().time, 1);
  scan_pass_t pass({scan, draft, names_, video_masks_}, earliest);

  if (IsMarker(chunks_.Header().kind)) chunks_.Advance();
  for (; chunks_.HasChunk() && !IsMarker(chunks_.Header().kind); chunks_.Advance()) {
    if (chunks_.Header().kind == kSyncFrameChunk) ++unmatched_key_frames_;
    pass.Take(RemapChunk(chunks_.Header()), chunks_.Payload());
  }
  pass.Close(chunks_.HasChunk() ? &chunks_.Header() : nullptr);
}

void record_index_t::AppendSegment(segment_draft_t draft) {
  largest_output_ = EvenUp(Larger(largest_output_, draft.segment.OutSize()));
  planned_segment_t& planned = segments_.emplace_back();
  planned.segment = std::move(draft.segment);
  for (view_t& view : draft.views) {
    const auto head = std::make_shared<const index_record_t>(std::move(view.head));
    for (index_record_t& layout : view.layouts) {
      layout.head = head;
      planned.layouts.push_back(std::make_shared<const index_record_t>(std::move(layout)));
    }
  }
}

event_record_t record_index_t::RemapChunk(event_record_t chunk) {
  if (RemapsIdentities()) {
    identities_.RemapRecord(chunk);
  } else {
    chunk.meeting = 0;
  }
  return chunk;
}

void record_index_t::IndexSample(sample_if& sample) {
  if (RemapsIdentities()) return identities_.RemapSample(sample);
  sample_info_t info = sample.GetInfo();
  info.meeting = 0;
  sample.SetInfo(info);
}

segment_t* record_index_t::GetSegment(int32_t index) {
  return HasSegment(index) ? &segments_[index].segment : nullptr;
}

result_t record_index_t::SetCurrentSegment(int32_t index) {
  if (index < 0 || segments_.empty()) {
    current_segment_ = 0;
    return Result(0x6BA, Kind::kBadArgument);
  }
  current_segment_ = std::min<int32_t>(index, segments_.size() - 1);
  return current_segment_ == index ? kOk : Result(0x6BF, Kind::kBadArgument);
}

int32_t record_index_t::FindSegmentAt(int64_t time, int32_t index) const {
  // A segment that starts no later than the one before was recorded on a clock that had been set
  // back: its times say nothing about this one.
  int64_t previous_start = 0;
  for (int32_t next = std::max(index, 0); HasSegment(next); ++next) {
    const int64_t start = segments_[next].segment.start;
    if (start > time || start <= previous_start) break;
    index = next;
    previous_start = start;
  }
  return index;
}

uint32_t record_index_t::GetSegmentMedia() const {
  return HasSegment(current_segment_) ? segments_[current_segment_].segment.media : 0;
}

// Each keeps its last layout, in case a damaged recording leads the source back to it.
void record_index_t::PruneBeforeSegment() {
  for (; pruned_segments_ < current_segment_; ++pruned_segments_) {
    std::deque<layout_ptr_t>& layouts = segments_[pruned_segments_].layouts;
    layouts.erase(layouts.begin(), layouts.end() - 1);
  }
}

result_t record_index_t::GetLayoutAt(int64_t time, layout_ptr_t& layout) {
  layout = nullptr;
  if (segments_.empty()) return Result(0x2AC, Kind::kBadSize);
  std::deque<layout_ptr_t>& layouts = segments_[current_segment_].layouts;
  while (layouts.size() > 1 && TakeOverTime(*layouts[1], *layouts[0]) <= time) layouts.pop_front();
  layout = layouts.front();
  return kOk;
}

}  // namespace qTarnel
