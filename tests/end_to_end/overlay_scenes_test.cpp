// What lies over, under and inside the tiles: recorded, converted, and seen through ffmpeg.
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <future>

#include "foundation/clock.h"
#include "foundation/folder_settings.h"
#include "tests/support/meeting.h"
#include "video/overlay/glyph_atlas.h"

namespace qTarnel {
namespace {

// Plays short meetings with labels, avatars, backgrounds, masks, a cursor or a time stamp over the
// tiles, converts them, and looks for solid colours where the arithmetic puts them. A fixture test
// sets up its meeting and calls Shoot() at the states that matter, which notes a frame number and
// plays on. Shots() or ConvertMeeting() then stops the meeting, so these come last, and the
// decoded frames return in the order of the shots. The layers have different colours, so a wrong
// one tells which layer went astray.
constexpr int32_t kAnn = ChannelOf(1);
constexpr int32_t kBob = ChannelOf(2);
constexpr int32_t kCy = ChannelOf(3);
constexpr int32_t kScreen = ChannelOf(9);

constexpr uint32_t kRed = 0xE02020;
constexpr uint32_t kGreen = 0x20C040;
constexpr uint32_t kBlue = 0x2040E0;
constexpr uint32_t kYellow = 0xF0E020;
constexpr uint32_t kPink = 0xF060E0;
constexpr uint32_t kCyan = 0x20E0E0;
constexpr uint32_t kOpaqueBits = 0xFF000000;
// Chroma of 128 is neutral, so the luma alone makes this grey.
constexpr yuv_t kTileGrey = {0x28, 128, 128};

constexpr extent_t kSmallCanvas = {640, 360};
constexpr extent_t kLargeCanvas = {1280, 720};
constexpr int64_t kFrameMs = 40;

// An empty expected area means that the colour must not turn up at all.
void ExpectNowhere(const frame_t& frame, uint32_t rgb) { ExpectArea(frame, rgb, {}); }

// Whole-number division drops a half, which the callers' tolerances of 5 and 10 take in.
yuv_t Halfway(const yuv_t& a, const yuv_t& b) {
  return {(a.y + b.y) / 2, (a.u + b.u) / 2, (a.v + b.v) / 2};
}

class OverlayScene : public testing::Test {
 protected:
  // Plays a few frames, of which one in the middle is looked at later.
  void Shoot() {
    constexpr int64_t kShotFrames = 4;
    // The frame 80 ms ahead, clear of the changes before and after the shot. Three calls straight
    // after the start note frames 2, 6 and 10. This has to come before Play(), which moves Now().
    shots_.push_back((meeting_.Now() - test_meeting_t::kStartTime) / kFrameMs + kShotFrames / 2);
    meeting_.Play(kShotFrames * kFrameMs);
  }

  std::string ConvertMeeting() {
    meeting_.Stop();
    // ASSERT can't stand in a function that returns a value, so EXPECT notes a failure and the
    // test goes on. The even 40 ms checked below are what lets Shoot() turn a time into a frame
    // number.
    EXPECT_EQ(Convert(meeting_.Folder()).result, kOk);
    const std::string file = meeting_.Folder() + "video1.mp4";
    EXPECT_EQ(CountVideoSampleEntries(file), 1);
    EXPECT_THAT(FrameIntervals(file), testing::Each(kFrameMs));
    return file;
  }

  std::vector<frame_t> Shots() {
    std::vector<frame_t> frames = DecodeFrames(ConvertMeeting(), shots_);
    EXPECT_EQ(ReadLogs(), "");
    return frames;
  }

  void StartWithSpeaker(uint32_t rgb) {
    meeting_.Start();
    meeting_.AddCamera(kAnn, ColourClip(rgb));
    meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  }

  void SetLabel(int32_t channel, uint32_t rgb, const qtnUserInfo& info) {
    meeting_.SetUser(channel, "", ColourBitmap(SizeOf(info.rect), rgb), info);
  }

