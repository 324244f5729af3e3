/*
 * Checks the output size and the tile rectangles that the index works out for recorded layouts. A
 * test writes key frames, layouts, options and markers into a scanned_script_t, and its first At()
 * or Segment() call scans them, so the script has to be complete before the first expectation.
 * Tiles are compared exactly and in the order of the layout's entries.
 */
#include <gmock/gmock.h>

#include "tarnel/recorder.h"
#include "tests/recording/index/scanned_script.h"

namespace qTarnel {
namespace {

using rects_t = std::vector<rect_t>;

rects_t Rects(const index_record_t& layout) {
  rects_t rects;
  for (const layout_entry_t& tile : layout.entries) rects.push_back(tile.rect);
  return rects;
}

// The size of the camera picks one of a few output sizes, and a small excess is enough for the
// next: 1282 by 720 is two pixels wider than 1280 and gives 1920 by 1080. In a gallery the count
// matters too: with the same 640 by 360 cameras, 25 tiles stay at 1280 by 720 and the 26th moves
// the output to 1920 by 1080.
TEST(Planner, CamerasGetAUsualSizeThatGrowsForAGallery) {
  const struct {
    uint32_t kind;
    int32_t cameras;
    extent_t camera;
    extent_t output;
  } kCases[] = {{QTN_LAYOUT_SPEAKER, 1, {320, 180}, {640, 360}},
                {QTN_LAYOUT_SPEAKER, 1, {640, 480}, {1280, 720}},
                {QTN_LAYOUT_SPEAKER, 1, {1282, 720}, {1920, 1080}},
                {QTN_LAYOUT_GALLERY, 25, {640, 360}, {1280, 720}},
                {QTN_LAYOUT_GALLERY, 26, {640, 360}, {1920, 1080}}};
  for (const auto& c : kCases) {
    scanned_script_t script;
    script.KeyFrame(1000, QTN_MEDIA_H264, 1024, c.camera);
    script.Layout(1000, c.kind, CameraColumn(c.cameras));
    // No background is set, so the video area starts at the origin and covers the whole output.
    EXPECT_EQ(script.At(1000).video_area, RectOf(c.output)) << c.cameras << " " << c.camera.width;
  }
}

// Three tiles of 416 fill 1248 of the 1280 pixels, which leaves a margin of 16 on each side. Two
// rows of 234 take 468 of 720, so the first starts at 126. The last row holds two tiles, 832 wide,
// and starts at (1280 - 832) / 2 = 224.
TEST(Planner, AGalleryOfFiveCentresItsLastRow) {
  scanned_script_t script;
  script.Layout(1000, QTN_LAYOUT_GALLERY, CameraColumn(5));
  EXPECT_EQ(Rects(script.At(1000)), (rects_t{{16, 126, 416, 234},
                                             {432, 126, 416, 234},
                                             {848, 126, 416, 234},
                                             {224, 360, 416, 234},
                                             {640, 360, 416, 234}}));
}

TEST(Planner, ArrangesThumbnailsAroundASharedScreen) {
  const struct {
    const char* name;
    uint32_t options;
    extent_t screen;
    std::vector<qtnChannelInfo> tiles;
    int32_t kind;
    // Thumbnails beside the screen widen the output by their 224 pixels: 1280 becomes 1504 and
    // 1920 becomes 2144. Laid over the screen they leave the output at the screen's size. A screen
    // of 7680 by 4320 is reduced to 4096 by 2304, which keeps its shape.
    extent_t output;
    // The screen comes first, then the thumbnails. Over a screen of 1920 the column starts at 1920
    // - 224 = 1696. On a screen 360 high only two of three thumbnails of 126 fit, as the third
    // would end at 378.
    rects_t rects;
  } kCases[] = {{"in a column beside it",
                 0,
                 {1280, 720},
                 ScreenAnd(CameraColumn(2)),
                 2,
                 {1504, 720},
                 {{0, 0, 1280, 720}, {1280, 0, 224, 126}, {1280, 126, 224, 126}}},
                {"over a screen as wide as a camera can be",
                 0,
                 {1920, 1080},
                 ScreenAnd(CameraColumn(1)),
                 2,
                 {1920, 1080},
                 {{0, 0, 1920, 1080}, {1696, 0, 224, 126}}},
                {"never over it",
                 QTN_OPTION_SHARE_BESIDE_VIDEO,
                 {1920, 1080},
                 ScreenAnd(CameraColumn(1)),
                 3,
                 {2144, 1080},
                 {{0, 0, 1920, 1080}, {1920, 0, 224, 126}}},
                {"none to put beside it",
                 QTN_OPTION_SHARE_BESIDE_VIDEO,
                 {1280, 720},
                 ScreenAnd({}),
                 3,
                 {1280, 720},
                 {{0, 0, 1280, 720}}},
                {"not at all",
                 QTN_OPTION_SHARE_ONLY,
                 {1280, 720},
                 ScreenAnd(CameraColumn(2)),
                 2,
                 {1280, 720},
                 {{0, 0, 1280, 720}}},
                {"where the host anchored them",
                 0,
                 {1280, 720},
                 ScreenAnd(CameraColumn(1, {320, 180}, 1001), QTN_TILE_ANCHOR),
                 2,
                 {1280, 720},
                 {{0, 0, 1280, 720}, {960, 0, 320, 180}}},
                {"side by side when the host has them clear of it",
                 0,
                 {1280, 720},
                 ScreenAnd(CameraColumn(1, {320, 180}, 1281), QTN_TILE_ANCHOR),
                 4,
                 {1504, 720},
                 {{0, 0, 1280, 720}, {1280, 0, 224, 126}}},
                {"only those that fit",
                 0,
                 {640, 360},
                 ScreenAnd(CameraColumn(3), QTN_TILE_ANCHOR, {0, 0, 640, 360}),
                 2,
                 {640, 360},
                 {{0, 0, 640, 360}, {0, 0, 224, 126}, {0, 126, 224, 126}}},
                {"on a screen too large for H.264",
                 0,
                 {7680, 4320},
                 ScreenAnd({}),
                 2,
                 {4096, 2304},
                 {{0, 0, 4096, 2304}}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    scanned_script_t script;
    script.Options(c.options);
    script.Layout(1000, QTN_LAYOUT_SHARE_THUMBNAILS, c.tiles);
    // The key frame is written after the layout of the same time, and its size, not the area of
    // the tile, decides the output: the largest screen here has a tile of only 1280 by 720.
    script.KeyFrame(1000, QTN_MEDIA_SHARE, kScreen, c.screen);
    EXPECT_EQ(script.At(1000).kind, c.kind);
    EXPECT_EQ(script.Segment().OutSize(), c.output);
    EXPECT_EQ(Rects(script.At(1000)), c.rects);
  }
}

TEST(Planner, AGalleryStripShrinksUntilTheScreenHasRoom) {
  scanned_script_t script;
  script.KeyFrame(1000, QTN_MEDIA_SHARE, kScreen, {1280, 720});
  script.Layout(1000, QTN_LAYOUT_SHARE_GALLERY, ScreenAnd(CameraColumn(20, {640, 360})));
  script.Layout(2000, QTN_LAYOUT_SHARE_GALLERY, ScreenAnd({}));
  script.Layout(3000, QTN_LAYOUT_SHARE_GALLERY, CameraColumn(2));

  const index_record_t strip = script.At(1000);
  // Twenty cameras and the screen. The test stops here on another count, because entries[20] is
  // read below.
  ASSERT_EQ(strip.count, 21);
  EXPECT_EQ(strip.side_width, 1280);
  // The strip takes 1280 of the 1920 pixels, and a gap of 8 leaves the screen 640 - 8 = 632.
  EXPECT_EQ(strip.entries[0].rect, (rect_t{0, 0, 632, 1080}));
  EXPECT_EQ(strip.entries[1].rect, (rect_t{640, 90, 320, 180}));
  // Four tiles of 320 fill a row of the strip, so twenty make five rows, 900 high, starting at
  // (1080 - 900) / 2 = 90. The last tile lies at 640 + 3 * 320 = 1600 and 90 + 4 * 180 = 810.
  EXPECT_EQ(strip.entries[20].rect, (rect_t{1600, 810, 320, 180}));
  EXPECT_EQ(Rects(script.At(2000)), (rects_t{{0, 0, 1920, 1080}}));
  EXPECT_EQ(script.At(3000).kind, 1);
}

TEST(Planner, ABackgroundGrowsTheOutputUntilItsPlaceHoldsTheSpeaker) {
  scanned_script_t script;
  script.KeyFrame(1000, QTN_MEDIA_H264, 1024, {1280, 720});
  script.Background(1000, {1920, 1080}, {480, 270, 960, 540});
  script.Layout(1000, QTN_LAYOUT_SPEAKER, CameraColumn(1));
  script.Marker(kResumeMarker, 5000);
  script.Layout(5000, QTN_LAYOUT_SPEAKER, CameraColumn(1));

  // The speaker needs 1280 by 720, but the place in the background is only 960 by 540. Everything
  // grows by 4/3: 1920 by 1080 becomes 2560 by 1440, and the place moves from (480, 270) to (640,
  // 360).
  EXPECT_EQ(script.Segment().OutSize(), (extent_t{2560, 1440}));
  EXPECT_EQ(script.At(1000).video_area, (rect_t{640, 360, 1280, 720}));
  // Tiles are measured from the corner of the video area, not from that of the output.
  EXPECT_EQ(Rects(script.At(1000)), (rects_t{{0, 0, 1280, 720}}));
  EXPECT_NE(GetTimedValueAt(script.Segment().backgrounds, 4999), nullptr);
  // The resume marker ends the background. The output keeps its size, so the later layout fills
  // all of it.
  EXPECT_EQ(GetTimedValueAt(script.Segment().backgrounds, 5000), nullptr);
  EXPECT_EQ(script.At(5000).video_area, (rect_t{0, 0, 2560, 1440}));
}

}  // namespace
}  // namespace qTarnel
