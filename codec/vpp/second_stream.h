// Draws a second stream: a picture whose stream says where on another picture it belongs.
#pragma once

#include "codec/pixels/painting.h"

namespace qpk {

// Null unless the picture has an information block with extras.
const qpkPictureExtras* ExtrasOf(const qpkPicture& picture);
// The picture's alpha at whatever size the stream gave it.
std::optional<image_t> MaskOf(const qpkPicture& picture);

class second_stream_painter_t {
 public:
  status_t SetMainPicture(const qpkPicture& picture);
  void SetRotation(qpkRotation rotation) { rotation_ = rotation; }

  // Each of these uses up the main picture.
  status_t Merge(const qpkPicture& second, const qpkPicture& out);
  status_t Cut(const qpkPicture& second, const qpkPicture& out);

 private:
  struct job_t {
    image_t main;
    overlay_t second;
    qtnRect place;
  };

  status_t TakeJob(const qpkPicture& second, job_t& job);
  void Render(const overlay_t& source, const overlay_t& target);
  void TurnAndScale(const image_t& source, const image_t& target);

  std::optional<image_t> main_;
  qpkRotation rotation_ = QPK_ROTATION_0;
  scaler_t scaler_;
  image_buffer_t turned_;
  image_buffer_t colour_;
  image_buffer_t alpha_;
};

}  // namespace qpk