  void PushAvatar(int32_t channel, const std::string& bitmap, uint32_t flags = 0) {
    const video_side_info_t side = {.channel = channel, .flags = flags | QTN_VIDEO_KEY_FRAME};
    meeting_.Push(QTN_MEDIA_AVATAR, TextBytes(bitmap), BytesOf(side));
  }

  // With the speaker on the middle quarter, the file gets twice the speaker's width.
  void SetBackground(std::string bitmap, const rect_t& speaker = {32, 18, 64, 36}) {
    // The area is in units of the stated 128 x 72, whatever the bitmap's real size. By default it
    // is half of each side, so a speaker of 640 x 360 gives a file of 1280 x 720 and lies at 32 *
    // 10 = 320, 18 * 10 = 180. The pointer is into this call's own copy, which ends with the call.
    meeting_.Set(QTN_RECORD_SET_BACKGROUND,
                 qtnBackSplashPic{.data = bitmap.data(),
                                  .length = static_cast<int32_t>(bitmap.size()),
                                  .width = 128,
                                  .height = 72,
                                  .area = speaker});
  }

  void SetMask(std::string bitmap) {
    meeting_.Set(QTN_RECORD_SET_VIDEO_MASK,
                 qtnVideoMaskInfo{.picture = bitmap.data(),
                                  .picture_length = static_cast<int32_t>(bitmap.size())});
  }

