/*
 * Tests the video processor's conversion, scaling, rotation, blending, masks, second streams and
 * flash steadying. Most inputs are flat or simply painted frames, so that a result can be checked
 * as a rectangle of one colour or as a few luma values. What an operation depends on, such as a
 * rotation or a time, is set on the processor before the call that uses it. Masks and second
 * streams come through a test decoder, whose picture is then handed to the processor.
 */
#include "tests/codec/module_objects.h"
#include "tests/support/stream_extras.h"

namespace qTarnel {
namespace {

constexpr extent_t kSize = {320, 180};

class CodecVpp : public testing::Test {
 protected:
  // `out` is a copy, so the module can change the caller's pixels through its planes but not the
  // caller's description of them.
  qpkResult Control(qpkVppControl code, const void* in, qpkPicture out) {
    qpkPicture* address = &out;
    return vpp_->Control(code, in, &address);
  }

  qpkResult Process(qpkVppFeature feature, const qpkPicture& in, qpkPicture out) {
    return vpp_->Process(feature, &in, &out);
  }

  // What a viewer gets to see of a screen.
  frame_t Shown(frame_t screen, int64_t time_ms) {
    const qpkPicture picture = Describe(screen);
    uint32_t flashing = 0;
    qpkFlashAnswer answer = {&flashing};
    // The time goes in ahead of the query, and only a screen that the query calls flashing is
    // processed. Any other is returned as it came, so a test can compare it byte for byte.
    EXPECT_EQ(vpp_->GetOption(QPK_VPP_FLASH, nullptr, &time_ms), QPK_OK);
    EXPECT_EQ(vpp_->Control(QPK_VPP_FLASH_QUERY, &picture, &answer), QPK_OK);
    if (flashing == 0) return screen;
    frame_t steadied = FlatFrame(screen.size, kGreen);
    EXPECT_EQ(Process(QPK_VPP_FLASH, picture, Describe(steadied)), QPK_OK);
    return steadied;
  }

