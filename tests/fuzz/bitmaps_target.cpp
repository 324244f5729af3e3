// The input is loaded as an avatar and as a name picture, and as a cursor: a rectangle and its
// pixels. The overlays are then drawn.
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/media_probe.h"
#include "video/overlay/overlay_decoders.h"

namespace qTarnel {
namespace {

constexpr extent_t kCanvasSize = {64, 48};

// No sanitizer sees what the pixel library reads, so the rows that it is given are checked here.
void CheckRows(bytes_t file) {
  const packed_pixels_t pixels = ParseBitmap(file).pixels;
  if (pixels.top_row == nullptr) return;
  for (const int32_t y : {0, pixels.size.height - 1}) {
    const int64_t start = pixels.top_row - file.data() + y * pixels.row_step;
    Require(start >= 0 && start + pixels.size.width * pixels.pixel_size <= std::ssize(file),
            "every row lies inside the file");
  }
}

template <typename Decoder, typename... Input>
bool LoadAndDraw(const Input&... input) {
  Decoder decoder(CodecModule());
  Require(Succeeded(decoder.Open()), "a decoder opens");
  picture_pair_t picture;
  if (Failed(decoder.Load(input..., picture)) || !picture.colour.HasPlanes()) return false;
  Require(picture.colour.IsUsable() && picture.colour.Size() == EvenDown(picture.colour.Size()),
          "a picture has whole chroma samples");

  if (HoldsOverlay(picture.colour)) {
    picture_holder_t canvas;
    Require(Succeeded(AllocPlanes(canvas, QPK_FORMAT_I420, kCanvasSize)), "there is a canvas");
    decoder.Draw(canvas, picture.colour);
  }
  return true;
}

bool Run(bytes_t input) {
  CheckRows(input);
  const bool is_avatar = LoadAndDraw<qtnCAvatarDec>(input);
  Require(LoadAndDraw<qtnCNamePicDec>(input) == is_avatar, "both loaders take the same files");

  byte_reader_t cursor(input);
  const auto rect = cursor.Read<rect_t>();
  return LoadAndDraw<qtnCCursorDec>(cursor.Take(cursor.Remaining()), rect, RectOf(kCanvasSize)) ||
         is_avatar;
}

std::vector<std::string> MakeSeeds() {
  constexpr size_t kBareHeaderSize = 54;
  constexpr rect_t kCursor = {5, 3, 4, 6};
  const auto shades = [](point_t point) -> uint32_t { return 0x10203040u * (point.x + point.y); };
  return {
      MakeBitmap({5, 3}, 24, shades), MakeBitmap({6, 4}, 32, shades),
      MakeBitmap({6, 4}, 32, shades).substr(0, kBareHeaderSize),
      std::string(AsText(BytesOf(kCursor))).append(Area(SizeOf(kCursor)) * kBgraPixelSize, 'c')};
}

}  // namespace

const fuzz_target_t kBitmapsTarget = {"bitmaps", Run, MakeSeeds};

}  // namespace qTarnel
