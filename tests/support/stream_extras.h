// Packets in the codec module's own format, written from docs/codec-module.md. Each function puts
// one unit in front of an Annex B packet, so they nest; a layer header goes on last.
#pragma once

#include <functional>
#include <string>

#include "foundation/geometry.h"
#include "qpk/decoder.h"

namespace qTarnel {

struct layer_header_t {
  uint16_t sequence = 0;
  qpkLayerFrameKind kind = QPK_LAYERS_BOTH;
  int8_t layer = QPK_BASE_LAYER;
  rect_t rect = {};  // the base layer's: the output's size; the upper layer's: its place there
  bool restart = false;
};

// For a sample with QTN_VIDEO_TWO_LAYER. Send a frame's base layer first.
std::string WithLayerHeader(const layer_header_t& header, const std::string& packet);
// Makes a second stream of the packet: `place` is in the pixels of the picture it accompanies.
std::string WithPlace(const rect_t& place, const std::string& packet);
// Gives the picture an alpha plane, which may be of another size.
std::string WithMask(extent_t size, const std::function<uint8_t(point_t)>& alpha,
                     const std::string& packet);

}  // namespace qTarnel
