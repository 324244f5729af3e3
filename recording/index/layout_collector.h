// Builds the views of one scan pass from its layouts and from the settings that layouts carry.
#pragma once

#include <span>

#include "foundation/bytes.h"
#include "recording/format/event_record.h"
#include "recording/index/segment_draft.h"

namespace qTarnel {

class layout_collector_t : no_copy {
 public:
  // Appends to the draft's views. No layout gets a time before `earliest`, which is at least 1.
  layout_collector_t(segment_draft_t& draft, int64_t earliest);

  void AddTile(const event_record_t& chunk, bytes_t payload);
  void AddEmptyLayout(int64_t time);
  // The one view of a pass that has no layout with a tile.
  void AddPlaceholder(int64_t first_event_time);

  void SetControl(int64_t time, uint32_t value);
  void SetFlash(int64_t time, uint32_t value);
  void SetBackgroundSetting(int64_t time, uint32_t value);
  void SetTransparency(int64_t time, uint32_t value, float level);

  // Those of this pass.
  std::span<view_t> Views() { return std::span(draft_.views).subspan(first_view_); }
  bool HasViews() const { return draft_.views.size() > first_view_; }
  bool HasContainer() const { return has_container_; }
  // The first shared screen that was a layout's main tile.
  const std::optional<layout_entry_t>& FirstShare() const { return first_share_; }

 private:
  void BeginLayout(int32_t kind, size_t tile_count, layout_entry_t tile);
  void BeginView(const layout_entry_t& main);
  void AddFurtherTile(const layout_entry_t& tile);
  void AddRefresh(int64_t time, int32_t kind);
  void ApplyTransparency(index_record_t& layout) const;
  index_record_t* LayoutToChangeAt(int64_t time);
  index_record_t& LastLayout() { return draft_.views.back().layouts.back(); }

  segment_draft_t& draft_;
  const size_t first_view_;
  const int64_t earliest_;

  int64_t layout_time_;  // of the latest layout with tiles
  int64_t taken_time_;   // the tiles being read come later than this
  bool takes_tiles_ = false;
  // Refreshes that came before the first view. They have no tile yet.
  std::vector<index_record_t> pending_;
  std::optional<layout_entry_t> first_share_;
  bool has_container_ = false;

  uint32_t control_ = 0;
  uint32_t flash_ = 0;
  uint32_t background_setting_ = 0;
  qtnVideoTransparencyInfo transparency_ = {};
};

}  // namespace qTarnel
