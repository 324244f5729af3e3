// Meetings go through the recorder and the converter, and ffmpeg says what the frames show.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <map>

#include "foundation/folder_settings.h"
#include "foundation/platform/module.h"
#include "tests/support/meeting.h"
#include "tests/support/stream_extras.h"

namespace qTarnel {
namespace {

using testing::Contains;
using testing::Each;

// At 40 ms a frame the files run at 25 frames a second. Play turns frame counts into milliseconds
// with it, and Finish expects this very gap between frames.
constexpr int64_t kFrameMs = 40;
constexpr int32_t kAnn = ChannelOf(1);
constexpr int32_t kBob = ChannelOf(2);
constexpr int32_t kScreen = ChannelOf(3);
constexpr uint32_t kRed = 0xE02020;
constexpr uint32_t kGreen = 0x20C020;
constexpr uint32_t kBlue = 0x2020E0;
constexpr uint32_t kYellow = 0xE0E020;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kNothing = 0x000000;
constexpr extent_t kScreenSize = {800, 448};
constexpr extent_t kCursorSize = {32, 32};

// A letter for each frame, for the colour at one point: '?' is none of this file's.
std::string ColoursAt(const std::vector<frame_t>& frames, point_t point) {
  // White has no letter, so a point under the cursor reads '?'. The colours must stay far enough
  // apart for IsNear, because the search doesn't stop at a match and a later entry would overwrite
  // an earlier one.
  constexpr std::pair<uint32_t, char> kLetters[] = {
      {kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {kYellow, 'y'}, {kNothing, '.'}};
  std::string letters(frames.size(), '?');
  for (size_t i = 0; i < frames.size(); ++i) {
    for (const auto& [rgb, letter] : kLetters) {
      if (IsNear(frames[i].At(point), YuvOf(rgb))) letters[i] = letter;
    }
  }
  return letters;
}

// Takes the clip by value and rewrites only the bytes of its frames, so the caller's clip stays as
// it was and the other fields of each frame are kept.
template <typename Wrap>
clip_t Wrapped(clip_t clip, Wrap wrap) {
  for (access_unit_t& frame : clip.frames) frame.bytes = wrap(frame.bytes);
  return clip;
}

// A test starts the meeting, adds streams, shows layouts and lets time pass with Play. Finish or
// LastFrame then ends it, so whatever is to be recorded has to be pushed before either is called.
class LayoutScene : public testing::Test {
 protected:
  // Ends the meeting, converts it, and checks what holds for every file.
  std::vector<frame_t> Finish() {
    meeting_.Stop();
    EXPECT_EQ(Convert(meeting_.Folder()).result, kOk);
    EXPECT_EQ(ReadLogs(), "");
    const std::string file = meeting_.Folder() + "video1.mp4";
    // One sample entry has to serve the whole video, even when the layout changed on the way.
    EXPECT_EQ(CountVideoSampleEntries(file), 1);
    EXPECT_EQ(ProbeMedia(file).video->colours, "smpte170m smpte170m smpte170m tv");
    // Each also holds for an empty list, so a file without frames is caught by what the tests
    // expect of the pictures, not here.
    EXPECT_THAT(FrameIntervals(file), Each(kFrameMs));
    return DecodeFrames(file);
  }

  void Play(int frames) { meeting_.Play(frames * kFrameMs); }

  // Five more frames let the last change reach the picture before the meeting ends. If nothing
  // decodes, an empty frame comes back, because back() on an empty vector is undefined; the checks
  // on the frame then report it.
  frame_t LastFrame() {
    Play(5);
    const std::vector<frame_t> frames = Finish();
    return frames.empty() ? frame_t{} : frames.back();
  }

  void AddCameras() {
    meeting_.AddCamera(kAnn, ColourClip(kRed));
    meeting_.AddCamera(kBob, ColourClip(kGreen));
  }

  // The image is 32 * 32 * 4 = 4096 bytes of 0xFF: every channel is full, so the order of the
  // bytes in a pixel doesn't matter. The place is given in the screen's source coordinates, which
  // may be larger than its video.
  void PushCursor(point_t place) {
    const std::string white(Area(kCursorSize) * 4, '\xFF');
    const cursor_side_info_t side = {.rect = RectAt(place, kCursorSize), .channel = kScreen};
    meeting_.Push(QTN_MEDIA_CURSOR, TextBytes(white), BytesOf(side));
  }

  test_meeting_t meeting_;
};

TEST_F(LayoutScene, SpeakerViewStaysWithTheLastSpeakerUntilTheNextHasAPicture) {
  meeting_.Start();
  meeting_.AddCamera(kAnn, ColourClip(kRed));
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  Play(4);
  // Bob has no camera yet at 160 ms, so Ann's picture has to stay until his arrives at 320 ms.
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kBob)});
  Play(4);
  meeting_.AddCamera(kBob, ColourClip(kGreen));
  Play(4);
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  Play(4);

