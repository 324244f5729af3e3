#include "codec/h264/stream_encoder.h"

#include <wels/codec_api.h>

#include "codec/pixels/painting.h"

namespace qpk {
namespace {

constexpr uint32_t kMaxQp = 51;

void DescribeColours(SSpatialLayerConfig& layer) {
  layer.bVideoSignalTypePresent = true;
  layer.uiVideoFormat = VF_UNDEF;
  layer.bFullRange = false;
  layer.bColorDescriptionPresent = true;
  layer.uiColorPrimaries = CP_UNDEF;
  layer.uiTransferCharacteristics = TRC_UNDEF;
  layer.uiColorMatrix = CM_SMPTE170M;
}

SEncParamExt LibraryParams(ISVCEncoder& library, const stream_settings_t& settings, qpkSize size) {
  const bool screen = settings.type == QPK_ENCODER_SCREEN;
  SEncParamExt params;
  library.GetDefaultParams(&params);
  params.iUsageType = screen ? SCREEN_CONTENT_REAL_TIME : CAMERA_VIDEO_REAL_TIME;
  params.iPicWidth = size.width;
  params.iPicHeight = size.height;
  params.fMaxFrameRate = QPK_NOMINAL_FRAME_RATE;
  params.iRCMode = RC_OFF_MODE;
  params.bEnableFrameSkip = false;
  params.iComplexityMode = LOW_COMPLEXITY;
  params.iEntropyCodingModeFlag = 1;
  params.iNumRefFrame = 1;
  params.eSpsPpsIdStrategy = CONSTANT_ID;
  params.iMultipleThreadIdc = 1;
  params.bEnableAdaptiveQuant = false;
  params.bEnableBackgroundDetection = false;
  params.bEnableSceneChangeDetect = screen;  // which is also what finds scrolling

  SSpatialLayerConfig& layer = params.sSpatialLayers[0];
  layer.iVideoWidth = size.width;
  layer.iVideoHeight = size.height;
  layer.fFrameRate = QPK_NOMINAL_FRAME_RATE;
  layer.uiProfileIdc = PRO_MAIN;
  layer.iDLayerQp = static_cast<int>(settings.qp);
  DescribeColours(layer);
  return params;
}

SSourcePicture LibraryPicture(const image_t& image) {
  SSourcePicture picture = {.iColorFormat = videoFormatI420,
                            .iPicWidth = image.Size().width,
                            .iPicHeight = image.Size().height};
  for (size_t i = 0; i < image.plane_count; ++i) {
    picture.pData[i] = image.planes[i].data;
    picture.iStride[i] = image.planes[i].stride;
  }
  return picture;
}

}  // namespace

void stream_encoder_t::closer_t::operator()(ISVCEncoder* encoder) const {
  WelsDestroySVCEncoder(encoder);
}

status_t stream_encoder_t::Open(const stream_settings_t& settings) {
  *this = {};
  const qpkSize size = {EvenDown(settings.size.width), EvenDown(settings.size.height)};
  if (!IsPictureSize(size) || size.width < kMacroblockSize || size.height < kMacroblockSize) {
    return {QPK_ERROR_ARGUMENT, "no stream can have this size"};
  }
  if (settings.qp > kMaxQp) return {QPK_ERROR_ARGUMENT, "the quantiser is out of range"};

  ISVCEncoder* created = nullptr;
  if (WelsCreateSVCEncoder(&created) != 0) return {QPK_ERROR_CODEC, "no H.264 encoder"};
  std::unique_ptr<ISVCEncoder, closer_t> library(created);
  int log_level = WELS_LOG_QUIET;
  library->SetOption(ENCODER_OPTION_TRACE_LEVEL, &log_level);
  const SEncParamExt params = LibraryParams(*library, settings, size);
  if (library->InitializeExt(&params) != cmResultSuccess) {
    return {QPK_ERROR_CODEC, "the H.264 encoder refuses the size"};
  }
  picture_.Reshape(size, QPK_FORMAT_I420);
  library_ = std::move(library);
  return kOk;
}

status_t stream_encoder_t::Encode(const image_t& picture, coded_frame_t& frame) {
  const qtnRect area = RectOf(picture_.Image().Size());
  if (!LiesInside(area, picture.Size())) return kSizesDiffer;
  const bool changed = CopyChanges(picture.Part(area), picture_.Image());
  return changed || !in_step_ ? EncodeKeptPicture(frame) : Repeat(frame);
}

status_t stream_encoder_t::Repeat(coded_frame_t& frame) {
  if (KeyFrameIsDue()) return EncodeKeptPicture(frame);
  frame.Start(picture_.Image().Size());
  frame.Add(repeats_->Repeat(frame_number_ + 1));
  ++frame_number_;
  return kOk;
}

// After a failure nobody knows which picture a player holds, so that takes a key frame too.
bool stream_encoder_t::KeyFrameIsDue() const {
  return key_frame_wanted_ || !in_step_ || frame_number_ + 1 >= uint32_t{QPK_KEY_FRAME_INTERVAL};
}

status_t stream_encoder_t::EncodeKeptPicture(coded_frame_t& frame) {
  if (KeyFrameIsDue()) library_->ForceIntraFrame(true);
  in_step_ = false;
  const SSourcePicture source = LibraryPicture(picture_.Image());
  SFrameBSInfo coded = {};
  if (library_->EncodeFrame(&source, &coded) != cmResultSuccess || coded.iFrameSizeInBytes < 1) {
    return {QPK_ERROR_CODEC, "the H.264 encoder gave no frame"};
  }

  frame_number_ = coded.eFrameType == videoFrameTypeIDR ? 0 : frame_number_ + 1;
  frame.Start(picture_.Image().Size());
  for (const SLayerBSInfo& layer : std::span(coded.sLayerInfo, coded.iLayerNum)) {
    const uint8_t* next = layer.pBsBuf;
    for (const int length : std::span(layer.pNalLengthInByte, layer.iNalCount)) {
      AddUnit(AfterStartCode({next, next + length}), frame);
      next += length;
    }
  }
  key_frame_wanted_ = false;
  in_step_ = true;
  return kOk;
}

void stream_encoder_t::AddUnit(bytes_t nal, coded_frame_t& frame) {
  if (TypeOf(nal) == NalType::kSlice) return frame.Add(repeats_->Renumber(nal, frame_number_));
  if (TypeOf(nal) == NalType::kSequenceParameters && !repeats_) repeats_.emplace(nal);
  frame.Add(nal);
}

}  // namespace qpk
