#include <gmock/gmock.h>

#include <set>

#include "tests/support/files.h"
#include "tests/video/overlay/overlay_fixture.h"
#include "video/overlay/flash_detect_mgr.h"
#include "video/overlay/name_pic_mgr.h"
#include "video/overlay/watermark.h"

namespace qTarnel {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr int32_t kAnn = 5121;
constexpr int32_t kAnnsScreen = 5122;
constexpr result_t kNoLabel = 0x03AB00A9;

class NameLabels : public overlay_fixture_t {
 protected:
  void SetUp() override {
    overlay_fixture_t::SetUp();
    ASSERT_EQ(names_.Init(), kOk);
  }
  result_t Add(LabelKind kind, const std::string& bitmap, const rect_t& rect) {
    QTN_RETURN_IF_FAILED(
        names_.AddNamePicture(kAnn, kind, {.picture = TextBytes(bitmap), .rect = rect}));
    return names_.ComposeLabel(kAnn, kind);
  }
  // The bytes are no bitmap: a label that is updated must not need them.
  result_t Update(LabelKind kind, const rect_t& rect) {
    return names_.UpdateLabel(kAnn, kind, {.picture = TextBytes("unchanged"), .rect = rect});
  }
  result_t Draw(int32_t channel = kAnn) {
    ClearCanvas();
    return names_.DrawLabel(canvas_, channel, drawn_);
  }

  qtnCNamePicMgr names_{lib_};
  rect_t drawn_{};
};

TEST_F(NameLabels, AreScaledWithTheirAlphaAndFollowTheirRectangle) {
  const std::string left_half_red =
      MakeBitmap({80, 40}, 32, [](point_t at) { return at.x < 40 ? 0xFF000000 | kRed : kRed; });
  ASSERT_EQ(Add(LabelKind::kPlaced, left_half_red, {10, 20, 40, 20}), kOk);
  ASSERT_EQ(Draw(kAnnsScreen), kOk);
  EXPECT_EQ(drawn_, (rect_t{10, 20, 40, 20}));
  EXPECT_EQ(WhereOnCanvas(kRed), (rect_t{10, 20, 20, 20}));

  for (const rect_t& place : {rect_t{600, 340, 40, 20}, rect_t{2, 4, 80, 40}}) {
    ASSERT_EQ(Update(LabelKind::kPlaced, place), kOk);
    ASSERT_EQ(Draw(), kOk);
    EXPECT_EQ(WhereOnCanvas(kRed), (rect_t{place.x, place.y, place.width / 2, place.height}));
  }
  EXPECT_EQ(Draw(kAnn + 1024), kNoLabel);
}

TEST_F(NameLabels, ShowTheKindLastAskedFor) {
  const rect_t place = {0, 0, 20, 10};
  ASSERT_EQ(Add(LabelKind::kPlaced, ColourBitmap({20, 10}, kRed), place), kOk);
  ASSERT_EQ(Add(LabelKind::kPlain, ColourBitmap({20, 10}, kBlue), place), kOk);
  ASSERT_EQ(Update(LabelKind::kPlaced, place), kOk);
  ASSERT_EQ(Draw(), kOk);
  EXPECT_EQ(WhereOnCanvas(kRed), place);

  EXPECT_EQ(names_.UpdateLabel(kAnn, LabelKind::kPlaced, {}), kOk);
  EXPECT_EQ(Draw(), kNoLabel);
  EXPECT_EQ(Update(LabelKind::kAvatar, place), 0x039700A9u);
  names_.SetNamePictureEnabled(kAnn, LabelKind::kPlain, false);
  EXPECT_EQ(Update(LabelKind::kPlain, place), 0x039F00ABu);
}

TEST_F(NameLabels, AreNotMadeOfNothing) {
  const rect_t place = {0, 0, 20, 10};
  ASSERT_EQ(Add(LabelKind::kPlain, ColourBitmap({20, 10}, kRed), place), kOk);
  EXPECT_EQ(Add(LabelKind::kPlain, ColourBitmap({1, 10}, kBlue), place), 0x026900A6u);
  EXPECT_EQ(Update(LabelKind::kPlain, {}), 0x02FF00A5u);
  EXPECT_EQ(Draw(), kNoLabel);
  EXPECT_EQ(Update(LabelKind::kPlain, place), kOk);
  EXPECT_EQ(Add(LabelKind::kPlain, "no bitmap", place), 0x040A00A5u);
  EXPECT_EQ(Draw(), kNoLabel);
}

class TimeStamp : public overlay_fixture_t {
 protected:
  static std::string Ink(const picture_holder_t& overlay) {
    return std::string(
        AsText(BytesAt(overlay.Descriptor().info, overlay.Descriptor().info_length)));
  }
  std::string InkOf(std::string_view text) {
    picture_pair_t rendered;
    EXPECT_EQ(renderer_.RenderTimeStamp(text, rendered), kOk);
    return Ink(rendered.colour);
  }
  bool Shows(int64_t time, std::string_view text) {
    EXPECT_EQ(stamp_.UpdateTimeStamp(time, kCanvasSize), kOk);
    return Ink(stamp_.Text().colour) == InkOf(text);
  }