  const std::vector<frame_t> frames = Finish();
  // Sixteen frames played give seventeen, as both 0 ms and 640 ms have one. A change shows in the
  // frame after it: Bob's camera comes at frame 8 and green begins at 9, Ann returns at frame 12
  // and red begins at 13.
  ASSERT_EQ(ColoursAt(frames, {320, 180}), "rrrrrrrrrggggrrrr");
  ExpectArea(frames[10], kGreen, {0, 0, 640, 360});
}

TEST_F(LayoutScene, ALateFirstCameraCostsNoFrame) {
  meeting_.Start();
  meeting_.AddCamera(kBob, ColourClip(kGreen));
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn), CameraTile(kBob)});
  Play(3);
  meeting_.AddCamera(kAnn, ColourClip(kRed));
  Play(3);

  const std::vector<frame_t> frames = Finish();
  // Ann's camera comes at 120 ms, which is frame 3, and shows from frame 4. Until then her half is
  // black while Bob's is green from the first frame.
  EXPECT_EQ(ColoursAt(frames, {160, 180}), "....rrr");
  EXPECT_EQ(ColoursAt(frames, {480, 180}), "ggggggg");
}

// The tiles expected for the first and the last camera on a 1280x720 picture. With five, the rows
// hold three and two: the upper starts at (1280 - 3 * 416) / 2 = 16, the lower at (1280 - 2 * 416)
// / 2 = 224, so the fifth tile lies at 224 + 416 = 640.
struct gallery_t {
  int cameras;
  rect_t first;
  rect_t last;
};

class GalleryScene : public LayoutScene, public testing::WithParamInterface<gallery_t> {};

TEST_P(GalleryScene, EveryCameraHasItsTile) {
  const gallery_t& gallery = GetParam();
  meeting_.Start();
  std::vector<qtnChannelInfo> tiles;
  for (int n = 1; n <= gallery.cameras; ++n) {
    // Only the first and last tiles are looked at directly, so they get colours of their own;
    // those between share blue, which the mean can measure.
    const uint32_t colour = n == 1 ? kRed : n == gallery.cameras ? kGreen : kBlue;
    meeting_.AddCamera(ChannelOf(n), ColourClip(colour));
    tiles.push_back(CameraTile(ChannelOf(n)));
  }
  meeting_.Show(QTN_LAYOUT_GALLERY, tiles);

  const frame_t frame = LastFrame();
  // The inner parentheses keep the macro from taking the comma between the braces for one between
  // its arguments.
  ASSERT_EQ(frame.size, (extent_t{1280, 720}));
  ExpectArea(frame, kRed, gallery.first);
  ExpectArea(frame, kGreen, gallery.last);
  // What the others cover shows in the mean blueness.
  const double tile_share = static_cast<double>(Area(SizeOf(gallery.first))) / Area(frame.size);
  // The sum of how far each tile's u lies from black's; times the share of one tile it gives the
  // shift of the whole mean. Blue is about 84 above black, so with 25 cameras, each 0.04 of the
  // picture, one missing blue tile moves the mean by about 3.4, more than the 2 allowed.
  const int excess = YuvOf(kRed).u + YuvOf(kGreen).u + (gallery.cameras - 2) * YuvOf(kBlue).u -
                     gallery.cameras * YuvOf(kNothing).u;
  EXPECT_NEAR(frame.Mean(RectOf(frame.size)).u, YuvOf(kNothing).u + excess * tile_share, 2);
}