  // gtest builds a new fixture for each test, so no option or flash history carries over from one
  // to the next.
  const module_ptr_t<qpkIVpp> vpp_ = MakeVpp();
};

TEST_F(CodecVpp, ConvertsPackedRowsStoredEitherWayUp) {
  for (const int pixel_bytes : {3, 4}) {
    std::vector<uint8_t> pixels(2 * 4 * pixel_bytes);
    for (int i = 0; i < 8; ++i) pixels[i * pixel_bytes + (i < 4 ? 0 : 2)] = 255;  // blue, then red
    // The first plane points at the last stored row, 18 or 24 bytes in, and the negative stride
    // walks back from there. The red rows, stored last, are thus the top of the picture. In BGRA
    // the fourth byte stays 0, and the colours must come out all the same.
    const qpkPicture bottom_up = {.planes = {&pixels[2 * 3 * pixel_bytes]},
                                  .aligned_width = 2,
                                  .aligned_height = 4,
                                  .visible = {0, 0, 2, 4},
                                  .strides = {-2 * pixel_bytes},
                                  .format = pixel_bytes == 3 ? QPK_FORMAT_BGR888 : QPK_FORMAT_BGRA};
    frame_t frame = FlatFrame({8, 8}, kGreen);
    qpkPicture region = Describe(frame);
    // The 2x4 picture goes into the middle of the frame, so red is due in rows 2 and 3 and blue in
    // rows 4 and 5, both from column 4.
    region.visible = {4, 2, 2, 4};
    ASSERT_EQ(Process(QPK_VPP_CONVERT, bottom_up, region), QPK_OK);
    EXPECT_EQ(frame.BoundsOf(YuvOf(kRed), 1), (rect_t{4, 2, 2, 2}));
    EXPECT_EQ(frame.BoundsOf(YuvOf(kBlue), 1), (rect_t{4, 4, 2, 2}));
  }
}

TEST_F(CodecVpp, ScalesNearlyAsFfmpegDoes) {
  const auto render = [](extent_t size) {
    return RenderFrames("testsrc2=s=640x360", size, 1).at(0);
  };
  frame_t source = render({640, 360});
  // The source shrinks by 2.5 and by about 1.54, neither a whole number. Two scalers need not
  // round alike, hence a PSNR bound: 40 dB at a peak of 255 is a root mean square error of about
  // 2.55.
  for (const extent_t size : {extent_t{256, 144}, {416, 234}}) {
    frame_t scaled = FlatFrame(size, kBlack);
    ASSERT_EQ(Process(QPK_VPP_SCALE, Describe(source), Describe(scaled)), QPK_OK);
    EXPECT_GT(Psnr(scaled, render(size)), 40) << size.width;
  }
}

TEST_F(CodecVpp, RotatesClockwise) {
  frame_t source = FlatFrame({32, 16}, kBlack);
  Paint(source, {0, 0, 8, 4}, kRed);
  // The red 8x4 corner starts at the top left. A quarter turn clockwise makes it 4x8 at the top
  // right, x = 16 - 4 = 12; a half turn puts it at 32 - 8 = 24, 16 - 4 = 12; three quarters put it
  // at the bottom left, y = 32 - 8 = 24.
  const std::tuple<qpkRotation, extent_t, rect_t> cases[] = {
      {QPK_ROTATION_90, {16, 32}, {12, 0, 4, 8}},
      {QPK_ROTATION_180, {32, 16}, {24, 12, 8, 4}},
      {QPK_ROTATION_270, {16, 32}, {0, 24, 4, 8}}};
  for (const auto& [rotation, size, corner] : cases) {
    frame_t turned = FlatFrame(size, kBlue);
    ASSERT_EQ(vpp_->SetOption(QPK_VPP_ROTATE, &rotation), QPK_OK);
    ASSERT_EQ(Process(QPK_VPP_ROTATE, Describe(source), Describe(turned)), QPK_OK);
    EXPECT_EQ(turned.BoundsOf(YuvOf(kRed)), corner);
  }
}

TEST_F(CodecVpp, BlendsThroughAScaledAlpha) {
  frame_t opaque = {{16, 16}, std::string(16 * 24, '\xFF')};
  qpkPicture alpha = DescribeLuma(opaque);
  const float quarter = 0.25F;
  // The alpha is scaled in place, input and output being the same picture: 255 * 0.25 is about 64.
  const qpkAlphaScaleInput input = {&alpha, &quarter};
  qpkAlphaScaleOutput output = {&alpha};
  ASSERT_EQ(vpp_->Execute(QPK_VPP_PICTURES, QPK_VPP_SCALE_ALPHA, &input, &output), QPK_OK);

  frame_t red = FlatFrame({16, 16}, kRed);
  frame_t blue = FlatFrame({16, 16}, kBlue);
  frame_t mixed = FlatFrame({16, 16}, kGreen);
  const qpkAlphaBlend blend = {Describe(red), alpha, Describe(blue)};
  ASSERT_EQ(Control(QPK_VPP_ALPHA_BLEND, &blend, Describe(mixed)), QPK_OK);
  // A quarter of red is 0x40 and three quarters of blue 0xBF. The bounds are the whole frame, so
  // no green may be left.
  EXPECT_EQ(mixed.BoundsOf(YuvOf(0x4000BF), 2), (rect_t{0, 0, 16, 16}));
}

TEST_F(CodecVpp, RefusesWhatDoesNotFitAndWritesNothing) {
  frame_t source = FlatFrame({16, 16}, kRed);
  frame_t target = FlatFrame({16, 16}, kBlue);
  const std::function<void(qpkPicture&)> faults[] = {
      [](qpkPicture& picture) { picture.visible.x = -2; },
      [](qpkPicture& picture) { picture.visible.y = 1; },
      [](qpkPicture& picture) {
        // x + width is past INT32_MAX here, so a bounds check that adds in 32 bits would overflow.
        picture.visible = {INT32_MAX, 0, 16, 16};
      },
      [](qpkPicture& picture) { picture.visible.width = 0; },
      [](qpkPicture& picture) { picture.strides[2] = 7; },
      [](qpkPicture& picture) { picture.planes[1] = nullptr; },
      [](qpkPicture& picture) { picture.format = QPK_FORMAT_I400; }};
  for (const auto& fault : faults) {
    for (const qpkVppFeature feature : {QPK_VPP_SCALE, QPK_VPP_ROTATE}) {
      // Each fault is put into the source alone and then into the target alone.
      for (const int faulty : {0, 1}) {
        qpkPicture pictures[] = {Describe(source), Describe(target)};
        fault(pictures[faulty]);
        EXPECT_EQ(Process(feature, pictures[0], pictures[1]), QPK_ERROR_GEOMETRY);
      }
    }
  }
  // The target is shared by all the calls above, so a single write by any of them would show here.
  EXPECT_EQ(target.i420, FlatFrame({16, 16}, kBlue).i420);
}

TEST_F(CodecVpp, GivesAStreamsMaskAtThePicturesSize) {
  test_decoder_t decoder;
  const auto decode = [&](extent_t size) {
    const auto left_half = [=](point_t at) -> uint8_t { return at.x < size.width / 2 ? 200 : 0; };
    return decoder.Decode(WithMask(size, left_half, ColourClip(kRed).frames[0].bytes));
  };
  ASSERT_EQ(decode(kSize), QPK_OK);
  ASSERT_NE(decoder.info.alpha, nullptr);
  // Columns 159 and 160 lie on either side of the mask's edge, so a shift by one pixel would fail.
  EXPECT_EQ(decoder.info.alpha->planes[0][159], 200);
  EXPECT_EQ(decoder.info.alpha->planes[0][160], 0);

  // At a size other than the picture's, the decoder only reports that there is a mask, and the
  // processor has to scale it.
  ASSERT_EQ(decode({32, 18}), QPK_OK);
  ASSERT_TRUE(decoder.info.alpha == nullptr && decoder.info.extras->has_mask);
  frame_t alpha = FlatFrame(kSize, kWhite);
  ASSERT_EQ(Control(QPK_VPP_EXTRACT_ALPHA, &decoder.picture, DescribeLuma(alpha)), QPK_OK);
  // Scaling up from 32 columns may blur the edge at 160, so the columns read are 10 to each side
  // of it. Row 179 is the last, which shows that the full height was written.
  EXPECT_EQ(alpha.At({150, 179}).y, 200);
  EXPECT_EQ(alpha.At({170, 179}).y, 0);
}

TEST_F(CodecVpp, DrawsASecondStreamAlikeWhenMergedAndWhenCutAndBlended) {
  constexpr rect_t kPlace = {100, 40, 90, 120};
  const auto left_half = [](point_t at) -> uint8_t { return at.x < 160 ? 255 : 0; };
  test_decoder_t second;
  ASSERT_EQ(second.Decode(
                WithPlace(kPlace, WithMask(kSize, left_half, ColourClip(kRed).frames[0].bytes))),
            QPK_OK);
  const auto draw = [&](frame_t& main, qpkVppControl code, const qpkPicture& out) {
    const qpkPicture picture = Describe(main);
    const qpkRotation rotation = QPK_ROTATION_90;
    // `picture` is local to this lambda, so both options are set anew for each draw.
    vpp_->SetOption(QPK_VPP_MAIN_PICTURE, &picture);
    vpp_->SetOption(QPK_VPP_SECOND_STREAM_ROTATION, &rotation);
    return Control(code, &second.picture, out);
  };

  frame_t main = FlatFrame(kSize, kBlue);
  frame_t merged = FlatFrame(kSize, kGreen);
  ASSERT_EQ(draw(main, QPK_VPP_MERGE_SECOND_STREAM, Describe(merged)), QPK_OK);
  // Turned clockwise, the mask's left half becomes the top half: 60 of the place's 120 rows.
  EXPECT_EQ(merged.BoundsOf(YuvOf(kRed)), (rect_t{100, 40, 90, 60}));

  const int64_t area = Area(SizeOf(kPlace));
  // The place has 10800 pixels. XYUV takes two full planes and two quarter ones, 27000 bytes, so
  // the chroma planes that Describe put at 10800 and 13500 move to 21600 and 24300.
  frame_t buffer = {SizeOf(kPlace), std::string(area * 5 / 2, '\0')};
  qpkPicture overlay = Describe(buffer);
  overlay.format = QPK_FORMAT_XYUV;
  overlay.plane_bytes[0] = area;
  overlay.planes[1] += area;
  overlay.planes[2] += area;
  ASSERT_EQ(draw(main, QPK_VPP_CUT_SECOND_STREAM, overlay), QPK_OK);
  qpkPicture region = Describe(main);
  region.visible = kPlace;
  ASSERT_EQ(Process(QPK_VPP_BLEND, overlay, region), QPK_OK);
  // This also needs the merge and the cut to have left `main` alone, as the blend is drawn onto
  // it.
  EXPECT_TRUE(main.i420 == merged.i420);

  // The place reaches to column 190 and row 160, beyond a 160x90 picture.
  frame_t too_small = FlatFrame({160, 90}, kBlue);
  EXPECT_EQ(draw(too_small, QPK_VPP_CUT_SECOND_STREAM, overlay), QPK_ERROR_GEOMETRY);
}

TEST_F(CodecVpp, SteadiesAFlashFromItsFourthSwingUntilItHasEnded) {
  // The screen changes every 4 frames, at 4, 8, 12 and 16, so the fourth swing is frame 16. The
  // last is at 56, after which it stays black.
  const auto luma = [](int frame) { return frame < 60 && frame / 4 % 2 == 1 ? kWhite : kBlack; };
  for (int i = 0; i < 80; ++i) {
    const int shown = Shown(FlatFrame(kSize, luma(i)), i * 40).At({10, 10}).y;
    // Frames 61 to 75 are not checked, which leaves the processor time to return to the true
    // picture.
    if (i >= 16 && i <= 60) {
      EXPECT_NEAR(shown, 125, 20) << i;
    } else if (i < 16 || i > 75) {
      EXPECT_EQ(shown, YuvOf(luma(i)).y) << i;
    }
  }
}

TEST_F(CodecVpp, LeavesAloneWhatIsNoFlash) {
  // At 40 ms a frame, the slides change every 400 ms. The sign covers 2000 of 57600 pixels, about
  // 3.5%.
  const struct {
    const char* name;
    int frames_a_swing;
    uint32_t dark;
    rect_t area;
    int screens;
  } cases[] = {{"slides", 10, kBlack, RectOf(kSize), 1},
               {"a faint flicker", 1, 0xF6F6F6, RectOf(kSize), 1},
               {"a small blinking sign", 2, kBlack, {0, 0, 50, 40}, 1},
               {"a light screen beside a dark one", 1, kBlack, RectOf(kSize), 2}};
  for (const auto& test : cases) {
    for (int i = 0; i < 50; ++i) {
      frame_t screen = FlatFrame(kSize, kWhite);
      if (i / test.frames_a_swing % 2 == 1) Paint(screen, test.area, test.dark);
      // With two screens, frames 0 and 1 both have time 0 and frames 2 and 3 time 40, so white and
      // black are there at once rather than in turn. Times start again from 0 with each case, on
      // the same processor.
      ASSERT_TRUE(Shown(screen, i / test.screens * 40).i420 == screen.i420) << test.name << i;
    }
  }
}

}  // namespace
}  // namespace qTarnel
