/*
 * Sets up an OpenH264 encoder for one picture size and turns drawn pictures into H.264 frames. The
 * encoder keeps its state between calls, so pictures must be passed to Encode in the order in
 * which they are to be shown.
 */
#include "host/stage/camera.h"

#include "host/failure.h"

namespace host {
namespace {

// Matches the 40 ms that a frame lasts in the meeting.
constexpr float kFrameRate = 25;
constexpr int kQuantiser = 22;

void CheckEncoder(int status) {
  if (status != 0)
    throw failure_t("make the cameras' pictures", "OpenH264 failed, so reinstall it");
}

}  // namespace

camera_t::camera_t(int32_t width, int32_t height) {
  ISVCEncoder* encoder = nullptr;
  CheckEncoder(WelsCreateSVCEncoder(&encoder));
  // Handed to its owner at once, so that it is destroyed even if a later step throws.
  encoder_.reset(encoder);
  int quiet = WELS_LOG_QUIET;
  encoder_->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);

  SEncParamExt settings = {};
  encoder_->GetDefaultParams(&settings);
  SSpatialLayerConfig& layer = settings.sSpatialLayers[0];
  // The stream has a single layer, whose size and frame rate must agree with those of the whole
  // picture.
  settings.iPicWidth = layer.iVideoWidth = width;
  settings.iPicHeight = layer.iVideoHeight = height;
  settings.fMaxFrameRate = layer.fFrameRate = kFrameRate;
  // With rate control off, the fixed quantiser below sets the quality.
  settings.iRCMode = RC_OFF_MODE;
  layer.iDLayerQp = kQuantiser;
  CheckEncoder(encoder_->InitializeExt(&settings));
}

std::vector<uint8_t> camera_t::Encode(const picture_t& picture) {
  std::vector<uint8_t> planes = picture.I420();
  const int width = picture.Bounds().width;
  const int height = picture.Bounds().height;
  const i420_planes_t layout(width, height);
  const SSourcePicture source = {
      .iColorFormat = videoFormatI420,
      .iStride = {layout.luma_stride, layout.chroma_stride, layout.chroma_stride},
      .pData = {planes.data(), planes.data() + layout.u_offset, planes.data() + layout.v_offset},
      .iPicWidth = width,
      .iPicHeight = height};
  SFrameBSInfo coded = {};
  CheckEncoder(encoder_->EncodeFrame(&source, &coded));
  // The layers of a frame follow each other in one buffer.
  const uint8_t* bytes = coded.sLayerInfo[0].pBsBuf;
  // Returns a copy, since the buffer belongs to the encoder, which uses it again for the next
  // frame.
  return {bytes, bytes + coded.iFrameSizeInBytes};
}

}  // namespace host
