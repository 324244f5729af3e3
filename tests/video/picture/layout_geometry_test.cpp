#include "video/picture/layout_geometry.h"

#include <gtest/gtest.h>

namespace qTarnel {
namespace {

constexpr extent_t kBox = {640, 360};
constexpr alignment_t kBottomRight = {Align::kEnd, Align::kEnd};
constexpr alignment_t kTopLeft = {Align::kStart, Align::kStart};

TEST(LayoutGeometry, PlacesContentByFitModeAndAlignment) {
  const struct {
    extent_t content;
    FitMode mode;
    alignment_t alignment;
    layout_rects_t expected;
  } cases[] = {
      {{1280, 720}, FitMode::kInside, {}, {{0, 0, 640, 360}, {0, 0, 1280, 720}}},
      {{480, 640}, FitMode::kInside, {}, {{184, 0, 270, 360}, {0, 0, 480, 640}}},
      {{480, 640}, FitMode::kInside, kBottomRight, {{370, 0, 270, 360}, {0, 0, 480, 640}}},
      {{480, 640}, FitMode::kCover, {}, {{0, 0, 640, 360}, {0, 184, 480, 270}}},
      {{480, 640}, FitMode::kCover, kTopLeft, {{0, 0, 640, 360}, {0, 0, 480, 270}}},
      {{481, 641}, FitMode::kStretch, {}, {{0, 0, 640, 360}, {0, 0, 480, 640}}},
      {{100, 100}, FitMode{7}, {}, {{0, 0, 640, 360}, {0, 0, 100, 100}}},
      {{800, 100}, FitMode::kOwnSize, {}, {{0, 130, 640, 100}, {80, 0, 640, 100}}},
      {{100, 100}, FitMode::kInsideNoEnlarging, {}, {{270, 130, 100, 100}, {0, 0, 100, 100}}},
      {{720, 720}, FitMode::kInsideNoEnlarging, {}, {{140, 0, 360, 360}, {0, 0, 720, 720}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutRects(kBox, c.content, c.mode, c.alignment), c.expected) << &c - cases;
  }

  EXPECT_EQ(FitSize(kBox, {480, 640}, FitMode::kCover), (extent_t{640, 853}));
  EXPECT_EQ(LayoutRectsAt({10, 20, 640, 360}, {2, 4, 480, 640}, FitMode::kCover),
            (layout_rects_t{{10, 20, 640, 360}, {2, 188, 480, 270}}));
}

TEST(LayoutGeometry, NeverLeavesTheBoxOrTheContent) {
  const extent_t sizes[] = {{0, 0}, {1, 1}, {2, 4608}, {8192, 2}, {641, 361}, {1, INT32_MAX}};
  for (const extent_t box : sizes) {
    for (const extent_t content : sizes) {
      for (uint32_t mode = 0; mode < 6; ++mode) {
        const layout_rects_t rects = LayoutRects(box, content, FitMode{mode}, kBottomRight);
        EXPECT_TRUE(Contains(RectOf(box), rects.destination) &&
                    Contains(RectOf(content), rects.source))
            << content.width << 'x' << content.height << " in " << box.width << 'x' << box.height;
      }
    }
  }
}

}  // namespace
}  // namespace qTarnel
