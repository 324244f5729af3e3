// Turn bitmaps and cursors into pictures that the codec module can blend.
//
// A decoder has one owner, who opens it once and uses it on the composing thread. The picture that
// `Load` hands out lies in the decoder's memory, which its next `Load` overwrites. Whatever a
// decoder refuses leaves `out` as it was.
#pragma once

#include <optional>

#include "pipeline/buffer.h"
#include "video/overlay/bitmap.h"
#include "video/overlay/overlay_picture.h"

namespace qTarnel {

// What they all have: a VPP, and the picture last made.
class overlay_decoder_t : no_copy {
 public:
  explicit overlay_decoder_t(const qpk_lib_t& lib) : lib_(lib) {}

  // Closes first.
  result_t Open();
  void Close();

  // Blends an overlay onto the canvas, at the overlay's own place.
  result_t Draw(const picture_holder_t& canvas, const picture_holder_t& overlay);

  // The answer of the last call to the codec module.
  qpkResult GetStatus() const { return vpp_.Status(); }
  const picture_pair_t& GetPicture() const { return picture_; }

 protected:
  // Writes the pixels over the visible rectangles of `target`, whose alpha may be missing.
  result_t Convert(const packed_pixels_t& pixels, const picture_pair_t& target,
                   uint16_t refused_site);

  picture_pair_t picture_;
  picture_buffer_t colour_buffer_;
  picture_buffer_t alpha_buffer_;  // unless the picture is an overlay

 private:
  const qpk_lib_t& lib_;
  vpp_t vpp_;
};

// Avatars, backgrounds and video masks.
class qtnCAvatarDec : public overlay_decoder_t {
 public:
  using overlay_decoder_t::overlay_decoder_t;

  // Gives a colour picture and, for a 32-bit file, an alpha picture. A file of an impossible size,
  // or one that lacks rows, fails with Kind::kBadSize. What is no bitmap at all, or one of a kind
  // that Tarnel doesn't read, is passed over with success.
  result_t Load(bytes_t bitmap, picture_pair_t& out);
};

class qtnCNamePicDec : public overlay_decoder_t {
 public:
  using overlay_decoder_t::overlay_decoder_t;

  // As for an avatar, but the colour picture is an overlay and there is no alpha picture.
  result_t Load(bytes_t bitmap, picture_pair_t& out);
};

// The whole macroblocks around a rectangle; nothing for an empty one or a negative corner.
std::optional<rect_t> AlignRect16(const rect_t& rect);

class qtnCCursorDec : public overlay_decoder_t {
 public:
  using overlay_decoder_t::overlay_decoder_t;

  // Gives an overlay of the macroblocks around `rect`, as far as they lie inside `clip`, and
  // transparent but for the cursor. `bgra` holds the rectangle's pixels, top row first; too few,
  // or a rectangle outside `clip`, fail with Kind::kBadSize. Call it for every frame: a cursor
  // that has not changed is not converted again.
  result_t Load(bytes_t bgra, const rect_t& rect, const rect_t& clip, picture_pair_t& out);

 private:
  result_t Paint(bytes_t bgra, const rect_t& rect, const rect_t& box);

  // What `picture_` was made of.
  buffer_t painted_pixels_;
  rect_t painted_rect_{};
};

}  // namespace qTarnel