  test_meeting_t meeting_;
  std::vector<int> shots_;
};

// A plain label keeps its own pixels and sits at the tile's lower left, 2 pixels up: in a tile 360
// high its top is at 360 - 2 - 24 = 334.
constexpr qtnUserInfo kPlainLabel = {.kind = QTN_USER_LABEL, .rect = {0, 0, 120, 24}};
// A placed label is laid out on its base size and shrinks with the tile: 640 / 1280 halves this
// one to {480, 20, 120, 40}.
constexpr qtnUserInfo kPlacedLabel = {.kind = QTN_USER_PLACED_LABEL,
                                      .rect = {960, 40, 240, 80},
                                      .base_width = 1280,
                                      .base_height = 720};
// Halved for a canvas 640 wide this is {220, 150, 200, 60}, clear of the point {320, 60} that
// tells an avatar from bare grey.
constexpr qtnUserInfo kAvatarLabel = {.kind = QTN_USER_AVATAR_LABEL,
                                      .rect = {440, 300, 400, 120},
                                      .base_width = 1280,
                                      .base_height = 720};

TEST_F(OverlayScene, APlacedLabelTakesThePlaceOfAPlainOneWhileItLasts) {
  StartWithSpeaker(kGreen);
  // Opaque on the left, half transparent on the right.
  const auto fading = [](point_t at) { return (at.x < 60 ? kOpaqueBits : 0x80000000) | kPink; };
  meeting_.SetUser(kAnn, "Ann", MakeBitmap({120, 24}, 32, fading), kPlainLabel);
  Shoot();
  SetLabel(kAnn, kYellow, kPlacedLabel);
  Shoot();
  SetLabel(kAnn, kBlue, kPlacedLabel);
  Shoot();
  // The plain label is not set again after this, so its return in the last shot shows that it was
  // kept all along.
  meeting_.Set(QTN_RECORD_SET_USER_INFO_ENDED,
               qtnUserInfo{.channel = kAnn, .kind = QTN_USER_PLACED_LABEL});
  Shoot();

  const std::vector<frame_t> shots = Shots();
  ASSERT_EQ(shots.size(), 4u);
  for (const frame_t& plain : {shots[0], shots[3]}) {
    ExpectArea(plain, kPink, {0, 334, 60, 24});
    ExpectNowhere(plain, kBlue);
    // Column 90 is in the half-transparent part and row 346 is the middle of the label. An alpha
    // of 0x80 is about a half, hence the mean of label and camera.
    EXPECT_PRED3(IsNear, plain.At({90, 346}), Halfway(YuvOf(kPink), YuvOf(kGreen)), 10);
  }
  ExpectArea(shots[1], kYellow, {480, 20, 120, 40});
  ExpectNowhere(shots[1], kPink);
  ExpectArea(shots[2], kBlue, {480, 20, 120, 40});
}

TEST_F(OverlayScene, LabelsFollowTheirTilesIntoAGalleryAndBesideAScreen) {
  meeting_.Start();
  meeting_.AddCamera(kAnn, ColourClip(kGreen));
  meeting_.AddCamera(kBob, ColourClip(kRed));
  SetLabel(kAnn, kPink, kPlainLabel);
  SetLabel(kBob, kYellow, kPlacedLabel);
  // The same place in another variant and colour, so a shot tells which of Bob's two labels was
  // chosen for the size of his tile.
  qtnUserInfo for_small_tiles = kPlacedLabel;
  for_small_tiles.variant = 1;
  SetLabel(kBob, kCyan, for_small_tiles);
  meeting_.Show(QTN_LAYOUT_GALLERY, {CameraTile(kAnn), CameraTile(kBob)});
  Shoot();
  meeting_.AddShare(kScreen, ColourClip(kBlue, kLargeCanvas));
  meeting_.Show(QTN_LAYOUT_SHARE_THUMBNAILS,
                {ShareTile(kScreen), CameraTile(kAnn, 0, {0, 0, 320, 180}),
                 CameraTile(kBob, 0, {0, 180, 320, 180})});
  Shoot();

  const std::vector<frame_t> shots = Shots();
  ASSERT_EQ(shots.size(), 2u);
  ASSERT_EQ(shots[0].size, (extent_t{1600, 720}));
  // Two tiles share 1600 pixels, 800 each. The plain label stays 120 x 24, while the placed one
  // shrinks by 800 / 1280 = 0.625: it lies 600 into the second tile, at 1400, and measures 150 x
  // 50.
  ExpectArea(shots[0], kPink, {0, 558, 120, 24});
  ExpectArea(shots[0], kYellow, {1400, 158, 150, 50});
  // The thumbnails stand to the right of a screen 1280 wide. Bob's scale is 320 / 1280 = 0.25, so
  // his label is at 1280 + 240 = 1520 and 180 + 10 = 190.
  ExpectArea(shots[1], kPink, {1280, 154, 120, 24});
  ExpectArea(shots[1], kCyan, {1520, 190, 60, 20});
}

TEST_F(OverlayScene, AnAvatarOrItsLabelStandsInForACamera) {
  const std::string avatar =
      MakeBitmap({90, 90}, 24, [](point_t at) { return at.y < 30 ? kRed : kBlue; });
  meeting_.Start();
  meeting_.AddChannel(kAnn, QTN_MEDIA_H264);
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  SetLabel(kAnn, kPink, kPlainLabel);
  SetLabel(kAnn, kYellow, kAvatarLabel);
  SetLabel(kBob, kCyan, kAvatarLabel);
  PushAvatar(kAnn, avatar);
  Shoot();
  PushAvatar(kAnn, avatar, QTN_VIDEO_AVATAR_LABEL);
  Shoot();
  meeting_.AddCamera(kAnn, ColourClip(kGreen));
  Shoot();
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kBob, QTN_TILE_PLACEHOLDER)});
  Shoot();

  const std::vector<frame_t> shots = Shots();
  ASSERT_EQ(shots.size(), 4u);
  // The 90 x 90 avatar grows fourfold and is centred, from x = (640 - 360) / 2 = 140. Its 30 red
  // rows end at 120, about where the blue has to begin. Column 60 is beside it, where the tile's
  // grey shows.
  ExpectArea(shots[0], kBlue, {140, 122, 360, 238});
  EXPECT_PRED3(IsNear, shots[0].At({320, 60}), YuvOf(kRed), 10);
  EXPECT_PRED3(IsNear, shots[0].At({60, 180}), kTileGrey, 3);
  ExpectArea(shots[0], kPink, {0, 334, 120, 24});

  ExpectArea(shots[1], kYellow, {220, 150, 200, 60});
  EXPECT_PRED3(IsNear, shots[1].At({320, 60}), kTileGrey, 3);
  ExpectArea(shots[2], kGreen, RectOf(kSmallCanvas));
  ExpectNowhere(shots[2], kYellow);
  ExpectArea(shots[3], kCyan, {220, 150, 200, 60});
  EXPECT_PRED3(IsNear, shots[3].At({320, 60}), kTileGrey, 3);
}

