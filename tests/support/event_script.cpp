#include "tests/support/event_script.h"

namespace qTarnel {

void event_script_t::Chunk(event_record_t header, std::string_view payload) {
  header.payload_length = payload.size();
  for (const bytes_t part :
       {BytesOf(kBeginMarker), BytesOf(header), TextBytes(payload), BytesOf(kEndMarker)}) {
    bytes += AsText(part);
  }
}

void event_script_t::Event(EventCode code, event_record_t header, std::string_view payload) {
  header.kind = kEventChunk;
  header.SetCode(code, header.CodeValue());
  Chunk(header, payload);
}

void event_script_t::Options(uint32_t flags, int32_t time_zone_minutes) {
  event_record_t header;
  header.SetOptions(flags, time_zone_minutes);
  Event(EventCode::kStartMark, header);
}

void event_script_t::KeyFrame(int64_t time, uint32_t type, int32_t channel, extent_t size) {
  Chunk({.type = type, .channel = channel, .time = time, .area = RectOf(size)});
}

void event_script_t::Layout(int64_t time, uint32_t kind, const std::vector<qtnChannelInfo>& tiles) {
  for (uint32_t place = 0; place < tiles.size(); ++place) {
    const qtnChannelInfo& tile = tiles[place];
    event_record_t header = {.meeting = tile.meeting,
                             .kind = kTileChunk,
                             .value = place,
                             .type = tile.type,
                             .channel = tile.channel,
                             .size_word = tile.flags,
                             .time = time,
                             .area = tile.area,
                             .payload_kind = PayloadKind::kTile};
    if (place == 0) header.SetCode(static_cast<EventCode>(kind), tiles.size());
    const tile_payload_t payload = {tile.value, tile.blend_mode, tile.alpha_fill, tile.alpha};
    Chunk(header, AsText(BytesOf(payload)));
  }
}

void event_script_t::Background(int64_t time, extent_t size, rect_t place) {
  event_record_t header = {.time = time, .area = place, .payload_kind = PayloadKind::kBackground};
  header.SetPackedSize(size);
  Event(EventCode::kBackground, header, "bitmap");
}

std::vector<qtnChannelInfo> CameraColumn(int32_t count, extent_t size, int32_t x) {
  std::vector<qtnChannelInfo> tiles;
  for (int32_t i = 0; i < count; ++i) {
    tiles.push_back({.type = QTN_MEDIA_H264,
                     .channel = (i + 1) * QTN_CHANNELS_PER_PARTICIPANT,
                     .area = RectAt({x, i * size.height}, size)});
  }
  return tiles;
}

}  // namespace qTarnel