  qtnCTimeStampWaterMark renderer_{lib_};
  qtnCWaterMarkHelper stamp_{lib_};
};

TEST_F(TimeStamp, HasAGlyphOfItsOwnForEveryCharacter) {
  std::set<std::string> inks;
  for (const char c : std::string_view("0123456789-: ")) {
    inks.insert(InkOf(std::string("2020-09-13 12:26:4") + c));
  }
  EXPECT_EQ(inks.size(), 13u);

  picture_pair_t rendered;
  EXPECT_EQ(renderer_.RenderTimeStamp("12020-09-13 12:26:41", rendered), 0x06B100A6u);
  EXPECT_EQ(renderer_.RenderTimeStamp("2020-09-13T12:26:41", rendered), 0x06B900A8u);
}

TEST_F(TimeStamp, FollowsTheMeetingsClockInItsZone) {
  EXPECT_EQ(stamp_.UpdateTimeStamp(6999, kCanvasSize), kOk);
  EXPECT_FALSE(stamp_.IsActive());

  stamp_.SetClock(1'600'000'000, 5000, 0);
  EXPECT_TRUE(Shows(6999, "2020-09-13 12:26:41"));
  EXPECT_TRUE(stamp_.IsActive());
  stamp_.SetClock(1'600'000'000, 5000, 0);
  EXPECT_TRUE(Shows(7000, "2020-09-13 12:26:42"));

  // Within a second, nothing is rendered again.
  FillPicture(PlanesOfOverlay(stamp_.Text().colour).alpha, kTransparent);
  EXPECT_FALSE(Shows(7999, "2020-09-13 12:26:42"));

  stamp_.SetClock(1'600'000'060, 9000, 480);
  EXPECT_TRUE(Shows(9000, "2020-09-13 20:27:40"));
  stamp_.SetClock(1'600'000'120, 9500, 841);
  EXPECT_TRUE(Shows(9500, "2020-09-13 20:28:40"));

  for (const int64_t time : {INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(KindOf(stamp_.UpdateTimeStamp(time, kCanvasSize)), Kind::kBadSize);
    EXPECT_FALSE(HoldsOverlay(stamp_.Text().colour));
  }
}

TEST_F(TimeStamp, StandsInTheCornerOfACanvasThatHasRoomForIt) {
  stamp_.SetClock(1'600'000'000, 5000, 0);
  for (const extent_t small : {extent_t{240, 360}, extent_t{640, 32}}) {
    EXPECT_EQ(stamp_.UpdateTimeStamp(5000, small), 0x0FF000A6u);
    stamp_.Draw(canvas_);
    EXPECT_TRUE(IsEmpty(SizeOf(FrameOf(canvas_).BoundsOf({255, 128, 128}))));
  }
  ASSERT_EQ(stamp_.UpdateTimeStamp(5000, {255, 33}), kOk);
  EXPECT_EQ(stamp_.Text().colour.Visible(), (rect_t{0, 0, 240, 32}));

  ASSERT_EQ(stamp_.UpdateTimeStamp(5000, kCanvasSize), kOk);
  stamp_.Draw(canvas_);
  const frame_t frame = FrameOf(canvas_);
  EXPECT_EQ(frame.BoundsOf({(kGrey.y + kVideoBlack) / 2, 128, 128}, 1),
            (rect_t{384, 320, 240, 32}));
  const rect_t text = frame.BoundsOf({255, 128, 128}, 40);
  EXPECT_TRUE(Contains({395, 328, 218, 16}, text) && text.width > 210 && text.height > 12);
}

using FlashDetection = overlay_fixture_t;

TEST_F(FlashDetection, GivesASteadiedPictureOnlyWhileTheScreenFlashes) {
  constexpr result_t kNoFlash = 0x0F31006F;
  qtnCFlashDetectMgr flashes(lib_);
  const picture_holder_t screen = canvas_.View({0, 0, 100, 50});
  const auto show = [&](uint8_t luma, int64_t time) {
    FillPicture(screen, {luma, kNoChroma, kNoChroma});
    return flashes.DetectFlash(screen, time);
  };

  int64_t time = 1000;
  EXPECT_EQ(show(16, time), kNoFlash);
  for (int swing = 1; swing < 10; ++swing) show(swing % 2 ? 235 : 16, time += 40);
  ASSERT_EQ(show(16, time += 40), kOk);
  EXPECT_EQ(FrameOf(flashes.Output().colour).BoundsOf({125, 128, 128}, 20), screen.Visible());
  EXPECT_EQ(show(16, time + 2000), kNoFlash);
  EXPECT_EQ(ReadLogs(), "");
}

TEST_F(FlashDetection, LogsOnlyItsFirstThreeFailures) {
  qtnCFlashDetectMgr flashes(lib_);
  const picture_holder_t too_wide = canvas_.View({0, 0, 1000, 50});
  for (int64_t time = 1; time <= 4; ++time) {
    EXPECT_EQ(flashes.DetectFlash(too_wide, time), 0x07A0016Au);
  }
  EXPECT_THAT(ReadLogs(), testing::EndsWith("]-5,3\n"));
}

}  // namespace
}  // namespace qTarnel