INSTANTIATE_TEST_SUITE_P(Of, GalleryScene,
                         testing::Values(gallery_t{2, {0, 180, 640, 360}, {640, 180, 640, 360}},
                                         gallery_t{5, {16, 126, 416, 234}, {640, 360, 416, 234}},
                                         gallery_t{25, {0, 0, 256, 144}, {1024, 576, 256, 144}}),
                         [](const auto& test) { return std::to_string(test.param.cameras); });

TEST_F(LayoutScene, TheEmptyLayoutIsBlack) {
  meeting_.Start();
  meeting_.Show(QTN_LAYOUT_EMPTY);
  Play(4);

  const std::vector<frame_t> frames = Finish();
  ASSERT_EQ(ColoursAt(frames, {320, 180}), ".....");
  EXPECT_TRUE(IsNear(frames.back().Mean({0, 0, 640, 360}), YuvOf(kNothing)));
}

// Each scene is converted twice: by the screen's own decoder where that can be done, and with every
// frame composed. Both must put everything in the same place.
class ShareScene : public LayoutScene, public testing::WithParamInterface<bool> {
 protected:
  // Records the whole scene and returns its last frame. The cursor comes one frame after the share
  // and the layout, and LastFrame then leaves it five frames to show.
  frame_t Show(qtnLayoutKind kind, std::vector<qtnChannelInfo> tiles, point_t cursor,
               video_side_info_t side = {}) {
    // The option is what makes the "Composed" half of the runs, and it is set before the meeting
    // starts.
    if (GetParam()) meeting_.Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{QTN_OPTION_MARK});
    meeting_.Start();
    AddCameras();
    meeting_.AddShare(kScreen, ColourClip(kBlue, kScreenSize), side);
    meeting_.Show(kind, std::move(tiles));
    Play(1);
    PushCursor(cursor);
    return LastFrame();
  }
};

TEST_P(ShareScene, AloneWithTheCursorOfAScreenTwiceItsSize) {
  // The source is 1600x896 and the video 800x448, so the cursor's place is halved, from (1400,
  // 620) to (700, 310). Its image keeps its 32x32 pixels.
  const frame_t frame = Show(
      QTN_LAYOUT_SHARE, {ShareTile(kScreen)}, {1400, 620},
      {.extension_size = QTN_VIDEO_EXTENSION_SIZE, .source_width = 1600, .source_height = 896});
  ASSERT_EQ(frame.size, kScreenSize);
  ExpectArea(frame, kBlue, RectOf(kScreenSize));
  ExpectArea(frame, kWhite, RectAt({700, 310}, kCursorSize));
}

TEST_P(ShareScene, WithAColumnOfThumbnails) {
  const frame_t frame = Show(QTN_LAYOUT_SHARE_THUMBNAILS,
                             {ShareTile(kScreen), CameraTile(kAnn), CameraTile(kBob)}, {206, 100});
  // The thumbnails get a column of 224 beside the screen, 800 + 224 = 1024, and the height stays
  // the screen's. Each is 126 high, so the second starts at 126.
  ASSERT_EQ(frame.size, (extent_t{1024, 448}));
  ExpectArea(frame, kBlue, RectOf(kScreenSize));
  ExpectArea(frame, kRed, {800, 0, 224, 126});
  ExpectArea(frame, kGreen, {800, 126, 224, 126});
  ExpectArea(frame, kWhite, RectAt({206, 100}, kCursorSize));
}

