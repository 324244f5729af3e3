/*
 * Runs packets through the decoder wrapper and compares the pictures with a separate decoding of
 * the same stream or with flat colours. The fixture keeps one decoder and one slot for a whole
 * test, so each packet meets the state that earlier ones left: reference frames, sequence numbers,
 * the last composed picture. Damage, alpha masks and two-layer frames are covered, and a last test
 * takes the buffer pool through its limits and reference counts without a decoder.
 */
#include "video/bridge/video_decoder.h"

#include <gmock/gmock.h>

#include "tests/support/stream_extras.h"
#include "tests/video/test_pictures.h"

namespace qTarnel {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr extent_t kSmall = {64, 48};

const std::string& KeyFrameOf(uint32_t rgb) { return ColourClip(rgb, kSmall).frames[0].bytes; }

// Decodes all packets as one stream. The tests compare picture i with packet i, so a clip must
// give one picture per packet, in the same order.
std::vector<frame_t> DecodeClip(const clip_t& clip) {
  std::string stream;
  for (const access_unit_t& frame : clip.frames) stream += frame.bytes;
  return DecodeStream(stream);
}

class VideoDecoder : public with_module_t {
 protected:
  // `bytes` is a copy because the packet needs writable data.
  result_t Decode(std::string bytes, uint32_t flags = 0) {
    const video_side_info_t side = {.flags = flags};
    // Emptied first, so a picture found afterwards was put there by this call, even if it is an
    // earlier one shown again.
    slot_.Reset();
    return decoder_.Decode(
        {.data = WritableBytesAt(bytes.data(), std::ssize(bytes)), .side_info = BytesOf(side)},
        slot_);
  }
  result_t DecodeLayer(const layer_header_t& header, uint32_t rgb) {
    return Decode(WithLayerHeader(header, KeyFrameOf(rgb)), QTN_VIDEO_TWO_LAYER);
  }
  // Finds where a flat colour lies in the picture; the result is empty if the colour does not
  // occur.
  rect_t Shown(uint32_t rgb) const { return FrameOf(slot_.colour).BoundsOf(YuvOf(rgb)); }

  qtnCVideoDec decoder_{lib_};
  overlay_slot_t slot_;
};

// One decoder takes them all in turn, so it also meets every change of size and profile.
TEST_F(VideoDecoder, GivesEachPacketsOwnPictureExactlyAsFfmpegDoes) {
  // The first clip returns at the end, so the decoder must also go back to an earlier size and
  // profile. No height here is a multiple of 16, the size of a macroblock, so cropping has to be
  // right as well.
  const clip_t* clips[] = {
      &MakeClip("testsrc2", {160, 90}, 12, {"-profile:v", "high", "-refs", "3"}),
      &MakeClip("testsrc2", {320, 180}, 12, {"-profile:v", "baseline", "-slices", "3"}),
      &MakeClip("mandelbrot", {322, 182}, 12, {"-profile:v", "main", "-g", "5"}),
      &MakeClip("testsrc2", {160, 90}, 12, {"-profile:v", "high", "-refs", "3"}),
  };
  ASSERT_EQ(decoder_.Init({}), kOk);
  for (const clip_t* clip : clips) {
    const std::vector<frame_t> expected = DecodeClip(*clip);
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(Decode(clip->frames[i].bytes), kOk) << decoder_.Status().message;
      ASSERT_EQ(slot_.colour.Size(), clip->size);
      ASSERT_TRUE(FrameOf(slot_.colour).i420 == expected[i].i420) << clip->size.width << ' ' << i;
      // The compositor draws on decoded pictures, which must not reach the next one.
      FillPicture(slot_.colour, kDarkGrey);
    }
  }
}

TEST_F(VideoDecoder, ReportsADamagedPacketAndRecoversAtTheNextKeyFrame) {
  // With a key frame every 4 pictures, packets 0 and 4 are the ones at which decoding can start.
  const clip_t& clip = MakeClip("testsrc2", {160, 90}, 8, {"-profile:v", "high", "-g", "4"});
  const std::vector<frame_t> expected = DecodeClip(clip);
  ASSERT_EQ(decoder_.Init({.media_type = QTN_MEDIA_SHARE}), kOk);

  // This packet depends on the key frame before it, which the decoder has not seen yet.
  EXPECT_EQ(Decode(clip.frames[1].bytes), 0x01D10168u);
  EXPECT_EQ(decoder_.Status().result, QPK_ERROR_NO_PARAMETER_SETS);
  EXPECT_EQ(Decode(clip.frames[0].bytes), kOk);
  EXPECT_EQ(Decode(clip.frames[1].bytes.substr(0, clip.frames[1].bytes.size() / 2)), 0x01D10168u);
  EXPECT_THAT(decoder_.Status().message, testing::HasSubstr("damaged"));
  EXPECT_FALSE(slot_.colour.HasPlanes());

  // These may build on the damaged picture, so their results are not checked; from packet 4 on,
  // pictures must match exactly again.
  for (size_t i = 2; i < 4; ++i) Decode(clip.frames[i].bytes);
  for (size_t i = 4; i < 8; ++i) {
    ASSERT_EQ(Decode(clip.frames[i].bytes), kOk) << decoder_.Status().message;
    EXPECT_TRUE(FrameOf(slot_.colour).i420 == expected[i].i420) << i;
  }
}