TEST_F(OverlayScene, ABackgroundPictureSurroundsTheSpeakerUntilItIsTakenAway) {
  StartWithSpeaker(kGreen);
  SetBackground(MakeBitmap(kLargeCanvas, 24, [](point_t at) { return at.y < 100 ? kRed : kBlue; }));
  SetLabel(kAnn, kPink, kPlainLabel);
  Shoot();
  SetBackground(ColourBitmap({128, 72}, kYellow));
  Shoot();
  meeting_.Set(QTN_RECORD_SET_NO_BACKGROUND, qtnBackSplashPic{});
  Shoot();

  const std::vector<frame_t> shots = Shots();
  ASSERT_EQ(shots.size(), 3u);
  ExpectArea(shots[0], kRed, {0, 0, 1280, 100});
  ExpectArea(shots[0], kBlue, {0, 100, 1280, 620});
  ExpectArea(shots[0], kGreen, {320, 180, 640, 360});
  // The label goes by the speaker's tile and not by the canvas: 180 + 334 = 514.
  ExpectArea(shots[0], kPink, {320, 514, 120, 24});
  ExpectArea(shots[1], kYellow, RectOf(kLargeCanvas));
  // The speaker now fills the canvas, which keeps its size, as ConvertMeeting() allows the file
  // one sample entry.
  ExpectArea(shots[2], kGreen, RectOf(kLargeCanvas));
}

std::string OvalMask() {
  // An ellipse about the middle of the pixel grid, 319 / 2 = 159.5 and 179 / 2 = 89.5, with half
  // axes of 120 and 80.
  return MakeBitmap({320, 180}, 32, [](point_t at) {
    return std::hypot((at.x - 159.5) / 120, (at.y - 89.5) / 80) < 1 ? kOpaqueBits : 0;
  });
}

TEST_F(OverlayScene, AMaskAndALevelLetTheBackgroundThroughTheSpeaker) {
  StartWithSpeaker(kGreen);
  SetBackground(ColourBitmap({128, 72}, kPink));
  SetMask(OvalMask());
  // Full level, half level, then an empty setting, after which the mask must cut nothing although
  // it is still set.
  for (const qtnVideoTransparencyInfo& transparency :
       {qtnVideoTransparencyInfo{.value = 1, .level = 1}, {.value = 1, .level = 0.5}, {}}) {
    meeting_.Set(QTN_RECORD_SET_VIDEO_TRANSPARENCY, transparency);
    Shoot();
  }

  const std::vector<frame_t> shots = Shots();
  ASSERT_EQ(shots.size(), 3u);
  // The speaker is twice the mask's size and starts at {320, 180}, so the oval spans {400, 200,
  // 480, 320}. This point is inside that rectangle but outside the oval: it is {50, 20} on the
  // mask, where hypot(0.91, 0.87) is 1.26.
  const point_t corner_of_oval = {420, 220};
  ExpectArea(shots[0], kGreen, {400, 200, 480, 320});
  EXPECT_PRED3(IsNear, shots[0].At(corner_of_oval), YuvOf(kPink), 5);
  EXPECT_PRED3(IsNear, shots[1].At({640, 360}), Halfway(YuvOf(kPink), YuvOf(kGreen)), 5);
  EXPECT_PRED3(IsNear, shots[1].At(corner_of_oval), YuvOf(kPink), 5);
  ExpectArea(shots[2], kGreen, {320, 180, 640, 360});
}

