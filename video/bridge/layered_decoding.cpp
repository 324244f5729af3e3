// The decoder's two-layer streams: each layer has a decoder of its own, and the codec module puts
// their pictures together.
#include "video/bridge/video_decoder.h"

namespace qTarnel {

// Gets here only from `Decode`, which has checked the base decoder and cleared `was_layer_data_`.
result_t qtnCVideoDec::DecodeLayered(const media_packet_t& packet, overlay_slot_t& slot) {
  const auto size = static_cast<uint32_t>(packet.data.size());
  qpkLayerPacket layered = {.data = packet.data.data(),
                            .capacity = size,
                            .size = size,
                            .side_info = packet.side_info.data(),
                            .side_length = static_cast<uint32_t>(packet.side_info.size())};
  qpkLayerInfo info{};
  QTN_RETURN_IF_FAILED(
      Check(0x12F, base_.decoder->Control(QPK_CONTROL_LAYER_INFO, &layered, &info)));

  if (!info.valid) {
    // Comes before the decoding, so the old schedule is gone even if this packet fails.
    ResetLayers();
    QTN_RETURN_IF_FAILED(DecodeWith(base_, 0x1D1, packet.data, slot));
    // So that there is a frame to show until the layers make their first.
    return ComposeAlone(0x1E1, slot.colour);
  }

  was_layer_data_ = true;
  if (info.restart) ResetLayers();
  // A restart may come without a payload. Then nothing is decoded, and the slot gets the output
  // that the reset has emptied.
  if (!info.restart || info.payload_size > 0) {
    QTN_RETURN_IF_FAILED(DecodeLayer(info, packet.time));
  }
  // The exchange clears the flag, so that one change of the base picture is reported once and not
  // again with the next upper packet.
  slot.display_changed |= std::exchange(base_.picture.display_changed, false);
  slot.colour = picture_holder_t(composition_.output);
  return kOk;
}

result_t qtnCVideoDec::DecodeLayer(const qpkLayerInfo& info, int64_t time) {
  const bool is_upper = info.layer == QPK_UPPER_LAYER;
  // The layer number indexes the composition's arrays below, so other values must stop here.
  if (!is_upper && info.layer != QPK_BASE_LAYER) return Result(0x140, Kind::kBadArgument);
  layer_t& layer = is_upper ? upper_ : base_;
  if (!layer.decoder) return Result(0x16C, Kind::kNullPointer);

  // The schedule hears of the packet before the decoding and of the picture only after it has
  // succeeded. A failure returns between the two, and the packet stays without a picture.
  schedule_.OnPacket(info);
  const bytes_t payload = BytesAt(info.payload, info.payload_size);
  QTN_RETURN_IF_FAILED(DecodeWith(layer, is_upper ? 0x173 : 0x157, payload, layer.picture));
  schedule_.OnDecoded(info);

  // This address is kept across packets, so it must be that of the layer's own slot and not of a
  // local one.
  composition_.layers[info.layer] = &layer.picture.colour.Descriptor();
  composition_.values[info.layer] = info.value;
  composition_.fresh[info.layer] = true;
  if (is_upper) {
    composition_.upper_rect = info.rect;
    if (info.frame_kind == QPK_LAYERS_ONE) return ComposeAlone(0x187, layer.picture.colour);
  } else {
    composition_.size = ModuleSize(SizeOf(info.rect));
  }
  return ComposeIfDue(info, time);
}

result_t qtnCVideoDec::ComposeIfDue(const qpkLayerInfo& info, int64_t time) {
  if (!schedule_.HasNewestBase() || !base_.picture.colour.HasPlanes()) return kOk;
  // `ResetLayers` keeps the layers' pictures, so planes alone do not prove that the upper one
  // belongs here. With base number 8 and upper number 7 the layers differ, and the base goes out
  // with an empty upper rectangle.
  const bool has_upper = schedule_.LayersMatch() && upper_.picture.colour.HasPlanes();
  if (!has_upper) composition_.upper_rect = {};
  if (!schedule_.IsDue(info, has_upper, time)) return kOk;

  QTN_RETURN_IF_FAILED(Compose(0x1B2));
  schedule_.OnComposed(time);
  return kOk;
}

result_t qtnCVideoDec::ComposeAlone(uint16_t site, const picture_holder_t& picture) {
  if (!picture.HasPlanes()) return kOk;
  composition_.layers[QPK_BASE_LAYER] = &picture.Descriptor();
  composition_.values[QPK_BASE_LAYER] = 0;
  composition_.fresh[QPK_BASE_LAYER] = true;
  composition_.size = ModuleSize(picture.Size());
  composition_.upper_rect = {};
  return Compose(site);
}

result_t qtnCVideoDec::Compose(uint16_t site) {
  composition_.pool = &composition_pool_;
  const qpkResult answer =
      base_.decoder->Control(QPK_CONTROL_COMPOSE_LAYERS, &composition_, nullptr);
  // Comes before the answer is checked, so that a failed composition gives its reference back too.
  composition_pool_.Release(composition_.output.planes[kPlaneY]);
  composition_.fresh[QPK_BASE_LAYER] = false;
  return Check(site, answer);
}

void qtnCVideoDec::ResetLayers() {
  schedule_ = {};
  composition_ = {};
}

}  // namespace qTarnel
