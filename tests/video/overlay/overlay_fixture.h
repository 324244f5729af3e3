#pragma once

#include <gtest/gtest.h>

#include "tests/support/logged_run.h"
#include "tests/support/media_probe.h"
#include "video/bridge/qpk_lib.h"
#include "video/picture/planes.h"

namespace qTarnel {

// The real codec module, a run to log into, and a grey canvas.
class overlay_fixture_t : public testing::Test {
 protected:
  static constexpr yuv_colour_t kGrey = {100, kNoChroma, kNoChroma};
  static constexpr extent_t kCanvasSize = {640, 360};

  void SetUp() override {
    lib_.Load(TraceSink::kWithhold);
    ASSERT_TRUE(lib_.IsLoaded());
    ASSERT_EQ(AllocPlanes(canvas_, QPK_FORMAT_I420, kCanvasSize), kOk);
    ClearCanvas();
  }

  void ClearCanvas() { FillPicture(canvas_, kGrey); }

  // The visible part of an I420 picture.
  static frame_t FrameOf(const picture_holder_t& picture) {
    frame_t frame = {picture.Size(), {}};
    for (const int plane : {kPlaneY, kPlaneU, kPlaneV}) {
      const int32_t rows = PlaneSizes(QPK_FORMAT_I420, frame.size)[plane].height;
      for (int32_t row = 0; row < rows; ++row) frame.i420 += AsText(picture.Row(plane, row));
    }
    return frame;
  }

  rect_t WhereOnCanvas(uint32_t rgb) const { return FrameOf(canvas_).BoundsOf(YuvOf(rgb), 3); }

  logged_run_t run_;
  qpk_lib_t lib_;
  picture_holder_t canvas_;
};

}  // namespace qTarnel
