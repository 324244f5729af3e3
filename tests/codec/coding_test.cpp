/*
 * Runs the H.264 module's decoder, encoder and transcoder and holds their output against ffmpeg's.
 * Synthetic clips and flat, painted or noisy frames are encoded and played back, and the pictures
 * are compared exactly where both decoders must agree, and by likeness where coding loses
 * something. The decoder tests also skip, cut and damage units, since a decoder carries its
 * references from one unit to the next. The CodecTranscoder tests give a screen decoder a canvas,
 * set overlays on it and fetch encoded frames. The last test covers the module's count of users
 * and its trace sink.
 */
#include <gmock/gmock.h>

#include <random>

#include "codec/h264/syntax.h"
#include "tarnel/callbacks.h"
#include "tests/codec/module_objects.h"
#include "tests/support/files.h"
#include "tests/support/stream_extras.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;

// 90 is no multiple of the 16 lines of a macroblock, so the coded picture has 96 lines and the
// cropping has to be right wherever sizes are compared.
constexpr extent_t kSize = {160, 90};
constexpr size_t kRepeatBytes = 32;

// Has 40 frames with key frames at 0 and 20, on which the recovery test relies. Callers keep
// pointers to the result across further calls, so the clip has to outlive them.
const clip_t& Footage(const std::string& profile, extent_t size = kSize) {
  return MakeClip("testsrc2=r=25", size, 40, {"-profile:v", profile, "-refs", "4", "-g", "20"});
}

// Cuts before the last byte of a start code and 0x65, the header of a key frame's slice, so the
// zeros of that start code stay at the end. Without such a slice, find returns npos and the whole
// unit comes back.
std::string ParameterSets(const access_unit_t& key_frame) {
  return key_frame.bytes.substr(0, key_frame.bytes.find("\1\x65"));
}

// Every encoder's stream is played by ffmpeg, and by the module, as a recorded screen is.
std::vector<frame_t> PlayOnBothDecoders(const std::vector<access_unit_t>& units) {
  std::vector<frame_t> frames = Play(units);
  EXPECT_EQ(frames.size(), units.size());
  test_decoder_t decoder;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(decoder.Decode(units[i].bytes), QPK_OK) << i << ' ' << decoder.error;
    EXPECT_TRUE(FrameOf(decoder.picture).i420 == frames[i].i420) << i;
  }
  return frames;
}

// The bytes 0, 0, 1, 0x41 are either a start code and a slice header or the length 0x141, and each
// packet is sized to fit that length. In the first packet 0x9A has its top bit set, which no unit
// header may have; the second holds another start code further on, which cannot occur inside a
// unit. Getting the packet's own address back shows that nothing was converted.
TEST(Syntax, AStartCodeIsNotTakenForTheLengthItHappensToSpell) {
  std::vector<uint8_t> spare;
  for (std::vector<uint8_t> packet : {std::vector<uint8_t>{0, 0, 1, 0x41, 0x9A},
                                      std::vector<uint8_t>{0, 0, 1, 0x41, 0x42, 0, 0, 1, 0x41}}) {
    packet.resize(4 + 0x141, 0x55);
    EXPECT_EQ(qpk::AsAnnexB(packet, spare).data(), packet.data());
  }
  // 0x65 is a valid unit header and no start code follows, so here the same four bytes are a
  // length, 321.
  std::vector<uint8_t> with_length = {0, 0, 1, 0x41, 0x65};
  with_length.resize(4 + 0x141, 0x55);
  const qpk::bytes_t converted = qpk::AsAnnexB(with_length, spare);
  EXPECT_EQ(qpk::AfterStartCode(converted).size(), 0x141u);
}

TEST(CodecDecoder, MatchesFfmpegAcrossProfilesAndSizesThoughTheCallerDrawsOnItsPictures) {
  test_decoder_t decoder;
  for (const clip_t* clip :
       {&Footage("high"), &Footage("main", {96, 54}), &Footage("baseline"), &Footage("high")}) {
    const std::vector<frame_t> expected = Play(clip->frames);
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(decoder.Decode(clip->frames[i].bytes), QPK_OK) << i << ' ' << decoder.error;
      ASSERT_TRUE(FrameOf(decoder.picture).i420 == expected[i].i420) << i;
      // Overwrites the luma that the decoder handed out. Later frames build on earlier ones, so a
      // reference that the decoder still read from this memory would make them differ from
      // ffmpeg's.
      std::fill_n(decoder.picture.planes[0], decoder.picture.plane_bytes[0], 0);
    }
  }
  EXPECT_EQ(decoder.info.display, RectOf(kSize));
  EXPECT_EQ(decoder.info.extras, nullptr);
}