TEST_F(VideoDecoder, AKeyFrameIsNotBlamedForTheDamagedPacketBeforeIt) {
  const clip_t& clip = MakeClip("testsrc2", {160, 90}, 8, {"-profile:v", "high", "-g", "4"});
  ASSERT_EQ(decoder_.Init({}), kOk);
  for (size_t bit = 0; bit < 20 * 8; ++bit) {
    // Each round's key frame tests the flip of the round before, hence the `bit - 1` in the
    // message.
    ASSERT_EQ(Decode(clip.frames[0].bytes), kOk) << "after a flip of bit " << bit - 1;
    std::string damaged = clip.frames[1].bytes;
    // Bit 9, for example, is in byte 1 under the mask 2. The flips cover the packet's first 20
    // bytes.
    damaged[bit / 8] ^= static_cast<char>(1 << bit % 8);
    // The result is ignored, as a flipped bit need not make the packet undecodable.
    Decode(damaged);
  }
}

TEST_F(VideoDecoder, APicturesAlphaComesFromItsMaskWhateverTheMasksSize) {
  ASSERT_EQ(decoder_.Init({}), kOk);
  picture_holder_t alpha;
  // The small mask is a quarter of the picture's width, so its edge at column 8 lands on column
  // 32, like that of the full-size one. Columns 24 and 40 lie well to either side, clear of any
  // blending at the edge.
  for (const extent_t size : {kSmall, extent_t{16, 12}}) {
    const auto left_half = [&](point_t at) { return at.x < size.width / 2 ? 0xFF : 0; };
    ASSERT_EQ(Decode(WithMask(size, left_half, KeyFrameOf(kRed))), kOk);
    ASSERT_EQ(ExtractAlpha(context_, slot_.colour, alpha), kOk);
    ASSERT_EQ(alpha.Size(), kSmall);
    EXPECT_EQ(alpha.Row(kPlaneY, 20)[24], 0xFF);
    EXPECT_EQ(alpha.Row(kPlaneY, 20)[40], 0);
  }
  // A picture without a mask must not inherit the previous one's alpha, and a picture that did not
  // come from the decoder fails with a code of its own.
  ASSERT_EQ(Decode(KeyFrameOf(kRed)), kOk);
  EXPECT_EQ(ExtractAlpha(context_, slot_.colour, alpha), 0x047C006Fu);
  EXPECT_EQ(ExtractAlpha(context_, FlatPicture(kSmall, kBlack), alpha), 0x046500A8u);
}

// The layers' pictures are 64 by 48, so the base layer has to be doubled to fill the output and
// the upper one halved to fit its inset.
constexpr rect_t kOutput = {0, 0, 128, 96};
constexpr rect_t kInset = {64, 16, 32, 24};

layer_header_t Base(uint16_t sequence, qpkLayerFrameKind kind = QPK_LAYERS_BOTH) {
  return {sequence, kind, QPK_BASE_LAYER, kOutput};
}
layer_header_t Upper(uint16_t sequence, qpkLayerFrameKind kind = QPK_LAYERS_BOTH) {
  return {sequence, kind, QPK_UPPER_LAYER, kInset};
}

