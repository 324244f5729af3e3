// An overlay is an I420 picture that carries its own alpha and knows where it goes: its aligned
// size is its size in pixels, its visible rectangle is its PLACE ON THE CANVAS, and its information
// block is its alpha plane, which lies right before its luma. Name labels, the cursor and the time
// stamp are overlays.
#pragma once

#include "video/bridge/vpp.h"
#include "video/picture/picture.h"

namespace qTarnel {

inline bool HoldsOverlay(const picture_holder_t& picture) {
  return picture.Descriptor().info_length > 0;
}

// All of an overlay's pixels, as an ordinary I420 and an ordinary I400 picture.
picture_pair_t PlanesOfOverlay(const picture_holder_t& overlay);

// Each owner of a VPP reports a failed blend from sites of its own.
struct blend_sites_t {
  uint16_t no_vpp;
  uint16_t no_canvas;
  uint16_t no_overlay;
  uint16_t empty;
  uint16_t outside;
  uint16_t refused;
};

// Draws nothing of an overlay that passes the right or bottom edge of the canvas's visible part.
result_t BlendOverlay(vpp_t& vpp, const picture_holder_t& canvas, const picture_holder_t& overlay,
                      const blend_sites_t& sites);

// The memory of one picture at a time. It only grows, so a picture that changes its size back and
// forth allocates nothing. Each picture overwrites the one before it, but shares in the memory and
// so never dangles.
class picture_buffer_t {
 public:
  // These clear no pixels, and give an empty picture for an empty size or when memory runs out.
  picture_holder_t MakePicture(uint32_t format, extent_t aligned_size, extent_t visible_size);
  picture_holder_t MakeOverlay(const rect_t& place);

 private:
  picture_holder_t LayOut(const plane_layout_t& layout, extent_t visible_size, int64_t lead_bytes);

  picture_holder_t memory_;
  uint8_t* block_ = nullptr;
  int64_t capacity_ = 0;
};

}  // namespace qTarnel
