// The picture processor: converts, scales, rotates and blends the caller's pictures, and detects
// flashes. One thread at a time may use an object. A call that fails has written nothing.
#pragma once

#include "qpk/picture.h"

enum qpkVppFeature : uint32_t {
  // `Process`: BGR888 or BGRA to I420 of the same size. Alpha is not looked at.
  QPK_VPP_CONVERT = 1,
  // `SetOption`: the value is a uint32_t qpkRotation, which stays set.
  // `Process`: I420 to I420 or I400 to I400, turned; the output has the turned size.
  QPK_VPP_ROTATE = 2,
  // `Process`: I420 to I420 or I400 to I400, of any two sizes.
  QPK_VPP_SCALE = 5,
  // `Process`: lays an XYUV picture over an I420 picture of the same size. The overlay's `info` is
  // a qpkBlendInfo, or null.
  QPK_VPP_BLEND = 7,
  QPK_VPP_CROP = 14,
  QPK_VPP_PICTURES = 26,
  // `GetOption`: in is null, out an int64_t with the time in ms of the pictures queried next.
  // `Process`: the I420 picture last queried to an I420 picture of the same size, steadied.
  QPK_VPP_FLASH = 38,
};

enum qpkRotation : uint32_t {  // clockwise
  QPK_ROTATION_0 = 0,
  QPK_ROTATION_90 = 1,
  QPK_ROTATION_180 = 2,
  QPK_ROTATION_270 = 3,
};

constexpr uint32_t qpkVppCode(uint32_t operation, qpkVppFeature feature) {
  return operation << 24 | feature;
}

enum qpkVppOption : uint32_t {
  // The value is the I420 qpkPicture that the next second stream accompanies. Its pixels must stay
  // until that call. Sets the second stream's rotation back to none.
  QPK_VPP_MAIN_PICTURE = qpkVppCode(0x02, QPK_VPP_PICTURES),
  // The value is a uint32_t qpkRotation for the next second stream.
  QPK_VPP_SECOND_STREAM_ROTATION = qpkVppCode(0x04, QPK_VPP_CROP),
};

// But for the flash query, `out` is a qpkPicture**: the address of the output's address.
enum qpkVppControl : uint32_t {
  // In is a second stream's decoded qpkPicture, with its qpkPictureInfo. The output, I420 of the
  // main picture's size, gets the main picture with the second stream stretched over its place,
  // through its alpha when it has one.
  QPK_VPP_MERGE_SECOND_STREAM = qpkVppCode(0x01, QPK_VPP_PICTURES),
  // In as above. The output, of the place's size, gets the second stream alone as an overlay. It is
  // laid out as QPK_FORMAT_XYUV whatever its format says: ALPHA goes to planes[0] and luma to
  // planes[0] + plane_bytes[0]. The planes may have been moved to a point inside their buffer.
  QPK_VPP_CUT_SECOND_STREAM = qpkVppCode(0x08, QPK_VPP_PICTURES),
  // In is a decoded qpkPicture whose extras say `has_mask`. The I400 output gets its alpha.
  QPK_VPP_EXTRACT_ALPHA = qpkVppCode(0x0A, QPK_VPP_PICTURES),
  // In is a qpkAlphaBlend. The I420 output gets its colour over its background.
  QPK_VPP_ALPHA_BLEND = qpkVppCode(0x0F, QPK_VPP_PICTURES),
  // In is a qpkPicture; as QPK_VPP_SCALE.
  QPK_VPP_RESIZE = qpkVppCode(0x1E, QPK_VPP_PICTURES),
  // In is an I420 qpkPicture, out a qpkFlashAnswer. Several pictures queried at one time are
  // followed as so many screens, by their order.
  QPK_VPP_FLASH_QUERY = qpkVppCode(0x01, QPK_VPP_FLASH),
};

// The operations of `Execute` on QPK_VPP_PICTURES.
enum qpkVppOperation : uint32_t {
  // In is a qpkAlphaScaleInput, out a qpkAlphaScaleOutput: target = source x factor. So a constant
  // alpha is made from a source filled with 255, NOT with 0.
  QPK_VPP_SCALE_ALPHA = 40,
};

struct qpkBlendInfo {
  uint32_t reserved[4];
  qpkSize size;  // the overlay's
};
static_assert(sizeof(qpkBlendInfo) == 24 && offsetof(qpkBlendInfo, size) == 16);

// All of the output's size. The background is usually the output itself.
struct qpkAlphaBlend {
  qpkPicture colour;      // I420
  qpkPicture alpha;       // I400
  qpkPicture background;  // I420
};
static_assert(sizeof(qpkAlphaBlend) == 3 * sizeof(qpkPicture));

struct qpkAlphaScaleInput {
  const qpkPicture* source;  // I400
  const float* factor;       // clamped to 0 to 1
};

struct qpkAlphaScaleOutput {
  qpkPicture* target;  // I400 of the source's size; may be the source
};

struct qpkFlashAnswer {
  uint32_t* flashing;  // gets 1 when the picture should give way to its steadied form, else 0
};

class qpkIVpp {
 public:
  virtual qpkResult Initialize(const qpkOwner* owner, int32_t mode) = 0;  // all zero, and 0
  virtual qpkResult Uninitialize() = 0;
  virtual qpkResult Process(uint32_t feature, const qpkPicture* in, qpkPicture* out) = 0;
  virtual qpkResult SetOption(uint32_t code, const void* value) = 0;
  virtual qpkResult GetOption(uint32_t feature, const void* in, void* out) = 0;
  virtual qpkResult Control(uint32_t code, const void* in, void* out) = 0;
  virtual qpkResult Execute(uint32_t feature, uint32_t operation, const void* in, void* out) = 0;

 protected:
  ~qpkIVpp() = default;
};
