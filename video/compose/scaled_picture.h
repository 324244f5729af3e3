// Draws a picture as `CompositePicture` does, but turns and scales it only once for as long as it
// is drawn in the same way.
#pragma once

#include <optional>

#include "video/picture/picture_ops.h"

namespace qTarnel {

class scaled_picture_t {
 public:
  result_t Draw(picture_context_t& context, const picture_holder_t& destination,
                const picture_pair_t& source, const rect_t& rect, const compose_params_t& params,
                Stretch allow_stretch = Stretch::kNo);
  // The owner calls this whenever the source's colour pixels change or go away.
  void Forget() { *this = {}; }

 private:
  struct recipe_t {
    friend bool operator==(const recipe_t&, const recipe_t&) = default;

    extent_t box;
    uint32_t flags;
    qpkRotation rotation;
    Stretch allow_stretch;
    const uint8_t* alpha;  // null when opaque
  };

  result_t ScaleToPlace(picture_context_t& context);

  std::optional<recipe_t> recipe_;
  picture_holder_t source_alpha_;  // held so that no other pixels come to lie at its address
  arranged_picture_t arranged_;
};

}  // namespace qTarnel
