// The module's own display order, with pictures whose luma is their order count.
#include <gmock/gmock.h>

#include "codec/h264/display_order.h"
#include "codec/pixels/painting.h"

namespace qTarnel {
namespace {

using testing::ElementsAreArray;

constexpr qpkSize kSize = {16, 16};

struct picture_t {
  int64_t order;
  bool starts_sequence = false;
};

struct order_case_t {
  const char* name;
  uint32_t depth;
  bool stated;
  std::vector<picture_t> pictures;  // in decoding order
  // What leaves after each picture, and at the flush after the last.
  std::vector<std::vector<int64_t>> leaving;
};

std::ostream& operator<<(std::ostream& out, const order_case_t& order) { return out << order.name; }

class DisplayOrder : public testing::TestWithParam<order_case_t> {};

// I0 P3 B1 B2 P6 B4 B5, and a key frame after it: the counts of a stream with B-frames, x264's.
const std::vector<picture_t> kTwoBFrames = {{0, true}, {6}, {2}, {4}, {12}, {8}, {10}, {0, true}};

// Each picture is stamped with its order count, and taken as soon as it may leave.
TEST_P(DisplayOrder, PicturesLeaveWhenNothingLaterCanGoBeforeThem) {
  qpk::display_order_t order;
  std::vector<std::vector<int64_t>> leaving;
  const auto take_all = [&] {
    std::vector<int64_t>& left = leaving.emplace_back();
    for (std::optional<int64_t> time = order.NextTime(); time; time = order.NextTime()) {
      const qpk::image_t* picture = order.TakeDue(*time);
      if (picture == nullptr) break;
      left.push_back(picture->planes[0].data[0]);
    }
  };
  qpk::image_buffer_t decoded;
  for (const picture_t& picture : GetParam().pictures) {
    const qpk::image_t& image = decoded.Reshape(kSize, QPK_FORMAT_I420);
    qpk::FillPlane(image.planes[0], static_cast<uint8_t>(picture.order));
    const qpk::picture_place_t place = {.order = picture.order,
                                        .starts_sequence = picture.starts_sequence,
                                        .reorder_depth = GetParam().depth,
                                        .depth_is_stated = GetParam().stated};
    ASSERT_EQ(order.Add(image, place, picture.order).code, QPK_OK);
    take_all();
    order.Settle();
    // What waits is a copy: the decoder's picture is gone with the next packet.
    qpk::FillPlane(image.planes[0], 0xEE);
  }
  order.Flush();
  take_all();
  EXPECT_THAT(leaving, ElementsAreArray(GetParam().leaving));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DisplayOrder,
    testing::Values(
        order_case_t{
            "OneMayGoBefore", 1, true, kTwoBFrames, {{}, {0}, {2}, {4}, {6}, {8}, {10}, {12}, {0}}},
        order_case_t{"NoneMay", 0, true, {{0, true}, {2}, {4}}, {{0}, {2}, {4}, {}}},
        // Without its word, the stream's pictures leave as their counts follow each other.
        order_case_t{"TheStreamDoesNotSay",
                     16,
                     false,
                     kTwoBFrames,
                     {{0}, {}, {2}, {4, 6}, {}, {8}, {10, 12}, {0}, {}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DisplayOrderTimes, RiseWithThePicturesThoughTheyWereStampedInDecodingOrder) {
  qpk::display_order_t order;
  qpk::image_buffer_t decoded;
  const qpk::image_t& image = decoded.Reshape(kSize, QPK_FORMAT_I420);
  std::vector<std::pair<int64_t, int64_t>> left;  // count and time
  int64_t time = 0;
  for (const int64_t count : {0, 6, 2, 4}) {
    qpk::FillPlane(image.planes[0], static_cast<uint8_t>(count));
    ASSERT_EQ(order.Add(image, {.order = count, .reorder_depth = 1}, time++).code, QPK_OK);
    EXPECT_EQ(order.TakeDue(-1), nullptr);
    for (std::optional<int64_t> due = order.NextTime(); due; due = order.NextTime()) {
      const qpk::image_t* picture = order.TakeDue(*due);
      if (picture == nullptr) break;
      left.emplace_back(picture->planes[0].data[0], *due);
    }
    order.Settle();
  }
  EXPECT_THAT(left, testing::ElementsAre(std::pair{0, 0}, std::pair{2, 1}, std::pair{4, 2}));
  EXPECT_EQ(order.Count(), 1u);
  EXPECT_EQ(order.NextTime(), 3);
}

// I0 P3 B1: stamped when taken, and in decoding order.
TEST(DisplayOrderTimes, PicturesTakenBeforeAllThatIsGivenNeedNotWaitForTheirDepth) {
  for (const bool stamped_when_taken : {true, false}) {
    SCOPED_TRACE(stamped_when_taken);
    qpk::display_order_t order;
    qpk::image_buffer_t decoded;
    const qpk::image_t& image = decoded.Reshape(kSize, QPK_FORMAT_I420);
    int64_t decoded_as = 0;
    for (const int64_t count : {0, 6, 2}) {
      const int64_t time = stamped_when_taken ? count * 20 : decoded_as++ * 40;
      ASSERT_EQ(order.Add(image, {.order = count, .reorder_depth = 3}, time).code, QPK_OK);
      order.Settle();
    }
    order.HaveAllBefore(40);
    const bool left = order.TakeDue(40) != nullptr;
    EXPECT_EQ(left, stamped_when_taken);
    EXPECT_EQ(order.Count(), stamped_when_taken ? 1u : 3u);
  }
}

TEST(DisplayOrderTimes, APictureAfterItsTurnOrInAnothersPlaceIsRefused) {
  qpk::display_order_t order;
  qpk::image_buffer_t decoded;
  const qpk::image_t& image = decoded.Reshape(kSize, QPK_FORMAT_I420);
  for (const int64_t count : {0, 4}) {
    ASSERT_EQ(order.Add(image, {.order = count, .starts_sequence = count == 0}, count).code,
              QPK_OK);
    EXPECT_NE(order.TakeDue(count), nullptr);
  }
  EXPECT_EQ(order.Add(image, {.order = 2}, 2).code, QPK_ERROR_DAMAGED);
  EXPECT_EQ(order.Add(image, {.order = 8, .reorder_depth = 1}, 8).code, QPK_OK);
  EXPECT_EQ(order.Add(image, {.order = 8, .reorder_depth = 1}, 9).code, QPK_ERROR_DAMAGED);
  EXPECT_EQ(order.Count(), 1u);
  EXPECT_EQ(order.Add(image, {.order = 0, .starts_sequence = true}, 8).code, QPK_OK);
}

}  // namespace
}  // namespace qTarnel
