// Follows the packets of a two-layer stream, and says when its layers make a frame.
#pragma once

#include <array>
#include <optional>

#include "qpk/decoder.h"

namespace qTarnel {

class layer_schedule_t {
 public:
  // A packet has come, and then its picture has been decoded.
  void OnPacket(const qpkLayerInfo& packet);
  void OnDecoded(const qpkLayerInfo& packet);

  // The base layer's picture is that of the newest frame.
  bool HasNewestBase() const;
  // The upper layer's picture belongs with the base layer's.
  bool LayersMatch() const { return decoded_[QPK_UPPER_LAYER] == decoded_[QPK_BASE_LAYER]; }

  // Whether `packet`, which came at `time`, completes a frame that is worth composing.
  // `has_upper` says that there is an upper picture to go on the base.
  bool IsDue(const qpkLayerInfo& packet, bool has_upper, int64_t time) const;
  void OnComposed(int64_t time);

 private:
  // The last that was seen of the upper layer.
  struct upper_layer_t {
    friend bool operator==(const upper_layer_t&, const upper_layer_t&) = default;

    bool seen = false;    // since the kind of frame last changed
    uint16_t packet = 0;  // its place in the count of packets
  };

  uint16_t packets_ = 0;
  std::optional<uint16_t> newest_;  // sequence numbers
  std::array<std::optional<uint16_t>, QPK_LAYER_COUNT> decoded_;
  uint8_t frame_kind_ = 0;  // as the base layer last gave it
  upper_layer_t upper_;
  std::optional<upper_layer_t> composed_upper_;
  int64_t composed_time_ = 0;
};

}  // namespace qTarnel
