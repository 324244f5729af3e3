/*
 * Turns H.264 packets into pictures in display order, and serves the calls that compose layers or
 * fetch transcoded frames. A decoded picture joins the display queue, and the packet may bring a
 * waiting one due; Keep copies that one into a pool buffer, and Describe hands it to the caller.
 * ShowWithoutPacket is the queue's second way out, for when no packet comes. Initialize has to
 * precede decoding, since it supplies the pool and opens the stream.
 */
#include "codec/decoder.h"

#include <atomic>
#include <utility>

#include "codec/engine.h"

namespace qpk {
namespace {

// The first value is 1, which leaves 0 to the encoder as the mark of no link. The counter is
// atomic, so decoders made on several threads at once still get different values.
uint64_t NewLinkValue() {
  static std::atomic<uint64_t> last = 0;
  return ++last;
}

status_t CheckSettings(const qpkDecoderSettings& settings) {
  if (settings.low_delay == 0)
    return {QPK_ERROR_UNSUPPORTED, "every picture leaves as early as display order lets it"};
  return kOk;
}

status_t ReadLayerInfo(const qpkLayerPacket& packet, qpkLayerInfo& info) {
  if (packet.data == nullptr) return kNullArgument;
  return ReadLayerHeader({packet.data, packet.size}, info);
}

std::optional<image_t> LayerImage(const qpkPicture* layer) {
  return layer != nullptr ? ImageOf(*layer, QPK_FORMAT_I420) : std::nullopt;
}

// No picture yet; what the caller's information block is stays its own.
void ClearPicture(qpkPicture& out) {
  out = {.format = QPK_FORMAT_I420, .info = out.info, .info_length = out.info_length};
}

}  // namespace

decoder_t::decoder_t(qpkDecoderType type) : type_(type), link_(NewLinkValue()) {}

qpkResult decoder_t::Initialize(const qpkOwner* owner, int32_t mode) {
  return reporter_.Run([&]() -> status_t {
    if (owner == nullptr || owner->pool == nullptr) return kNullArgument;
    // Set before the mode is checked, so that the reporter already has its owner when a mode is
    // refused.
    reporter_.SetOwner(owner->events);
    if (mode != QPK_DECODER_MODE_PLAIN && mode != QPK_DECODER_MODE_LINKED &&
        mode != QPK_DECODER_MODE_TRANSCODING) {
      return {QPK_ERROR_UNSUPPORTED, "unknown mode"};
    }
    pool_ = owner->pool;
    mode_ = mode;
    return stream_.Open();
  });
}

qpkResult decoder_t::Decode(const qpkDecodeInput* input, qpkPicture* out) {
  return reporter_.Run([&]() -> status_t {
    if (out == nullptr) return kNullArgument;
    // Clearing comes before the other checks, so a call that fails leaves no old picture in the
    // caller's structure.
    ClearPicture(*out);
    if (!stream_.IsOpen()) return kNotInitialized;
    if (input == nullptr || input->packets == nullptr) return kNullArgument;
    const qpkPacket& packet = input->packets[0];
    if (input->count != 1 || packet.data == nullptr || packet.size > INT32_MAX) {
      return {QPK_ERROR_ARGUMENT, "the input is not one packet"};
    }
    const qpkPacketInfo* given = InfoAs<const qpkPacketInfo>(packet.info, packet.info_length);
    const qpkPacketInfo info = given != nullptr ? *given : qpkPacketInfo{};
    QPK_RETURN_IF_FAILED(DecodePacket({packet.data, packet.size}, info));
    // picture_ may still hold an earlier picture when this packet brought none due; its
    // picture_number has not moved then.
    if (picture_.Image() != nullptr) Describe(*out);
    return kOk;
  });
}

status_t decoder_t::DecodePacket(bytes_t packet, const qpkPacketInfo& info) {
  packet = AsAnnexB(packet, annex_b_);
  if (packet.empty()) return {QPK_ERROR_DAMAGED, "the packet is no H.264"};
  // Taking the annotations can use up the whole packet. Nothing is decoded then, but a waiting
  // picture may still come due below.
  QPK_RETURN_IF_FAILED(incoming_.TakeFrom(packet));
  has_fresh_annotations_ = true;
  std::optional<image_t> decoded;
  std::optional<picture_place_t> place;
  if (!packet.empty()) {
    QPK_RETURN_IF_FAILED(order_.Read(packet, place));
    QPK_RETURN_IF_FAILED(stream_.Decode(packet, decoded));
  }
  if (decoded) QPK_RETURN_IF_FAILED(Order(*decoded, place, info.time));
  const image_t* due = display_.TakeDue(info.show_until);
  // Held rather than returned at once, so that Settle runs even if Keep fails.
  status_t status = kOk;
  if (due != nullptr) {
    status = Keep(*due);
  } else {
    picture_.Share();
  }
  // The decoder's picture is gone with the next packet.
  display_.Settle();
  return status;
}

status_t decoder_t::Order(const image_t& decoded, const std::optional<picture_place_t>& place,
                          int64_t time) {
  // A picture that the headers do not place cannot be put off.
  const picture_place_t unplaced = {.starts_sequence = true};
  return display_.Add(decoded, place.value_or(unplaced), time);
}

// The one copy that a picture needs: the caller may draw on it, so it cannot be a reference frame.
// What a packet says about its picture goes with the first picture given out after it.
status_t decoder_t::Keep(const image_t& decoded) {
  // If this fails, nothing below happens: the annotations stay fresh for the next picture, and the
  // number does not advance.
  QPK_RETURN_IF_FAILED(picture_.Renew(*pool_, decoded.Size()));
  Copy(decoded, *picture_.Image());
  if (std::exchange(has_fresh_annotations_, false)) std::swap(annotations_, incoming_);
  // The mask pointer leads into annotations_, so it has to be taken after the swap. The old
  // picture_number is read before the assignment replaces it.
  extras_ = {.place = annotations_.place.value_or(qtnRect{}),
             .mask = annotations_.has_mask ? &annotations_.mask.Descriptor() : nullptr,
             .picture_number = extras_.picture_number + 1,
             .picture_size = decoded.Size(),
             .has_mask = annotations_.has_mask};
  return kOk;
}

void decoder_t::Describe(qpkPicture& out) const {
  // Assigning the descriptor would overwrite the caller's information block too, so its two fields
  // are carried over.
  qpkPicture described = picture_.Descriptor();
  described.info = out.info;
  described.info_length = out.info_length;
  out = described;
  auto* const info = InfoAs<qpkPictureInfo>(out.info, out.info_length);
  if (info == nullptr) return;

  // Extras go out with each screen picture, and for other types only when there is a place or a
  // mask. A mask whose visible size differs from the picture's stays in the extras but is not
  // offered as alpha.
  const bool has_extras = type_ == QPK_DECODER_SCREEN || annotations_.place || extras_.has_mask;
  const bool mask_fits = extras_.has_mask && extras_.mask->visible == out.visible;
  *info = {.display = out.visible,
           .extras = has_extras ? &extras_ : nullptr,
           .alpha = mask_fits ? extras_.mask : nullptr};
}

qpkResult decoder_t::SetOption(int32_t option, const void* value) {
  return reporter_.Run([&] {
    if (!stream_.IsOpen()) return kNotInitialized;
    if (value == nullptr) return kNullArgument;
    switch (option) {
      case QPK_DECODER_SETTINGS:
        return CheckSettings(As<qpkDecoderSettings>(value));
      case QPK_DECODER_CANVAS:
        return SetCanvas(As<qpkCanvas>(value));
      case QPK_DECODER_PICTURE_PLACE:
      case QPK_DECODER_OVERLAYS:
      case QPK_DECODER_FETCH:
      case QPK_DECODER_FETCH_EMPTY:
        return Transcode(option, value);
      default:
        return kUnknownCode;
    }
  });
}

status_t decoder_t::SetCanvas(const qpkCanvas& canvas) {
  if (mode_ != QPK_DECODER_MODE_TRANSCODING) return {QPK_ERROR_STATE, "not made for transcoding"};
  if (!IsPictureSize(canvas.size)) return {QPK_ERROR_ARGUMENT, "no canvas can have this size"};
  // A new canvas starts a new transcoder, so what was set on the old one has to be set again. Both
  // checks come first, and a refused canvas leaves the old transcoder in place.
  transcoder_.emplace(canvas);
  return kOk;
}

status_t decoder_t::Transcode(int32_t option, const void* value) {
  if (!transcoder_) return {QPK_ERROR_STATE, "no canvas is set"};
  if (option == QPK_DECODER_PICTURE_PLACE) return transcoder_->SetPicturePlace(As<qtnRect>(value));
  if (option == QPK_DECODER_OVERLAYS) return transcoder_->SetOverlays(As<qpkOverlayList>(value));

  const auto& fetch = As<qpkFetch>(value);
  if (fetch.frame == nullptr) return kNullArgument;
  *fetch.frame = nullptr;
  if (option == QPK_DECODER_FETCH_EMPTY) return transcoder_->FetchEmpty(fetch);
  return transcoder_->Fetch(picture_.Image(), extras_.picture_number, fetch);
}

// No case here asks for an open stream. Showing checks for the owner's pool by itself, and
// composing brings its own pool.
qpkResult decoder_t::Control(uint32_t code, void* in, void* out) {
  return reporter_.Run([&] {
    switch (code) {
      case QPK_CONTROL_ENGINE:
        return ChooseEngine(in);
      case QPK_CONTROL_LINK:
        if (out == nullptr) return kNullArgument;
        *static_cast<uint64_t*>(out) = link_;
        return kOk;
      case QPK_CONTROL_LAYER_INFO:
        if (in == nullptr || out == nullptr) return kNullArgument;
        return ReadLayerInfo(As<qpkLayerPacket>(in), *static_cast<qpkLayerInfo*>(out));
      case QPK_CONTROL_COMPOSE_LAYERS:
        if (in == nullptr) return kNullArgument;
        return ComposeLayers(*static_cast<qpkLayerComposition*>(in));
      case QPK_CONTROL_SHOW:
        if (in == nullptr || out == nullptr) return kNullArgument;
        return ShowWithoutPacket(As<qpkShowRequest>(in), *static_cast<qpkPicture*>(out));
      case QPK_CONTROL_WAITING:
        if (out == nullptr) return kNullArgument;
        *static_cast<qpkWaitingPictures*>(out) = {.count = static_cast<uint32_t>(display_.Count()),
                                                  .next_time = display_.NextTime().value_or(0)};
        return kOk;
      default:
        return kUnknownCode;
    }
  });
}

status_t decoder_t::ShowWithoutPacket(const qpkShowRequest& request, qpkPicture& out) {
  ClearPicture(out);
  if (pool_ == nullptr) return kNotInitialized;
  // Flushing and HaveAllBefore bear on which pictures are due, so they precede TakeDue. One call
  // gives out one picture at most; a caller that drains the queue repeats it until out stays
  // empty.
  if (request.flush != 0) display_.Flush();
  display_.HaveAllBefore(request.all_given_before);
  const image_t* due = display_.TakeDue(request.until);
  if (due == nullptr) return kOk;
  QPK_RETURN_IF_FAILED(Keep(*due));
  Describe(out);
  return kOk;
}

status_t decoder_t::ComposeLayers(qpkLayerComposition& composition) {
  composition.output = {};
  if (composition.pool == nullptr) return kNullArgument;
  // An empty upper_rect means the base alone. The upper layer is not looked at then, so it may be
  // null.
  const bool both = !IsEmpty(SizeOf(composition.upper_rect));
  const std::optional<image_t> base = LayerImage(composition.layers[QPK_BASE_LAYER]);
  const std::optional<image_t> upper =
      both ? LayerImage(composition.layers[QPK_UPPER_LAYER]) : std::nullopt;
  if (!base || (both && !upper)) return kBadPicture;
  if (both && !LiesInside(composition.upper_rect, composition.size)) return kOutsidePicture;

  QPK_RETURN_IF_FAILED(composed_.Renew(*composition.pool, composition.size));
  const image_t& output = *composed_.Image();
  // The base covers the whole output, so it has to be drawn before the upper layer.
  scaler_.Scale(*base, output);
  if (upper) scaler_.Scale(*upper, output.Part(composition.upper_rect));

  composed_info_ = {.display = RectOf(composition.size)};
  composition.output = composed_.Descriptor();
  // The output points at a member, which the next composition overwrites.
  composition.output.info = &composed_info_;
  composition.output.info_length = sizeof(composed_info_);
  return kOk;
}

}  // namespace qpk
