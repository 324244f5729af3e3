/*
 * Raw shared pictures are pushed into a recorder, or straight into its share encoder, and the
 * H.264 that comes out is decoded and compared with what went in. The fixture adds a share channel
 * at the start, since a picture for an unknown channel is refused, and reads the share records
 * back from the media file after Stop. Key frames are the main rule: a picture must be one
 * whenever a reader could not have the picture it would build on.
 */
#include <atomic>
#include <thread>

#include "control/recorder/share_encoder.h"
#include "tests/control/recorder/recorder_fixture.h"
#include "tests/support/waiting.h"

namespace qTarnel {
namespace {

constexpr extent_t kSmall = {64, 48};

// Rows without padding: luma rows as long as the picture is wide and chroma rows half that, 64 and
// 32 bytes for kSmall.
raw_picture_side_info_t SideFor(extent_t size, int32_t channel = kAnn) {
  return {
      {.channel = channel, .width = size.width, .height = size.height}, size.width, size.width / 2};
}

bool IsKeyFrame(const raw_record_t& record) {
  return (LoadPrefix<video_side_info_t>(TextBytes(record.side)).flags & QTN_VIDEO_KEY_FRAME) != 0;
}

class RawShare : public Recorder {
 protected:
  void StartSharing(int64_t time) {
    ASSERT_EQ(Start(time), kOk);
    ASSERT_EQ(Add({.type = QTN_MEDIA_SHARE, .channel = kAnn, .time = time}), kOk);
  }

  result_t PushPicture(int64_t time, std::string pixels, const raw_picture_side_info_t& side) {
    std::vector<int32_t> words(sizeof(side) / sizeof(int32_t));
    SafeMemcpy(words.data(), &side, sizeof(side));
    return Push(QTN_MEDIA_RAW_SHARE, time, std::move(pixels), std::move(words));
  }
  // Always the same, so that the encoder sees no reason of its own for a key frame.
  result_t PushGrey(int64_t time, int32_t channel = kAnn) {
    // Three bytes for every two pixels: 64 x 48 takes 3072 bytes of luma and 768 for each chroma
    // plane, 4608 together.
    return PushPicture(time, std::string(Area(kSmall) * 3 / 2, '\x80'), SideFor(kSmall, channel));
  }

