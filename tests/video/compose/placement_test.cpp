/*
 * Checks the arithmetic that puts pictures, cursors, thumbnails and sub-tiles on the canvas,
 * without decoding or drawing anything. A fitted picture gives a placement, through which points
 * of that picture are then mapped. Tiles are placed one by one, with a placer that carries the
 * screen's scale over to its thumbnails, while sub-tiles are worked out as a group from fractions
 * of their container.
 */
#include "video/compose/placement.h"

#include <gmock/gmock.h>

#include "video/compose/sub_tiles.h"
#include "video/compose/tile_placer.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;

constexpr int32_t kHalf = QTN_WHOLE_CONTAINER / 2;
constexpr int32_t kWhole = QTN_WHOLE_CONTAINER;

TEST(Placement, MapsAnOriginThroughAFittedPicture) {
  // 1600 x 800 in 800 x 600 at (10, 20): halved, and 100 lines down.
  const placement_t placement =
      ComputePlacement({1600, 800}, {10, 20, 800, 600}, Scaling::kFitAspect);
  EXPECT_EQ(placement, (placement_t{{10, 120}, 512, 512}));

  // The scale 512 is one half here, so x is 302 / 2 + 10 = 161, lowered to the even 160, and y is
  // 100 / 2 + 120 = 170. The size is not scaled, and 160 + 50 = 210 just fits the bounds.
  rect_t rect = {302, 100, 50, 40};
  EXPECT_TRUE(MapRectOrigin(rect, placement, {0, 0, 210, 210}));
  EXPECT_EQ(rect, (rect_t{160, 170, 50, 40}));

  rect = {INT32_MAX, INT32_MIN, INT32_MAX, 1};
  EXPECT_FALSE(MapRectOrigin(rect, {{8, 8}, 1 << 22, 1 << 22}, {0, 0, 8192, 4608}));
  rect = {2, 2, 2, 2};
  EXPECT_FALSE(MapRectOrigin(rect, {}, {0, 0, 100, 100}));
}

// Results are relative to the bounds: x = 730 is pulled back to 100 + 640 - 32 = 708, which is 608
// from the left edge.
TEST(Placement, KeepsACursorOnItsScreen) {
  constexpr rect_t kBounds = {100, 100, 640, 360};
  const struct {
    rect_t cursor;
    std::optional<point_t> expected;
  } cases[] = {
      {{90, 150, 32, 32}, point_t{0, 50}},
      {{730, 110, 32, 32}, point_t{608, 10}},
      {{200, 425, 32, 32}, point_t{100, 325}},  // its last macroblock passes line 360
      {{68, 150, 32, 32}, {}},                  // only touches
      {{100, 100, 700, 32}, {}},
      {{200, 200, -4, -4}, {}},
      {{INT32_MIN, 100, INT32_MAX, INT32_MAX}, {}},
  };
  for (auto [cursor, expected] : cases) {
    SCOPED_TRACE(cursor.x);
    ASSERT_EQ(ClampCursorRect(kBounds, cursor), expected.has_value());
    if (expected) {
      EXPECT_EQ(OriginOf(cursor), *expected);
    }
  }
}

TEST(Placement, AnchoredThumbnailsMoveTogetherButNotOffTheCanvas) {
  index_record_t layout = {.kind = QTN_LAYOUT_SHARE_THUMBNAILS};
  layout.entries = {{.flags = QTN_TILE_ANCHOR, .rect = {0, 0, 1280, 720}},
                    {.rect = {100, 280, 224, 126}},
                    {.rect = {100, 406, 224, 126}}};
  mc_channel_t screen(1);
  screen.last_type = QTN_MEDIA_SHARE;
  const mc_channel_t camera(2);

  // The screen is doubled, which would put the second thumbnail on lines 686 to 812.
  tile_placer_t placer(layout, {0, 0, 1280, 720}, ShareFit::kTile);
  EXPECT_EQ(placer.Place(layout.entries[0], screen, {640, 360}), layout.entries[0].rect);
  EXPECT_EQ(placer.Place(layout.entries[1], camera, {}), (rect_t{200, 468, 224, 126}));
  EXPECT_EQ(placer.Place(layout.entries[2], camera, {}), (rect_t{200, 594, 224, 126}));
}

layout_entry_t SubTile(const rect_t& fractions, uint32_t flags = QTN_TILE_WIDESCREEN) {
  return {.channel = 1024,
          .type = QTN_MEDIA_H264,
          .flags = QTN_TILE_SUB_TILE | flags,
          .rect = fractions};
}

std::vector<rect_t> Places(const std::vector<layout_entry_t>& extras) {
  std::vector<rect_t> places;
  for (const auto& tile : PlaceSubTiles(extras, {10, 20, 640, 640})) places.push_back(tile.rect);
  return places;
}

// Two rows of 180 leave 640 - 360 = 280 lines, so the first starts at 20 + 140 = 160. The lone
// tile gets x = 10 + (640 - 320) / 2 = 170.
TEST(SubTiles, AShortLastRowOfWidescreenTilesIsCentred) {
  EXPECT_THAT(Places({SubTile({0, 0, kHalf, kHalf}), SubTile({kHalf, 0, kHalf, kHalf}),
                      SubTile({0, kHalf, kHalf, kHalf})}),
              ElementsAre(rect_t{10, 160, 320, 180}, rect_t{330, 160, 320, 180},
                          rect_t{170, 340, 320, 180}));
}

TEST(SubTiles, StayWhereTheyAreBesideAnOrdinaryTileOrWhenTheyOverlap) {
  // Tiles that are not packed are centred each in its own 320-line cell: 20 + (320 - 180) / 2 =
  // 90.
  const layout_entry_t top = SubTile({0, 0, kHalf, kHalf});
  EXPECT_THAT(
      Places({top, SubTile({0, kHalf, kHalf, kHalf}), SubTile({kHalf, 0, kHalf, kWhole}, 0)}),
      ElementsAre(rect_t{10, 90, 320, 180}, rect_t{10, 410, 320, 180}, rect_t{330, 20, 320, 640}));
  EXPECT_THAT(Places({top, SubTile({kHalf / 2, 0, kHalf, kHalf})}),
              ElementsAre(rect_t{10, 90, 320, 180}, rect_t{170, 90, 320, 180}));
}

TEST(SubTiles, ThoseThatLeaveTheContainerAreDropped) {
  EXPECT_THAT(Places({SubTile({kHalf, 0, kWhole, kHalf}), SubTile({-kHalf, 0, kHalf, kHalf}),
                      SubTile({0, 0, -kHalf, kHalf}),
                      SubTile({INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX})}),
              testing::IsEmpty());
}

}  // namespace
}  // namespace qTarnel
