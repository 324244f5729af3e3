/*
 * Feeds bitmap files and raw cursor pixels to two overlay decoders and looks at the planes that
 * result. The bitmap tests build a well-formed file, patch single header fields and load the
 * variants into one picture that lives on between loads. The cursor tests go on to draw the result
 * on a canvas and measure where its colour shows. What the load before left behind is part of the
 * checks: memory is reused, and a refused bitmap leaves the picture as it was.
 */
#include "video/overlay/overlay_decoders.h"

#include <gmock/gmock.h>

#include "tests/support/files.h"
#include "tests/video/overlay/overlay_fixture.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// Where the fields of a BMP file lie.
enum Field {
  kFileSize = 2,
  kPixelOffset = 10,
  kHeaderSize = 14,
  kWidth = 18,
  kHeight = 22,
  kBits = 28,
  kCompression = 30,
  kRedMask = 54,
  kGreenMask = 58,
  kBlueMask = 62,
  kAlphaMask = 66,
};

// Overwrites fields in place, so the file keeps its length. The low bytes of the 64-bit value are
// taken as they lie in memory, which on a little-endian machine is the order that BMP uses: -3
// becomes FD FF FF FF.
std::string Patched(std::string file, const std::map<Field, int64_t>& fields) {
  for (const auto& [offset, value] : fields) {
    const size_t length = offset == kBits ? 2 : 4;
    file.replace(offset, length, AsText(BytesOf(value).first(length)));
  }
  return file;
}

// 8 x 8, red, half opaque, with its channels named by masks.
std::string BitFieldBitmap() {
  std::string file = MakeBitmap({8, 8}, 32, [](point_t) { return 0x80000000 | kRed; });
  // Makes room for the four masks behind the first 54 bytes. The pixels then start at 54 + 16 = 70
  // and the header grows from 40 to 56 bytes, as patched below.
  file.insert(kRedMask, 16, '\0');
  return Patched(file, {{kFileSize, file.size()},
                        {kPixelOffset, 70},
                        {kHeaderSize, 56},
                        {kCompression, 3},
                        {kRedMask, 0xFF0000},
                        {kGreenMask, 0xFF00},
                        {kBlueMask, 0xFF},
                        {kAlphaMask, 0xFF000000}});
}

class BitmapDecoding : public overlay_fixture_t {
 protected:
  result_t Load(const std::string& file) {
    // A block of the exact size, so that the sanitizer sees a read past its end.
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    return decoder_.Load(bytes, picture_);
  }
  void SetUp() override {
    overlay_fixture_t::SetUp();
    ASSERT_EQ(decoder_.Open(), kOk);
  }

  qtnCAvatarDec decoder_{lib_};
  picture_pair_t picture_;
};

TEST_F(BitmapDecoding, TakesRowsInEitherOrderAndDropsAnOddEdge) {
  // Grey, white and black from the top. The row stored last is the one dropped.
  const std::string bottom_up = MakeBitmap({5, 3}, 24, [](point_t at) {
    return std::array<uint32_t, 3>{0x808080, 0xFFFFFF, 0}[at.y];
  });
  ASSERT_EQ(Load(bottom_up), kOk);
  EXPECT_EQ(picture_.colour.Size(), (extent_t{4, 2}));
  EXPECT_THAT(picture_.colour.Row(kPlaneY, 0), ElementsAre(235, 235, 235, 235));
  EXPECT_THAT(picture_.colour.Row(kPlaneY, 1), ElementsAre(16, 16, 16, 16));
  EXPECT_FALSE(picture_.alpha.HasPlanes());

  // A negative height marks rows stored from the top, so the same bytes now read as black, white,
  // grey, and grey is again the row dropped.
  ASSERT_EQ(Load(Patched(bottom_up, {{kHeight, -3}})), kOk);
  EXPECT_THAT(picture_.colour.Row(kPlaneY, 0), ElementsAre(16, 16, 16, 16));
}

TEST_F(BitmapDecoding, GivesAlphaOnlyToFilesThatHaveIt) {
  ASSERT_EQ(Load(MakeBitmap({2, 2}, 32, [](point_t at) { return (at.y * 10 + at.x) << 24; })), kOk);
  EXPECT_THAT(picture_.alpha.Row(kPlaneY, 0), ElementsAre(0, 1));
  EXPECT_THAT(picture_.alpha.Row(kPlaneY, 1), ElementsAre(10, 11));

  ASSERT_EQ(Load(BitFieldBitmap()), kOk);
  EXPECT_EQ(picture_.alpha.Row(kPlaneY, 7)[7], 0x80);
  EXPECT_EQ(FrameOf(picture_.colour).BoundsOf(YuvOf(kRed), 3), (rect_t{0, 0, 8, 8}));

  const uint8_t* const memory = picture_.colour.Descriptor().planes[kPlaneY];
  // The smaller picture has to reuse the planes of the 8 x 8 one, and the alpha of that load must
  // not linger.
  ASSERT_EQ(Load(ColourBitmap({4, 4}, kBlue)), kOk);
  EXPECT_FALSE(picture_.alpha.HasPlanes());
  EXPECT_EQ(picture_.colour.Descriptor().planes[kPlaneY], memory);
}

