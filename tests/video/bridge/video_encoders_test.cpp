/*
 * Encodes drawn footage and transcoded clips into H.264 frames, joins them into one stream and
 * decodes that stream to compare the pictures. The encoder and the transcoder write through the
 * same track_t, so a test can check that their frames follow on from one another. The track takes
 * a frame when its call succeeds, so whatever follows a failure must decode without it. The last
 * two tests work on plain values: units copied into a given room, and buffer counts by picture
 * size.
 */
#include "video/bridge/video_encoders.h"

#include <gmock/gmock.h>

#include <set>

#include "tests/video/test_pictures.h"
#include "video/bridge/video_decoder.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;

constexpr extent_t kSize = {320, 180};
constexpr double kGoodPsnr = 33;

const std::vector<frame_t>& Footage() {
  static const std::vector<frame_t> frames = RenderFrames("testsrc2=s=320x180", kSize, 8);
  return frames;
}

// Gathers frames with 4-byte lengths, as a file's video track would.
class track_t {
 public:
  // `make` is given room for a frame.
  template <typename Make>
  result_t Add(Make make, size_t capacity = Area(kSize)) {
    // The size of this span is the limit that `make` sees, so a capacity of 16 is enough to
    // provoke a failure for lack of room.
    std::vector<uint8_t> room(capacity);
    media_packet_t frame = {.data = room};
    const result_t result = make(frame);
    EXPECT_EQ(frame.data.empty(), Failed(result));
    if (Succeeded(result)) Append(frame);
    return result;
  }

  std::string annex_b;
  std::string kinds;  // 'K' for a key frame, else '.'
  std::set<std::string> parameter_sets;

 private:
  void Append(const media_packet_t& frame) {
    kinds += FrameInfoOf(frame).key_frame ? 'K' : '.';
    byte_reader_t reader(frame.data);
    while (reader.Remaining() > 0) {
      const std::string unit(AsText(reader.Take(reader.ReadBigEndian<uint32_t>())));
      ASSERT_FALSE(unit.empty());
      // The low five bits of a unit's first byte are its H.264 type: 0x65 & 0x1F = 5 is a key
      // frame's slice, while 7 and 8 are the sequence and picture parameter sets.
      const int type = unit[0] & 0x1F;
      if (type == 7 || type == 8) parameter_sets.insert(unit);
      // The literal starts with a zero byte, so without the explicit length 4 the string would
      // come out empty.
      annex_b += std::string("\0\0\0\1", 4) + unit;
    }
  }
};

class VideoEncoding : public with_module_t {
 protected:
  result_t Encode(const encode_params_t& params, const frame_t& picture,
                  size_t capacity = Area(kSize)) {
    return track_.Add(
        [&](media_packet_t& frame) { return encoder_.Encode(params, PictureOf(picture), frame); },
        capacity);
  }
  result_t Fetch(FetchMode mode, KeyFrame key = KeyFrame::kIfDue, size_t capacity = Area(kSize)) {
    return track_.Add(
        [&](media_packet_t& frame) { return transcoder_.FetchNalUnits(frame, mode, key); },
        capacity);
  }
  void StartTranscoding(uint32_t rgb, extent_t size) {
    ASSERT_EQ(transcoder_.Init({.media_type = QTN_MEDIA_SHARE, .size = kSize, .size_hint = kSize}),
              kOk);
    std::string packet = ColourClip(rgb, size).frames[0].bytes;
    overlay_slot_t slot;
    ASSERT_EQ(transcoder_.Decode({WritableBytesAt(packet.data(), std::ssize(packet))}, slot), kOk);
  }

  qtnCVideoEncMc encoder_{lib_};
  qtnCVideoDec transcoder_{lib_};
  track_t track_;
};

// Counted from 0, key frames fall at the first step, at the request in step 2, at the change to
// shared content in step 4, at the link in step 5 and at step 7, which leaves both again. The
// variant in step 3 costs none.
TEST_F(VideoEncoding, GivesOneFrameAPictureAndKeyFramesWhenTheyAreNeeded) {
  constexpr auto kShared = LayerMode::kSharedContent;
  const encode_params_t steps[] = {
      {.size = kSize},
      {.size = kSize},
      {.size = kSize, .key_frame = true},
      {.size = kSize, .variant = true},
      {.size = kSize, .layer_mode = kShared},
      {.size = kSize, .link_value = 9, .mode = EncodeMode::kLinked, .layer_mode = kShared},
      {.size = kSize, .link_value = 9, .mode = EncodeMode::kLinked, .layer_mode = kShared},
      {.size = kSize, .refresh = true},
  };
  ASSERT_EQ(encoder_.Init(), kOk);
  for (size_t i = 0; i < std::size(steps); ++i) ASSERT_EQ(Encode(steps[i], Footage()[i]), kOk);
  // With unchanged parameters a refresh repeats the last picture: footage 0 goes in, but the
  // decoded frame must equal frame 7 to the byte.
  ASSERT_EQ(Encode({.size = kSize, .refresh = true}, Footage()[0]), kOk);

  EXPECT_EQ(track_.kinds, "K.K.KK.K.");
  const std::vector<frame_t> decoded = DecodeStream(track_.annex_b);
  ASSERT_EQ(decoded.size(), 9u);
  for (size_t i = 0; i < 8; ++i) EXPECT_GT(Psnr(decoded[i], Footage()[i]), kGoodPsnr) << i;
  EXPECT_TRUE(decoded[8].i420 == decoded[7].i420);
}