TEST(CodecDecoder, SaysWhatItWaitsForAndRecoversAtTheNextKeyFrame) {
  for (const char* profile : {"baseline", "high"}) {
    SCOPED_TRACE(profile);
    const auto& units = Footage(profile).frames;
    const std::vector<frame_t> expected = Play(units);
    test_decoder_t decoder;
    EXPECT_EQ(decoder.Decode(units[1].bytes), QPK_ERROR_NO_PARAMETER_SETS);
    EXPECT_EQ(decoder.Decode(units[0].bytes), QPK_OK);
    EXPECT_EQ(decoder.Decode(units[3].bytes), QPK_ERROR_NO_REFERENCE);
    EXPECT_EQ(decoder.Decode(units[0].bytes), QPK_OK);

    // Half a unit has to fail, and the picture has to be withdrawn instead of leaving the earlier
    // one in place.
    EXPECT_NE(decoder.Decode(units[1].bytes.substr(0, units[1].bytes.size() / 2)), QPK_OK);
    EXPECT_NE(decoder.error, "");
    EXPECT_EQ(decoder.picture.planes[0], nullptr);
    for (size_t i = 2; i < units.size(); ++i) {
      const qpkResult result = decoder.Decode(units[i].bytes);
      if (i < 20) {
        EXPECT_THAT(result, testing::AnyOf(QPK_ERROR_NO_REFERENCE, QPK_ERROR_NO_PARAMETER_SETS));
      } else {
        EXPECT_TRUE(result == QPK_OK && FrameOf(decoder.picture).i420 == expected[i].i420) << i;
      }
    }
  }
}

// With a key frame every 12 frames.
const clip_t& WithBFrames(const std::string& profile) {
  std::vector<std::string> options = {"-g", "12"};
  const std::vector<std::string>& b_frames =
      profile == "main" ? kMainWithTwoBFrames : kHighWithAPyramidOfThree;
  options.insert(options.end(), b_frames.begin(), b_frames.end());
  return MakeClip("testsrc2=r=25", kSize, 30, options);
}

TEST(CodecDecoder, GivesOutPicturesOfBFrameStreamsInDisplayOrderEachAtItsTime) {
  // As the streams state it.
  constexpr int64_t kReorderDepth = 2;
  for (const char* profile : {"main", "high"}) {
    SCOPED_TRACE(profile);
    const auto& units = WithBFrames(profile).frames;
    const std::vector<frame_t> expected = Play(units);
    test_decoder_t decoder;
    std::vector<frame_t> shown;
    std::vector<int64_t> shown_at;
    // Notes the current picture, if there is one, with the time at which it was asked for. The
    // decoder's Show has run by then, as arguments are evaluated before the body.
    const auto show = [&](qpkResult result, int64_t time) {
      EXPECT_EQ(result, QPK_OK) << decoder.error;
      const bool has_picture = decoder.picture.planes[0] != nullptr;
      if (has_picture) {
        shown.push_back(FrameOf(decoder.picture));
        shown_at.push_back(time);
      }
      return has_picture;
    };
    // Stamped in decoding order, and asked for what is due at each packet's time, as by a frame
    // at that time: one picture a frame, each as late as the stream reorders.
    for (int64_t i = 0; i < std::ssize(units); ++i) {
      const qpkPacketInfo info = {.time = i, .show_until = -1};
      EXPECT_EQ(decoder.Decode(units[i].bytes, &info), QPK_OK) << decoder.error;
      show(decoder.Show(i), i);
    }
    EXPECT_GT(decoder.Waiting().count, 0);
    // Time runs on past the last packet while the waiting pictures are flushed. The assertion ends
    // the loop at 60, twice the 30 units, should the decoder never run empty.
    for (int64_t i = std::ssize(units); decoder.Waiting().count > 0; ++i) {
      show(decoder.Show(i, /*flush=*/true), i);
      ASSERT_LT(i, 2 * std::ssize(units));
    }
    ASSERT_EQ(shown.size(), expected.size());
    // OpenH264 and ffmpeg differ a little on some B-frames, never by as much as two frames do.
    for (size_t i = 0; i < shown.size(); ++i) {
      // The ffmpeg picture closest to this one must have the same index, which proves the order
      // without asking for equal pixels.
      EXPECT_EQ(MostLike(shown[i], expected), i);
      EXPECT_GT(Psnr(shown[i], expected[i]), 45) << i;
      // Picture 5, for instance, may come out at time 7 at the latest.
      EXPECT_LE(shown_at[i] - static_cast<int64_t>(i), kReorderDepth) << i;
    }
  }
}

