/*
 * Turns parsed bitmaps and raw cursor pixels into I420 colour with alpha beside it. Each Load lays
 * out its target and hands it to Convert, which copies alpha itself and leaves colour to the VPP.
 * Name pictures and cursors keep both in one overlay, while an avatar has separate pictures. The
 * cursor decoder also remembers what it painted, to skip the work for an equal one. Open has to
 * come before Load, since without a VPP Convert fails for pixels that have rows.
 */
#include "video/overlay/overlay_decoders.h"

#include <algorithm>

#include "foundation/log.h"
#include "video/picture/planes.h"

namespace qTarnel {
namespace {

constexpr vpp_sites_t kOpenSites = {.not_created = 0x033, .not_initialised = 0x03A};
constexpr blend_sites_t kDrawSites = {.no_vpp = 0x16F,
                                      .no_canvas = 0x170,
                                      .no_overlay = 0x171,
                                      .empty = 0x174,
                                      .outside = 0x177,
                                      .refused = 0x19A};

// The codes tell avatars from name pictures in the log, which prints them in decimal: 0x0E2
// appears as [BMP226].
struct refusal_sites_t {
  uint16_t encoding;
  uint16_t header;
  uint16_t masks;
  uint16_t size;
};
constexpr refusal_sites_t kAvatarSites = {
    .encoding = 0x0E2, .header = 0x0F0, .masks = 0x118, .size = 0x12D};
constexpr refusal_sites_t kNamePictureSites = {
    .encoding = 0x21E, .header = 0x22C, .masks = 0x254, .size = 0x269};

// Only a bad size becomes a failure. The other refusals return kOk, kNotABitmap without even a log
// line, so success from Load doesn't prove that there is a picture.
result_t ReportRefusal(const bitmap_t& bitmap, const refusal_sites_t& sites) {
  if (bitmap.verdict == BitmapVerdict::kBadSize) return Result(sites.size, Kind::kBadSize);
  if (bitmap.verdict == BitmapVerdict::kUnsupportedEncoding) {
    LogError("[BMP%d]:%d, %d", sites.encoding, bitmap.bits_per_pixel, bitmap.compression);
  } else if (bitmap.verdict == BitmapVerdict::kHeaderWithoutMasks) {
    LogError("[BMP%d]:%d.", sites.header, bitmap.header_size);
  } else if (bitmap.verdict == BitmapVerdict::kUnsupportedMasks) {
    LogError("[BMP%d]:%d", sites.masks, bitmap.mask_code);
  }
  return kOk;
}

qpkPicture DescribePixels(const packed_pixels_t& pixels) {
  // The module only reads its input.
  return {.planes = {const_cast<uint8_t*>(pixels.top_row)},
          .aligned_width = pixels.size.width,
          .aligned_height = pixels.size.height,
          .visible = RectOf(pixels.size),
          .strides = {pixels.row_step},
          .format = pixels.HasAlpha() ? QPK_FORMAT_BGRA : QPK_FORMAT_BGR888};
}

void CopyAlpha(const packed_pixels_t& pixels, const picture_holder_t& alpha) {
  for (int32_t y = 0; y < pixels.size.height; ++y) {
    const uint8_t* const from = pixels.Row(y) + kBgrPixelSize;
    const writable_bytes_t to = alpha.Row(kPlaneY, y);
    // Alpha is the fourth byte of a pixel: x = 2 reads byte 11 of the row. The target must not be
    // wider than the pixels.
    for (size_t x = 0; x < to.size(); ++x) to[x] = from[x * kBgraPixelSize];
  }
}

// A screen need not begin or end on a macroblock, and a cursor at its edge would then find no room
// for all the macroblocks around it.
std::optional<rect_t> CursorBox(const rect_t& rect, const rect_t& clip) {
  const std::optional<rect_t> box = AlignRect16(rect);
  if (!box || !Contains(clip, rect)) return std::nullopt;
  // On a 1366x768 screen, a 16x16 cursor at (1350, 750) has macroblocks from (1344, 736) to (1376,
  // 768); the cut at 1366 leaves a box 22 wide.
  const point_t corner = {std::max(box->x, clip.x), std::max(box->y, clip.y)};
  const auto right = static_cast<int32_t>(std::min(Right(*box), Right(clip)));
  const auto bottom = static_cast<int32_t>(std::min(Bottom(*box), Bottom(clip)));
  return RectAt(corner, EvenDown(extent_t{right - corner.x, bottom - corner.y}));
}

}  // namespace

result_t overlay_decoder_t::Open() {
  Close();
  return vpp_.Open(lib_, kOpenSites);
}

void overlay_decoder_t::Close() {
  vpp_.Close();
  picture_ = {};
  colour_buffer_ = {};
  alpha_buffer_ = {};
}

result_t overlay_decoder_t::Draw(const picture_holder_t& canvas, const picture_holder_t& overlay) {
  return BlendOverlay(vpp_, canvas, overlay, kDrawSites);
}

result_t overlay_decoder_t::Convert(const packed_pixels_t& pixels, const picture_pair_t& target,
                                    uint16_t refused_site) {
  const bool has_rows = pixels.top_row != nullptr;
  if (has_rows && pixels.HasAlpha()) {
    CopyAlpha(pixels, target.alpha);
  } else {
    // A file without rows becomes opaque even at 32 bits, as it has no alpha to read.
    FillPicture(target.alpha, kOpaque);
  }

  const qpkPicture source = DescribePixels(pixels);
  qpkPicture colour = target.colour.Descriptor();
  if (has_rows && vpp_.IsOpen() && vpp_.Keep(vpp_->Process(QPK_VPP_CONVERT, &source, &colour))) {
    return kOk;
  }
  // Reached without rows, without an open VPP, or after a failed conversion that may have left
  // colour half written. Only the first of these is a success.
  FillPicture(target.colour, kBlack);
  return has_rows ? Result(refused_site, Kind::kVppFailed) : kOk;
}

result_t qtnCAvatarDec::Load(bytes_t bitmap, picture_pair_t& out) {
  const bitmap_t parsed = ParseBitmap(bitmap);
  if (parsed.verdict != BitmapVerdict::kAccepted) return ReportRefusal(parsed, kAvatarSites);

  const extent_t size = parsed.pixels.size;
  picture_pair_t picture = {colour_buffer_.MakePicture(QPK_FORMAT_I420, size, size), {}};
  if (!picture.colour.HasPlanes()) return Result(0x052, Kind::kOutOfPictureMemory);
  if (parsed.pixels.HasAlpha()) {
    picture.alpha = alpha_buffer_.MakePicture(QPK_FORMAT_I400, MacroblockAligned(size), size);
    if (!picture.alpha.HasPlanes()) return Result(0x075, Kind::kOutOfPictureMemory);
  }
  // Set before the conversion, so when that fails `out` is a black picture and the result is
  // kVppFailed.
  out = picture_ = picture;
  return Convert(parsed.pixels, picture, 0x167);
}

result_t qtnCNamePicDec::Load(bytes_t bitmap, picture_pair_t& out) {
  const bitmap_t parsed = ParseBitmap(bitmap);
  if (parsed.verdict != BitmapVerdict::kAccepted) return ReportRefusal(parsed, kNamePictureSites);

  const picture_holder_t overlay = colour_buffer_.MakeOverlay(RectOf(parsed.pixels.size));
  if (!overlay.HasPlanes()) return Result(0x1D5, Kind::kOutOfPictureMemory);
  out = picture_ = {overlay, {}};
  return Convert(parsed.pixels, PlanesOfOverlay(overlay), 0x29C);
}

std::optional<rect_t> AlignRect16(const rect_t& rect) {
  // Leaves room to round an edge up without overflow. Negative corners fail the test below; %
  // would give them a negative inset.
  constexpr int32_t kFarthest = INT32_MAX - kMacroblockSize;
  if (IsEmpty(SizeOf(rect)) || !Contains({0, 0, kFarthest, kFarthest}, rect)) return std::nullopt;
  // A 32x32 rectangle at (21, 5) has the inset (5, 5), so its corner moves to (16, 0), and 5 + 32
  // = 37 rounds up to 48 each way.
  const point_t inset = {rect.x % kMacroblockSize, rect.y % kMacroblockSize};
  return RectAt({rect.x - inset.x, rect.y - inset.y},
                MacroblockAligned({inset.x + rect.width, inset.y + rect.height}));
}

result_t qtnCCursorDec::Load(bytes_t bgra, const rect_t& rect, const rect_t& clip,
                             picture_pair_t& out) {
  const std::optional<rect_t> box = CursorBox(rect, clip);
  if (!box) return Result(0x538, Kind::kBadSize);
  // A 32x32 cursor needs 4096 bytes. Extra bytes are allowed, but count in the comparison below.
  if (!IsPictureSize(SizeOf(rect)) || std::ssize(bgra) < Area(SizeOf(rect)) * kBgraPixelSize) {
    return Result(0x524, Kind::kBadSize);
  }

  // The box is compared as well, because another `clip` can change it while the cursor stays the
  // same.
  const bool unchanged = picture_.colour.HasPlanes() && rect == painted_rect_ &&
                         picture_.colour.Visible() == *box &&
                         std::ranges::equal(bgra, painted_pixels_.Bytes());
  if (!unchanged) QTN_RETURN_IF_FAILED(Paint(bgra, rect, *box));
  out = picture_;
  return kOk;
}

result_t qtnCCursorDec::Paint(bytes_t bgra, const rect_t& rect, const rect_t& box) {
  // The buffer is about to be overwritten. With no picture set, a failure below makes the next
  // Load paint again.
  picture_ = {};
  const picture_holder_t overlay = colour_buffer_.MakeOverlay(box);
  if (!overlay.HasPlanes()) return Result(0x4F5, Kind::kOutOfPictureMemory);
  const picture_pair_t planes = PlanesOfOverlay(overlay);
  FillPicture(planes.colour, kBlack);
  FillPicture(planes.alpha, kTransparent);

  // The step keeps the full width: of a cursor 33 pixels wide 32 columns are drawn, but rows lie
  // 132 bytes apart.
  const packed_pixels_t pixels = {.size = EvenDown(SizeOf(rect)),
                                  .pixel_size = kBgraPixelSize,
                                  .top_row = bgra.data(),
                                  .row_step = int64_t{rect.width} * kBgraPixelSize};
  // Nothing is left of a cursor one pixel wide, which is how screens hide theirs.
  if (!IsEmpty(pixels.size)) {
    // An I420 chroma sample covers 2x2 pixels, so offsets must be even: a cursor at x = 21 in a
    // box at 16 goes in at 4, one pixel to the left. Even offset and even size together still fit
    // the box, whose size is even too.
    const rect_t inset = RectAt({EvenDown(rect.x - box.x), EvenDown(rect.y - box.y)}, pixels.size);
    QTN_RETURN_IF_FAILED(
        Convert(pixels, {planes.colour.View(inset), planes.alpha.View(inset)}, 0x4C5));
  }
  painted_pixels_.Assign(bgra);
  painted_rect_ = rect;
  picture_.colour = overlay;
  return kOk;
}

}  // namespace qTarnel
