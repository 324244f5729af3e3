// What the host's records and the stores' entries become in the event file.
#pragma once

#include <vector>

#include "pipeline/sample.h"
#include "recording/format/event_record.h"
#include "recording/store/caption_store.h"
#include "recording/store/channel_info_mgr.h"
#include "recording/store/resource_mgr.h"
#include "recording/writer/render_params.h"

namespace qTarnel {

struct chunk_t {
  event_record_t header;
  buffer_t payload = {};
};

// The chunks of one event: mostly one, a layout's one for each tile, and none for an empty event.
using event_t = std::vector<chunk_t>;

// kChannelInfo, or kAddChannel and kCloseChannel with the channel's slot as the area's x.
event_t ChannelEvent(EventCode code, const qtnChannelInfo& channel);
event_t FirstMediaEvent(uint32_t medium, int64_t time);
event_t SyncFrameEvent(sample_if& frame);

event_t EventOf(const start_mark_t& mark);
event_t EventOf(const time_mark_t& mark);
event_t EventOf(const qtnChannelEntry& layout);
event_t EventOf(const qtnMeetingInfo& info);
event_t EventOf(const qtnCtrlInfo& info);
event_t EventOf(const qtnFlashDetectInfo& info);
event_t EventOf(const qtnVideoTransparencyInfo& info);
// Only its setting: the picture comes through the resource store.
event_t EventOf(const qtnBackSplashPic& background);

event_t EventOf(const channel_info_mgr_t::taken_entry_t& taken);
event_t EventOf(const caption_store_t::taken_caption_t& taken);
event_t EventOf(const resource_mgr_t::taken_unit_t& taken);

// None for a count below 1 or a null pointer.
std::span<const qtnChannelInfo> TilesOf(const qtnChannelEntry& layout);

}  // namespace qTarnel