TEST_P(ShareScene, WithAThumbnailOverIt) {
  // An explicit place inside the screen, ending at (724, 328), so the thumbnail covers the share
  // and the picture doesn't grow by a column.
  constexpr rect_t kThumbnail = {500, 202, 224, 126};
  const frame_t frame = Show(
      QTN_LAYOUT_SHARE_THUMBNAILS,
      {ShareTile(kScreen, QTN_TILE_ANCHOR, RectOf(kScreenSize)), CameraTile(kAnn, 0, kThumbnail)},
      {20, 30});
  ExpectArea(frame, kBlue, RectOf(kScreenSize));
  ExpectArea(frame, kRed, kThumbnail);
  ExpectArea(frame, kWhite, RectAt({20, 30}, kCursorSize));
}

TEST_P(ShareScene, SideBySide) {
  const frame_t frame =
      Show(QTN_LAYOUT_SIDE_BY_SIDE, {ShareTile(kScreen), CameraTile(kAnn)}, {790, 0});
  ExpectArea(frame, kBlue, RectOf(kScreenSize));
  ExpectArea(frame, kRed, {800, 0, 224, 126});
  // At 790 the cursor would reach 822, past the screen's 800 and into the camera beside it. It is
  // held inside the screen instead, at 800 - 32 = 768.
  ExpectArea(frame, kWhite, RectAt({768, 0}, kCursorSize));
}

TEST_P(ShareScene, ItsCursorShowsAtTheEdgeOfAScreenOfNoWholeMacroblocks) {
  // Neither side is a multiple of 16. The cursor at (790, 430) would end at (822, 462), so it is
  // moved back to (810 - 32, 454 - 32) = (778, 422).
  constexpr extent_t kUneven = {810, 454};
  if (GetParam()) meeting_.Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{QTN_OPTION_MARK});
  meeting_.Start();
  meeting_.AddShare(kScreen, ColourClip(kBlue, kUneven));
  meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
  Play(1);
  PushCursor({790, 430});

  const frame_t frame = LastFrame();
  ASSERT_EQ(frame.size, kUneven);
  ExpectArea(frame, kWhite, RectAt({778, 422}, kCursorSize));
}

INSTANTIATE_TEST_SUITE_P(Road, ShareScene, testing::Bool(),
                         [](const auto& test) { return test.param ? "Composed" : "Transcoded"; });

TEST_F(LayoutScene, AGalleryStripLeavesTheRestToTheScreenAndItsCursor) {
  meeting_.Start();
  AddCameras();
  meeting_.AddShare(kScreen, ColourClip(kBlue, kScreenSize));
  meeting_.Show(QTN_LAYOUT_SHARE_GALLERY, {ShareTile(kScreen), CameraTile(kAnn), CameraTile(kBob)});
  Play(1);
  PushCursor({400, 224});

  const frame_t frame = LastFrame();
  ASSERT_EQ(frame.size, (extent_t{1920, 1080}));
  // The strip takes the right 160 of 1920, which leaves 1760 for the screen, enlarged to 1752x980.
  ExpectArea(frame, kBlue, {4, 48, 1752, 980});
  ExpectArea(frame, kRed, {1760, 450, 160, 90});
  ExpectArea(frame, kGreen, {1760, 540, 160, 90});
  // The place scales with the screen and the image doesn't: 4 + 400 * 1752 / 800 = 880 and 48 +
  // 224 * 980 / 448 = 538.
  ExpectArea(frame, kWhite, RectAt({880, 538}, kCursorSize));
}