TEST(CodecDecoder, TakesLengthsForStartCodesAndKeepsItsPictureOverParameterSets) {
  const access_unit_t key = Encode(*MakeEncoder(QPK_ENCODER_VIDEO, kSize), FlatFrame(kSize, kRed));
  std::string with_lengths = key.bytes;
  // Goes backwards over the four-byte start codes and turns each into the length of its unit. The
  // upper two bytes are zero already, so only the lower two are written, and a unit must be
  // shorter than 65536 bytes: 300 bytes give 0, 0, 1, 0x2C. The packet has to open with a start
  // code, which brings end to 0 and stops the loop.
  for (size_t end = key.bytes.size(), at = 0; end > 0; end = at) {
    at = key.bytes.rfind(std::string("\0\0\0\1", 4), end - 1);
    with_lengths[at + 2] = static_cast<char>((end - at - 4) >> 8);
    with_lengths[at + 3] = static_cast<char>(end - at - 4);
  }
  test_decoder_t decoder;
  for (const std::string& packet : {with_lengths, ParameterSets(key)}) {
    ASSERT_EQ(decoder.Decode(packet), QPK_OK) << decoder.error;
    EXPECT_EQ(FrameOf(decoder.picture).BoundsOf(YuvOf(kRed)), RectOf(kSize));
  }
}

TEST(CodecDecoder, SurvivesDamageAnywhereInAPacket) {
  const auto& units = Footage("high").frames;
  const auto ramp = [](point_t at) { return static_cast<uint8_t>(at.x / 4); };
  std::mt19937 random(1);
  test_decoder_t decoder;
  for (int round = 0; round < 150; ++round) {
    std::string packet = WithPlace({0, 0, 2, 2}, WithMask({16, 4}, ramp, units[round % 3].bytes));
    // Even rounds aim at the first 100 bytes and odd ones at the whole packet; every fifth round
    // also cuts it to between 1 and reach bytes. The fixed seed makes a failure repeatable.
    const size_t reach = round % 2 == 0 ? 100 : packet.size();
    packet[random() % reach] = static_cast<char>(random());
    if (round % 5 == 0) packet.resize(random() % reach + 1);
    const qpkResult result = decoder.Decode(packet);
    // Some damage may go unnoticed, so either result is accepted, but an error text has to be
    // there exactly when decoding fails.
    EXPECT_EQ(result == QPK_OK, decoder.error.empty());
  }
  ASSERT_EQ(decoder.Decode(units[0].bytes), QPK_OK) << decoder.error;
  EXPECT_TRUE(FrameOf(decoder.picture).i420 == Play(units)[0].i420);
}

TEST(CodecDecoder, ReadsLayerHeaders) {
  const std::string payload = ColourClip(kRed).frames[0].bytes;
  test_decoder_t decoder(QPK_DECODER_LAYER);
  qpkLayerInfo info = {};
  const auto read = [&](const std::string& bytes) {
    qpkLayerPacket packet = {.data = reinterpret_cast<const uint8_t*>(bytes.data()),
                             .size = static_cast<uint32_t>(bytes.size())};
    return decoder->Control(QPK_CONTROL_LAYER_INFO, &packet, &info);
  };

  // 40000 would turn negative in a signed 16-bit field and 300 does not fit in a byte, so a field
  // read too narrowly would show.
  const std::string upper =
      WithLayerHeader({40000, QPK_LAYERS_BOTH, QPK_UPPER_LAYER, {0, 2, 300, 50}}, payload);
  ASSERT_EQ(read(upper), QPK_OK);
  EXPECT_TRUE(info.valid && !info.restart && info.sequence == 40000 &&
              info.frame_kind == QPK_LAYERS_BOTH && info.layer == QPK_UPPER_LAYER);
  EXPECT_EQ(info.rect, (rect_t{0, 2, 300, 50}));
  EXPECT_EQ(std::string(info.payload, info.payload + info.payload_size), payload);

  EXPECT_TRUE(read(WithLayerHeader({.restart = true}, "")) == QPK_OK && info.restart &&
              info.payload_size == 0);
  // A stream without a layer header is no error, it only resets valid, whereas a header that is
  // cut short counts as damage.
  EXPECT_TRUE(read(payload) == QPK_OK && !info.valid);
  EXPECT_EQ(read(upper.substr(0, 16)), QPK_ERROR_DAMAGED);
}

