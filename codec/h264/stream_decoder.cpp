/*
 * Turns each packet into the picture it codes, or into an error that tells the caller what the
 * stream now lacks. Open must succeed before the first Decode, which runs DecodeOnce once or twice
 * per packet. The failure flag and the packet count outlive a change of decoder, since Open resets
 * neither.
 */
#include "codec/h264/stream_decoder.h"

#include <wels/codec_api.h>

namespace qpk {
namespace {

status_t FailureOf(int state) {
  // The state is a set of bits and the first match wins: a packet that is both damaged and without
  // parameter sets is reported as damaged.
  if ((state & dsOutOfMemory) != 0) return {QPK_ERROR_MEMORY, "the H.264 decoder has no memory"};
  if ((state & dsBitstreamError) != 0) return {QPK_ERROR_DAMAGED, "the packet is damaged"};
  if ((state & dsNoParamSets) != 0) {
    return {QPK_ERROR_NO_PARAMETER_SETS, "waiting for parameter sets and a key frame"};
  }
  if ((state & (dsRefLost | dsRefListNullPtrs)) != 0) {
    return {QPK_ERROR_NO_REFERENCE, "a reference frame is missing"};
  }
  return {QPK_ERROR_CODEC, "the H.264 decoder refuses the packet"};
}

bool Holds(bytes_t packet, NalType type) {
  // TakeNalUnit moves the start of this by-value copy, so the caller's packet stays whole for the
  // next search.
  for (bytes_t nal = TakeNalUnit(packet); !nal.empty(); nal = TakeNalUnit(packet)) {
    if (TypeOf(nal) == type) return true;
  }
  return false;
}

bool HoldsSlice(bytes_t packet) {
  return Holds(packet, NalType::kSlice) || Holds(packet, NalType::kKeySlice);
}

std::optional<image_t> PictureOf(uint8_t* const planes[], const SSysMEMBuffer& layout) {
  const qpkPicture picture = {.planes = {planes[0], planes[1], planes[2]},
                              .aligned_width = layout.iWidth,
                              .aligned_height = layout.iHeight,
                              .visible = {0, 0, layout.iWidth, layout.iHeight},
                              .strides = {layout.iStride[0], layout.iStride[1], layout.iStride[1]},
                              .format = QPK_FORMAT_I420};
  return ImageOf(picture, QPK_FORMAT_I420);
}

}  // namespace

void stream_decoder_t::closer_t::operator()(ISVCDecoder* decoder) const {
  WelsDestroyDecoder(decoder);
}

status_t stream_decoder_t::Open() {
  constexpr status_t kNoDecoder = {QPK_ERROR_CODEC, "no H.264 decoder"};
  ISVCDecoder* created = nullptr;
  if (WelsCreateDecoder(&created) != 0) return kNoDecoder;
  // Owned from here on, so every early return below destroys the decoder.
  std::unique_ptr<ISVCDecoder, closer_t> library(created);
  int log_level = WELS_LOG_QUIET;
  library->SetOption(DECODER_OPTION_TRACE_LEVEL, &log_level);

  SDecodingParam params = {};
  params.eEcActiveIdc = ERROR_CON_DISABLE;
  params.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
  if (library->Initialize(&params) != cmResultSuccess) return kNoDecoder;
  // Replaced only after Initialize succeeds; a failed Open leaves the former decoder in place.
  library_ = std::move(library);
  return kOk;
}

// The library may blame a key frame, or the frame after it, for the remains of a damaged packet. So
// a key frame has a second try, and after any failure starts with a new decoder where it can.
status_t stream_decoder_t::Decode(bytes_t packet, std::optional<image_t>& picture) {
  const status_t status = DecodeOnce(packet, picture);
  // Stays set across packets. If packet 5 fails and 6 is no key frame, 6 returns its own status; a
  // key frame 7 with both parameter sets is then decoded again by a new decoder, even if its first
  // try succeeded.
  has_failed_ |= status.Failed();
  if (!has_failed_ || !Holds(packet, NalType::kKeySlice)) return status;

  if (Holds(packet, NalType::kSequenceParameters) && Holds(packet, NalType::kPictureParameters)) {
    QPK_RETURN_IF_FAILED(Open());
  } else if (!status.Failed()) {
    // The flag stays set here, so the next key frame that brings its parameter sets still gets a
    // new decoder.
    return status;
  }
  const status_t second_try = DecodeOnce(packet, picture);
  has_failed_ = second_try.Failed();
  return second_try;
}

status_t stream_decoder_t::DecodeOnce(bytes_t packet, std::optional<image_t>& picture) {
  uint8_t* planes[image_t::kColourPlanes] = {};
  // Each try takes a new number, so a second try's picture can't be mistaken for the first's.
  SBufferInfo info = {.uiInBsTimeStamp = ++packets_};
  const int state =
      library_->DecodeFrameNoDelay(packet.data(), static_cast<int>(packet.size()), planes, &info);
  // Above the Baseline profile the library holds a picture back, in case B-frames follow. Display
  // order is the caller's business, so the picture comes out at once.
  if (info.iBufferStatus == 0) library_->FlushFrame(planes, &info);
  if (state != dsErrorFree) return FailureOf(state);

  picture = info.iBufferStatus != 0 ? PictureOf(planes, info.UsrData.sSystemBuffer) : std::nullopt;
  // Parameter sets alone rightly give no picture, but a slice without one is an error.
  if (!picture && HoldsSlice(packet)) return {QPK_ERROR_DAMAGED, "the packet is no whole picture"};
  if (picture && info.uiOutYuvTimeStamp != packets_) {
    return {QPK_ERROR_CODEC, "the H.264 decoder gave out another packet's picture"};
  }
  return kOk;
}

}  // namespace qpk
