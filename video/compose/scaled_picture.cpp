#include "video/compose/scaled_picture.h"

namespace qTarnel {
namespace {

result_t Scale(picture_context_t& context, picture_holder_t& picture, extent_t size) {
  if (!picture.IsUsable() || picture.Size() == size) return kOk;
  picture_holder_t scaled = context.pool.Get(picture.Format(), size);
  if (!scaled.IsUsable()) return Result(0x12, Kind::kOutOfMemory);
  QTN_RETURN_IF_FAILED(ScaleAndBlend(context, scaled, {.colour = picture}, {}));
  picture = std::move(scaled);
  return kOk;
}

}  // namespace

result_t scaled_picture_t::Draw(picture_context_t& context, const picture_holder_t& destination,
                                const picture_pair_t& source, const rect_t& rect,
                                const compose_params_t& params, Stretch allow_stretch) {
  if (!source.colour.IsUsable()) return kOk;
  const bool blended = params.transparency.blend_mode == QTN_BLEND_ALPHA;
  const recipe_t recipe = {SizeOf(rect), params.flags.word, params.rotation, allow_stretch,
                           blended ? source.alpha.Descriptor().planes[kPlaneY] : nullptr};
  if (recipe_ != recipe) {
    Forget();
    QTN_RETURN_IF_FAILED(
        ArrangePicture(context, arranged_, source, recipe.box, params, allow_stretch));
    QTN_RETURN_IF_FAILED(ScaleToPlace(context));
    source_alpha_ = source.alpha;
    recipe_ = recipe;
  }
  return DrawArranged(context, destination, arranged_, rect, params);
}

result_t scaled_picture_t::ScaleToPlace(picture_context_t& context) {
  if (arranged_.IsSliver()) return kOk;
  QTN_RETURN_IF_FAILED(Scale(context, arranged_.picture.colour, SizeOf(arranged_.place)));
  return Scale(context, arranged_.picture.alpha, SizeOf(arranged_.place));
}

}  // namespace qTarnel
