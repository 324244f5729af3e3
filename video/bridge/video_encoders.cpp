/*
 * Drives the module's encoder for two kinds of picture, with the shared steps in a base class. An
 * `Encode` call adopts the parameters, which configures the encoder anew if they differ in
 * substance, then codes the picture and delivers the bytes. One flag links the steps: it is raised
 * before coding and lowered only after delivery, so that a failure anywhere between makes the next
 * frame a key frame. `Init` must come first, and it starts over with a new encoder each time.
 */
#include "video/bridge/video_encoders.h"

namespace qTarnel {
namespace {

// The layer records hold the address of this value, so it must outlive the functions that fill
// them in.
constexpr float kAnyFrameRate = 0;
constexpr int32_t kMinBuffersForLongTermFrames = 3;

qpkEncoderLayer DefaultLayer(extent_t size) {
  const uint8_t buffers = FrameBufferCount(size);
  // Long-term frames depend on the buffers that the size allows: with 3 they are on, with 2 they
  // are off.
  return {.width = size.width,
          .height = size.height,
          .temporal_frame_rates = &kAnyFrameRate,
          .frame_buffers = buffers,
          .long_term_frames = buffers >= kMinBuffersForLongTermFrames};
}

qpkEncoderLayer VariantLayer(extent_t size) {
  return {.width = size.width,
          .height = size.height,
          .complexity = 0,
          .preset = QPK_PRESET_VARIANT,
          .temporal_frame_rates = &kAnyFrameRate,
          .short_groups = 1,
          .group_length = 2,
          .frame_buffers = 1};
}

qpkEncoderLayer ScreenLayer(extent_t size) {
  return {.width = size.width,
          .height = size.height,
          .for_storage = 0,
          .preset = QPK_PRESET_SCREEN,
          .temporal_frame_rates = &QPK_NOMINAL_FRAME_RATE,
          .nominal_qp = 30,
          .rate_mode = 2,
          .detect_scrolling = 1,
          .frame_buffers = 16,
          .fixed_frame_rate = 0,
          .long_term_frames = 1};
}

// `variant` is left out, so a change of it alone does not disturb a running encoder and waits for
// the next configuration.
bool SameConfiguration(const encode_params_t& a, const encode_params_t& b) {
  return a.size == b.size && a.mode == b.mode && a.layer_mode == b.layer_mode;
}

}  // namespace

result_t encoder_base_t::Init() {
  Uninit();
  // Kept in a local until it is initialised. A failure destroys it here, and `encoder_` stays null
  // for `CheckInitialised` to report.
  module_ptr_t<qpkIEncoder> encoder = lib_.CreateEncoder(flavour_.type);
  if (!encoder) return Result(flavour_.not_created, Kind::kEncoderFailed);

  const qpkOwner owner = {.events = this};
  QTN_RETURN_IF_FAILED(Check(flavour_.not_initialised,
                             encoder->Initialize(&owner, QPK_ENCODER_MODE_FRAME_BY_FRAME)));
  encoder_ = std::move(encoder);
  return kOk;
}

void encoder_base_t::Uninit() {
  encoder_.reset();
  // Without this, a new encoder given the same parameters would be taken for a configured one and
  // never get its settings.
  configured_.reset();
  SetStatus({});
}

result_t encoder_base_t::CheckInitialised() const {
  return encoder_ ? kOk : Result(flavour_.no_encoder, Kind::kNullPointer);
}

result_t encoder_base_t::Adopt(const encode_params_t& params) {
  // Adds to the flag and does not replace it, because a frame lost earlier may still call for a
  // key frame.
  needs_key_frame_ |= params.key_frame;
  if (configured_ && SameConfiguration(*configured_, params)) return kOk;

  // A refused configuration is tried again, or pictures would be coded at the old size.
  configured_.reset();
  // Raised before `Configure`, so that the need outlasts a refusal.
  needs_key_frame_ = true;
  QTN_RETURN_IF_FAILED(Configure(params));
  configured_ = params;
  return kOk;
}

qpkResult encoder_base_t::SetParameters(qpkEncoderParams records, const qpkEncoderLayer& layer) {
  const qpkEngine engine = QPK_ENGINE_SOFTWARE;
  encoder_->Control(QPK_CONTROL_ENGINE, &engine, nullptr);
  // `records` is a copy, so the caller's stays without this address. The layer itself has to live
  // until `SetOption` returns.
  records.layers = &layer;
  return encoder_->SetOption(QPK_ENCODER_PARAMETERS, &records);
}

result_t encoder_base_t::EncodePicture(const qpkPicture& picture, const qpkEncodedFrame*& coded) {
  // Reads the old value and counts the coming frame as lost in one step. After a delivered frame
  // the value is false and no key frame is asked for; if this frame then fails, the flag stays
  // true and the next call asks for one.
  if (std::exchange(needs_key_frame_, true)) {
    const uint64_t now = 0;
    QTN_RETURN_IF_FAILED(
        Check(flavour_.key_frame_refused, encoder_->SetOption(QPK_ENCODER_KEY_FRAME, &now)));
  }
  return Check(flavour_.encode_failed, encoder_->Encode(&picture, &coded));
}

qtnCVideoEncMc::qtnCVideoEncMc(const qpk_lib_t& lib)
    : encoder_base_t(lib, {.type = QPK_ENCODER_VIDEO,
                           .not_created = 0x13D,
                           .not_initialised = 0x144,
                           .no_encoder = 0x163,
                           .key_frame_refused = 0x1C7,
                           .encode_failed = 0x196}) {}

result_t qtnCVideoEncMc::Encode(const encode_params_t& params, const picture_holder_t& picture,
                                media_packet_t& frame) {
  const writable_bytes_t room = TakeRoom(frame);
  QTN_RETURN_IF_FAILED(CheckInitialised());
  if (room.data() == nullptr) return Result(0x164, Kind::kNullPointer);
  QTN_RETURN_IF_FAILED(Adopt(params));
  // Follows `Adopt`, so that the hints reach an encoder already configured for this picture.
  QTN_RETURN_IF_FAILED(GiveHints(params));

  qpkSourceInfo source_info = {.frame_word = params.frame_word};
  // The information block is a local of this call, so it is attached to a holder that ends with
  // the call and not to the caller's.
  picture_holder_t source = picture;
  source.SetInfo(WritableBytesOf(source_info));
  const qpkEncodedFrame* coded = nullptr;
  QTN_RETURN_IF_FAILED(EncodePicture(source.Descriptor(), coded));
  // A frame that cannot be copied out returns before `OnDelivered` and so counts as lost, although
  // the encoder did code it.
  if (!CopyNalUnits(coded, room, frame)) return Result(0x19C, Kind::kEncoderFailed);
  OnDelivered();
  return kOk;
}

result_t qtnCVideoEncMc::Configure(const encode_params_t& params) {
  const qpkEncoderParams records = {.content = params.layer_mode == LayerMode::kSharedContent
                                                   ? QPK_CONTENT_MIXED
                                                   : QPK_CONTENT_CAMERA};
  const qpkEncoderLayer layer =
      params.variant ? VariantLayer(params.size) : DefaultLayer(params.size);
  QTN_RETURN_IF_FAILED(Check(params.variant ? 0x252 : 0x216, SetParameters(records, layer)));

  // Uses the count from the chosen layer, so that the two settings agree: a variant layer asks for
  // 1 buffer here as well.
  const qpkFrameBuffers buffers = {.size = ModuleSize(params.size), .count = layer.frame_buffers};
  return Check(0x263, Encoder().SetOption(QPK_ENCODER_FRAME_BUFFERS, &buffers));
}

result_t qtnCVideoEncMc::GiveHints(const encode_params_t& params) {
  // A refresh returns from here, so a link value or dirty rectangles given with it are not passed
  // on.
  if (params.refresh) {
    const uint32_t unchanged = 0;
    return Check(0x1D2, Encoder().SetOption(QPK_ENCODER_REFRESH, &unchanged));
  }
  if (params.link_value == 0) return kOk;
  // The value itself travels in the pointer argument, not its address. The answers to this call
  // and the next are ignored, so a refused hint does not cost the frame.
  Encoder().Control(QPK_CONTROL_LINK, reinterpret_cast<const void*>(params.link_value), nullptr);
  if (params.dirty_rects) Encoder().Control(QPK_CONTROL_DIRTY_RECTS, params.dirty_rects, nullptr);
  return kOk;
}

qtnCAsEncMc::qtnCAsEncMc(const qpk_lib_t& lib)
    : encoder_base_t(lib, {.type = QPK_ENCODER_SCREEN,
                           .not_created = 0x29F,
                           .not_initialised = 0x2A6,
                           .no_encoder = 0x2C6,
                           .key_frame_refused = 0x32C,
                           .encode_failed = 0x2D9}) {}

result_t qtnCAsEncMc::Encode(const encode_params_t& params, const picture_holder_t& picture,
                             media_packet_t& frame) {
  frame = {};
  QTN_RETURN_IF_FAILED(CheckInitialised());
  // Passes on just the fields this encoder heeds. The layer mode keeps its default, so a caller's
  // change of it cannot cause a new configuration and a needless key frame.
  QTN_RETURN_IF_FAILED(
      Adopt({.size = params.size, .mode = params.mode, .key_frame = params.key_frame}));

  const qpkEncodedFrame* coded = nullptr;
  QTN_RETURN_IF_FAILED(EncodePicture(picture.Descriptor(), coded));
  // Nothing is copied: the frame refers to the module's bytes, so they must be used or copied
  // before the next `Encode`.
  BorrowCodedFrame(coded, frame);
  OnDelivered();
  return kOk;
}

result_t qtnCAsEncMc::Configure(const encode_params_t& params) {
  const qpkEncoderParams records = {.usage = QPK_USAGE_SCREEN, .input_alignment = 0};
  return Check(0x322, SetParameters(records, ScreenLayer(params.size)));
}

}  // namespace qTarnel
