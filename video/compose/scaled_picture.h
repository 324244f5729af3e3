// Draws a picture as `CompositePicture` does, but turns and scales it only once for as long as it
// is drawn in the same way. A new picture of the same stream can be made ready ahead of its
// drawing, on whichever thread owns the picture then, in the way that the last one was drawn.
#pragma once

#include <optional>

#include "video/picture/picture_ops.h"

namespace qTarnel {

class scaled_picture_t {
 public:
  result_t Draw(picture_context_t& context, const picture_holder_t& destination,
                const picture_pair_t& source, const rect_t& rect, const compose_params_t& params,
                Stretch allow_stretch = Stretch::kNo);
  // Turns and scales a new source as the last draw did the old one, so that a draw in the same way
  // finds it done. Does nothing before the first draw, when the source is ready already, or when
  // what was made before was never drawn: a tile that has left the layout is not scaled for it.
  result_t Renew(picture_context_t& context, const picture_pair_t& source);
  // The owner calls this whenever the source's colour pixels change or go away. How the source was
  // last drawn is kept for `Renew`.
  void Forget();

 private:
  // What the caller asks of a draw.
  struct drawing_t {
    extent_t box;
    compose_params_t params;
    Stretch allow_stretch;
  };
  // What the made picture depends on.
  struct recipe_t {
    friend bool operator==(const recipe_t&, const recipe_t&) = default;

    extent_t box;
    uint32_t flags;
    qpkRotation rotation;
    Stretch allow_stretch;
    const uint8_t* alpha;  // null when opaque
  };

  static recipe_t RecipeOf(const drawing_t& drawing, const picture_pair_t& source);
  result_t Prepare(picture_context_t& context, const picture_pair_t& source,
                   const drawing_t& drawing);
  result_t ScaleToPlace(picture_context_t& context);

  std::optional<recipe_t> recipe_;  // what arranged_ was made by
  picture_holder_t source_alpha_;   // held so that no other pixels come to lie at its address
  arranged_picture_t arranged_;
  std::optional<drawing_t> last_drawing_;
  bool drawn_ = false;  // what was made last
};

}  // namespace qTarnel
