// The codec module's objects, driven through their contract, and pictures to drive them with.
#pragma once

#include <gtest/gtest.h>

#include "qpk/qpk.h"
#include "tests/support/media_probe.h"
#include "video/bridge/buffer_pool.h"
#include "video/bridge/qpk_lib.h"

namespace qTarnel {

inline constexpr uint32_t kRed = 0xFF0000;
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kBlue = 0x0000FF;
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kWhite = 0xFFFFFF;

// Frames have even sizes here.
frame_t FlatFrame(extent_t size, uint32_t rgb);
void Paint(frame_t& frame, const rect_t& rect, uint32_t rgb);
// The frame's own pixels.
qpkPicture Describe(frame_t& frame);
// Its luma plane, as an alpha picture.
qpkPicture DescribeLuma(frame_t& frame);
frame_t FrameOf(const qpkPicture& picture);

access_unit_t UnitOf(const qpkEncodedFrame& frame);
// By ffmpeg, which must have nothing to say.
std::vector<frame_t> Play(const std::vector<access_unit_t>& units);

module_ptr_t<qpkIVpp> MakeVpp();
module_ptr_t<qpkIEncoder> MakeEncoder(qpkEncoderType type, extent_t size);
access_unit_t Encode(qpkIEncoder& encoder, frame_t frame);

class test_decoder_t : public qpkIEventCallBack {
 public:
  explicit test_decoder_t(qpkDecoderType type = QPK_DECODER_VIDEO);

  // Without `info` the packet's time is 0, and due at once.
  qpkResult Decode(const std::string& packet, const qpkPacketInfo* packet_info = nullptr);
  // The picture given out, if any, is `picture`.
  qpkResult Show(int64_t until, bool flush = false);
  qpkWaitingPictures Waiting();
  access_unit_t Fetch(qpkDecoderOption option = QPK_DECODER_FETCH, uint32_t key_frame = 0);
  qpkIDecoder* operator->() { return decoder_.get(); }

  qpkPicture picture = {};
  qpkPictureInfo info = {};
  std::string error;

 private:
  uint32_t OnEvent(int32_t kind, const char* text) override;

  qpkCNativeCallBack pool_{/*limit=*/0, /*growth=*/1};  // one buffer is all the module may hold
  module_ptr_t<qpkIDecoder> decoder_;
};

}  // namespace qTarnel
