// What a packet may carry in front of its H.264: a layer header, a place and a mask. Each is a NAL
// unit that other decoders pass over; docs/codec-module.md gives the bytes.
#pragma once

#include "codec/h264/syntax.h"
#include "codec/pixels/image.h"
#include "qpk/decoder.h"

namespace qpk {

// Leaves `info` all zero for a packet without a layer header.
status_t ReadLayerHeader(bytes_t packet, qpkLayerInfo& info);

// What one packet says about its picture.
struct annotations_t {
  // Takes the module's own units off the front of an Annex B packet.
  status_t TakeFrom(bytes_t& packet);

  std::optional<qtnRect> place;
  bool has_mask = false;
  image_buffer_t mask;
};

}  // namespace qpk
