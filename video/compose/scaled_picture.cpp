/*
 * Keeps a turned and scaled copy of a source along with the recipe that it was made by, and draws
 * from that copy while the recipe matches. `Draw` makes the copy on demand. After a `Forget`,
 * `Renew` can make it from the new source by the parameters of the last draw, so that the next
 * `Draw` finds the recipe in place.
 */
#include "video/compose/scaled_picture.h"

namespace qTarnel {
namespace {

// An unusable picture, such as an absent alpha, counts as done. The picture is replaced only once
// scaling has succeeded.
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
  const drawing_t drawing = {SizeOf(rect), params, allow_stretch};
  last_drawing_ = drawing;
  if (recipe_ != RecipeOf(drawing, source)) QTN_RETURN_IF_FAILED(Prepare(context, source, drawing));
  drawn_ = true;
  return DrawArranged(context, destination, arranged_, rect, params);
}

result_t scaled_picture_t::Renew(picture_context_t& context, const picture_pair_t& source) {
  // `Draw` sets `drawn_` and `Prepare` clears it, so a source forgotten and renewed twice without
  // a draw between is prepared only the first time.
  if (!source.colour.IsUsable() || !last_drawing_ || !drawn_ || recipe_) return kOk;
  return Prepare(context, source, *last_drawing_);
}

void scaled_picture_t::Forget() {
  recipe_.reset();
  source_alpha_ = {};
  arranged_ = {};
}

scaled_picture_t::recipe_t scaled_picture_t::RecipeOf(const drawing_t& drawing,
                                                      const picture_pair_t& source) {
  const compose_params_t& params = drawing.params;
  const bool blended = params.transparency.blend_mode == QTN_BLEND_ALPHA;
  // Only a blended draw depends on the alpha plane. The colour plane's address is not compared, so
  // new colour pixels go unnoticed without a `Forget`.
  return {drawing.box, params.flags.word, params.rotation, drawing.allow_stretch,
          blended ? source.alpha.Descriptor().planes[kPlaneY] : nullptr};
}

result_t scaled_picture_t::Prepare(picture_context_t& context, const picture_pair_t& source,
                                   const drawing_t& drawing) {
  // The recipe is cleared first and set last, so a failure on the way leaves none, and the next
  // `Draw` prepares again.
  Forget();
  drawn_ = false;
  QTN_RETURN_IF_FAILED(ArrangePicture(context, arranged_, source, drawing.box, drawing.params,
                                      drawing.allow_stretch));
  QTN_RETURN_IF_FAILED(ScaleToPlace(context));
  source_alpha_ = source.alpha;
  recipe_ = RecipeOf(drawing, source);
  return kOk;
}

result_t scaled_picture_t::ScaleToPlace(picture_context_t& context) {
  if (arranged_.IsSliver()) return kOk;
  QTN_RETURN_IF_FAILED(Scale(context, arranged_.picture.colour, SizeOf(arranged_.place)));
  return Scale(context, arranged_.picture.alpha, SizeOf(arranged_.place));
}

}  // namespace qTarnel
