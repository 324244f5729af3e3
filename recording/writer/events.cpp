/*
 * Turns what the host announces and the stores hand out into events, each a list of chunks made of
 * a header and perhaps a payload. The functions fill a header, add the fields of their own kind,
 * and end in a bare chunk or in chunks with payload. Header fields are shared between kinds:
 * size_word holds flags in one event and a mask's kind in another. A payload without bytes adds no
 * chunk, so an event can come out with no chunks at all.
 */
#include "recording/writer/events.h"

#include <algorithm>
#include <bit>

namespace qTarnel {
namespace {

event_record_t EventHeader(EventCode code, int64_t time, channel_key_t key = {0, 0}) {
  event_record_t header = {.kind = kEventChunk, .time = time};
  header.SetCode(code);
  header.SetKey(key);
  return header;
}

event_record_t ChannelHeader(int32_t kind, const qtnChannelInfo& channel) {
  return {.meeting = channel.meeting,
          .kind = kind,
          .value = channel.value,
          .type = channel.type,
          .channel = channel.channel,
          .size_word = channel.flags,
          .time = channel.time,
          .area = channel.area};
}

event_t BareEvent(const event_record_t& header) { return {{header}}; }

// Adds nothing when there is no payload.
void AddChunk(event_t& event, event_record_t header, PayloadKind kind, bytes_t payload) {
  if (payload.empty()) return;
  header.payload_kind = kind;
  event.push_back({header, buffer_t(payload)});
}

event_t EventWithPayload(const event_record_t& header, PayloadKind kind, bytes_t payload) {
  event_t event;
  AddChunk(event, header, kind, payload);
  return event;
}

event_t LayoutWithoutTiles(const qtnChannelEntry& layout) {
  event_record_t header = EventHeader(static_cast<EventCode>(layout.code), layout.time);
  header.entry_word = layout.word;
  // Only this code is marked as having no channel; other layouts without tiles keep channel 0 and
  // leave size_word alone.
  if (layout.code == QTN_LAYOUT_EMPTY) {
    header.channel = QTN_NO_CHANNEL;
    header.size_word = 1;
  }
  return BareEvent(header);
}

event_t BackgroundEvent(channel_key_t key, const backsplash_unit_t& unit) {
  const backsplash_desc_t& desc = unit.Desc();
  const EventCode code = desc.no_picture ? EventCode::kNoBackground : EventCode::kBackground;
  event_record_t header = EventHeader(code, desc.time, key);
  header.value = desc.value;
  header.payload_kind = PayloadKind::kBackground;
  // Must return before the bitmap is asked for: a unit without a picture has an empty one, and
  // EventWithPayload would then give no chunk, losing the news that the background is gone.
  if (desc.no_picture) return BareEvent(header);

  header.type = desc.type;
  header.SetPackedSize(desc.size);
  header.area = desc.rect;
  return EventWithPayload(header, PayloadKind::kBackground, unit.Bitmap());
}

event_t VideoMaskEvent(channel_key_t key, const videomask_unit_t& unit) {
  event_record_t header = EventHeader(EventCode::kVideoMask, unit.Desc().time, key);
  header.size_word = unit.Desc().kind;
  return EventWithPayload(header, PayloadKind::kVideoMask, unit.Bitmap());
}

}  // namespace

std::span<const qtnChannelInfo> TilesOf(const qtnChannelEntry& layout) {
  // A negative count must stop here, as the cast below would make it a huge size.
  if (layout.tiles == nullptr || layout.count < 1) return {};
  return {layout.tiles, static_cast<size_t>(layout.count)};
}

event_t ChannelEvent(EventCode code, const qtnChannelInfo& channel) {
  event_record_t header = ChannelHeader(kEventChunk, channel);
  header.SetCode(code);
  return BareEvent(header);
}

event_t FirstMediaEvent(uint32_t medium, int64_t time) {
  event_record_t header = EventHeader(EventCode::kFirstMedia, time);
  header.value = medium;
  return BareEvent(header);
}

event_t SyncFrameEvent(sample_if& frame) {
  event_record_t header = {
      .kind = kSyncFrameChunk, .type = frame.GetMediaType().mask, .time = frame.GetTimes().time1};
  header.SetKey(frame.GetInfo().Key());
  if (!frame.GetMediaType().Overlaps(QTN_MEDIA_ROUTED)) {
    const auto side = LoadPrefix<video_side_info_t>(frame.SideBytes());
    header.size_word = side.flags;
    header.area = RectOf({side.width, side.height});
  } else if (const auto side = LoadPrefix<routed_side_info_t>(frame.SideBytes());
             side.kind == QTN_ROUTED_BACKDROP && side.size >= sizeof(side)) {
    // Only a backdrop whose side information declares at least the full structure replaces the
    // key's channel; other routed frames keep that channel and the default area.
    header.channel = side.channel;
    header.area = side.area;
  }
  return BareEvent(header);
}

event_t EventOf(const start_mark_t& mark) {
  event_record_t header = EventHeader(EventCode::kStartMark, mark.time);
  header.SetOptions(mark.options.flags, mark.options.time_zone_minutes);
  return BareEvent(header);
}

event_t EventOf(const time_mark_t& mark) {
  event_record_t header = EventHeader(EventCode::kTimeMark, mark.time);
  header.value = mark.step_ms;
  header.size_word = mark.flags;
  header.SetWallClock(mark.wall_clock);
  return BareEvent(header);
}

event_t EventOf(const qtnChannelEntry& layout) {
  event_t event;
  for (const qtnChannelInfo& tile : TilesOf(layout)) {
    event_record_t header = ChannelHeader(kTileChunk, tile);
    // The tile's position takes the place of the tile's own value, which moves to the payload
    // below.
    header.value = event.size();
    header.entry_word = layout.word;
    // Three tiles give chunks with values 0, 1 and 2, and only the first carries the layout's code
    // and the count 3, so this test must come before the chunk is added.
    if (event.empty()) header.SetCode(static_cast<EventCode>(layout.code), layout.count);
    const tile_payload_t payload = {tile.value, tile.blend_mode, tile.alpha_fill, tile.alpha};
    AddChunk(event, header, PayloadKind::kTile, BytesOf(payload));
  }
  // The tile payload is never empty, so no chunks means no tiles; the layout is still recorded, by
  // a bare header.
  if (event.empty()) return LayoutWithoutTiles(layout);
  return event;
}

// A length beyond the info array is cut to the array's size, so nothing behind it is read. Without
// info the event has no chunks.
event_t EventOf(const qtnMeetingInfo& info) {
  return EventWithPayload(EventHeader(EventCode::kMeetingInfo, info.time, {info.meeting, 0}),
                          PayloadKind::kMeetingInfo,
                          BytesAt(info.info, std::min<int64_t>(info.length, sizeof(info.info))));
}

event_t EventOf(const qtnCtrlInfo& info) {
  event_record_t header = EventHeader(EventCode::kCtrlInfo, info.time);
  header.size_word = info.value;
  return BareEvent(header);
}

event_t EventOf(const qtnFlashDetectInfo& info) {
  event_record_t header =
      EventHeader(EventCode::kFlashDetect, info.time, {info.meeting, info.channel});
  header.size_word = info.value;
  return BareEvent(header);
}

event_t EventOf(const qtnVideoTransparencyInfo& info) {
  event_record_t header = EventHeader(EventCode::kVideoTransparency, info.time);
  header.size_word = info.value;
  // The level goes in bit for bit, not converted as a number, so a reader must cast the bits back.
  header.value = std::bit_cast<uint32_t>(info.level);
  return BareEvent(header);
}

event_t EventOf(const qtnBackSplashPic& background) {
  event_record_t header = EventHeader(EventCode::kBackgroundSetting, background.time);
  header.value = background.value;
  return BareEvent(header);
}

event_t EventOf(const channel_info_mgr_t::taken_entry_t& taken) {
  const channel_entry_t& entry = taken.entry;
  const EventCode code = entry.ended ? EventCode::kUserInfoEnded : EventCode::kUserInfo;
  event_record_t header = EventHeader(code, entry.time, taken.key);
  header.value = entry.kind;
  header.entry_word = entry.variant;
  header.SetPackedSize(entry.base);
  header.area = entry.rect;
  // An ended entry needs its chunk even without text or picture, so it doesn't go through
  // EventWithPayload.
  if (entry.ended) {
    header.payload_kind = PayloadKind::kNamePicture;
    return BareEvent(header);
  }
  // Name and picture are two chunks with the same header but for the payload kind. Either may be
  // missing; with neither the event is empty.
  event_t event = EventWithPayload(header, PayloadKind::kName, TextBytes(entry.text));
  AddChunk(event, header, PayloadKind::kNamePicture, entry.picture.Bytes());
  return event;
}

// A longer caption would lose its duration's high bits, and with them most often the whole caption.
event_t EventOf(const caption_store_t::taken_caption_t& taken) {
  event_record_t header = {.kind = kEventChunk, .time = taken.time};
  header.SetCode(EventCode::kCaption,
                 std::min(taken.caption.duration, event_record_t::kLargestCodeValue));
  return EventWithPayload(header, PayloadKind::kCaption, TextBytes(taken.caption.text));
}

event_t EventOf(const resource_mgr_t::taken_unit_t& taken) {
  const resource_base_unit_t* unit = taken.unit.get();
  if (const auto* background = dynamic_cast<const backsplash_unit_t*>(unit)) {
    return BackgroundEvent(taken.key, *background);
  }
  if (const auto* mask = dynamic_cast<const videomask_unit_t*>(unit)) {
    return VideoMaskEvent(taken.key, *mask);
  }
  // A null unit also ends here, since dynamic_cast of null gives null.
  return {};
}

}  // namespace qTarnel
