// Gives a translucent tile its alpha: the picture's own, or else the recording's video mask, faded
// to the tile's level.
#pragma once

#include <vector>

#include "video/compose/bitmap_cache.h"
#include "video/compose/compose_context.h"

namespace qTarnel {

// An alpha picture at the size of a tile's picture and at the tile's level.
struct faded_alpha_t {
  bool Is(extent_t size, float wanted_level) const {
    return picture.IsUsable() && picture.Size() == size && level == wanted_level;
  }
  // Does nothing when it already is.
  result_t Make(picture_context_t& context, const picture_holder_t& source, extent_t size,
                float wanted_level);

  picture_holder_t picture;
  float level = 0;
};

class video_mask_t : no_copy {
 public:
  explicit video_mask_t(compose_context_t& context) : context_(context) {}

  // Makes the mask in force at `time` the pair's alpha. After a failure the pair is as it was.
  result_t ApplyVideoMask(picture_pair_t& pair, int64_t time, float level);

 private:
  result_t LoadMaskAt(int64_t time);

  compose_context_t& context_;
  bitmap_cache_t mask_;
  std::vector<faded_alpha_t> faded_;  // of mask_
};

}  // namespace qTarnel
