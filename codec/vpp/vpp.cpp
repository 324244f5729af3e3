/*
 * Checks each request's pointers and code, views the caller's pictures as images and passes them
 * to the drawing routines; a failed check ends the request with a status. Two jobs span several
 * calls. A second stream needs SetOption for the main picture, then for its rotation, then Control
 * to merge or cut. Flash handling needs GetOption for the time, Control to query a screen, then
 * Process to fetch that screen's picture before the next screen is queried.
 */
#include "codec/vpp/vpp.h"

#include <algorithm>
#include <cmath>

namespace qpk {
namespace {

constexpr size_t kMaxScreens = 16;

status_t ReadRotation(const void* value, qpkRotation& rotation) {
  const uint32_t code = As<uint32_t>(value);
  // The code is unsigned, so this one bound also refuses negative numbers: -1 arrives as
  // 4294967295. A refused code leaves `rotation` as it was.
  if (code > QPK_ROTATION_270) return {QPK_ERROR_ARGUMENT, "unknown rotation"};
  rotation = static_cast<qpkRotation>(code);
  return kOk;
}

status_t Convert(const qpkPicture& in, const qpkPicture& out) {
  const std::optional<image_t> target = ImageOf(out, QPK_FORMAT_I420);
  return target ? ConvertPacked(in, *target) : kBadPicture;
}

status_t Turn(const qpkPicture& in, const qpkPicture& out, qpkRotation rotation) {
  const std::optional<image_t> source = ImageOf(in, in.format);
  const std::optional<image_t> target = ImageOf(out, in.format);
  if (!source || !target) return kBadPicture;
  if (RotatedSize(source->Size(), rotation) != target->Size()) return kSizesDiffer;
  Rotate(*source, *target, rotation);
  return kOk;
}

status_t BlendXyuv(const qpkPicture& in, const qpkPicture& out) {
  const std::optional<overlay_t> overlay = OverlayOfXyuv(in);
  const std::optional<image_t> target = ImageOf(out, QPK_FORMAT_I420);
  if (in.format != QPK_FORMAT_XYUV || !overlay || !target) return kBadPicture;
  if (overlay->colour.Size() != target->Size()) return kSizesDiffer;
  Draw(*overlay, *target);
  return kOk;
}

status_t BlendWithAlpha(const qpkAlphaBlend& in, const qpkPicture& out) {
  const std::optional<image_t> colour = ImageOf(in.colour, QPK_FORMAT_I420);
  const std::optional<image_t> alpha = ImageOf(in.alpha, QPK_FORMAT_I400);
  const std::optional<image_t> background = ImageOf(in.background, QPK_FORMAT_I420);
  const std::optional<image_t> target = ImageOf(out, QPK_FORMAT_I420);
  if (!colour || !alpha || !background || !target) return kBadPicture;
  const qpkSize size = target->Size();
  if (colour->Size() != size || alpha->Size() != size || background->Size() != size) {
    return kSizesDiffer;
  }
  // The caller may blend in place by giving one picture as both background and target; the pixels
  // are then there already.
  if (background->planes[0].data != target->planes[0].data) Copy(*background, *target);
  Draw({*colour, alpha}, *target);
  return kOk;
}

status_t ScaleAlpha(const qpkAlphaScaleInput& in, const qpkAlphaScaleOutput& out) {
  if (in.source == nullptr || in.factor == nullptr || out.target == nullptr) return kNullArgument;
  // std::clamp would let NaN through, so it must be refused here. Other factors are brought into
  // range: 1.5 counts as 1 and -0.2 as 0.
  if (std::isnan(*in.factor)) return {QPK_ERROR_ARGUMENT, "the factor is no number"};
  const std::optional<image_t> source = ImageOf(*in.source, QPK_FORMAT_I400);
  const std::optional<image_t> target = ImageOf(*out.target, QPK_FORMAT_I400);
  if (!source || !target) return kBadPicture;
  if (source->Size() != target->Size()) return kSizesDiffer;
  Multiply(source->planes[0], target->planes[0], std::clamp(*in.factor, 0.0F, 1.0F));
  return kOk;
}

}  // namespace

qpkResult vpp_t::Initialize(const qpkOwner* owner, int32_t) {
  // Goes to reporter_ directly, because the class's own Run refuses calls while state_ is null. A
  // repeated call replaces the state, and with it the options and the flash history.
  return reporter_.Run([&] {
    if (owner == nullptr) return kNullArgument;
    reporter_.SetOwner(owner->events);
    state_ = std::make_unique<state_t>();
    return kOk;
  });
}

qpkResult vpp_t::Uninitialize() {
  state_.reset();
  reporter_.SetOwner(nullptr);
  return QPK_OK;
}

qpkResult vpp_t::Process(uint32_t feature, const qpkPicture* in, qpkPicture* out) {
  return Run([&] {
    if (in == nullptr || out == nullptr) return kNullArgument;
    switch (feature) {
      case QPK_VPP_CONVERT:
        return Convert(*in, *out);
      case QPK_VPP_ROTATE:
        // This rotation stays until SetOption changes it, unlike the second stream's, which falls
        // back to none with each main picture.
        return Turn(*in, *out, state_->rotation);
      case QPK_VPP_SCALE:
        return Scale(*in, *out);
      case QPK_VPP_BLEND:
        return BlendXyuv(*in, *out);
      case QPK_VPP_FLASH:
        return Steady(*in, *out);
      default:
        return kUnknownCode;
    }
  });
}

qpkResult vpp_t::SetOption(uint32_t code, const void* value) {
  return Run([&] {
    if (value == nullptr) return kNullArgument;
    switch (code) {
      case QPK_VPP_ROTATE:
        return ReadRotation(value, state_->rotation);
      case QPK_VPP_MAIN_PICTURE:
        return state_->second_stream.SetMainPicture(As<qpkPicture>(value));
      case QPK_VPP_SECOND_STREAM_ROTATION: {
        qpkRotation rotation = QPK_ROTATION_0;
        QPK_RETURN_IF_FAILED(ReadRotation(value, rotation));
        state_->second_stream.SetRotation(rotation);
        return kOk;
      }
      default:
        return kUnknownCode;
    }
  });
}

qpkResult vpp_t::GetOption(uint32_t feature, const void*, void* out) {
  return Run([&] {
    if (feature != QPK_VPP_FLASH) return kUnknownCode;
    if (out == nullptr) return kNullArgument;
    // `out` is read here, not written: it brings the time of the pictures to come. A new time
    // restarts the round of screens, so after three queries at 1000 the first at 1040 goes to
    // screens[0] again. Repeating the same time keeps the count.
    if (state_->flash_time_ms != As<int64_t>(out)) state_->screens_queried = 0;
    state_->flash_time_ms = As<int64_t>(out);
    return kOk;
  });
}

qpkResult vpp_t::Control(uint32_t code, const void* in, void* out) {
  return Run([&] {
    if (in == nullptr || out == nullptr) return kNullArgument;
    if (code == QPK_VPP_FLASH_QUERY) return QueryFlash(As<qpkPicture>(in), As<qpkFlashAnswer>(out));
    // For these codes `out` points to a pointer to the picture, one step more than in Process.
    const qpkPicture* picture = As<qpkPicture*>(out);
    return picture == nullptr ? kNullArgument : ControlPicture(code, in, *picture);
  });
}

qpkResult vpp_t::Execute(uint32_t feature, uint32_t operation, const void* in, void* out) {
  return Run([&] {
    if (feature != QPK_VPP_PICTURES || operation != QPK_VPP_SCALE_ALPHA) return kUnknownCode;
    if (in == nullptr || out == nullptr) return kNullArgument;
    return ScaleAlpha(As<qpkAlphaScaleInput>(in), As<qpkAlphaScaleOutput>(out));
  });
}

status_t vpp_t::ControlPicture(uint32_t code, const void* in, const qpkPicture& out) {
  switch (code) {
    case QPK_VPP_MERGE_SECOND_STREAM:
      return state_->second_stream.Merge(As<qpkPicture>(in), out);
    case QPK_VPP_CUT_SECOND_STREAM:
      return state_->second_stream.Cut(As<qpkPicture>(in), out);
    case QPK_VPP_EXTRACT_ALPHA:
      return ExtractAlpha(As<qpkPicture>(in), out);
    case QPK_VPP_ALPHA_BLEND:
      return BlendWithAlpha(As<qpkAlphaBlend>(in), out);
    case QPK_VPP_RESIZE:
      return Scale(As<qpkPicture>(in), out);
    default:
      return kUnknownCode;
  }
}

status_t vpp_t::Scale(const qpkPicture& in, const qpkPicture& out) {
  const std::optional<image_t> source = ImageOf(in, in.format);
  const std::optional<image_t> target = ImageOf(out, in.format);
  if (!source || !target) return kBadPicture;
  state_->scaler.Scale(*source, *target);
  return kOk;
}

status_t vpp_t::ExtractAlpha(const qpkPicture& in, const qpkPicture& out) {
  const std::optional<image_t> mask = MaskOf(in);
  // A missing mask is an error here, whereas the second stream painter takes such a picture as
  // opaque.
  if (!mask) return {QPK_ERROR_ARGUMENT, "the picture has no mask"};
  const std::optional<image_t> target = ImageOf(out, QPK_FORMAT_I400);
  if (!target) return kBadPicture;
  state_->scaler.Scale(*mask, *target);
  return kOk;
}

status_t vpp_t::QueryFlash(const qpkPicture& in, const qpkFlashAnswer& answer) {
  if (answer.flashing == nullptr) return kNullArgument;
  if (!state_->flash_time_ms) return {QPK_ERROR_STATE, "the picture's time is not set"};
  const std::optional<image_t> picture = ImageOf(in, QPK_FORMAT_I420);
  if (!picture) return kBadPicture;

  // A caller whose clock stands still must not make the list grow for ever.
  const size_t screen = std::min(state_->screens_queried, kMaxScreens - 1);
  // Queries carry no screen id: their order at one time decides which detector they reach, so the
  // caller must keep to the same order every time. `screen` is at most the list's length, so one
  // new detector is enough.
  if (screen == state_->screens.size()) state_->screens.emplace_back();
  // Past the limit this stays at 16, so a 17th query reaches screens[15] again. A query refused
  // above does not count and leaves its turn to the next.
  state_->screens_queried = screen + 1;
  *answer.flashing = state_->screens[screen].Watch(*picture, *state_->flash_time_ms) ? 1 : 0;
  return kOk;
}

status_t vpp_t::Steady(const qpkPicture& in, const qpkPicture& out) {
  // A new time sets the count to zero, so each time needs a query before this.
  if (state_->screens_queried == 0) return {QPK_ERROR_STATE, "no picture was queried"};
  const std::optional<image_t> picture = ImageOf(in, QPK_FORMAT_I420);
  const std::optional<image_t> target = ImageOf(out, QPK_FORMAT_I420);
  if (!picture || !target) return kBadPicture;
  // The detector queried last answers. When its screen does not flash, the input is passed on, so
  // the caller can show `out` either way.
  const image_t* steadied = state_->screens[state_->screens_queried - 1].Steadied();
  const image_t& source = steadied != nullptr ? *steadied : *picture;
  if (source.Size() != target->Size()) return kSizesDiffer;
  Copy(source, *target);
  return kOk;
}

}  // namespace qpk
