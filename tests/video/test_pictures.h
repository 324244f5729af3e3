// Pictures for tests, and a fixture with the real codec module.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/media_probe.h"
#include "video/bridge/vpp.h"
#include "video/picture/picture_ops.h"

namespace qTarnel {

picture_holder_t FlatPicture(extent_t size, yuv_colour_t colour, uint32_t format = QPK_FORMAT_I420);
// Between I420 pictures of even size and the media probe's frames.
picture_holder_t PictureOf(const frame_t& frame);
frame_t FrameOf(const picture_holder_t& picture);

class with_module_t : public testing::Test {
 protected:
  void SetUp() override;

  qpk_lib_t lib_;
  vpp_t vpp_;
  picture_context_t context_;
};

}  // namespace qTarnel
