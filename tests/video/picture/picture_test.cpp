#include <gmock/gmock.h>

#include "tests/video/test_pictures.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;

constexpr yuv_colour_t kRed = {81, 90, 240};
constexpr yuv_colour_t kGreen = {145, 54, 34};
constexpr yuv_colour_t kBlue = {41, 240, 110};
constexpr yuv_colour_t kWhite = {235, 128, 128};

constexpr rect_t kBadRects[] = {{-2, 0, 8, 8},  {0, -2, 8, 8}, {58, 0, 8, 8},       {0, 26, 8, 8},
                                {8, 8, -4, -4}, {8, 8, -4, 4}, {INT32_MAX, 0, 8, 8}};

uint8_t* Pixels(const picture_holder_t& picture) { return picture.Descriptor().planes[kPlaneY]; }

rect_t BoundsOf(const picture_holder_t& picture, yuv_colour_t colour) {
  return FrameOf(picture).BoundsOf({colour.y, colour.u, colour.v}, 2);
}

TEST(Picture, IsLaidOutInWholeMacroblocks) {
  picture_holder_t picture = FlatPicture({640, 360}, kBlack);
  EXPECT_EQ(picture.AlignedSize(), (extent_t{640, 368}));
  EXPECT_EQ(picture.Visible(), (rect_t{0, 0, 640, 360}));
  EXPECT_THAT(picture.Descriptor().plane_bytes, ElementsAre(235520, 58880, 58880, 0));
  EXPECT_THAT(picture.Descriptor().strides, ElementsAre(640, 320, 320, 0));
  EXPECT_THAT(FlatPicture({100, 50}, kOpaque, QPK_FORMAT_I400).Descriptor().plane_bytes,
              ElementsAre(7168, 0, 0, 0));

  EXPECT_EQ(AllocPlanes(picture, QPK_FORMAT_I420, {16, 16}), 0x012000A5u);
  picture = {};
  EXPECT_EQ(AllocPlanes(picture, QPK_FORMAT_BGRA, {16, 16}), 0x012600A7u);
  for (const extent_t size : {extent_t{0, 16}, {-64, -64}, {65536, 65536}, {INT32_MAX, 2}}) {
    EXPECT_EQ(AllocPlanes(picture, QPK_FORMAT_I420, size), 0x012E0077u);
  }
}

TEST(Picture, ACopiedSlotHasItsOwnInformationBlock) {
  overlay_slot_t copy;
  {
    overlay_slot_t slot;
    slot.info.display = {1, 2, 3, 4};
    slot.AttachInfo();
    copy = slot;
  }
  ASSERT_EQ(copy.colour.Info(), &copy.info);
  EXPECT_EQ(copy.info.display, (rect_t{1, 2, 3, 4}));
}

TEST(Picture, CopiesAndFillsOnlyWhatLiesInside) {
  const picture_holder_t canvas = FlatPicture({64, 32}, kBlue);
  const picture_holder_t red = FlatPicture({64, 32}, kRed);
  for (const rect_t& rect : kBadRects) {
    const rect_t inside = RectOf(SizeOf(rect));
    EXPECT_EQ(KindOf(FillPicture(canvas.View(rect), kRed)), Kind::kBadSize);
    EXPECT_EQ(KindOf(CopyRegion(canvas, rect, red, inside)), Kind::kBadSize);
    EXPECT_EQ(KindOf(CopyRegion(canvas, inside, red, rect)), Kind::kBadSize);
  }
  EXPECT_EQ(CopyRegion(canvas, {0, 0, 8, 8}, red, {0, 0, 8, 6}), 0x00D000A6u);
  EXPECT_EQ(CopyPicture(canvas, FlatPicture({64, 32}, kOpaque, QPK_FORMAT_I400)), 0x016900A7u);
  EXPECT_EQ(FrameOf(canvas).i420, FrameOf(FlatPicture({64, 32}, kBlue)).i420);

  EXPECT_EQ(CopyRegion(canvas, {56, 24, 8, 8}, red, {2, 2, 8, 8}), kOk);
  EXPECT_EQ(FillPicture(canvas.View({2, 4, 6, 10}), kGreen), kOk);
  EXPECT_EQ(BoundsOf(canvas, kRed), (rect_t{56, 24, 8, 8}));
  EXPECT_EQ(BoundsOf(canvas, kGreen), (rect_t{2, 4, 6, 10}));
}

