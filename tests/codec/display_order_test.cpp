// The module's own display order, with pictures whose luma tells their order count.
#include <gmock/gmock.h>

#include <algorithm>
#include <span>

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

// Counts go below 0 where pictures go before their key frame.
constexpr int64_t kLumaOfCountZero = 128;

enum class Stamp {
  kTaken,          // the count, after those of the sequences before
  kDecodingOrder,  // the place in decoding order
};

struct order_case_t {
  const char* name;
  uint32_t depth;
  bool stated;
  Stamp stamp;
  std::vector<picture_t> pictures;  // in decoding order
  // What leaves after each picture, and at the flush after the last.
  std::vector<std::vector<int64_t>> leaving;
};

std::ostream& operator<<(std::ostream& out, const order_case_t& order) { return out << order.name; }

std::vector<int64_t> TimesOf(const order_case_t& order) {
  constexpr int64_t kSequenceTime = 100;
  std::vector<int64_t> times;
  int64_t sequence_start = -kSequenceTime;
  for (const picture_t& picture : order.pictures) {
    if (picture.starts_sequence) sequence_start += kSequenceTime;
    times.push_back(order.stamp == Stamp::kTaken ? sequence_start + picture.order
                                                 : std::ssize(times));
  }
  return times;
}

class DisplayOrder : public testing::TestWithParam<order_case_t> {};

// I0 P3 B1 B2 P6 B4 B5, and a key frame after it: the counts of a stream with B-frames, x264's.
const std::vector<picture_t> kTwoBFrames = {{0, true}, {6}, {2}, {4}, {12}, {8}, {10}, {0, true}};
// Two key frames, and then B-frames that go before the second.
const std::vector<picture_t> kBFramesBeforeAKeyFrame = {{0, true}, {0, true}, {-6}, {-4}, {-2}};

// After each packet, the caller says that all packets of an earlier time than those to come have
// been given, and takes each picture that is due by the newest time given, as soon as it may.
TEST_P(DisplayOrder, PicturesLeaveWhenNothingLaterCanGoBeforeThem) {
  const order_case_t& stream = GetParam();
  const std::vector<int64_t> times = TimesOf(stream);
  qpk::display_order_t order;
  std::vector<std::vector<int64_t>> leaving;
  const auto take = [&](int64_t until) {
    std::vector<int64_t>& left = leaving.emplace_back();
    for (std::optional<int64_t> due = order.NextTime(); due && *due <= until;
         due = order.NextTime()) {
      const qpk::image_t* picture = order.TakeDue(*due);
      if (picture == nullptr) break;
      left.push_back(picture->planes[0].data[0] - kLumaOfCountZero);
    }
  };
  qpk::image_buffer_t decoded;
  int64_t newest = INT64_MIN;
  for (size_t i = 0; i < stream.pictures.size(); ++i) {
    const picture_t& picture = stream.pictures[i];
    const qpk::image_t& image = decoded.Reshape(kSize, QPK_FORMAT_I420);
    qpk::FillPlane(image.planes[0], static_cast<uint8_t>(picture.order + kLumaOfCountZero));
    const qpk::picture_place_t place = {.order = picture.order,
                                        .starts_sequence = picture.starts_sequence,
                                        .reorder_depth = stream.depth,
                                        .depth_is_stated = stream.stated};
    ASSERT_EQ(order.Add(image, place, times[i]).code, QPK_OK);
    newest = std::max(newest, times[i]);
    const auto to_come = std::span(times).subspan(i + 1);
    order.HaveAllBefore(to_come.empty() ? INT64_MAX : std::ranges::min(to_come));
    take(newest);
    order.Settle();
    // What waits is a copy: the decoder's picture is gone with the next packet.
    qpk::FillPlane(image.planes[0], 0xEE);
  }
  order.Flush();
  take(INT64_MAX);
  EXPECT_THAT(leaving, ElementsAreArray(stream.leaving));
}

