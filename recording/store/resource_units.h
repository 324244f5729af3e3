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

struct backsplash_desc_t {
  int64_t time = 0;
  bool no_picture = false;  // the background is taken away; only time and value are set
  uint32_t type = 0;        // the host's own
  extent_t size;
  rect_t rect = {};    // the speaker's place in the picture; once planned, in the output
  uint32_t value = 0;  // how the picture is fitted
};

class backsplash_unit_t final : public resource_base_unit_t {
 public:
  // A record without a bitmap loads as a unit that is not valid.
  result_t Load(const qtnBackSplashPic& record);

  result_t CopyFrom(const resource_base_unit_t& other) override;
  result_t BorrowFrom(const resource_base_unit_t& other) override;
  int32_t GetKind() const override { return kBackgroundChannel; }

  const backsplash_desc_t& Desc() const { return desc_; }
  void SetRect(const rect_t& rect) { desc_.rect = rect; }

 private:
  backsplash_desc_t desc_;
};

struct videomask_desc_t {
  int32_t channel = 0;
  int64_t time = 0;
  int32_t kind = 0;  // the host's own
  extent_t base;
};

class videomask_unit_t final : public resource_base_unit_t {
 public:
  result_t Load(const qtnVideoMaskInfo& record);

  result_t CopyFrom(const resource_base_unit_t& other) override;
  result_t BorrowFrom(const resource_base_unit_t& other) override;
  int32_t GetKind() const override { return kVideoMaskChannel; }

  const videomask_desc_t& Desc() const { return desc_; }

 private:
  videomask_desc_t desc_;
};

}  // namespace qTarnel