TEST(PicturePool, HandsOutTheSmallestFreePictureThatFits) {
  picture_pool_t pool;
  picture_holder_t large = pool.Get(QPK_FORMAT_I420, {128, 128});
  picture_holder_t medium = pool.Get(QPK_FORMAT_I420, {64, 64});
  const uint8_t* const large_pixels = Pixels(large);
  const uint8_t* const medium_pixels = Pixels(medium);
  large = medium = {};

  const picture_holder_t view = pool.Get(QPK_FORMAT_I400, {40, 20}).View({2, 2, 4, 4});
  EXPECT_EQ(Pixels(view), medium_pixels);
  EXPECT_EQ(view.Format(), QPK_FORMAT_I400);
  EXPECT_EQ(view.AlignedSize(), (extent_t{48, 32}));
  EXPECT_EQ(Pixels(pool.Get(QPK_FORMAT_I400, {40, 20})), large_pixels);
  EXPECT_NE(Pixels(pool.Get(QPK_FORMAT_I420, {128, 130})), large_pixels);
  EXPECT_FALSE(pool.Get(QPK_FORMAT_BGRA, {16, 16}).HasPlanes());
}

class PictureOps : public with_module_t {
 protected:
  picture_holder_t canvas_ = FlatPicture({64, 32}, kBlue);
};

TEST_F(PictureOps, FitsASourceAndFillsWhatItLeaves) {
  const compose_params_t params = {.fill = true, .colour = kGreen};
  const rect_t tile = {8, 2, 48, 24};
  const auto covered = [&](extent_t size, Stretch stretch) {
    EXPECT_EQ(CompositePicture(context_, canvas_, {FlatPicture(size, kRed)}, tile, params, stretch),
              kOk);
    return BoundsOf(canvas_, kRed);
  };
  EXPECT_EQ(covered({128, 96}, Stretch::kYes), (rect_t{16, 2, 32, 24}));
  EXPECT_EQ(BoundsOf(canvas_, kGreen), tile);
  EXPECT_EQ(covered({128, 72}, Stretch::kYes), tile);
  EXPECT_EQ(covered({128, 72}, Stretch::kNo), (rect_t{10, 2, 42, 24}));
  EXPECT_EQ(covered({24, 24}, Stretch::kNo), (rect_t{20, 2, 24, 24}));
  EXPECT_TRUE(IsEmpty(SizeOf(covered({2, 400}, Stretch::kNo))));
}

TEST_F(PictureOps, ReadsTheRecordedFitModeAndAlignment) {
  constexpr uint32_t kOwnSizeAtTopRight = 3 << 2 | 1 << 5 | 2 << 7;
  ASSERT_EQ(CompositePicture(context_, canvas_, {FlatPicture({8, 6}, kRed)}, canvas_.Visible(),
                             {.flags = {kOwnSizeAtTopRight}}),
            kOk);
  EXPECT_EQ(BoundsOf(canvas_, kRed), (rect_t{56, 0, 8, 6}));
}

