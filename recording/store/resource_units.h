// The bitmaps that belong to a whole recording: background pictures and video masks.
#pragma once

#include "foundation/bytes.h"
#include "foundation/geometry.h"
#include "foundation/memory.h"
#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "pipeline/channel_key.h"
#include "tarnel/meeting_events.h"

namespace qTarnel {

class resource_base_unit_t : no_copy {
 public:
  virtual ~resource_base_unit_t() = default;

  // These fail, and change nothing, for a unit of another class. A unit that is borrowed from must
  // outlive the use of its bitmap.
  virtual result_t CopyFrom(const resource_base_unit_t& other) = 0;
  virtual result_t BorrowFrom(const resource_base_unit_t& other) = 0;
  bool IsValid() const { return !bitmap_.empty(); }
  // kBackgroundChannel or kVideoMaskChannel: the channel that such units are filed under.
  virtual int32_t GetKind() const = 0;

  bytes_t Bitmap() const { return bitmap_; }

 protected:
  result_t CopyBitmap(bytes_t bitmap, uint16_t no_memory_site);
  void BorrowBitmap(const resource_base_unit_t& other);

 private:
  aligned_block_t owned_;  // null while the bitmap is borrowed
  bytes_t bitmap_;
};

// The result sites that tell one class of unit from the other.
struct unit_sites_t {
  uint16_t copy_from_other;
  uint16_t borrow_from_other;
  uint16_t no_memory;
};

// What both classes of unit do alike. `Unit` is the class itself, and names its result sites.
template <typename Unit, typename Description>
class described_unit_t : public resource_base_unit_t {
 public:
  result_t CopyFrom(const resource_base_unit_t& other) override {
    const auto* same = dynamic_cast<const Unit*>(&other);
    if (same == nullptr) return Result(Unit::kSites.copy_from_other, Kind::kNullPointer);
    desc_ = same->Desc();
    return CopyBitmap(other.Bitmap(), Unit::kSites.no_memory);
  }
  result_t BorrowFrom(const resource_base_unit_t& other) override {
    const auto* same = dynamic_cast<const Unit*>(&other);
    if (same == nullptr) return Result(Unit::kSites.borrow_from_other, Kind::kNullPointer);
    desc_ = same->Desc();
    BorrowBitmap(other);
    return kOk;
  }

  const Description& Desc() const { return desc_; }

 protected:
  result_t LoadBitmap(bytes_t bitmap) { return CopyBitmap(bitmap, Unit::kSites.no_memory); }

  Description desc_;
};

struct backsplash_desc_t {
  int64_t time = 0;
  bool no_picture = false;  // the background is taken away; only time and value are set
  uint32_t type = 0;        // the host's own
  extent_t size;
  rect_t rect = {};    // the speaker's place in the picture; once planned, in the output
  uint32_t value = 0;  // how the picture is fitted
};

class backsplash_unit_t final : public described_unit_t<backsplash_unit_t, backsplash_desc_t> {
 public:
  static constexpr unit_sites_t kSites = {
      .copy_from_other = 0x85C, .borrow_from_other = 0x865, .no_memory = 0x84F};

  // A record without a bitmap loads as a unit that is not valid.
  result_t Load(const qtnBackSplashPic& record);

  int32_t GetKind() const override { return kBackgroundChannel; }
  void SetRect(const rect_t& rect) { desc_.rect = rect; }
};

struct videomask_desc_t {
  int32_t channel = 0;
  int64_t time = 0;
  int32_t kind = 0;  // the host's own
  extent_t base;
};

class videomask_unit_t final : public described_unit_t<videomask_unit_t, videomask_desc_t> {
 public:
  static constexpr unit_sites_t kSites = {
      .copy_from_other = 0x897, .borrow_from_other = 0x8A0, .no_memory = 0x88B};

  result_t Load(const qtnVideoMaskInfo& record);

  int32_t GetKind() const override { return kVideoMaskChannel; }
};

}  // namespace qTarnel