TEST_F(BitmapDecoding, MakesAnOpaqueBlackPictureOfABareHeader) {
  const std::string file = MakeBitmap({6, 4}, 32, [](point_t) { return kRed; });
  ASSERT_EQ(Load(file), kOk);
  ASSERT_EQ(Load(file.substr(0, 54)), kOk);
  EXPECT_EQ(FrameOf(picture_.colour).BoundsOf({16, 128, 128}, 0), (rect_t{0, 0, 6, 4}));
  EXPECT_THAT(picture_.alpha.Row(kPlaneY, 3), testing::Each(255));
}

// A result of kOk does not mean a new picture: some files cut short get it, and so do unsupported
// formats, which also log a line. The whole file is 70 + 8 * 8 * 4 = 326 bytes, so an offset of 71
// or ten rows of 32 bytes run past its end. A width of 1 loses its odd column and nothing is left,
// and 1 << 30 pixels of 4 bytes overflow 32 bits. The widths and heights over the limit come as
// bare headers, which need no pixels.
TEST_F(BitmapDecoding, KeepsItsPictureWhenItRefusesAFile) {
  constexpr result_t kBadSize = 0x012D00A6;
  const std::string good = BitFieldBitmap();
  const std::string plain = ColourBitmap({8, 8}, kRed);
  const std::string cut = good.substr(0, good.size() - 1);
  const struct {
    std::string file;
    result_t result;
    const char* log_line = nullptr;
  } cases[] = {
      {"", kOk},
      {Patched(good.substr(0, 30), {{kFileSize, 30}}), kOk},
      {cut, kOk},
      {Patched(cut, {{kFileSize, cut.size()}}), kBadSize},
      {Patched(good, {{kPixelOffset, 71}}), kBadSize},
      {Patched(good, {{kPixelOffset, -4}}), kBadSize},
      {Patched(good, {{kPixelOffset, INT32_MAX}}), kBadSize},
      {Patched(good, {{kWidth, 1}}), kBadSize},
      {Patched(good, {{kWidth, -8}}), kBadSize},
      {Patched(good, {{kWidth, 1 << 30}}), kBadSize},
      {Patched(good, {{kHeight, -10}}), kBadSize},
      {Patched(good, {{kHeight, INT32_MIN}}), kBadSize},
      {Patched(plain.substr(0, 54), {{kWidth, 8194}}), kBadSize},
      {Patched(plain.substr(0, 54), {{kHeight, 4610}}), kBadSize},
      {Patched(good, {{kBits, 16}}), kOk, "]:16, 3\n"},
      {Patched(good, {{kCompression, 1}}), kOk, "]:32, 1\n"},
      {Patched(good, {{kHeaderSize, 40}}), kOk, "]:40.\n"},
      {Patched(good, {{kAlphaMask, 0}}), kOk, "]:6\n"},
      {Patched(good, {{kRedMask, 0xFF}, {kBlueMask, 0xFF0000}}), kOk, "]:4\n"},
      {good.substr(0, 54), kOk, "]:0\n"},
  };

  ASSERT_EQ(Load(ColourBitmap({4, 4}, kBlue)), kOk);
  for (const auto& refused : cases) {
    SCOPED_TRACE(&refused - cases);
    EXPECT_EQ(Load(refused.file), refused.result);
    EXPECT_EQ(FrameOf(picture_.colour).BoundsOf(YuvOf(kBlue), 3), (rect_t{0, 0, 4, 4}));
    // The cases that log an error stand last in the table, so none that expects a clear state runs
    // after one of them.
    EXPECT_EQ(run_.HasError(), refused.log_line != nullptr);
    if (refused.log_line != nullptr) {
      EXPECT_THAT(ReadLogs(), EndsWith(refused.log_line));
    }
  }
}

class CursorDecoding : public overlay_fixture_t {
 protected:
  void SetUp() override {
    overlay_fixture_t::SetUp();
    ASSERT_EQ(decoder_.Open(), kOk);
  }
  result_t Load(const rect_t& rect, uint32_t rgb, int64_t pixels) {
    const std::vector<uint32_t> bgra(pixels, 0xFF000000 | rgb);
    return decoder_.Load(BytesAt(bgra.data(), pixels * 4), rect, clip_, cursor_);
  }
  result_t Show(const rect_t& rect, uint32_t rgb) {
    ClearCanvas();
    QTN_RETURN_IF_FAILED(Load(rect, rgb, Area(SizeOf(rect))));
    return decoder_.Draw(canvas_, cursor_.colour);
  }

