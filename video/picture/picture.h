// Pictures as values. A copy of a holder is another view of the same pixels and costs no
// allocation; as with a span, a const holder still lets its pixels be written.
#pragma once

#include <memory>
#include <utility>

#include "foundation/bytes.h"
#include "foundation/memory.h"
#include "foundation/result.h"
#include "video/picture/pixel_format.h"

namespace qTarnel {

// Frees a shared picture record, and the block that its first plane names.
struct qpkPictureDeleter {
  void operator()(qpkPicture* record) const;
};

// A descriptor, and a share in the pixels unless they are someone else's.
class picture_holder_t {
 public:
  picture_holder_t() = default;
  // Borrows the pixels: it must not outlive their owner.
  explicit picture_holder_t(const qpkPicture& descriptor) : descriptor_(descriptor) {}
  // Owns the block that the planes lie in, together with its copies.
  picture_holder_t(const qpkPicture& descriptor, aligned_block_t block);

  picture_holder_t(const picture_holder_t&) = default;
  picture_holder_t& operator=(const picture_holder_t&) = default;
  // A move leaves the source empty.
  picture_holder_t(picture_holder_t&& other) noexcept { *this = std::move(other); }
  picture_holder_t& operator=(picture_holder_t&& other) noexcept;

  // What the codec module is given.
  const qpkPicture& Descriptor() const { return descriptor_; }
  qpkPicture& Descriptor() { return descriptor_; }

  bool HasPlanes() const { return descriptor_.planes[kPlaneY] != nullptr; }
  // There is something to draw: a format, pixels and a visible area.
  bool IsUsable() const {
    return Format() != QPK_FORMAT_UNKNOWN && HasPlanes() && !IsEmpty(Size());
  }
  // Another holder has a share in the pixels.
  bool IsShared() const { return memory_.use_count() > 1; }

  uint32_t Format() const { return descriptor_.format; }
  extent_t AlignedSize() const { return {descriptor_.aligned_width, descriptor_.aligned_height}; }
  const rect_t& Visible() const { return descriptor_.visible; }
  extent_t Size() const { return SizeOf(Visible()); }
  void SetVisible(const rect_t& rect) { descriptor_.visible = rect; }
  void SetAlignedSize(extent_t size);

  // Whether the planes hold all of the rectangle, visible or not.
  bool Holds(const rect_t& rect) const { return Contains(RectOf(AlignedSize()), rect); }
  // The same pixels with another rectangle visible. It is checked by whoever works on the view.
  picture_holder_t View(const rect_t& rect) const;

  // One row of the visible rectangle in one plane. Unchecked.
  writable_bytes_t Row(int plane, int32_t row) const;

  // The information block of a decoded picture and its extras; null for a picture without them.
  const qpkPictureInfo* Info() const;
  const qpkPictureExtras* Extras() const { return Info() != nullptr ? Info()->extras : nullptr; }
  // Lends the descriptor a block: an information block, or an overlay's alpha plane.
  void SetInfo(writable_bytes_t block);

 private:
  std::shared_ptr<qpkPicture> memory_;
  qpkPicture descriptor_{};
};

struct picture_pair_t {
  picture_holder_t colour;
  picture_holder_t alpha;  // I400, or empty for an opaque picture
};

// A pair with room for what a decoder says about it.
struct overlay_slot_t : picture_pair_t {
  overlay_slot_t() = default;
  // The copy of an attached block is attached to the copy of the picture.
  overlay_slot_t(const overlay_slot_t& other) : picture_pair_t() { *this = other; }
  overlay_slot_t& operator=(const overlay_slot_t& other);

  void Reset() { *this = overlay_slot_t(); }
  // Makes `info` the colour picture's information block.
  void AttachInfo() { colour.SetInfo(WritableBytesOf(info)); }

  qpkPictureInfo info{};
  bool display_changed = false;  // the stream asked for another visible rectangle
};

// Gives an empty holder pixels of its own, not cleared, for the size rounded up to macroblocks.
result_t AllocPlanes(picture_holder_t& picture, uint32_t format, extent_t size);

constexpr qpkSize ModuleSize(extent_t size) { return {size.width, size.height}; }

}  // namespace qTarnel