TEST_F(LayoutScene, AStillScreenShowsAndIsBlankedWhenItIsOpenedAgain) {
  // Longer than the 480 ms of the whole meeting, so the screen sends a single picture and the
  // converter has to keep showing it.
  constexpr int64_t kNeverAgainMs = 60000;
  meeting_.Start();
  meeting_.AddShare(kScreen, ColourClip(kBlue, kScreenSize), {}, kNeverAgainMs);
  meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
  Play(4);
  meeting_.CloseChannel(kScreen);
  Play(2);
  meeting_.AddChannel(kScreen, QTN_MEDIA_SHARE);
  Play(3);
  meeting_.CloseChannel(kScreen);
  meeting_.AddShare(kScreen, ColourClip(kYellow, kScreenSize), {}, kNeverAgainMs);
  Play(3);
  // Closing the channel at frame 4 leaves the picture standing. Opening it again at frame 6 blanks
  // it from frame 7, and the yellow share added at frame 9 shows from 10.
  EXPECT_EQ(ColoursAt(Finish(), {400, 224}), ".bbbbbb...yyy");
}

TEST_F(LayoutScene, ARotatedCameraStandsUpright) {
  // The left half is red and the right half green, so the turn can be told by which colour ends up
  // on top.
  const clip_t& red_then_green = MakeClip(
      "color=0xE02020:s=320x180:r=25,drawbox=x=160:w=160:h=180:c=0x20C020:t=fill", {320, 180}, 8);
  meeting_.Start();
  meeting_.AddCamera(kAnn, red_then_green, {.rotation = 90});
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});

  const frame_t frame = LastFrame();
  // Turned, the 320x180 picture is 180x320, and at a height of 360 it is about 202 wide, centred
  // in 640. The left half of the clip becomes the upper half.
  ExpectArea(frame, kRed, {218, 0, 202, 180});
  ExpectArea(frame, kGreen, {218, 180, 202, 180});
  // The bands beside the upright picture are a dark grey, not black: luma 0x28 with neutral
  // chroma.
  EXPECT_TRUE(IsNear(frame.At({100, 180}), {0x28, 128, 128}, 4));
}

TEST_F(LayoutScene, ASecondStreamLiesWhereItSaysThroughItsMask) {
  const clip_t presenter = Wrapped(ColourClip(kRed), [](const std::string& packet) {
    // Rows from 90 down are opaque. Placed at y = 200 with a height of 180, the camera can show
    // only from 290 to 380.
    const auto lower_half = [](point_t point) -> uint8_t { return point.y >= 90 ? 255 : 0; };
    return WithPlace({400, 200, 320, 180}, WithMask({320, 180}, lower_half, packet));
  });
  meeting_.Start();
  meeting_.AddShare(kScreen, ColourClip(kBlue, kScreenSize));
  meeting_.AddCamera(kAnn, presenter);
  meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen), CameraTile(kAnn, QTN_TILE_SUB_TILE)});

  const frame_t frame = LastFrame();
  ExpectArea(frame, kBlue, RectOf(kScreenSize));
  ExpectArea(frame, kRed, {400, 290, 320, 90});
}

TEST_F(LayoutScene, ATwoLayerStreamShowsBothLayers) {
  constexpr extent_t kSize = {1280, 720};
  constexpr rect_t kFilm = {100, 60, 640, 360};
  meeting_.Start();
  meeting_.AddChannel(kScreen, QTN_MEDIA_SHARE);
  meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
  // Pushes one layer of one picture. The header's sequence also picks the frame of the clip, and
  // the side info gives the size of the whole picture for either layer, while the layer's own
  // place is in the header.
  const auto push = [&](const layer_header_t& header, uint32_t colour) {
    const access_unit_t& frame = ColourClip(colour).frames[header.sequence];
    const video_side_info_t side = {kScreen, QTN_VIDEO_TWO_LAYER | uint32_t{frame.key}, kSize.width,
                                    kSize.height};
    meeting_.Push(QTN_MEDIA_SHARE, TextBytes(WithLayerHeader(header, frame.bytes)), BytesOf(side));
  };
  for (uint16_t sequence = 0; sequence < 3; ++sequence) {
    // Both layers of a picture carry the same sequence and go in before time moves on, the lower
    // one first.
    push({.sequence = sequence, .rect = RectOf(kSize)}, kBlue);
    push({.sequence = sequence, .layer = QPK_UPPER_LAYER, .rect = kFilm}, kRed);
    Play(1);
  }

  const frame_t frame = LastFrame();
  ExpectArea(frame, kBlue, RectOf(kSize));
  ExpectArea(frame, kRed, kFilm);
}

