#include "tests/video/test_pictures.h"

namespace qTarnel {

picture_holder_t FlatPicture(extent_t size, yuv_colour_t colour, uint32_t format) {
  picture_holder_t picture;
  EXPECT_EQ(AllocPlanes(picture, format, size), kOk);
  FillPicture(picture.View(RectOf(picture.AlignedSize())), colour);
  return picture;
}

picture_holder_t PictureOf(const frame_t& frame) {
  std::string pixels = frame.i420;
  const picture_holder_t packed(DescribePlanes(PlaneLayout(QPK_FORMAT_I420, frame.size),
                                               reinterpret_cast<uint8_t*>(pixels.data()),
                                               frame.size));
  picture_holder_t picture = FlatPicture(frame.size, kBlack);
  EXPECT_EQ(CopyPicture(picture, packed), kOk);
  return picture;
}

frame_t FrameOf(const picture_holder_t& picture) {
  frame_t frame = {picture.Size()};
  for (const int plane : {kPlaneY, kPlaneU, kPlaneV}) {
    const int32_t rows = plane == kPlaneY ? frame.size.height : frame.size.height / 2;
    for (int32_t row = 0; row < rows; ++row) frame.i420 += AsText(picture.Row(plane, row));
  }
  return frame;
}

void with_module_t::SetUp() {
  lib_.Load(TraceSink::kWithhold);
  ASSERT_TRUE(lib_.IsLoaded());
  ASSERT_EQ(vpp_.Open(lib_, {}), kOk);
  context_.vpp = vpp_.Get();
}

}  // namespace qTarnel