// After a failure the next frame that succeeds must be a key frame, whichever of the two objects
// failed. Four calls fail along the way and leave no mark in kinds, hence KKKK.
TEST_F(VideoEncoding, NoFrameBuildsOnOneThatWasLost) {
  ASSERT_EQ(encoder_.Init(), kOk);
  ASSERT_EQ(Encode({kSize}, Footage()[0]), kOk);
  EXPECT_EQ(Encode({kSize}, Footage()[1], 16), 0x019C0169u);
  ASSERT_EQ(Encode({kSize}, Footage()[2]), kOk);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(Encode({.size = {0, 0}}, Footage()[3]), 0x02160169u);
  }
  EXPECT_FALSE(encoder_.Status().message.empty());
  ASSERT_EQ(Encode({kSize}, Footage()[3]), kOk);

  StartTranscoding(0xFF0000, kSize);
  EXPECT_EQ(Fetch(FetchMode::kNewPicture, KeyFrame::kIfDue, 16), 0x021F0169u);
  ASSERT_EQ(Fetch(FetchMode::kSamePicture), kOk);
  EXPECT_EQ(track_.kinds, "KKKK");

  ASSERT_EQ(transcoder_.Init({.size = kSize}), kOk);
  EXPECT_EQ(Fetch(FetchMode::kEmpty), 0x0219017Cu);
}

TEST_F(VideoEncoding, EncodedTranscodedAndEmptyFramesShareOneTrack) {
  StartTranscoding(0xFF0000, {160, 120});
  overlay_slot_t tile;
  tile.colour = FlatPicture({32, 16}, {145, 54, 34});
  // The tile's place counts in 16-pixel blocks: {2, 1, 2, 1} must show up as 32 x 16 pixels at
  // (32, 16).
  tile.colour.SetVisible({2, 1, 2, 1});

  ASSERT_EQ(encoder_.Init(), kOk);
  ASSERT_EQ(Encode({kSize}, Footage()[0]), kOk);
  ASSERT_EQ(Fetch(FetchMode::kEmpty), kOk);
  ASSERT_EQ(Fetch(FetchMode::kNewPicture, KeyFrame::kNow), kOk);
  ASSERT_EQ(transcoder_.SetPicturePlace({80, 0, 240, 180}), kOk);
  ASSERT_EQ(transcoder_.SetOverlayPictures({&tile, 1}, QPK_OVERLAY_TILES), kOk);
  ASSERT_EQ(Fetch(FetchMode::kSamePicture), kOk);
  ASSERT_EQ(encoder_.Init(), kOk);
  ASSERT_EQ(Encode({.size = kSize, .variant = true}, Footage()[1]), kOk);
  ASSERT_EQ(Fetch(FetchMode::kEmpty), kOk);
  ASSERT_EQ(Fetch(FetchMode::kEmpty), kOk);

  // A set drops repeats, so two entries mean that both objects, and the encoder after its second
  // Init, wrote the same parameter sets.
  EXPECT_EQ(track_.parameter_sets.size(), 2u);
  const std::vector<frame_t> decoded = DecodeStream(track_.annex_b);
  ASSERT_EQ(decoded.size(), 7u);
  for (const int empty : {1, 5, 6}) EXPECT_EQ(decoded[empty].BoundsOf(YuvOf(0)), RectOf(kSize));
  // The 160 x 120 clip is centred: (320 - 160) / 2 = 80 and (180 - 120) / 2 = 30.
  EXPECT_EQ(decoded[2].BoundsOf(YuvOf(0xFF0000)), (rect_t{80, 30, 160, 120}));
  EXPECT_EQ(decoded[3].BoundsOf(YuvOf(0xFF0000)), (rect_t{80, 0, 240, 180}));
  EXPECT_EQ(decoded[3].BoundsOf(YuvOf(0x00FF00)), (rect_t{32, 16, 32, 16}));
  EXPECT_GT(Psnr(decoded[4], Footage()[1]), kGoodPsnr);
}

TEST(CodedFrame, TheCopyStaysInsideTheRoomWhateverTotalTheModuleGives) {
  const uint8_t bytes[] = {0x65, 0x88, 0x84};
  const qpkNalUnit units[] = {{.data = bytes, .size = 1}, {.data = bytes, .size = 3}};
  const qpkEncodedFrame understated = {.size = 5, .nal_units = units, .nal_count = 2};
  media_packet_t frame;

  // Each unit costs four length bytes on top of its size: 4 + 1 + 4 + 3 = 12, so 11 bytes are one
  // too few although the stated total is 5.
  std::vector<uint8_t> tight(11);
  EXPECT_FALSE(CopyNalUnits(&understated, tight, frame));
  EXPECT_TRUE(frame.data.empty());
  std::vector<uint8_t> enough(12);
  ASSERT_TRUE(CopyNalUnits(&understated, enough, frame));
  EXPECT_EQ(frame.data.size(), 12u);
  EXPECT_THAT(enough, ElementsAre(0, 0, 0, 1, 0x65, 0, 0, 0, 3, 0x65, 0x88, 0x84));
}

TEST(CodedFrame, LargerPicturesLeaveRoomForFewerFrameBuffers) {
  EXPECT_EQ(GetDpbFrameCount({1920, 1080}), 22);
  EXPECT_EQ(GetDpbFrameCount({0, 0}), 8);
  EXPECT_EQ(FrameBufferCount({1920, 1080}), 8);
  EXPECT_EQ(FrameBufferCount({4096, 2304}), 5);
  EXPECT_EQ(FrameBufferCount({8192, 8192}), 1);
}

}  // namespace
}  // namespace qTarnel
