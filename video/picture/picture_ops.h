// Filling, scaling, turning and blending pictures through the codec module's VPP. The operations
// work on visible rectangles and take what they need in between from a pool. A rectangle that is
// negative or that its picture does not hold is refused with Kind::kBadSize, and nothing is
// written.
#pragma once

#include "qpk/vpp.h"
#include "tarnel/layouts.h"
#include "video/picture/layout_geometry.h"
#include "video/picture/picture_pool.h"
#include "video/picture/planes.h"

namespace qTarnel {

// Used by one thread at a time.
struct picture_context_t {
  qpkIVpp* vpp = nullptr;  // borrowed; set before any operation
  picture_pool_t pool;
};

// What is done to an alpha picture. These are the values of a tile's alpha fill.
enum class AlphaFill : uint32_t { kKeep = 0, kScale = 1 };

struct transparency_t {
  uint32_t blend_mode = QTN_BLEND_OPAQUE;  // with QTN_BLEND_ALPHA, a picture's alpha counts
  AlphaFill alpha_fill = AlphaFill::kKeep;
  float alpha = 0;  // the opacity of fills, with QTN_BLEND_ALPHA and AlphaFill::kScale
};

// A fit mode and an alignment, as a recording packs them into one word.
struct compose_flags_t {
  FitMode Fit() const { return static_cast<FitMode>(Field(kFitShift, kFitMask)); }
  alignment_t Alignment() const {
    return {static_cast<Align>(Field(kHorizontalShift, kAlignMask)),
            static_cast<Align>(Field(kVerticalShift, kAlignMask))};
  }
  void SetFit(FitMode mode) {
    word = (word & ~(kFitMask << kFitShift)) | static_cast<uint32_t>(mode) << kFitShift;
  }

  uint32_t word = 0;

 private:
  static constexpr int kFitShift = 2;
  static constexpr int kVerticalShift = 5;
  static constexpr int kHorizontalShift = 7;
  static constexpr uint32_t kFitMask = 0x7;
  static constexpr uint32_t kAlignMask = 0x3;

  uint32_t Field(int shift, uint32_t mask) const { return word >> shift & mask; }
};

struct compose_params_t {
  compose_flags_t flags;
  qpkRotation rotation = QPK_ROTATION_0;
  bool fill = false;  // the part of the rectangle that the picture leaves uncovered
  yuv_colour_t colour = kBlack;
  transparency_t transparency;
};

// Turns `source`, fits it into `rect` of the I420 `destination`, and draws it there. With
// Stretch::kYes a source within 2 % of 16:9 that should fit inside takes the whole rectangle. An
// unusable source draws nothing, not even the fill.
result_t CompositePicture(picture_context_t& context, const picture_holder_t& destination,
                          const picture_pair_t& source, const rect_t& rect,
                          const compose_params_t& params, Stretch allow_stretch = Stretch::kNo);

// The two halves of `CompositePicture`, for a caller that keeps what lies between them.
struct arranged_picture_t {
  // A sliver of a picture can come to less than one chroma sample.
  bool IsSliver() const { return IsEmpty(SizeOf(place)) || IsEmpty(picture.colour.Size()); }

  picture_pair_t picture;  // turned and cropped, but not scaled
  rect_t place{};          // from the box's corner
};
result_t ArrangePicture(picture_context_t& context, arranged_picture_t& out,
                        const picture_pair_t& source, extent_t box, const compose_params_t& params,
                        Stretch allow_stretch);
result_t DrawArranged(picture_context_t& context, const picture_holder_t& destination,
                      const arranged_picture_t& arranged, const rect_t& rect,
                      const compose_params_t& params);

// These do nothing to a picture without three planes.
result_t FillRect(picture_context_t& context, const picture_holder_t& picture,
                  const transparency_t& transparency, const rect_t& rect, yuv_colour_t colour);
result_t FillWholePicture(picture_context_t& context, const picture_holder_t& picture,
                          yuv_colour_t colour);

// Draws `source` over the whole of `destination`: `BlendPicture` when their sizes agree, else
// `ScaleAndBlend`.
result_t PlacePicture(picture_context_t& context, const picture_holder_t& destination,
                      const picture_pair_t& source, const transparency_t& transparency);
result_t BlendPicture(picture_context_t& context, const picture_holder_t& destination,
                      const picture_pair_t& source, const transparency_t& transparency);
result_t ScaleAndBlend(picture_context_t& context, const picture_holder_t& destination,
                       const picture_pair_t& source, const transparency_t& transparency);

// Scales to the size of `destination`, and gives the module's own answer.
qpkResult ResizePicture(picture_context_t& context, const picture_holder_t& destination,
                        const picture_holder_t& source);

// `out` gets pooled pictures, and only when all went well. It may be `source`.
result_t RotatePicture(picture_context_t& context, picture_pair_t& out,
                       const picture_pair_t& source, qpkRotation rotation);

// Copies an alpha picture, or scales it by `value`.
result_t AlphaOp(picture_context_t& context, AlphaFill op, const picture_holder_t& source,
                 const picture_holder_t& destination, float value);
result_t AlphaOpInPlace(picture_context_t& context, AlphaFill op, const picture_holder_t& picture,
                        float value);

// The alpha that came with a decoded picture. It may be the decoder's own: it lives no longer than
// `decoded`, and must not be written.
result_t ExtractAlpha(picture_context_t& context, const picture_holder_t& decoded,
                      picture_holder_t& out);

// A VPP control whose output is a picture.
qpkResult ControlInto(qpkIVpp& vpp, qpkVppControl code, const void* in,
                      const picture_holder_t& out);

}  // namespace qTarnel