TEST_F(OverlayScene, ASubLayoutPutsItsTilesOnTheBackdrop) {
  // Sub-tiles are placed in fractions of their container: a quarter is 480 of 1920 pixels across,
  // or 270 of 1080 down.
  constexpr int32_t kQuarter = QTN_WHOLE_CONTAINER / 4;
  constexpr uint32_t kWide = QTN_TILE_SUB_TILE | QTN_TILE_WIDESCREEN;
  const auto push_routed = [&](qtnRoutedKind kind, int32_t channel, const std::string& bitmap) {
    const routed_side_info_t side = {
        .size = sizeof(side), .kind = kind, .channel = channel, .area = {0, 0, 1920, 1080}};
    meeting_.Push(QTN_MEDIA_ROUTED_AVATAR, TextBytes(bitmap), BytesOf(side));
  };
  meeting_.Start();
  meeting_.AddCamera(kAnn, ColourClip(kGreen));
  meeting_.AddCamera(kBob, ColourClip(kRed));
  SetLabel(kAnn, kPink, kPlainLabel);
  push_routed(QTN_ROUTED_BACKDROP, kScreen, ColourBitmap({192, 108}, kBlue));
  push_routed(QTN_ROUTED_DIMMED, kCy, ColourBitmap({100, 100}, kYellow));
  meeting_.Show(QTN_LAYOUT_SHARE,
                {ShareTile(kScreen, QTN_TILE_CONTAINER, {0, 0, 1920, 1080}),
                 CameraTile(kAnn, kWide, {0, 0, kQuarter, 2 * kQuarter}),
                 CameraTile(kBob, kWide, {3 * kQuarter, 0, kQuarter, 2 * kQuarter}),
                 CameraTile(kCy, QTN_TILE_SUB_TILE | QTN_TILE_NO_LABEL,
                            {kQuarter, 2 * kQuarter, 2 * kQuarter, kQuarter})});
  Shoot();

  const std::vector<frame_t> shots = Shots();
  ASSERT_EQ(shots.size(), 1u);
  ExpectArea(shots[0], kBlue, {0, 0, 1920, 1080});
  // The two cameras close up in the middle of the area that they span.
  ExpectArea(shots[0], kGreen, {480, 134, 480, 270});
  // A widescreen tile 480 across is 270 high, centred in the 540 rows given to it. Side by side
  // the two take 960 pixels, centred in 1920, so they start at 480 and 960 instead of at 0 and
  // 1440.
  ExpectArea(shots[0], kRed, {960, 134, 480, 270});
  ExpectArea(shots[0], kPink, {480, 378, 120, 24});
  // Cy's tile is {480, 540, 960, 270}. The picture keeps its 100 x 100 in the middle, and around
  // it, as at {500, 560}, the backdrop shows a fifth of the way to black.
  ExpectArea(shots[0], kYellow, {910, 624, 100, 100});
  EXPECT_NEAR(shots[0].At({500, 560}).y, YuvOf(kBlue).y * 0.8 + kVideoBlack * 0.2, 3);
}

// Takes the text on a 1280 x 720 frame's plate for the glyphs that it is most like.
std::string ReadTimeStamp(const frame_t& frame) {
  const glyph_atlas_t atlas = DrawGlyphAtlas();
  std::string text;
  // Each step moves the pen by the width of the glyph just found, so a misread glyph of another
  // width would shift those after it.
  for (point_t pen = {1035, 680}; text.size() < 19; pen.x += atlas.at(text.back()).width) {
    const auto unlikeness = [&](const glyph_atlas_t::value_type& entry) {
      const glyph_t& glyph = entry.second;
      int sum = 0;
      for (int32_t y = 0; y < kGlyphHeight; ++y) {
        for (int32_t x = 0; x < glyph.width; ++x) {
          sum += std::abs(frame.At({pen.x + x, pen.y + y}).y - glyph.Row(y)[x]);
        }
      }
      // Taken per column, as a plain sum over fewer pixels would favour the narrow glyphs.
      return sum / glyph.width;
    };
    text += std::ranges::min_element(atlas, {}, unlikeness)->first;
  }
  return text;
}

