// Operations on pixels. Unless one says otherwise, its images have the same size and format.
#pragma once

#include "codec/pixels/image.h"
#include "qpk/vpp.h"

namespace qpk {

inline constexpr uint8_t kOpaque = 255;

void Copy(const image_t& source, const image_t& target);
// Copies only the rows that differ. False when none did.
bool CopyChanges(const image_t& source, const image_t& target);

void FillPlane(const plane_t& plane, uint8_t value);
// The black of the compositor's canvas.
void FillBlack(const image_t& target);

qpkSize RotatedSize(qpkSize size, qpkRotation rotation);
// The target has the rotated size.
void Rotate(const image_t& source, const image_t& target, qpkRotation rotation);

void Draw(const overlay_t& overlay, const image_t& target);
// Moves the target towards the source by a share of the way, from 0 to 1.
void FadeTowards(const image_t& source, const image_t& target, double share);
// The factor is from 0 to 1.
void Multiply(const plane_t& source, const plane_t& target, float factor);

// Packed pixels to I420 of the same size.
status_t ConvertPacked(const qpkPicture& source, const image_t& target);

// Scales between images of one format and any two sizes.
class scaler_t {
 public:
  void Scale(const image_t& source, const image_t& target);

 private:
  void ScaleSmoothly(const plane_t& source, const plane_t& target);

  image_buffer_t halfway_;
};

}  // namespace qpk
