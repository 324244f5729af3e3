/*
 * Makes the module's decoders, feeds them packets and turns what they give into overlay slots.
 * Pictures come through `Receive`, whether a packet is being decoded or a waiting picture is asked
 * for, and the count of waiting pictures is then read again for `HoldsPictureDue`. `Init` must
 * succeed first, since the other calls need the base decoder. For a shared screen set up for
 * transcoding, the same decoder also takes a canvas, a place and overlays, and gives back coded
 * frames.
 */
#include "video/bridge/video_decoder.h"

#include <algorithm>
#include <array>

namespace qTarnel {
namespace {

bool IsScreen(const decoder_setup_t& setup) { return setup.media_type == QTN_MEDIA_SHARE; }
bool IsCamera(const decoder_setup_t& setup) { return setup.media_type == QTN_MEDIA_H264; }

qpkDecoderMode ModeFor(const decoder_setup_t& setup) {
  // Flags are looked at first, so a screen with any flag set is only decoded, and `Configure` then
  // gives it no canvas.
  if (setup.flags != 0) return QPK_DECODER_MODE_PLAIN;
  return IsScreen(setup) ? QPK_DECODER_MODE_TRANSCODING : QPK_DECODER_MODE_LINKED;
}

// Shows the part of the picture that the stream asks for, if the picture has such a part.
void AdoptDisplayRect(overlay_slot_t& slot) {
  const rect_t& display = slot.info.display;
  // When the two differ the change is reported, even if the rectangle is empty or reaches outside
  // the picture. In that case the visible part stays as it was.
  if (display == slot.colour.Visible()) return;
  slot.display_changed = true;
  if (!IsEmpty(SizeOf(display)) && Contains(slot.colour.Visible(), display)) {
    slot.colour.SetVisible(display);
  }
}

result_t FetchFailure(FetchMode mode) {
  return Result(0x219, Kind::kFetchFailed) + static_cast<uint16_t>(mode);
}

}  // namespace

result_t qtnCVideoDec::Init(const decoder_setup_t& setup) {
  Uninit();
  result_t result = CreateDecoders(setup);
  if (Succeeded(result)) result = Configure(setup);
  if (Failed(result)) {
    // `Uninit` clears the status, so the cause of the failure is kept aside and put back for the
    // caller to read.
    codec_status_t cause = Status();
    Uninit();
    SetStatus(std::move(cause));
    return result;
  }
  // Stored only after success: after a failed `Init`, `Setup` gives the defaults that `Uninit`
  // left.
  setup_ = setup;
  return kOk;
}

void qtnCVideoDec::Uninit() {
  // Each decoder holds the address of its layer's pool, so it is destroyed before that pool is
  // cleared. The base decoder also composes into `composition_pool_`, which is why that one waits
  // until after the loop.
  for (layer_t* layer : {&base_, &upper_}) {
    layer->decoder.reset();
    layer->pool.Clear();
    layer->picture.Reset();
  }
  composition_pool_.Clear();
  ResetLayers();
  waiting_ = {};
  setup_ = {};
  SetStatus({});
}

// May return with only some decoders made or initialised; `Init` then calls `Uninit`, which
// destroys them. A media type that is neither camera nor screen makes none and fails at the check
// of the base decoder.
result_t qtnCVideoDec::CreateDecoders(const decoder_setup_t& setup) {
  if (IsCamera(setup) && setup.two_layer) {
    base_.decoder = lib_.CreateDecoder(QPK_DECODER_LAYER);
    upper_.decoder = lib_.CreateDecoder(QPK_DECODER_LAYER);
    if (!upper_.decoder) return Result(0x05C, Kind::kDecoderFailed);
    QTN_RETURN_IF_FAILED(Check(0x062, Initialize(upper_, QPK_DECODER_MODE_PLAIN)));
  } else if (IsCamera(setup) || IsScreen(setup)) {
    base_.decoder = lib_.CreateDecoder(IsScreen(setup) ? QPK_DECODER_SCREEN : QPK_DECODER_VIDEO);
  }
  if (!base_.decoder) return Result(0x072, Kind::kDecoderFailed);
  return Check(0x07E, Initialize(base_, ModeFor(setup)));
}

qpkResult qtnCVideoDec::Initialize(layer_t& layer, qpkDecoderMode mode) {
  const qpkOwner owner = {.pool = &layer.pool, .events = this};
  return layer.decoder->Initialize(&owner, mode);
}

result_t qtnCVideoDec::Configure(const decoder_setup_t& setup) {
  qpkEngine engine = QPK_ENGINE_SOFTWARE;
  base_.decoder->Control(QPK_CONTROL_ENGINE, &engine, nullptr);

  // Only a single-layer camera stream is announced as one; a two-layer camera and a screen both
  // get QPK_STREAM_ANY.
  const qpkDecoderSettings settings = {
      .stream_kind = IsCamera(setup) && !setup.two_layer ? QPK_STREAM_CAMERA : QPK_STREAM_ANY};
  QTN_RETURN_IF_FAILED(Check(IsScreen(setup) ? 0x0C1 : 0x094,
                             base_.decoder->SetOption(QPK_DECODER_SETTINGS, &settings)));
  if (upper_.decoder) {
    return Check(0x09F, upper_.decoder->SetOption(QPK_DECODER_SETTINGS, &settings));
  }
  if (ModeFor(setup) != QPK_DECODER_MODE_TRANSCODING || IsEmpty(setup.size)) return kOk;

  const qpkCanvas canvas = {.size = ModuleSize(setup.size),
                            .picture_area = ModuleSize(setup.size_hint),
                            .frame_buffers = FrameBufferCount(setup.size)};
  return Check(0x0C8, base_.decoder->SetOption(QPK_DECODER_CANVAS, &canvas));
}

result_t qtnCVideoDec::Decode(const media_packet_t& packet, overlay_slot_t& slot,
                              int64_t show_until) {
  was_layer_data_ = false;
  if (!base_.decoder) return Result(0x122, Kind::kNullPointer);
  if ((packet.VideoSide().flags & QTN_VIDEO_TWO_LAYER) != 0) return DecodeLayered(packet, slot);
  const result_t result =
      DecodeWith(base_, 0x1D1, packet.data, slot, {.time = packet.time, .show_until = show_until});
  // Read again even after a failure, since the result is returned only afterwards.
  NoteWaiting();
  return result;
}

result_t qtnCVideoDec::ShowDue(int64_t time, int64_t all_given_before, overlay_slot_t& slot,
                               bool& shown) {
  // A slot of its own, because `Receive` overwrites the one it is given even when no picture
  // comes, and the caller's must then stay as it is.
  overlay_slot_t due;
  const result_t result = Show({.until = time, .all_given_before = all_given_before}, due);
  shown = due.colour.HasPlanes();
  if (shown) slot = due;
  return result;
}

void qtnCVideoDec::Flush() {
  overlay_slot_t none;
  // Pictures leave only when shown: nothing is due so early.
  if (base_.decoder) Show({.until = INT64_MIN, .flush = 1}, none);
}

// `give` asks the module for a picture into the slot's descriptor.
template <typename Give>
result_t qtnCVideoDec::Receive(layer_t& layer, uint16_t site, overlay_slot_t& slot, Give&& give) {
  // The old picture is dropped first, so that afterwards planes in the slot mean that this very
  // call gave a picture.
  slot.colour = picture_holder_t(qpkPicture{.format = QPK_FORMAT_I420});
  slot.AttachInfo();
  qpkPicture& picture = slot.colour.Descriptor();
  const qpkResult answer = give(picture);
  // The module keeps a reference of its own for as long as the picture is its newest.
  if (picture.planes[kPlaneY] != nullptr) layer.pool.Release(picture.planes[kPlaneY]);
  return Check(site, answer);
}

result_t qtnCVideoDec::Show(const qpkShowRequest& request, overlay_slot_t& slot) {
  if (!base_.decoder) return Result(0x1D7, Kind::kNullPointer);
  const result_t result = Receive(base_, 0x1D6, slot, [&](qpkPicture& picture) {
    return base_.decoder->Control(QPK_CONTROL_SHOW, const_cast<qpkShowRequest*>(&request),
                                  &picture);
  });
  // Comes before the failure check, so that the count is fresh on both ways out.
  NoteWaiting();
  QTN_RETURN_IF_FAILED(result);
  if (slot.colour.HasPlanes()) AdoptDisplayRect(slot);
  return kOk;
}

// Needs the base decoder, which its callers have checked. With one picture waiting for time 500,
// `HoldsPictureDue` is false for 499 and true for 500. If the module does not answer, the record
// is emptied and nothing counts as waiting.
void qtnCVideoDec::NoteWaiting() {
  if (base_.decoder->Control(QPK_CONTROL_WAITING, nullptr, &waiting_) != QPK_OK) waiting_ = {};
}

result_t qtnCVideoDec::DecodeWith(layer_t& layer, uint16_t site, bytes_t bytes,
                                  overlay_slot_t& slot, const qpkPacketInfo& packet_info) {
  const auto size = static_cast<uint32_t>(bytes.size());
  const qpkPacket packet = {
      .data = bytes.data(), .capacity = size, .size = size, .info = &packet_info};
  // The input, the packet and its information are passed by address and live on the stack, which
  // is enough because `Receive` calls the function before it returns.
  const qpkDecodeInput input = {.packets = &packet};
  QTN_RETURN_IF_FAILED(Receive(layer, site, slot, [&](qpkPicture& picture) {
    return layer.decoder->Decode(&input, &picture);
  }));
  AdoptDisplayRect(slot);
  return kOk;
}

result_t qtnCVideoDec::GetLinkValue(uint64_t& value) {
  if (!base_.decoder) return Result(0x1EA, Kind::kNullPointer);
  return Check(0x1ED, base_.decoder->Control(QPK_CONTROL_LINK, nullptr, &value));
}

result_t qtnCVideoDec::SetPicturePlace(const rect_t& place) {
  if (!base_.decoder) return Result(0x258, Kind::kNullPointer);
  return Check(0x25A, base_.decoder->SetOption(QPK_DECODER_PICTURE_PLACE, &place));
}

result_t qtnCVideoDec::SetOverlayPictures(std::span<const overlay_slot_t> slots,
                                          qpkOverlayMode mode) {
  // With no slots the module is not called at all, so this does not clear a list given earlier.
  if (slots.empty()) return kOk;
  if (!base_.decoder) return Result(0x240, Kind::kNullPointer);

  std::array<qpkPicture, QPK_MAX_OVERLAYS> pictures{};
  // Slots beyond the array are left out without an error: of 60, the first 49 are described.
  const auto count = static_cast<uint32_t>(std::min(slots.size(), pictures.size()));
  for (uint32_t i = 0; i < count; ++i) pictures[i] = slots[i].colour.Descriptor();
  const qpkOverlayList list = {pictures.data(), count, mode};
  return Check(0x250, base_.decoder->SetOption(QPK_DECODER_OVERLAYS, &list));
}

result_t qtnCVideoDec::FetchNalUnits(media_packet_t& frame, FetchMode mode, KeyFrame key) {
  // Comes before the first return, because the frame has to be empty after any failure.
  const writable_bytes_t room = TakeRoom(frame);
  if (!base_.decoder) return Result(0x210, Kind::kNullPointer);

  // `KeyFrame::kNow` counts only for a new picture. With `kSamePicture` it is ignored, and a key
  // frame is asked for only if the last frame was lost.
  const bool asked = mode == FetchMode::kNewPicture && key == KeyFrame::kNow;
  const qpkEncodedFrame* coded = nullptr;
  const qpkFetch fetch = {.frame = &coded, .key_frame = asked || frame_lost_};
  const int32_t option = mode == FetchMode::kEmpty ? QPK_DECODER_FETCH_EMPTY : QPK_DECODER_FETCH;
  // Set after `fetch` has read the old value and before the call, so that both failure returns
  // leave it true. If fetch 5 fails, fetch 6 asks for a key frame, and its success clears the
  // flag.
  frame_lost_ = true;
  // The result of `Check` is only tested; the caller gets one that also tells the mode, such as
  // kFetchFailed plus 3 for `kEmpty`.
  if (Failed(Check(0x219, base_.decoder->SetOption(option, &fetch)))) return FetchFailure(mode);
  if (!CopyNalUnits(coded, room, frame)) return Result(0x21F, Kind::kEncoderFailed);
  frame_lost_ = false;
  return kOk;
}

}  // namespace qTarnel