TEST(CodecEncoder, RepeatsUnchangedPicturesInAFewBytesAndGoesOnRightAfterThem) {
  const std::vector<frame_t> footage = Play(Footage("baseline").frames);
  for (const qpkEncoderType type : {QPK_ENCODER_VIDEO, QPK_ENCODER_SCREEN}) {
    SCOPED_TRACE(type);
    const auto encoder = MakeEncoder(type, kSize);
    // Spreads 40 frames of footage over 255 encoded ones: 0 to 3 all differ, and from then on the
    // picture changes only at multiples of 7. Frame 9 shows 1 + 3 = 4, and frame 254 shows 36 + 3
    // = 39, the last one.
    const auto shown = [](int frame) { return frame / 7 + std::min(frame, 3); };
    std::vector<access_unit_t> units;
    std::vector<int> key_frames;
    for (int i = 0; i < 255; ++i) {
      const uint64_t zero = 0;
      if (i == 10) encoder->SetOption(QPK_ENCODER_KEY_FRAME, &zero);
      units.push_back(Encode(*encoder, footage[shown(i)]));
      if (units[i].key) key_frames.push_back(i);
      const bool repeated = i > 0 && shown(i) == shown(i - 1) && !units[i].key;
      EXPECT_EQ(units[i].bytes.size() < kRepeatBytes, repeated) << i;
    }
    // Frames 10 and 250 show the same picture as the frame before them, which is why repeated has
    // to leave key frames out. The key frame asked for at 10 does not put off the one at 250.
    EXPECT_THAT(key_frames, ElementsAre(0, 10, 250));
    const std::vector<frame_t> frames = PlayOnBothDecoders(units);
    for (int i = 0; i < std::ssize(frames); ++i) {
      EXPECT_GT(Psnr(frames[i], footage[shown(i)]), 38) << i;
    }
  }
}

TEST(CodecEncoder, GivesAFrameForNoiseAndARepeatAtEverySize) {
  std::mt19937 random(1);
  for (const extent_t size : {extent_t{16, 16}, {50, 34}, {320, 180}, {1280, 18}}) {
    for (const qpkEncoderType type : {QPK_ENCODER_VIDEO, QPK_ENCODER_SCREEN}) {
      SCOPED_TRACE(testing::Message() << size.width << " type " << type);
      const auto encoder = MakeEncoder(type, size);
      frame_t noise = FlatFrame(size, kBlack);
      std::vector<access_unit_t> units;
      for (int i = 0; i < 4; ++i) {
        // New noise on even frames, the same again on odd ones. Noise is costly to code, and an
        // encoder that dropped a frame because of it would fail the count in PlayOnBothDecoders.
        if (i % 2 == 0) std::ranges::generate(noise.i420, [&] { return random() % 2 * 255; });
        units.push_back(Encode(*encoder, noise));
      }
      EXPECT_GT(Psnr(PlayOnBothDecoders(units).at(3), noise), 20);
    }
  }
}

// Level 5.1 allows 36864 macroblocks in a frame, and 543 (8688 pixels) on a side.
TEST(CodecEncoder, ShrinksAScreenThatIsTooLargeForH264) {
  // 5120 x 2880 makes 57600 macroblocks, while 4096 x 2304 makes exactly 36864. In the other two
  // the long side decides: 208 * 8688 / 10000 = 180.7, which becomes 180.
  const struct {
    extent_t screen;
    extent_t coded;
    rect_t red;  // of the screen's bottom right quarter, once coded
  } cases[] = {{{5120, 2880}, {4096, 2304}, {3100, 1760, 992, 540}},
               {{10000, 208}, {8688, 180}, {6600, 140, 2084, 36}},
               {{208, 10000}, {180, 8688}, {140, 6600, 36, 2084}}};
  for (const auto& c : cases) {
    frame_t screen = FlatFrame(c.screen, kWhite);
    const extent_t quarter = {c.screen.width / 4, c.screen.height / 4};
    Paint(screen,
          RectAt({c.screen.width - quarter.width, c.screen.height - quarter.height}, quarter),
          kRed);
    const frame_t shown = Play({Encode(*MakeEncoder(QPK_ENCODER_SCREEN, c.screen), screen)}).at(0);
    EXPECT_EQ(shown.size, c.coded) << c.screen.width;
    EXPECT_TRUE(IsNear(shown.Mean(c.red), YuvOf(kRed))) << c.screen.width;
  }
}

