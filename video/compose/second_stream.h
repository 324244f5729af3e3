// A second stream, such as the presenter's camera, says itself where it goes on the shared screen
// that it accompanies.
#pragma once

#include "video/compose/channel_set.h"
#include "video/overlay/overlay_picture.h"

namespace qTarnel {

// The layout's second stream, when its picture can say where it goes.
const mc_channel_t* FindSecondStream(const index_record_t& layout, channel_set_t& channels);

class second_stream_t : no_copy {
 public:
  explicit second_stream_t(picture_context_t& context) : context_(context) {}

  // Replaces `screen` by a copy with the second stream on it, valid until the next call.
  result_t ConvertWithReference(picture_holder_t& screen, const mc_channel_t& second);
  // Makes an overlay of the second stream alone, placed in the screen's coordinates and valid until
  // the next call.
  result_t ConvertMaskedOverlay(picture_holder_t& overlay, const picture_holder_t& screen,
                                const mc_channel_t& second);

 private:
  result_t Convert(qpkVppControl how, const picture_holder_t& screen, const mc_channel_t& second,
                   picture_holder_t& out);

  picture_context_t& context_;
  picture_buffer_t buffer_;
  // The information block of the picture last made.
  qpkPictureInfo info_{};
  qpkPictureExtras extras_{};
};

}  // namespace qTarnel