TEST_F(OverlayScene, TheDateAndTimeRunOnThroughEveryKindOfLayout) {
  constexpr int32_t kZoneMinutes = 480;
  meeting_.Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{QTN_OPTION_DATE_TIME, kZoneMinutes});
  // The meeting's own start falls between two readings of a clock in whole seconds. The loop below
  // tries each second from the first reading to the last until the first shot agrees.
  int64_t start = TimeNow();
  StartWithSpeaker(kBlue);
  const int64_t latest_start = TimeNow();
  Shoot();
  // With the 160 ms of the shot this makes 1000, so the shots lie one second apart, at 80, 1080
  // and 2080 ms.
  meeting_.Play(840);
  meeting_.AddShare(kScreen, ColourClip(kRed, kLargeCanvas));
  meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
  Shoot();
  meeting_.Play(840);
  meeting_.Show(QTN_LAYOUT_EMPTY, {CameraTile(QTN_NO_CHANNEL)});
  Shoot();

  const std::vector<frame_t> shots = Shots();
  ASSERT_EQ(shots.size(), 3u);
  // ReadTimeStamp() looks at fixed pixels, which are right for this size only.
  ASSERT_EQ(shots[0].size, kLargeCanvas);
  while (start < latest_start && ReadTimeStamp(shots[0]) != FormatUtcTime(start, kZoneMinutes)) {
    ++start;
  }
  for (int second = 0; second < 3; ++second) {
    EXPECT_EQ(ReadTimeStamp(shots[second]), FormatUtcTime(start + second, kZoneMinutes));
  }
  // Four rows of the plate that end above the text at 680. Their luma is the mean of picture and
  // black, so the plate lets half of the picture through.
  EXPECT_NEAR(shots[0].Mean({1026, 674, 236, 4}).y, (YuvOf(kBlue).y + kVideoBlack) / 2, 3);
  EXPECT_NEAR(shots[1].Mean({1026, 674, 236, 4}).y, (YuvOf(kRed).y + kVideoBlack) / 2, 3);
}

TEST_F(OverlayScene, AFlashingScreenIsSteadiedWhileDetectionIsOn) {
  // Two dark frames and two bright ones by turns, with lumas of 16 and 235: a swing of 219.
  const clip_t& strobe = MakeClip(
      "color=s=640x360:r=25,geq=lum='if(mod(floor(N/2),2),235,16)':cb=128:cr=128", kSmallCanvas, 4);
  meeting_.Start();
  meeting_.AddShare(kScreen, strobe);
  meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
  meeting_.Set(QTN_RECORD_SET_FLASH_DETECT, qtnFlashDetectInfo{.value = 1});
  meeting_.Play(30 * kFrameMs);
  meeting_.Set(QTN_RECORD_SET_FLASH_DETECT, qtnFlashDetectInfo{.value = 0});
  meeting_.Play(10 * kFrameMs);

  std::vector<int> lumas;
  for (const frame_t& frame : DecodeFrames(ConvertMeeting())) {
    lumas.push_back(frame.Mean({300, 160, 40, 40}).y);
  }
  // The spans below reach to frame 32 + 6 - 1 = 37, and would leave a shorter list.
  ASSERT_GE(lumas.size(), 38u);
  const auto swing = [&](size_t first, size_t count) {
    const auto [low, high] = std::ranges::minmax(std::span(lumas).subspan(first, count));
    return high - low;
  };
  // Frames 14 to 28: the steadying has had time to set in, and is not switched off before frame
  // 30. The six frames from 32 hold a whole cycle of four, so there the full swing must be back.
  EXPECT_LT(swing(14, 15), 20) << testing::PrintToString(lumas);
  EXPECT_GT(swing(32, 6), 200);
  EXPECT_EQ(ReadLogs(), "");
}

// Of the right length, but its header claims 256 more rows than it has.
std::string WithRowsMissing(std::string bitmap) {
  // A BMP holds its height from byte 22 on, lowest byte first, so one more in byte 23 adds 256: 72
  // rows are claimed as 328.
  constexpr size_t kSecondByteOfHeight = 23;
  ++bitmap[kSecondByteOfHeight];
  return bitmap;
}