TEST(CodecEncoder, TrustsARefreshOnceAndStartsAKeyFrameForAnotherLink) {
  const auto encoder = MakeEncoder(QPK_ENCODER_VIDEO, kSize);
  const auto encode = [&](uintptr_t link, uint32_t rgb) {
    encoder->Control(QPK_CONTROL_LINK, reinterpret_cast<void*>(link), nullptr);
    return Encode(*encoder, FlatFrame(kSize, rgb));
  };
  const uint32_t zero = 0;
  encoder->SetOption(QPK_ENCODER_REFRESH, &zero);
  EXPECT_TRUE(encode(1, kRed).key);
  encoder->SetOption(QPK_ENCODER_REFRESH, &zero);
  // Blue has replaced red, yet the unit is as small as a repeat: the refresh vouches for an
  // unchanged picture, and the encoder takes its word for it.
  EXPECT_LT(encode(1, kBlue).bytes.size(), kRepeatBytes);
  // The refresh is used up, so the same blue now counts as a change from the red that was last
  // really coded.
  const access_unit_t changed = encode(1, kBlue);
  EXPECT_TRUE(changed.bytes.size() > kRepeatBytes && !changed.key);
  EXPECT_TRUE(encode(2, kBlue).key);
}

class CodecTranscoder : public testing::Test {
 protected:
  static constexpr extent_t kCanvas = {480, 270};

  // Leaves the right 80 columns of the canvas outside the picture area. Only the EXPECT_ forms
  // work here, as the ASSERT_ forms cannot return from a constructor.
  CodecTranscoder() {
    const qpkCanvas canvas = {.size = {480, 270}, .picture_area = {400, 270}};
    EXPECT_EQ(decoder_->SetOption(QPK_DECODER_CANVAS, &canvas), QPK_OK);
    EXPECT_EQ(decoder_.Decode(ColourClip(kRed).frames[0].bytes), QPK_OK);
  }

  // Sets the overlays of one mode to a single picture. The visible field counts in whole units of
  // QPK_OVERLAY_UNIT, so the pin is what carries the exact pixel. The alpha length comes from the
  // stated size and not from the string, which lets a test pass one that is too short. The list
  // points at a local, so it is valid only during the call.
  qpkResult Overlay(qpkOverlayMode mode, frame_t& pixels, point_t at, frame_t* alpha = nullptr) {
    qpkPicture picture = Describe(pixels);
    picture.visible = {at.x / QPK_OVERLAY_UNIT, at.y / QPK_OVERLAY_UNIT, 1, 1};
    qpkPinOverlay(picture, at.x, at.y);
    picture.info = alpha != nullptr ? alpha->i420.data() : nullptr;
    picture.info_length = alpha != nullptr ? Area(alpha->size) : 0;
    const qpkOverlayList list = {&picture, 1, mode};
    return decoder_->SetOption(QPK_DECODER_OVERLAYS, &list);
  }

  test_decoder_t decoder_{QPK_DECODER_SCREEN};
  frame_t tile_ = FlatFrame({70, 38}, kGreen);
};

