// Writes an event file chunk by chunk, including those that no recorder would write.
#pragma once

#include <string>
#include <vector>

#include "foundation/bytes.h"
#include "recording/format/event_record.h"
#include "tarnel/layouts.h"

namespace qTarnel {

struct event_script_t {
  void Chunk(event_record_t header, std::string_view payload = {});
  void Marker(int32_t kind, int64_t time) { Chunk({.kind = kind, .time = time}); }
  void Event(EventCode code, event_record_t header, std::string_view payload = {});
  void Options(uint32_t flags, int32_t time_zone_minutes = 0);
  void KeyFrame(int64_t time, uint32_t type, int32_t channel, extent_t size);
  void Layout(int64_t time, uint32_t kind, const std::vector<qtnChannelInfo>& tiles);
  void Background(int64_t time, extent_t size, rect_t place);

  std::string bytes;
};

// Cameras of participants 1, 2, ..., one below the other.
std::vector<qtnChannelInfo> CameraColumn(int32_t count, extent_t size = {224, 126}, int32_t x = 0);

}  // namespace qTarnel