  qtnCCursorDec decoder_{lib_};
  picture_pair_t cursor_;
  rect_t clip_ = RectOf(kCanvasSize);
};

TEST_F(CursorDecoding, DrawsOnlyTheCursorOfItsBox) {
  // The odd corner goes down to (44, 18) and the size to 10 x 10. The overlay covers the 16-pixel
  // blocks touched: columns 44 to 53 lie within 32 to 63.
  ASSERT_EQ(Show({45, 19, 11, 11}, kRed), kOk);
  EXPECT_EQ(cursor_.colour.Visible(), (rect_t{32, 16, 32, 16}));
  EXPECT_EQ(WhereOnCanvas(kRed), (rect_t{44, 18, 10, 10}));
  const uint8_t* const memory = static_cast<uint8_t*>(cursor_.colour.Descriptor().info);

  ASSERT_EQ(Show({5, 3, 11, 11}, kRed), kOk);
  EXPECT_EQ(WhereOnCanvas(kRed), (rect_t{4, 2, 10, 10}));
  // This sample is in the cursor's block but outside the cursor, so it must keep the canvas grey.
  EXPECT_EQ(canvas_.Row(kPlaneY, 15)[15], kGrey.y);
  EXPECT_EQ(cursor_.colour.Descriptor().info, memory);

  ASSERT_EQ(Show({5, 3, 11, 11}, kBlue), kOk);
  EXPECT_EQ(WhereOnCanvas(kBlue), (rect_t{4, 2, 10, 10}));
  ASSERT_EQ(Show({5, 3, 1, 1}, kBlue), kOk);
  EXPECT_TRUE(IsEmpty(SizeOf(WhereOnCanvas(kBlue))));
}

TEST_F(CursorDecoding, KeepsToTheScreenThatItLiesOnAtTheEdgeOfAMacroblock) {
  clip_ = {2, 4, 630, 346};
  ASSERT_EQ(Show({600, 336, 20, 12}, kRed), kOk);
  EXPECT_EQ(cursor_.colour.Visible(), (rect_t{592, 336, 32, 14}));
  EXPECT_EQ(WhereOnCanvas(kRed), (rect_t{600, 336, 20, 12}));
  ASSERT_EQ(Show({4, 6, 12, 12}, kRed), kOk);
  EXPECT_EQ(cursor_.colour.Visible(), (rect_t{2, 4, 14, 28}));
  EXPECT_EQ(WhereOnCanvas(kRed), (rect_t{4, 6, 12, 12}));
  EXPECT_EQ(KindOf(Load({620, 336, 20, 12}, kRed, 240)), Kind::kBadSize);
}

TEST_F(CursorDecoding, DoesNotConvertAnUnchangedCursorAgain) {
  ASSERT_EQ(Show({0, 0, 16, 16}, kRed), kOk);
  // Wiping the alpha by hand makes a skipped conversion visible: converting again would restore it
  // and red would reappear.
  FillPicture(PlanesOfOverlay(cursor_.colour).alpha, kTransparent);
  ASSERT_EQ(Show({0, 0, 16, 16}, kRed), kOk);
  EXPECT_TRUE(IsEmpty(SizeOf(WhereOnCanvas(kRed))));
}

TEST_F(CursorDecoding, RefusesWhatLiesOutsideItsPixelsOrTheCanvas) {
  // Against 100 pixels, -10 x -10 has a matching product and 65536 x 65536 wraps to 0 in 32 bits,
  // so comparing areas is not enough: signs and ranges count too.
  const rect_t impossible[] = {{0, 0, 10, 11},
                               {-1, 0, 10, 10},
                               {0, 0, -10, -10},
                               {0, 0, 65536, 65536},
                               {INT32_MAX - 10, 0, 10, 10}};
  for (const rect_t& rect : impossible) EXPECT_EQ(KindOf(Load(rect, kRed, 100)), Kind::kBadSize);
  EXPECT_FALSE(cursor_.colour.HasPlanes());

  canvas_.SetVisible({0, 0, 639, 360});
  EXPECT_EQ(Show({624, 0, 16, 16}, kRed), 0x017700A6u);
  // The canvas is made whole again first, so the refusal that follows comes from the overlay's
  // negative place alone.
  canvas_.SetVisible(RectOf(kCanvasSize));
  cursor_.colour.SetVisible({-16, 0, 16, 16});
  EXPECT_EQ(decoder_.Draw(canvas_, cursor_.colour), 0x017700A6u);
  EXPECT_TRUE(IsEmpty(SizeOf(WhereOnCanvas(kRed))));
}

}  // namespace
}  // namespace qTarnel
