/*
 * Draws pictures onto others through the VPP module: fitting, turning, scaling, filling and
 * blending through alpha. CompositePicture is the full path: ArrangePicture turns the source and
 * picks its crop and place, then DrawArranged fills the background and hands over to PlacePicture,
 * which copies, blends or scales first. Intermediate pictures come from the context's pool.
 * Rectangles are checked against the planes before the pixels are touched, and failures carry the
 * site that found them.
 */
#include "video/picture/picture_ops.h"

namespace qTarnel {
namespace {

// 16:9, give or take 2 %.
constexpr double kWidescreenAspect = 16.0 / 9;
constexpr double kWidescreenTolerance = 0.02;
// The limits are about 1.742 and 1.813, so 1366x768 (1.779) and 1920x1088 (1.765) count as
// widescreen, and 16:10 (1.6) does not.
constexpr double kMinWidescreenAspect = kWidescreenAspect * (1 - kWidescreenTolerance);
constexpr double kMaxWidescreenAspect = kWidescreenAspect * (1 + kWidescreenTolerance);

constexpr transparency_t kThroughAlpha = {.blend_mode = QTN_BLEND_ALPHA};

result_t VppResult(uint16_t site, qpkResult answer) {
  return answer == QPK_OK ? kOk : Result(site, Kind::kVppFailed);
}

bool HoldsVisible(const picture_holder_t& picture) { return picture.Holds(picture.Visible()); }

// Without a usable alpha picture, a source in alpha mode is treated as opaque and simply copied or
// resized.
bool IsBlended(const picture_pair_t& source, const transparency_t& transparency) {
  return transparency.blend_mode == QTN_BLEND_ALPHA && source.alpha.IsUsable();
}

// The alpha picture is checked only when the operation is going to read it.
result_t CheckRects(const picture_holder_t& destination, const picture_pair_t& source,
                    const transparency_t& transparency) {
  const bool fits = HoldsVisible(destination) && HoldsVisible(source.colour) &&
                    (!IsBlended(source, transparency) || HoldsVisible(source.alpha));
  return fits ? kOk : Result(0x3E0, Kind::kBadSize);
}

qpkResult BlendThroughAlpha(picture_context_t& context, const picture_holder_t& destination,
                            const picture_pair_t& source) {
  const qpkAlphaBlend blend = {source.colour.Descriptor(), source.alpha.Descriptor(),
                               destination.Descriptor()};
  return ControlInto(*context.vpp, QPK_VPP_ALPHA_BLEND, &blend, destination);
}

// The module blends pictures, not plain colours, so this makes a sheet of the colour with an even
// alpha and blends that over the area.
result_t FillTranslucent(picture_context_t& context, const picture_holder_t& area,
                         yuv_colour_t colour, float alpha) {
  const picture_pair_t sheet = {context.pool.Get(QPK_FORMAT_I420, area.Size()),
                                context.pool.Get(QPK_FORMAT_I400, area.Size())};
  if (!sheet.colour.IsUsable() || !sheet.alpha.IsUsable()) return Result(0x2A, Kind::kOutOfMemory);
  FillPicture(sheet.colour, colour);
  // Pool pictures may hold old pixels, so the alpha is set to opaque first and then scaled by the
  // factor wanted.
  FillPicture(sheet.alpha, kOpaque);
  QTN_RETURN_IF_FAILED(AlphaOpInPlace(context, AlphaFill::kScale, sheet.alpha, alpha));
  return BlendPicture(context, area, sheet, kThroughAlpha);
}

// Where the visible rectangle ends up when all that the planes hold is turned.
rect_t TurnedVisible(const picture_holder_t& picture, qpkRotation rotation) {
  const rect_t& rect = picture.Visible();
  // The margins beyond the visible part turn with the picture. With planes of 1920x1088 and
  // 1920x1080 visible at the origin, the bottom margin is 8, and a turn by 90 puts the visible
  // part at (8, 0) with size 1080x1920.
  const auto right_margin = static_cast<int32_t>(picture.AlignedSize().width - Right(rect));
  const auto bottom_margin = static_cast<int32_t>(picture.AlignedSize().height - Bottom(rect));
  switch (rotation) {
    case QPK_ROTATION_90:
      return {bottom_margin, rect.x, rect.height, rect.width};
    case QPK_ROTATION_180:
      return {right_margin, bottom_margin, rect.width, rect.height};
    case QPK_ROTATION_270:
      return {rect.y, right_margin, rect.height, rect.width};
    default:
      return rect;
  }
}

// An empty picture when the pool has none.
picture_holder_t RoomToTurn(picture_pool_t& pool, const picture_holder_t& picture,
                            qpkRotation rotation) {
  // The planes are turned whole, margins included, so the room is measured by the aligned size and
  // not by the visible one.
  extent_t size = picture.AlignedSize();
  if (rotation == QPK_ROTATION_90 || rotation == QPK_ROTATION_270) {
    std::swap(size.width, size.height);
  }
  picture_holder_t turned = pool.Get(picture.Format(), size);
  // TurnedVisible counts its margins from exactly this aligned size. When the pool had nothing,
  // the holder still has no planes, so the callers' IsUsable test catches it.
  turned.SetAlignedSize(size);
  turned.SetVisible(TurnedVisible(picture, rotation));
  return turned;
}

qpkResult Turn(qpkIVpp& vpp, picture_holder_t& turned, const picture_holder_t& picture) {
  return vpp.Process(QPK_VPP_ROTATE, &picture.Descriptor(), &turned.Descriptor());
}

bool IsWidescreen(extent_t size) {
  const double aspect = static_cast<double>(size.width) / size.height;
  return aspect >= kMinWidescreenAspect && aspect <= kMaxWidescreenAspect;
}

// The part of a pair that `rect` names in its colour picture. The alpha picture may have its
// visible corner elsewhere: it has other margins, and turning moves those.
picture_pair_t Cropped(const picture_pair_t& pair, const rect_t& rect) {
  const rect_t& colour = pair.colour.Visible();
  const rect_t& alpha = pair.alpha.Visible();
  // The offset between the two corners carries over. If colour starts at (8, 0) and alpha at (0,
  // 0), a crop at (108, 0) becomes (100, 0) in alpha. An absent alpha stays without planes.
  return {pair.colour.View(rect),
          pair.alpha.View(MovedBy(rect, {alpha.x - colour.x, alpha.y - colour.y}))};
}

}  // namespace

result_t CompositePicture(picture_context_t& context, const picture_holder_t& destination,
                          const picture_pair_t& source, const rect_t& rect,
                          const compose_params_t& params, Stretch allow_stretch) {
  // With nothing to show, even the background fill is left out, and this is no failure.
  if (!source.colour.IsUsable()) return kOk;
  // Comes before arranging, so a rectangle that does not fit costs no turning and no pool
  // pictures.
  QTN_RETURN_IF_FAILED(CheckRects(destination.View(rect), source, params.transparency));

  arranged_picture_t arranged;
  QTN_RETURN_IF_FAILED(
      ArrangePicture(context, arranged, source, SizeOf(rect), params, allow_stretch));
  return DrawArranged(context, destination, arranged, rect, params);
}

// Draws nothing: the result is a view of the source or of its turned copy, with a place relative
// to the corner of the box. DrawArranged can therefore put it in any rectangle of that size. An
// unturned result of a borrowed source still borrows its pixels.
result_t ArrangePicture(picture_context_t& context, arranged_picture_t& out,
                        const picture_pair_t& source, extent_t box, const compose_params_t& params,
                        Stretch allow_stretch) {
  picture_pair_t upright = source;
  // An alpha that will not be used is dropped here, which also saves turning it.
  if (!IsBlended(source, params.transparency)) upright.alpha = {};
  if (params.rotation != QPK_ROTATION_0) {
    // Input and output are the same pair, which works because RotatePicture writes its output
    // last.
    QTN_RETURN_IF_FAILED(RotatePicture(context, upright, upright, params.rotation));
  }

  const FitMode fit = params.flags.Fit();
  // Judged after turning, so a 1080x1920 picture turned by 90 counts as widescreen. The other
  // fitting modes keep their shape whatever the caller allows.
  const bool may_stretch = fit == FitMode::kInside && IsWidescreen(upright.colour.Size());
  const layout_rects_t rects =
      LayoutRectsAt(RectOf(box), upright.colour.Visible(), fit, params.flags.Alignment(),
                    may_stretch ? allow_stretch : Stretch::kNo);
  out = {Cropped(upright, rects.source), rects.destination};
  return kOk;
}

// Expects the arrangement to have been made for a box of the size of `rect`, since the place is
// only moved and not fitted again.
result_t DrawArranged(picture_context_t& context, const picture_holder_t& destination,
                      const arranged_picture_t& arranged, const rect_t& rect,
                      const compose_params_t& params) {
  if (!destination.Holds(rect)) return Result(0x85, Kind::kBadSize);
  const rect_t place = MovedBy(arranged.place, OriginOf(rect));
  // A picture that covers the whole rectangle needs no background. Otherwise all of the rectangle
  // is filled and the picture drawn on top.
  if (params.fill && place != rect) {
    FillRect(context, destination, params.transparency, rect, params.colour);
  }
  // Tested after the fill, so a rectangle whose picture is too thin to draw still gets its
  // background.
  if (arranged.IsSliver()) return kOk;
  return PlacePicture(context, destination.View(place), arranged.picture, params.transparency);
}

result_t FillRect(picture_context_t& context, const picture_holder_t& picture,
                  const transparency_t& transparency, const rect_t& rect, yuv_colour_t colour) {
  const auto& planes = picture.Descriptor().planes;
  // Only pictures with three planes are filled; an empty or I400 picture is passed over as a
  // success.
  if (!planes[kPlaneY] || !planes[kPlaneU] || !planes[kPlaneV]) return kOk;
  if (!picture.Holds(rect)) return Result(0x91, Kind::kBadSize);
  if (IsEmpty(SizeOf(rect))) return kOk;

  // Both settings are needed; alpha mode with another alpha fill gives an opaque fill.
  const bool translucent =
      transparency.blend_mode == QTN_BLEND_ALPHA && transparency.alpha_fill == AlphaFill::kScale;
  return translucent ? FillTranslucent(context, picture.View(rect), colour, transparency.alpha)
                     : FillPicture(picture.View(rect), colour);
}

result_t FillWholePicture(picture_context_t& context, const picture_holder_t& picture,
                          yuv_colour_t colour) {
  return FillRect(context, picture, {}, picture.Visible(), colour);
}

// Equal visible sizes avoid the resize and its pool pictures.
result_t PlacePicture(picture_context_t& context, const picture_holder_t& destination,
                      const picture_pair_t& source, const transparency_t& transparency) {
  return source.colour.Size() == destination.Size()
             ? BlendPicture(context, destination, source, transparency)
             : ScaleAndBlend(context, destination, source, transparency);
}

// Expects both visible sizes to be equal: PlacePicture tests this, and FillTranslucent asks the
// pool for a sheet of the area's size.
result_t BlendPicture(picture_context_t& context, const picture_holder_t& destination,
                      const picture_pair_t& source, const transparency_t& transparency) {
  QTN_RETURN_IF_FAILED(CheckRects(destination, source, transparency));
  if (!IsBlended(source, transparency)) return CopyPicture(destination, source.colour);
  return VppResult(0x3ED, BlendThroughAlpha(context, destination, source));
}

// An opaque source is resized straight into the destination. A blended one needs a detour, since
// colour and alpha must both have the destination's size before they are blended.
result_t ScaleAndBlend(picture_context_t& context, const picture_holder_t& destination,
                       const picture_pair_t& source, const transparency_t& transparency) {
  QTN_RETURN_IF_FAILED(CheckRects(destination, source, transparency));
  if (!IsBlended(source, transparency)) {
    return VppResult(0x41C, ResizePicture(context, destination, source.colour));
  }

  // Each scaled picture keeps the format of its source, so the alpha stays a picture of its own.
  const picture_pair_t scaled = {context.pool.Get(source.colour.Format(), destination.Size()),
                                 context.pool.Get(source.alpha.Format(), destination.Size())};
  if (!scaled.colour.IsUsable()) return Result(0x3FD, Kind::kOutOfMemory);
  if (!scaled.alpha.IsUsable()) return Result(0x401, Kind::kOutOfMemory);
  QTN_RETURN_IF_FAILED(VppResult(0x406, ResizePicture(context, scaled.colour, source.colour)));
  QTN_RETURN_IF_FAILED(VppResult(0x40B, ResizePicture(context, scaled.alpha, source.alpha)));
  return VppResult(0x415, BlendThroughAlpha(context, destination, scaled));
}

qpkResult ResizePicture(picture_context_t& context, const picture_holder_t& destination,
                        const picture_holder_t& source) {
  return ControlInto(*context.vpp, QPK_VPP_RESIZE, &source.Descriptor(), destination);
}

// Turns colour and, if there is one, alpha into new pool pictures; the source pixels are not
// changed.
result_t RotatePicture(picture_context_t& context, picture_pair_t& out,
                       const picture_pair_t& source, qpkRotation rotation) {
  // Nothing is drawn here, so the colour picture stands in as the destination too, and the alpha
  // mode brings a usable alpha into the check.
  QTN_RETURN_IF_FAILED(CheckRects(source.colour, source, kThroughAlpha));
  qpkIVpp& vpp = *context.vpp;

  picture_pair_t turned = {RoomToTurn(context.pool, source.colour, rotation)};
  if (!turned.colour.IsUsable()) return Result(0x3AF, Kind::kOutOfMemory);
  // Turn passes no angle, so the option must be set before it; one setting serves both pictures.
  QTN_RETURN_IF_FAILED(VppResult(0x3B3, vpp.SetOption(QPK_VPP_ROTATE, &rotation)));
  QTN_RETURN_IF_FAILED(VppResult(0x3BF, Turn(vpp, turned.colour, source.colour)));

  if (source.alpha.IsUsable()) {
    turned.alpha = RoomToTurn(context.pool, source.alpha, rotation);
    if (!turned.alpha.IsUsable()) return Result(0x3C5, Kind::kOutOfMemory);
    QTN_RETURN_IF_FAILED(VppResult(0x3D0, Turn(vpp, turned.alpha, source.alpha)));
  }
  // Replaced only after every step succeeded, so a failure leaves `out` as it was and `out` may be
  // the source itself.
  out = std::move(turned);
  return kOk;
}

// Takes two I400 pictures of equal visible size, which may be the same one, and either keeps or
// scales the values.
result_t AlphaOp(picture_context_t& context, AlphaFill op, const picture_holder_t& source,
                 const picture_holder_t& destination, float value) {
  const auto is_alpha = [](const picture_holder_t& picture) {
    return picture.Format() == QPK_FORMAT_I400 && picture.HasPlanes();
  };
  if (!is_alpha(source) || !is_alpha(destination) || source.Size() != destination.Size()) {
    return Result(0x48A, Kind::kBadArgument);
  }
  if (!HoldsVisible(source) || !HoldsVisible(destination)) return Result(0x490, Kind::kBadSize);

  // The module wants a descriptor it may write to; a copy keeps the caller's holder unchanged
  // while the pixels are still shared.
  qpkPicture target = destination.Descriptor();
  if (op == AlphaFill::kKeep) {
    // Keeping values in place needs no work; otherwise it is a copy.
    const bool in_place = source.Descriptor().planes[kPlaneY] == target.planes[kPlaneY];
    return in_place ? kOk : CopyPicture(destination, source);
  }
  if (op != AlphaFill::kScale) return Result(0x4A4, Kind::kWrongType);

  const qpkAlphaScaleInput in = {&source.Descriptor(), &value};
  qpkAlphaScaleOutput out = {&target};
  return VppResult(0x4A0, context.vpp->Execute(QPK_VPP_PICTURES, QPK_VPP_SCALE_ALPHA, &in, &out));
}

result_t AlphaOpInPlace(picture_context_t& context, AlphaFill op, const picture_holder_t& picture,
                        float value) {
  return AlphaOp(context, op, picture, picture, value);
}

// Prefers an alpha picture that came with the decoded one, and otherwise has the module derive it
// when the extras announce a mask.
result_t ExtractAlpha(picture_context_t& context, const picture_holder_t& decoded,
                      picture_holder_t& out) {
  const qpkPictureInfo* info = decoded.Info();
  if (info == nullptr) return Result(0x465, Kind::kBadArgument);
  if (info->alpha != nullptr) {
    // Borrowed, not shared: `out` must not outlive the owner of those pixels. The pool picture
    // below has no such limit.
    out = picture_holder_t(*info->alpha);
    return kOk;
  }
  if (info->extras == nullptr || info->extras->has_mask == 0) return Result(0x47C, Kind::kNotReady);

  picture_holder_t alpha = context.pool.Get(QPK_FORMAT_I400, decoded.Size());
  if (!alpha.IsUsable()) return Result(0x46F, Kind::kOutOfMemory);
  QTN_RETURN_IF_FAILED(VppResult(
      0x476, ControlInto(*context.vpp, QPK_VPP_EXTRACT_ALPHA, &decoded.Descriptor(), alpha)));
  // Handed over only when the extraction succeeded, so a failure does not touch `out`.
  out = std::move(alpha);
  return kOk;
}

qpkResult ControlInto(qpkIVpp& vpp, qpkVppControl code, const void* in,
                      const picture_holder_t& out) {
  // The module takes the address of a pointer to the output picture. Both are locals, so whatever
  // it changes in the descriptor or the pointer is dropped, and only the pixels written through
  // the planes reach the caller.
  qpkPicture descriptor = out.Descriptor();
  qpkPicture* address = &descriptor;
  return vpp.Control(code, in, &address);
}

}  // namespace qTarnel
