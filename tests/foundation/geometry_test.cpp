/*
 * Pins the arithmetic that fits a shape into a box and that brings a picture size within the H.264
 * limits.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

namespace qTarnel {
namespace {

TEST(Geometry, FitsAShapeIntoTheMiddleOfABox) {
  EXPECT_EQ(FitAspect({1280, 720}, {1920, 1080}), (rect_t{0, 0, 1280, 720}));
  // Height decides here: 720 * 1024 / 768 = 960, which leaves (1280 - 960) / 2 = 160 at the left.
  EXPECT_EQ(FitAspect({1280, 720}, {1024, 768}), (rect_t{160, 0, 960, 720}));
  EXPECT_EQ(FitAspect({640, 640}, {16, 9}), (rect_t{0, 140, 640, 360}));
  // A shape without a width has no aspect to keep, so it gets the whole box.
  EXPECT_EQ(FitAspect({640, 360}, {0, 9}), (rect_t{0, 0, 640, 360}));
}

TEST(Geometry, ClampsEverySizeToOneThatH264Allows) {
  // 256 x 144 macroblocks make exactly 36864, the largest count allowed, so the size stays and the
  // result is false.
  extent_t size = {4096, 2304};
  EXPECT_FALSE(ClampToH264Level(size));
  size = {7680, 4320};
  EXPECT_TRUE(ClampToH264Level(size));
  EXPECT_EQ(size, (extent_t{4096, 2304}));

  // 8689 is one past the longest side, and INT32_MAX overflows 32-bit sums that round up or
  // multiply.
  const int32_t sides[] = {1, 17, 1080, 3073, 4609, 8689, 100000, INT32_MAX};
  for (const int32_t width : sides) {
    for (const int32_t height : sides) {
      size = {width, height};
      ClampToH264Level(size);
      EXPECT_TRUE(!IsEmpty(size) && size.width <= 8688 && size.height <= 8688 &&
                  Macroblocks(size) <= 36864)
          << width << 'x' << height;
    }
  }
}

}  // namespace
}  // namespace qTarnel