// In a file with a shared screen, only a two-layer stream without layer headers takes the
// synchronous road.
class RoadsScene : public LayoutScene {
 protected:
  // Empty, single-channel, asynchronous and synchronous, each after each of the others.
  static constexpr std::string_view kRoads = ".bry.rby.ybyr.b.";
  static constexpr int kFramesEach = 3;
  static constexpr extent_t kSize = {1280, 720};

  static constexpr int32_t kLayered = ChannelOf(4);

  void Record() {
    StartWithStreams();
    for (const char road : kRoads) {
      ShowRoad(road);
      Play(kFramesEach);
    }
  }

  // Every stream runs from the start, so ShowRoad changes only the layout and no road has to wait
  // for a stream to be opened.
  void StartWithStreams() {
    meeting_.Start();
    AddCameras();
    meeting_.AddShare(kScreen, ColourClip(kBlue, kSize));
    meeting_.AddShare(kLayered, ColourClip(kYellow, kSize), {.flags = QTN_VIDEO_TWO_LAYER});
  }

  // A layout that sends the frames down the road of that letter.
  void ShowRoad(char road) {
    if (road == '.') meeting_.Show(QTN_LAYOUT_EMPTY);
    if (road == 'b') meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kScreen)});
    if (road == 'r') meeting_.Show(QTN_LAYOUT_GALLERY, {CameraTile(kAnn), CameraTile(kBob)});
    if (road == 'y') meeting_.Show(QTN_LAYOUT_SHARE, {ShareTile(kLayered)});
  }
};

TEST_F(RoadsScene, EveryFrameIsWholeWhicheverRoadCameBefore) {
  Record();
  // The leading '.' is the frame at 0 ms. Every change shows one frame late, so the expected
  // string is the roads' frames moved by one: 1 + 16 * 3 = 49.
  std::string expected = ".";
  for (const char road : kRoads) expected.append(kFramesEach, road);
  EXPECT_EQ(ColoursAt(Finish(), {320, 360}), expected);
}

TEST_F(RoadsScene, TheSameRawFilesGiveTheSameBytes) {
  Record();
  meeting_.Stop();
  // Set only around the two conversions and removed after them, so that later tests in this
  // process don't inherit it.
  setenv("QTN_USE_FIXED_TIMESTAMP", "1", 1);
  const temp_folder_t outputs[2];
  for (const temp_folder_t& output : outputs) {
    EXPECT_EQ(Convert(meeting_.Folder(), {.output_folder = output.Path()}).result, kOk);
  }
  unsetenv("QTN_USE_FIXED_TIMESTAMP");
  const std::string first = ReadFile(outputs[0] / "video1.mp4");
  // Two empty reads would compare equal, so the first is checked for content.
  EXPECT_FALSE(first.empty());
  // A plain comparison under EXPECT_TRUE, because EXPECT_EQ would print both files when they
  // differ.
  EXPECT_TRUE(first == ReadFile(outputs[1] / "video1.mp4"));
}

// Each file of a meeting starts on its own, whichever road the frames before it took.
class RoadsAcrossFilesScene : public RoadsScene, public testing::WithParamInterface<char> {};