TEST_F(CodecTranscoder, PutsThePictureAndItsOverlaysOnExactPixels) {
  frame_t cursor = FlatFrame({16, 16}, kBlue);
  frame_t upper_half = {{16, 16}, std::string(128, '\xFF') + std::string(128, '\0')};
  std::vector<access_unit_t> units;
  Overlay(QPK_OVERLAY_CURSOR, cursor, {410, 10}, &upper_half);
  // The tile is set after the cursor and covers its place, yet the cursor's opaque upper 8 rows
  // still have to show on top.
  Overlay(QPK_OVERLAY_TILES, tile_, {402, 6});
  units.push_back(decoder_.Fetch());
  Overlay(QPK_OVERLAY_TILES_FORCED, tile_, {440, 250});
  units.push_back(decoder_.Fetch());
  const rect_t place = {20, 10, 160, 200};
  EXPECT_EQ(decoder_->SetOption(QPK_DECODER_PICTURE_PLACE, &place), QPK_OK);
  EXPECT_EQ(Overlay(QPK_OVERLAY_TILES, tile_, {480, 0}), QPK_ERROR_GEOMETRY);
  // 16 x 15 gives 240 bytes of alpha for a cursor of 256 pixels, so it has to be refused.
  frame_t short_alpha = {{16, 15}, std::string(360, '\xFF')};
  EXPECT_EQ(Overlay(QPK_OVERLAY_CURSOR, cursor, {0, 0}, &short_alpha), QPK_ERROR_GEOMETRY);
  units.push_back(decoder_.Fetch());

  const std::vector<frame_t> frames = Play(units);
  const auto bounds = [&](int frame, uint32_t rgb) {
    return frames.at(frame).BoundsOf(YuvOf(rgb), 30);
  };
  // Centred in the picture area: (400 - 320) / 2 = 40 and (270 - 180) / 2 = 45, brought to the
  // even 44. With the forced tiles of frame 1 the picture is centred on the whole canvas instead,
  // at (480 - 320) / 2 = 80.
  EXPECT_EQ(bounds(0, kRed), (rect_t{40, 44, 320, 180}));
  EXPECT_EQ(bounds(0, kGreen), (rect_t{402, 6, 70, 38}));
  EXPECT_EQ(bounds(0, kBlue), (rect_t{410, 10, 16, 8}));
  EXPECT_EQ(bounds(1, kRed), (rect_t{80, 44, 320, 180}));
  EXPECT_EQ(bounds(1, kGreen), (rect_t{440, 250, 40, 20}));
  EXPECT_EQ(bounds(1, kBlue), rect_t{});
  // Centred within the place that was set: 10 + (200 - 90) / 2 = 65, again brought to the even 64.
  EXPECT_EQ(bounds(2, kRed), (rect_t{20, 64, 160, 90}));
}

TEST_F(CodecTranscoder, RepeatsAFrameOnlyWhileNothingChanges) {
  const auto repeats = [&](point_t tile_at) {
    Overlay(QPK_OVERLAY_TILES, tile_, tile_at);
    return decoder_.Fetch().bytes.size() < kRepeatBytes;
  };
  EXPECT_FALSE(repeats({0, 0}));
  EXPECT_TRUE(repeats({0, 0}));
  EXPECT_FALSE(repeats({20, 0}));
  // The tile keeps its memory and its position and only its pixels change, so a comparison of
  // addresses and places would miss this.
  Paint(tile_, {8, 8, 16, 16}, kWhite);
  EXPECT_FALSE(repeats({20, 0}));
  // A newly decoded frame that looks the same must not end the repeats; the blue one below must.
  decoder_.Decode(ColourClip(kRed).frames[1].bytes);
  EXPECT_TRUE(repeats({20, 0}));
  decoder_.Decode(ColourClip(kBlue).frames[0].bytes);
  EXPECT_FALSE(repeats({20, 0}));
  EXPECT_TRUE(decoder_.Fetch(QPK_DECODER_FETCH, 1).key);
}

// A player that is told only part of it shows saturated colours a shade off.
TEST_F(CodecTranscoder, EveryStreamOfTheModuleNamesItsColoursAsTheyAreMade) {
  const std::string streams[] = {
      Encode(*MakeEncoder(QPK_ENCODER_VIDEO, kSize), FlatFrame(kSize, kRed)).bytes,
      Encode(*MakeEncoder(QPK_ENCODER_SCREEN, kSize), FlatFrame(kSize, kRed)).bytes,
      decoder_.Fetch().bytes, decoder_.Fetch(QPK_DECODER_FETCH_EMPTY).bytes};
  const temp_folder_t folder;
  for (const std::string& stream : streams) {
    WriteFile(folder / "stream.h264", stream);
    // The file is rewritten for each stream, so each is probed by itself. In ffmpeg's terms, tv is
    // the limited range.
    EXPECT_EQ(ProbeMedia(folder / "stream.h264").video->colours,
              "smpte170m smpte170m smpte170m tv");
  }
}