TEST_F(VideoDecoder, ComposesTwoLayersOnceBothHaveComeInEitherOrder) {
  ASSERT_EQ(decoder_.Init({.two_layer = true}), kOk);
  ASSERT_EQ(DecodeLayer(Base(0xFFFF), kRed), kOk);
  EXPECT_TRUE(decoder_.WasLayerData());
  EXPECT_FALSE(slot_.colour.HasPlanes());
  ASSERT_EQ(DecodeLayer(Upper(0xFFFF), kGreen), kOk);
  EXPECT_EQ(Shown(kRed), kOutput);
  EXPECT_EQ(Shown(kGreen), kInset);

  // Sequence 0 follows 0xFFFF, so this also checks that the 16-bit number may wrap round.
  ASSERT_EQ(DecodeLayer(Upper(0), kRed), kOk);
  EXPECT_EQ(Shown(kGreen), kInset) << "half a frame leaves the last one standing";
  ASSERT_EQ(DecodeLayer(Base(0), kBlue), kOk);
  EXPECT_EQ(Shown(kBlue), kOutput);
  EXPECT_EQ(Shown(kRed), kInset);

  // From 0, 40000 is more than half the 16-bit range ahead, so it counts as 25536 behind.
  ASSERT_EQ(DecodeLayer(Base(40000, QPK_LAYERS_ONE), kGreen), kOk);
  EXPECT_EQ(Shown(kBlue), kOutput) << "an older frame is not shown";
  ASSERT_EQ(DecodeLayer(Base(1, QPK_LAYERS_ONE), kGreen), kOk);
  EXPECT_EQ(Shown(kGreen), kOutput);
  // A frame of one layer must not keep the inset of the frame before.
  EXPECT_TRUE(IsEmpty(SizeOf(Shown(kRed))));
  ASSERT_EQ(DecodeLayer(Upper(2, QPK_LAYERS_ONE), kBlue), kOk);
  // An upper layer on its own is shown at the size of its picture, not within its inset.
  EXPECT_EQ(Shown(kBlue), RectOf(kSmall));
}

TEST_F(VideoDecoder, ALayeredStreamMayRestartOrTurnPlain) {
  ASSERT_EQ(decoder_.Init({.two_layer = true}), kOk);
  ASSERT_EQ(DecodeLayer(Base(100, QPK_LAYERS_ONE), kRed), kOk);
  // The restart comes with no picture. It makes sequence 5 acceptable after 100, where it would
  // otherwise count as older.
  ASSERT_EQ(Decode(WithLayerHeader({.rect = kOutput, .restart = true}, ""), QTN_VIDEO_TWO_LAYER),
            kOk);
  EXPECT_FALSE(slot_.colour.HasPlanes());
  ASSERT_EQ(DecodeLayer(Base(5, QPK_LAYERS_ONE), kGreen), kOk);
  EXPECT_EQ(Shown(kGreen), kOutput);

  ASSERT_EQ(Decode(KeyFrameOf(kBlue), QTN_VIDEO_TWO_LAYER), kOk);
  EXPECT_FALSE(decoder_.WasLayerData());
  ASSERT_EQ(DecodeLayer(Base(1), kRed), kOk);
  // Half a layered frame leaves the plain picture standing, at its own size.
  EXPECT_EQ(Shown(kBlue), RectOf(kSmall));

  for (const int8_t layer : {2, -1}) {
    EXPECT_EQ(KindOf(DecodeLayer({.layer = layer, .rect = kInset}, kRed)), Kind::kBadArgument);
  }
  // Initialising again without `two_layer` ends layered decoding, so a packet with a layer header
  // now fails.
  ASSERT_EQ(decoder_.Init({}), kOk);
  EXPECT_EQ(DecodeLayer(Upper(1), kRed), 0x016C00A5u);
}

TEST(BufferPool, GrowsOneStepBeyondItsLimitAndReusesWhatIsReleased) {
  // A limit of 2 and a step of 2 allow four buffers in use, so the fifth request fails.
  qpkCNativeCallBack pool(2, 2);
  void* buffers[5];
  uint32_t flag = 0;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(pool.Alloc(&buffers[i], &flag, 100), kOk);
  EXPECT_EQ(pool.Alloc(&buffers[4], &flag, 100), 0x029A0077u);

  EXPECT_EQ(pool.AddRef(buffers[1]), kOk);
  // The buffer had two references, one from `Alloc` and one from `AddRef`. This release leaves
  // one, so the pool stays full until the next, and a third is refused.
  EXPECT_EQ(pool.Release(buffers[1]), kOk);
  EXPECT_EQ(pool.Alloc(&buffers[4], &flag, 100), 0x029A0077u);
  EXPECT_EQ(pool.Release(buffers[1]), kOk);
  EXPECT_EQ(pool.Release(buffers[1]), 0x02F500A5u);
  EXPECT_EQ(pool.Alloc(&buffers[4], &flag, 100), kOk);
  EXPECT_EQ(buffers[4], buffers[1]);

  EXPECT_EQ(pool.Alloc(&buffers[0], &flag, 0), 0x027900A6u);
  // Four buffers of 100 bytes are still held, yet four of 200 are granted: those in use at one
  // size do not count against another.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.Alloc(&buffers[i], &flag, 200), kOk);
}

}  // namespace
}  // namespace qTarnel
