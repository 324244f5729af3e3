/*
 * Checks a bitmap file in memory and finds its pixels without copying them. ParseBitmap reads the
 * header and the masks, lets JudgeEncoding decide on the format, and only then has FindPixels work
 * out the rows. The result points into the caller's bytes, so they must outlive it. A file that
 * consists of the header alone is also taken, and yields a size but no pixels.
 */
#include "video/overlay/bitmap.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <optional>

#include "foundation/memory.h"

namespace qTarnel {
namespace {

// The struct is read straight from the file's bytes. Without packing, `file_size` would move from
// offset 2 to 4 and all later fields with it.
struct [[gnu::packed]] bitmap_header_t {
  char signature[2];
  uint32_t file_size;
  uint32_t reserved;
  int32_t pixel_offset;
  uint32_t header_size;
  int32_t width;
  int32_t height;  // negative when the top row is stored first
  uint16_t planes;
  uint16_t bits_per_pixel;
  uint32_t compression;
  uint32_t unused[5];
};
static_assert(sizeof(bitmap_header_t) == 54 && offsetof(bitmap_header_t, width) == 18 &&
              offsetof(bitmap_header_t, compression) == 30);

// Follow the header of a file with bit fields.
struct channel_masks_t {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  uint32_t alpha;
};

constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kHeaderSizeWithoutMasks = 40;
constexpr int64_t kRowAlignment = 4;

// The log's numbers for the channel orders that files are known to have.
struct channel_order_t {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  int32_t code_with_alpha;
  int32_t code_without_alpha;
};
constexpr int32_t kUnknownOrderCode = 0;
constexpr int32_t kBgraCode = 2;
constexpr channel_order_t kChannelOrders[] = {
    {0xFF000000, 0x00FF0000, 0x0000FF00, 1, 5},
    {0x00FF0000, 0x0000FF00, 0x000000FF, kBgraCode, 6},
    {0x0000FF00, 0x00FF0000, 0xFF000000, 3, 7},
    {0x000000FF, 0x0000FF00, 0x00FF0000, 4, 8},
};

int32_t MaskCode(const channel_masks_t& masks) {
  for (const channel_order_t& order : kChannelOrders) {
    if (masks.red == order.red && masks.green == order.green && masks.blue == order.blue) {
      // Only whether the alpha mask is zero counts, not its bits. The second row gives 2 with an
      // alpha mask and 6 without.
      return masks.alpha != 0 ? order.code_with_alpha : order.code_without_alpha;
    }
  }
  return kUnknownOrderCode;
}

BitmapVerdict JudgeEncoding(const bitmap_t& bitmap) {
  const bool has_alpha = bitmap.bits_per_pixel == kBgraPixelSize * CHAR_BIT;
  if (!has_alpha && bitmap.bits_per_pixel != kBgrPixelSize * CHAR_BIT) {
    return BitmapVerdict::kUnsupportedEncoding;
  }
  if (bitmap.compression == kUncompressed) return BitmapVerdict::kAccepted;
  if (bitmap.compression != kBitFields) return BitmapVerdict::kUnsupportedEncoding;
  // The masks lie behind the first 40 bytes of the header, so a header no longer than that does
  // not include them.
  if (bitmap.header_size <= kHeaderSizeWithoutMasks) return BitmapVerdict::kHeaderWithoutMasks;
  // The mask code decides only for pixels with alpha.
  if (has_alpha && bitmap.mask_code != kBgraCode) return BitmapVerdict::kUnsupportedMasks;
  return BitmapVerdict::kAccepted;
}

std::optional<packed_pixels_t> FindPixels(const bitmap_header_t& header, bytes_t file) {
  // The absolute value of INT32_MIN does not fit in an int32_t, so it is refused before std::abs
  // sees it.
  if (header.height == INT32_MIN) return std::nullopt;
  const extent_t stored = {header.width, std::abs(header.height)};
  packed_pixels_t pixels = {.size = EvenDown(stored),
                            .pixel_size = header.bits_per_pixel / CHAR_BIT};
  if (!IsPictureSize(stored) || IsEmpty(pixels.size)) return std::nullopt;
  if (file.size() == sizeof(header)) return pixels;

  // Rows are padded to four bytes, counted from the stored width and not the even one. With
  // three-byte pixels, a width of 5 takes 15 bytes and a stride of 16.
  const int64_t stride = RoundUp(int64_t{stored.width} * pixels.pixel_size, kRowAlignment);
  const int64_t first_row = header.pixel_offset;
  const int64_t last_row = first_row + (pixels.size.height - 1) * stride;
  // Only the bytes in use must be there, not the last row's padding. For a 5x5 file of three-byte
  // pixels at offset 54, the size becomes 4x4, the last row starts at 102 and the end is 114.
  const int64_t end = last_row + int64_t{pixels.size.width} * pixels.pixel_size;
  if (first_row < 0 || end > std::ssize(file)) return std::nullopt;

  const bool top_down = header.height < 0;
  pixels.top_row = file.data() + (top_down ? first_row : last_row);
  // In a file stored bottom row first, `top_row` is the last row used and the step is negative, so
  // a reader goes from top to bottom either way.
  pixels.row_step = top_down ? stride : -stride;
  return pixels;
}

}  // namespace

bitmap_t ParseBitmap(bytes_t file) {
  byte_reader_t reader(file);
  const auto header = reader.Read<bitmap_header_t>();
  // This is checked before the masks are read, so a file too short for masks is not refused for
  // that.
  if (!reader.Ok()) return {};
  const bool is_bare_header = reader.Remaining() == 0;
  if (!is_bare_header && header.file_size != file.size()) return {};

  bitmap_t bitmap;
  bitmap.bits_per_pixel = header.bits_per_pixel;
  bitmap.compression = header.compression;
  bitmap.header_size = header.header_size;
  // The masks are read from whatever follows the header. In an uncompressed file those may be
  // pixels, but JudgeEncoding accepts it without looking at the code.
  bitmap.mask_code = MaskCode(reader.Read<channel_masks_t>());
  bitmap.verdict = JudgeEncoding(bitmap);
  if (bitmap.verdict != BitmapVerdict::kAccepted) return bitmap;

  if (const std::optional<packed_pixels_t> pixels = FindPixels(header, file)) {
    bitmap.pixels = *pixels;
  } else {
    bitmap.verdict = BitmapVerdict::kBadSize;
  }
  return bitmap;
}

}  // namespace qTarnel