TEST_P(RoadsAcrossFilesScene, TheNextFileGoesOnDownTheSameRoadFromAWholeFrame) {
  const char road = GetParam();
  // Each round of start and stop gives one video of its own, and a single conversion afterwards
  // makes both.
  for (int file = 0; file < 2; ++file) {
    StartWithStreams();
    ShowRoad(road);
    Play(kFramesEach);
    meeting_.Stop();
  }
  EXPECT_EQ(Convert(meeting_.Folder()).result, kOk);
  for (const char* name : {"video1.mp4", "video2.mp4"}) {
    const std::string file = meeting_.Folder() + name;
    // The second file has to decode without leaning on any frame of the first.
    ExpectDecodesSilently(file);
    EXPECT_THAT(FrameIntervals(file), Each(kFrameMs)) << name;
    // A screen's first picture waits a frame, as it does in the first file.
    const std::string colours = ColoursAt(DecodeFrames(file), {320, 360});
    // On the empty road there is no picture, so the search gives npos and the minimum falls back
    // to the last frame. A screen that never appeared ends there too, and its '.' then fails
    // against the road's letter.
    const size_t first_picture = std::min(colours.find_first_not_of('.'), colours.size() - 1);
    // A frame at every 40 ms of the file, its start and its end included.
    EXPECT_EQ(colours.size(), kFramesEach + 1) << name;
    EXPECT_EQ(colours.substr(first_picture), std::string(colours.size() - first_picture, road))
        << name << ": " << colours;
  }
}

// Test names can't contain '.', so the roads get words. A road added to the values needs an entry
// here, or at() throws.
std::string RoadName(const testing::TestParamInfo<char>& road) {
  const std::map<char, std::string> names = {
      {'.', "Empty"}, {'b', "SingleChannel"}, {'r', "Asynchronous"}, {'y', "Synchronous"}};
  return names.at(road.param);
}

INSTANTIATE_TEST_SUITE_P(Road, RoadsAcrossFilesScene, testing::Values('.', 'b', 'r', 'y'),
                         RoadName);

TEST_F(LayoutScene, NeitherAPauseNorTheEndOfASegmentCostsAFrame) {
  // Used again after the pause and after the second start, so that each stretch has its layout.
  const auto show = [&] {
    meeting_.Show(QTN_LAYOUT_SHARE_THUMBNAILS, {ShareTile(kScreen), CameraTile(kAnn)});
  };
  meeting_.Set(QTN_RECORD_SET_OPTIONS, qtnRecordOptions{QTN_OPTION_MARK});
  meeting_.Start();
  AddCameras();
  meeting_.AddShare(kScreen, ColourClip(kBlue, kScreenSize));
  show();
  Play(5);
  meeting_.Pause(2000);
  show();
  Play(5);
  meeting_.Stop();
  meeting_.Start();
  show();
  Play(2);

  const std::vector<frame_t> frames = Finish();
  // Five frames before the pause and five after it give 11 with both ends counted, so the 2000 ms
  // between them leave neither a gap nor a lost frame. The two frames after the second start
  // belong to the next file, which Finish doesn't decode.
  EXPECT_EQ(ColoursAt(frames, {400, 224}), "..bbbbbbbbb");
  EXPECT_EQ(ColoursAt(frames, {900, 60}), "rrrrrrrrrrr");
}

TEST_F(LayoutScene, WithoutTheCodecModuleTheHostIsToldAndTheRawFilesStay) {
  meeting_.Start();
  AddCameras();
  meeting_.Show(QTN_LAYOUT_SPEAKER, {CameraTile(kAnn)});
  Play(5);
  meeting_.Stop();

  const temp_folder_t lonely;
  // Only the bundle is copied, so nothing else from its own folder lies beside it.
  std::filesystem::copy(LocateOwnBundleDir().value() + "tarnel.bundle", lonely.Path());
  // RTLD_NOW resolves the symbols at once, so a copy that can't be linked fails here and not in
  // the middle of the conversion.
  void* bundle = dlopen((lonely / "tarnel.bundle").c_str(), RTLD_NOW);
  ASSERT_NE(bundle, nullptr) << dlerror();
  const auto create = reinterpret_cast<create_converter_t>(dlsym(bundle, "CreateTarnelInterface"));

  EXPECT_EQ(KindOf(Convert(meeting_.Folder(), {.create = create}).result), Kind::kNoCodecModule);
  // A failed conversion must not use up the recording: its media file has to be there for another
  // try.
  EXPECT_THAT(ListFiles(meeting_.Folder()), Contains(std::string(kMediaFileName)));
}

}  // namespace
}  // namespace qTarnel
