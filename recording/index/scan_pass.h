// One pass of the index scan: the chunks from one marker to the next, which is to say one stretch
// of recording. A segment takes a further pass after each pause.
#pragma once

#include "recording/index/layout_collector.h"
#include "recording/index/stream_sizes.h"
#include "recording/store/channel_info_mgr.h"
#include "recording/store/resource_mgr.h"

namespace qTarnel {

class scan_pass_t : no_copy {
 public:
  // What the pass writes to.
  struct targets_t {
    scan_state_t& scan;
    segment_draft_t& draft;
    channel_info_mgr_t& names;
    resource_mgr_t& video_masks;
  };

  // No layout gets a time before `earliest`, which is at least 1.
  scan_pass_t(const targets_t& targets, int64_t earliest);

  // Any chunk but a marker, with its key already remapped.
  void Take(event_record_t chunk, bytes_t payload);
  // `marker` is the one that ends the pass; null at the end of the file.
  void Close(const event_record_t* marker);

 private:
  struct share_state_t {
    bool open;
    int64_t since;
  };

  void TakeSyncFrame(const event_record_t& chunk);
  void AddShareDesc(int32_t channel, int64_t time, extent_t size);
  void CloseOpenShares();
  void CloseWithoutLayouts(bool continues);
  void CloseViews();

  // In scan_events.cpp.
  void TakeEvent(const event_record_t& chunk, bytes_t payload);
  void StartMarkEvent(const event_record_t& chunk);
  void ChannelInfoEvent(const event_record_t& chunk);
  void ShareEvent(const event_record_t& chunk);
  void WallClockEvent(const event_record_t& chunk);
  void NameEvent(const event_record_t& chunk, bytes_t payload);
  void CaptionEvent(const event_record_t& chunk, bytes_t payload);
  void ControlEvent(const event_record_t& chunk);
  void FlashEvent(const event_record_t& chunk);
  void TransparencyEvent(const event_record_t& chunk);
  void BackgroundSettingEvent(const event_record_t& chunk);
  void BackgroundEvent(const event_record_t& chunk, bytes_t payload);
  void MaskEvent(const event_record_t& chunk, bytes_t payload);

  const targets_t to_;
  segment_t& segment_;
  layout_collector_t layouts_;
  stream_sizes_t sizes_;
  std::map<int32_t, share_state_t> shares_;  // by channel
  extent_t largest_backdrop_;
  int64_t first_event_time_ = 0;  // the smallest above 0
  int64_t first_video_time_ = 0;
  // What the host's clock was set back by in this pass, which is added to every later time: so
  // that each event stays with the media recorded beside it, as the source hands that on.
  int64_t clock_set_back_ = 0;
};

}  // namespace qTarnel