TEST_F(CodecTranscoder, SharesParameterSetsWithTheEncoderAndAnEmptyFrameFollowsAnything) {
  const auto encoder = MakeEncoder(QPK_ENCODER_VIDEO, kCanvas);
  // A braced list is evaluated from left to right, so the frames are made in this order, and
  // colours lists what each has to show, with black for an empty one.
  const std::vector<access_unit_t> units = {decoder_.Fetch(QPK_DECODER_FETCH_EMPTY),
                                            decoder_.Fetch(),
                                            decoder_.Fetch(QPK_DECODER_FETCH_EMPTY),
                                            decoder_.Fetch(QPK_DECODER_FETCH_EMPTY),
                                            decoder_.Fetch(),
                                            Encode(*encoder, FlatFrame(kCanvas, kBlue)),
                                            decoder_.Fetch(QPK_DECODER_FETCH_EMPTY)};
  const uint32_t colours[] = {kBlack, kRed, kBlack, kBlack, kRed, kBlue, kBlack};
  const std::vector<frame_t> frames = Play(units);
  for (size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(ParameterSets(units[i]), ParameterSets(units[0])) << i;
    EXPECT_TRUE(IsNear(frames.at(i).At({200, 130}), YuvOf(colours[i]))) << i;
  }
  EXPECT_NE(units[2].bytes, units[3].bytes);
}

// Else a decoder may take two key frames in a row for one picture. A track mixes the frames of
// encoders and transcoders, and a picture of noise starts the library anew.
TEST_F(CodecTranscoder, NoTwoKeyFramesInARowShareTheirIdWhoeverMadeThem) {
  const auto first = MakeEncoder(QPK_ENCODER_VIDEO, kCanvas);
  const auto second = MakeEncoder(QPK_ENCODER_VIDEO, kCanvas);
  frame_t noise = FlatFrame(kCanvas, kBlack);
  std::mt19937 random(1);
  std::ranges::generate(noise.i420, [&] { return random() % 2 * 255; });
  const uint64_t zero = 0;
  std::vector<access_unit_t> units = {
      Encode(*first, FlatFrame(kCanvas, kBlue)), Encode(*second, FlatFrame(kCanvas, kBlue)),
      decoder_.Fetch(QPK_DECODER_FETCH_EMPTY),   decoder_.Fetch(),
      decoder_.Fetch(QPK_DECODER_FETCH_EMPTY),   decoder_.Fetch(QPK_DECODER_FETCH_EMPTY)};
  for (int i = 0; i < 2; ++i) {
    first->SetOption(QPK_ENCODER_KEY_FRAME, &zero);
    units.push_back(Encode(*first, noise));
  }

  std::string stream;
  for (const access_unit_t& unit : units) {
    EXPECT_TRUE(unit.key);
    stream += unit.bytes;
  }
  const std::vector<int> ids = KeyFrameIds(stream);
  ASSERT_EQ(ids.size(), units.size());
  // Only neighbours are compared, so an id may come back later in the stream.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], ids[i - 1]) << i;
  const std::vector<frame_t> frames = PlayOnBothDecoders(units);
  EXPECT_TRUE(IsNear(frames.at(3).At({200, 130}), YuvOf(kRed)));
  EXPECT_GT(Psnr(frames.at(7), noise), 20);
}

TEST(CodecModule, TracesFailuresUntilItsLastUserHasGone) {
  struct : qtnITraceCallBack {
    uint32_t Trace(uint8_t, uint32_t, const char*, int32_t) override { return ++lines; }
    uint32_t lines = 0;
  } sink;
  DecoderSpecialFeature(QPK_FEATURE_START_UP, nullptr, 0);
  DecoderSpecialFeature(QPK_FEATURE_START_UP, nullptr, 0);
  DecoderSpecialFeature(QPK_FEATURE_TRACE_SINK, static_cast<qtnITraceCallBack*>(&sink), 0);
  // Two start-ups take two shut-downs. After the first, the failure is still traced and lines
  // becomes 1; after the second, the caller still gets the error but nothing is traced, so lines
  // stays 1. The sink is a local variable, so tracing has to be over before the test returns.
  for (const uint32_t lines : {1, 1}) {
    DecoderSpecialFeature(QPK_FEATURE_SHUT_DOWN, nullptr, 0);
    EXPECT_EQ(test_decoder_t().Decode("no H.264"), QPK_ERROR_DAMAGED);
    EXPECT_EQ(sink.lines, lines);
  }
}

}  // namespace
}  // namespace qTarnel