TEST_F(OverlayScene, DamagedPicturesAreLeftOutOfAFrameThatIsStillMade) {
  const std::string damaged = WithRowsMissing(ColourBitmap({128, 72}, kPink));
  StartWithSpeaker(kGreen);
  SetBackground(damaged, {0, 0, 128, 72});
  SetMask(WithRowsMissing(OvalMask()));
  meeting_.Set(QTN_RECORD_SET_VIDEO_TRANSPARENCY, qtnVideoTransparencyInfo{.value = 1, .level = 1});
  meeting_.SetUser(kAnn, "Ann", damaged, kPlainLabel);
  Shoot();
  meeting_.AddChannel(kBob, QTN_MEDIA_H264);
  PushAvatar(kBob, damaged);
  meeting_.Show(QTN_LAYOUT_GALLERY, {CameraTile(kAnn), CameraTile(kBob)});
  Shoot();
  meeting_.AddShare(kScreen, ColourClip(kBlue, kSmallCanvas));
  meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
  meeting_.Play(kFrameMs);
  // One row short of the 32 x 32 that the cursor's rectangle states.
  const std::vector<uint32_t> too_few(32 * 31, kOpaqueBits | kPink);
  const cursor_side_info_t cursor = {.rect = {100, 100, 32, 32}, .channel = kScreen};
  meeting_.Push(QTN_MEDIA_CURSOR, BytesAt(too_few.data(), too_few.size() * 4), BytesOf(cursor));
  Shoot();

  // Shots() would insist on empty logs, while here they have to name the bad size.
  const std::vector<frame_t> shots = DecodeFrames(ConvertMeeting(), shots_);
  ASSERT_EQ(shots.size(), 3u);
  const uint32_t whole_pictures[] = {kGreen, kGreen, kBlue};
  for (size_t i = 0; i < shots.size(); ++i) {
    EXPECT_GE(shots[i].BoundsOf(YuvOf(whole_pictures[i])).width, 636) << i;
    ExpectNowhere(shots[i], kPink);
  }
  EXPECT_THAT(ReadLogs(), testing::HasSubstr(std::to_string(Result(0x12D, Kind::kBadSize))));
}

// A run keeps the raw files whose pictures it had to leave out, whatever another run has met.
TEST(DamagedPictures, CostTheRawFilesOfEveryRunThatMeetsThem) {
  const std::string damaged = WithRowsMissing(ColourBitmap({128, 72}, kPink));
  // Two of these are converted at the same time and the third after both, so neither a parallel
  // run nor an earlier one in the same process may change what a run keeps.
  test_meeting_t meetings[3];
  for (test_meeting_t& meeting : meetings) {
    meeting.Start();
    meeting.AddChannel(kAnn, QTN_MEDIA_H264);
    meeting.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
    const video_side_info_t side = {.channel = kAnn, .flags = QTN_VIDEO_KEY_FRAME};
    meeting.Push(QTN_MEDIA_AVATAR, TextBytes(damaged), BytesOf(side));
    meeting.Play(4 * kFrameMs);
    meeting.Stop();
  }
  const auto convert = [](const test_meeting_t& meeting) {
    return std::async(std::launch::async, [&meeting] { return Convert(meeting.Folder()).result; });
  };
  const auto keeps_raw_files = [](const test_meeting_t& meeting) {
    return std::filesystem::exists(meeting.Folder() + std::string(kMediaFileName));
  };

  // Both are started before either is waited for. The threads hold the meetings by reference, so
  // the array has to outlive the futures.
  std::future<result_t> first = convert(meetings[0]);
  std::future<result_t> second = convert(meetings[1]);
  EXPECT_EQ(first.get(), kOk);
  EXPECT_EQ(second.get(), kOk);
  EXPECT_EQ(convert(meetings[2]).get(), kOk);
  for (const test_meeting_t& meeting : meetings) {
    EXPECT_TRUE(keeps_raw_files(meeting)) << meeting.Folder();
    ExpectDecodesSilently(meeting.Folder() + "video1.mp4");
  }
}

}  // namespace
}  // namespace qTarnel