// The alpha picture has wider margins than the colour picture, as a bitmap's has.
TEST_F(PictureOps, TurnsAPictureTogetherWithItsAlpha) {
  picture_pair_t source = {FlatPicture({20, 12}, kRed),
                           FlatPicture({20, 12}, kTransparent, QPK_FORMAT_I400)};
  source.colour.SetAlignedSize({20, 12});
  FillPicture(source.colour.View({0, 0, 4, 2}), kGreen);
  FillPicture(source.alpha.View({0, 0, 8, 6}), kOpaque);

  const struct {
    qpkRotation rotation;
    rect_t tile, red, green;
  } cases[] = {
      {QPK_ROTATION_0, {0, 0, 20, 12}, {0, 0, 8, 6}, {0, 0, 4, 2}},
      {QPK_ROTATION_90, {0, 0, 12, 20}, {6, 0, 6, 8}, {10, 0, 2, 4}},
      {QPK_ROTATION_180, {0, 0, 20, 12}, {12, 6, 8, 6}, {16, 10, 4, 2}},
      {QPK_ROTATION_270, {0, 0, 12, 20}, {0, 12, 6, 8}, {0, 16, 2, 4}},
  };
  for (const auto& c : cases) {
    FillWholePicture(context_, canvas_, kBlue);
    const compose_params_t params = {.rotation = c.rotation, .transparency = {QTN_BLEND_ALPHA}};
    ASSERT_EQ(CompositePicture(context_, canvas_, source, c.tile, params), kOk);
    EXPECT_EQ(BoundsOf(canvas_, kRed), c.red) << c.rotation;
    EXPECT_EQ(BoundsOf(canvas_, kGreen), c.green) << c.rotation;
  }
}

TEST_F(PictureOps, BlendsByAlphaOnlyWhenAskedTo) {
  const picture_pair_t white = {FlatPicture({16, 16}, kWhite),
                                FlatPicture({16, 16}, kOpaque, QPK_FORMAT_I400)};
  ASSERT_EQ(AlphaOpInPlace(context_, AlphaFill::kScale, white.alpha, 0.5F), kOk);
  EXPECT_EQ(PlacePicture(context_, canvas_.View({0, 0, 8, 8}), white, {QTN_BLEND_ALPHA}), kOk);
  EXPECT_EQ(PlacePicture(context_, canvas_.View({8, 0, 8, 8}), white, {QTN_BLEND_OPAQUE}), kOk);
  EXPECT_EQ(FillRect(context_, canvas_, {QTN_BLEND_ALPHA, AlphaFill::kScale, 0.2F}, {16, 0, 8, 8},
                     kBlack),
            kOk);

  EXPECT_EQ(BoundsOf(canvas_, {138, 184, 119}), (rect_t{0, 0, 8, 8}));
  EXPECT_EQ(BoundsOf(canvas_, kWhite), (rect_t{8, 0, 8, 8}));
  // A fifth of the way from blue (41, 240, 110) to black (16, 128, 128).
  EXPECT_EQ(BoundsOf(canvas_, {36, 218, 114}), (rect_t{16, 0, 8, 8}));
  EXPECT_EQ(AlphaOpInPlace(context_, AlphaFill{2}, white.alpha, 1), 0x04A400A7u);
  EXPECT_EQ(AlphaOpInPlace(context_, AlphaFill::kScale, white.colour, 1), 0x048A00A8u);
}

TEST_F(PictureOps, RefusesRectanglesOutsideTheirPictures) {
  const picture_holder_t red = FlatPicture({64, 32}, kRed);
  const compose_params_t params = {.fill = true, .colour = kGreen};
  for (const rect_t& rect : kBadRects) {
    EXPECT_EQ(KindOf(FillRect(context_, canvas_, {}, rect, kRed)), Kind::kBadSize);
    EXPECT_EQ(KindOf(PlacePicture(context_, canvas_.View(rect), {red}, {})), Kind::kBadSize);
    EXPECT_EQ(KindOf(PlacePicture(context_, canvas_, {red.View(rect)}, {})), Kind::kBadSize);
    EXPECT_EQ(KindOf(CompositePicture(context_, canvas_, {red}, rect, params)), Kind::kBadSize);
  }
  EXPECT_EQ(KindOf(CompositePicture(context_, canvas_, {red.View({58, 0, 8, 8})}, canvas_.Visible(),
                                    params)),
            Kind::kBadSize);
  EXPECT_EQ(FrameOf(canvas_).i420, FrameOf(FlatPicture({64, 32}, kBlue)).i420);
}

}  // namespace
}  // namespace qTarnel