  std::vector<raw_record_t> Shared() const {
    std::vector<raw_record_t> records = Media();
    std::erase_if(records, [](const auto& record) { return record.type != QTN_MEDIA_SHARE; });
    return records;
  }
};

TEST_F(RawShare, SmallTextAt1080pIsRecordedAsH264AndStaysReadable) {
  constexpr extent_t kSize = {1920, 1080};
  std::string page;
  for (int line = 0; line < 64; ++line) {
    for (int word = 0; word < 5; ++word) {
      page += Format("Quarterly figures %d.%d and Illinois mill 10O0 ", line * 37, word * 91);
    }
    page += '\n';
  }
  WriteFile(folder_ / "page.txt", page);
  const std::vector<frame_t> pages = RenderFrames(
      "color=white:s=1920x1080,drawtext=fontsize=12:line_spacing=4:x=8:y=8-16*n:"
      "textfile=" +
          folder_ / "page.txt",
      kSize, 2);

  StartSharing(1000);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(PushPicture(1000 + i, pages[i].i420, SideFor(kSize)), kOk);
  ASSERT_EQ(Stop(), kOk);

  const std::vector<raw_record_t> records = Shared();
  ASSERT_EQ(records.size(), 2u);
  // The raw picture has 3,110,400 bytes, so the key frame must stay below 777,600.
  EXPECT_LT(records[0].payload.size(), pages[0].i420.size() / 4);
  const std::vector<frame_t> decoded = DecodeStream(records[0].payload + records[1].payload);
  ASSERT_EQ(decoded.size(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_GT(Psnr(decoded[i], pages[i]), 32) << i;

  const video_side_info_t side = {.channel = kAnn,
                                  .flags = QTN_VIDEO_KEY_FRAME,
                                  .width = 1920,
                                  .height = 1080,
                                  .extension_size = 16,
                                  .source_width = 1920,
                                  .source_height = 1080};
  EXPECT_EQ(records[0].side, AsText(BytesOf(side)));
}

// The key frames come at 10 as the first, at 30 because the host's own frame at 25 came between,
// at 50 after the pause, at 60 as Bob's first and at 70 because Bob's picture came between. The
// pictures at 20, 40 and 80 directly follow one of their own channel and need not be key frames.
TEST_F(RawShare, APictureIsAKeyFrameWheneverItsChannelLacksTheOneBefore) {
  StartSharing(1);
  EXPECT_EQ(PushGrey(10), kOk);
  EXPECT_EQ(PushGrey(20), kOk);
  EXPECT_EQ(Push(QTN_MEDIA_SHARE, 25, "the host's own", {kAnn}), kOk);
  EXPECT_EQ(PushGrey(30), kOk);
  EXPECT_EQ(PushGrey(40), kOk);
  EXPECT_EQ(Pause(45), kOk);
  EXPECT_EQ(Resume(46), kOk);
  EXPECT_EQ(PushGrey(50), kOk);
  EXPECT_EQ(KindOf(PushGrey(55, kBob)), Kind::kUnknownChannel);
  EXPECT_EQ(Add({.type = QTN_MEDIA_SHARE, .channel = kBob, .time = 56}), kOk);
  EXPECT_EQ(PushGrey(60, kBob), kOk);
  EXPECT_EQ(PushGrey(70), kOk);
  EXPECT_EQ(PushGrey(80), kOk);
  ASSERT_EQ(Stop(), kOk);

  std::vector<int64_t> key_times;
  for (const raw_record_t& record : Shared()) {
    if (IsKeyFrame(record)) key_times.push_back(record.time);
  }
  EXPECT_THAT(key_times, testing::UnorderedElementsAre(10, 30, 50, 60, 70));
}

TEST_F(RawShare, EveryRunStartsWithAKeyFrameWhilePicturesKeepComing) {
  constexpr int kRuns = 8;
  std::atomic<int64_t> now = 1;
  StartSharing(now);
  // Pictures go on through each Stop and Start, so a run may begin in the middle of the stream.
  // The results are not looked at, as a picture may fall between two runs.
  std::jthread screen([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) PushGrey(++now);
  });
  for (int run = 1; run <= kRuns; ++run) {
    const int64_t enough = now + 3;
    EXPECT_TRUE(WaitUntil([&] { return now > enough; }));
    EXPECT_EQ(Stop(), kOk);
    if (run < kRuns) StartSharing(now);
  }
  // Assigning an empty jthread asks the old one to stop and joins it, so nothing is pushed while
  // the file is read.
  screen = {};

  int runs = 0;
  bool first = true;
  for (const raw_record_t& record : Media()) {
    if (record.type < 0) first = true;
    // Other records are passed over before the exchange, so first is used up by a share frame
    // alone.
    if (record.type != QTN_MEDIA_SHARE || !std::exchange(first, false)) continue;
    EXPECT_TRUE(IsKeyFrame(record)) << record.time;
    ++runs;
  }
  EXPECT_GE(runs, kRuns);
}

TEST(ShareEncoder, ReadsPaddedRowsAndRefusesPlanesThatDoNotFit) {
  // 64 x 48 in rows of 80 and 48 bytes, without padding after the last.
  std::string pixels;
  for (int row = 0; row < 48; ++row) pixels += std::string(64, 81) + std::string(16, 0);
  for (int row = 0; row < 24; ++row) pixels += std::string(32, 90) + std::string(16, 0);
  for (int row = 0; row < 24; ++row) pixels += std::string(32, '\xF0') + std::string(16, 0);
  // 48 x 80 bytes of luma and twice 24 x 48 of chroma make 6144; without the last 16 bytes of
  // padding 6128 must do.
  const auto fitting = static_cast<int32_t>(pixels.size() - 16);

  share_encoder_t encoder;
  qtnSampleInfo encoded{};
  const auto encode = [&](raw_picture_side_info_t side, int32_t length, int32_t side_length = 72) {
    return encoder.EncodeAsFrame(
        {.data = pixels.data(), .length = length, .side_info = &side, .side_length = side_length},
        encoded);
  };
  const video_side_info_t video = SideFor(kSmall).video;
  EXPECT_EQ(encode({video, 80, 48}, fitting, 0), 0x04F400A8u);
  // One byte short, side information too short, luma rows shorter than the picture is wide, a
  // negative chroma row, rows whose total does not fit 32 bits, and a negative height.
  for (const result_t refused :
       {encode({video, 80, 48}, fitting - 1), encode({video, 80, 48}, fitting, 64),
        encode({video, 62, 48}, fitting), encode({video, 80, -48}, fitting),
        encode({video, INT32_MAX, INT32_MAX}, fitting), encode(SideFor({64, -48}), fitting)}) {
    EXPECT_EQ(KindOf(refused), Kind::kBadSize);
  }

  ASSERT_EQ(encode({video, 80, 48}, fitting), kOk);
  const frame_t frame =
      DecodeStream(std::string(AsText(BytesAt(encoded.data, encoded.length)))).at(0);
  EXPECT_EQ(frame.size, kSmall);
  for (const point_t corner : {point_t{0, 0}, point_t{63, 47}}) {
    EXPECT_TRUE(IsNear(frame.At(corner), YuvOf(0xFF0000))) << frame.At(corner);
  }
}

TEST(ShareEncoder, FindsTheChromaPlanesOfAPictureWithAnOddLastRow) {
  // 64 x 47 has 24 rows of chroma: the last luma row has one of its own.
  constexpr extent_t kOdd = {64, 47};
  const yuv_t red = YuvOf(0xFF0000);
  // 3008 bytes of luma, then 768 for each chroma plane. Counting 23 chroma rows, as 47 / 2 gives,
  // would find the third plane 32 bytes too early. The encoded picture loses the odd row and is 64
  // x 46.
  const std::string pixels = std::string(64 * 47, static_cast<char>(red.y)) +
                             std::string(32 * 24, static_cast<char>(red.u)) +
                             std::string(32 * 24, static_cast<char>(red.v));
  raw_picture_side_info_t side = SideFor(kOdd);
  share_encoder_t encoder;
  qtnSampleInfo encoded{};
  ASSERT_EQ(encoder.EncodeAsFrame({.data = const_cast<char*>(pixels.data()),
                                   .length = static_cast<int32_t>(pixels.size()),
                                   .side_info = &side,
                                   .side_length = sizeof(side)},
                                  encoded),
            kOk);
  const frame_t frame =
      DecodeStream(std::string(AsText(BytesAt(encoded.data, encoded.length)))).at(0);
  EXPECT_EQ(frame.size, (extent_t{64, 46}));
  for (const point_t corner : {point_t{0, 0}, point_t{63, 45}}) {
    EXPECT_TRUE(IsNear(frame.At(corner), red)) << frame.At(corner);
  }
}

}  // namespace
}  // namespace qTarnel