// Taken times let each picture out as soon as all that were taken before it have come, whatever
// the depth. Times of decoding order say nothing of display order: each picture leaves once those
// it overtook have come, and one time later, so that all leave one at a time.
INSTANTIATE_TEST_SUITE_P(
    Streams, DisplayOrder,
    testing::Values(
        order_case_t{"OneMayGoBefore",
                     1,
                     true,
                     Stamp::kTaken,
                     kTwoBFrames,
                     {{0}, {}, {2}, {4, 6}, {}, {8}, {10, 12}, {0}, {}}},
        order_case_t{"NoneMay", 0, true, Stamp::kTaken, {{0, true}, {2}, {4}}, {{0}, {2}, {4}, {}}},
        // A Main or High stream without B-frames that does not say so leaves as a Baseline one.
        order_case_t{"InOrderTheStreamDoesNotSay",
                     16,
                     false,
                     Stamp::kDecodingOrder,
                     {{0, true}, {2}, {4}, {6}},
                     {{0}, {2}, {4}, {6}, {}}},
        order_case_t{"TheStreamDoesNotSay",
                     16,
                     false,
                     Stamp::kTaken,
                     kTwoBFrames,
                     {{0}, {}, {2}, {4, 6}, {}, {8}, {10, 12}, {0}, {}}},
        order_case_t{"OneMayGoBeforeInDecodingOrder",
                     1,
                     true,
                     Stamp::kDecodingOrder,
                     kTwoBFrames,
                     {{0}, {}, {2}, {4}, {6}, {8}, {10}, {12}, {0}}},
        // Its level would let the stream hold 16 pictures back, and let them out all at once.
        order_case_t{"TheStreamDoesNotSayInDecodingOrder",
                     16,
                     false,
                     Stamp::kDecodingOrder,
                     kTwoBFrames,
                     {{0}, {}, {2}, {4}, {6}, {8}, {10}, {12}, {0}}},
        order_case_t{"BeforeAKeyFrame",
                     16,
                     false,
                     Stamp::kTaken,
                     kBFramesBeforeAKeyFrame,
                     {{0}, {}, {-6}, {-4}, {-2, 0}, {}}},
        order_case_t{"BeforeAKeyFrameInDecodingOrder",
                     16,
                     false,
                     Stamp::kDecodingOrder,
                     kBFramesBeforeAKeyFrame,
                     {{0}, {}, {-6}, {-4}, {-2}, {0}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Once the stream has reordered, each leaves with the time of the packet that comes as many after
// it as the depth, and the last with the time that would have come next.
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
  EXPECT_THAT(left, testing::ElementsAre(std::pair{0, 0}, std::pair{2, 2}, std::pair{4, 3},
                                         std::pair{6, 4}));
  EXPECT_EQ(order.Count(), 0u);
}

// I0 P3 B1 B2, then an encoder that starts again without B-frames: I0 P1 P2, stamped one a packet.
// The pictures still held at its key frame leave one time apart, as those before them did, and the
// new stream's keep the lag that they had rather than crowd into one time.
TEST(DisplayOrderTimes, PicturesHeldWhenAStreamStopsReorderingLeaveOneTimeApart) {
  struct packet_t {
    int64_t count;
    bool key = false;
    uint32_t depth = 1;
  };
  qpk::display_order_t order;
  qpk::image_buffer_t decoded;
  const qpk::image_t& image = decoded.Reshape(kSize, QPK_FORMAT_I420);
  std::vector<std::pair<int64_t, int64_t>> left;  // count and time
  int64_t time = 0;
  for (const packet_t& packet : std::vector<packet_t>{
           {0, true}, {6}, {2}, {4}, {0, true, 0}, {2, false, 0}, {4, false, 0}}) {
    qpk::FillPlane(image.planes[0], static_cast<uint8_t>(packet.count));
    const qpk::picture_place_t place = {
        .order = packet.count, .starts_sequence = packet.key, .reorder_depth = packet.depth};
    ASSERT_EQ(order.Add(image, place, time).code, QPK_OK);
    for (const qpk::image_t* picture = order.TakeDue(time); picture != nullptr;
         picture = order.TakeDue(time)) {
      left.emplace_back(picture->planes[0].data[0], time);
    }
    order.Settle();
    ++time;
  }
  EXPECT_THAT(left, testing::ElementsAre(std::pair{0, 0}, std::pair{2, 2}, std::pair{4, 3},
                                         std::pair{6, 4}, std::pair{0, 5}, std::pair{2, 6}));
  EXPECT_EQ(order.Count(), 1u);
}

// I0 P3 B1 B2 P6, one a packet, and then nothing: once nothing has come for twice as long as ever
// between two packets, P6 follows B2 one time later, as the pictures before it did. B4 B5 P9 come
// after all: B4 and B5 have missed their turn, but are shown in their order.
TEST(DisplayOrderTimes, AStreamThatStopsLetsOutWhatWaitsAtItsPaceAndMayGoOnAfterAll) {
  qpk::display_order_t order;
  qpk::image_buffer_t decoded;
  const qpk::image_t& image = decoded.Reshape(kSize, QPK_FORMAT_I420);
  std::vector<std::pair<int64_t, int64_t>> left;  // count and time
  const auto take = [&](int64_t until) {
    for (const qpk::image_t* picture = order.TakeDue(until); picture != nullptr;
         picture = order.TakeDue(until)) {
      left.emplace_back(picture->planes[0].data[0], until);
    }
    order.Settle();
  };
  const auto add = [&](int64_t count, int64_t time) {
    qpk::FillPlane(image.planes[0], static_cast<uint8_t>(count));
    const qpk::picture_place_t place = {
        .order = count, .starts_sequence = count == 0, .reorder_depth = 1};
    EXPECT_EQ(order.Add(image, place, time).code, QPK_OK) << count;
    take(time);
  };
  int64_t time = 0;
  for (const int64_t count : {0, 6, 2, 4, 12}) add(count, time++);
  for (const int64_t all_given_before : {6, 7}) {
    order.HaveAllBefore(all_given_before);
    take(all_given_before);
  }
  time = 8;
  for (const int64_t count : {8, 10, 18}) add(count, time++);
  EXPECT_THAT(
      left, testing::ElementsAre(std::pair{0, 0}, std::pair{2, 2}, std::pair{4, 3}, std::pair{6, 4},
                                 std::pair{12, 7}, std::pair{8, 9}, std::pair{10, 10}));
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
