#include "codec/h264/stream_encoder.h"

#include <wels/codec_api.h>

#include "codec/h264/key_frame_ids.h"
#include "codec/pixels/painting.h"

namespace qpk {
namespace {

// Keeps small text crisp and a gallery near 40 dB. Do not go below 22: OpenH264 does not check that
// a CABAC frame stays inside its buffer, of which the worst noise takes three quarters at 26.
constexpr int kQp = 26;
// The library gives up, for good, on a frame above two thirds of that buffer. Here none is above
// a half.
constexpr int kNoiseQp = 40;

// Every picture is taken as BT.601 in limited range, and bitmaps are converted to it. A player that
// is told only the matrix takes BT.709 for the rest and shows saturated colours a shade off, so the
// primaries and the transfer are named too.
void DescribeColours(SSpatialLayerConfig& layer) {
  layer.bVideoSignalTypePresent = true;
  layer.uiVideoFormat = VF_UNDEF;
  layer.bFullRange = false;
  layer.bColorDescriptionPresent = true;
  layer.uiColorPrimaries = CP_SMPTE170M;
  layer.uiTransferCharacteristics = TRC_SMPTE170M;
  layer.uiColorMatrix = CM_SMPTE170M;
}

SEncParamExt LibraryParams(ISVCEncoder& library, qpkEncoderType type, qpkSize size, int qp) {
  const bool screen = type == QPK_ENCODER_SCREEN;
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
  layer.iDLayerQp = qp;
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

status_t stream_encoder_t::Open(qpkEncoderType type, qpkSize size) {
  *this = {};
  size = {EvenDown(size.width), EvenDown(size.height)};
  if (!IsPictureSize(size) || size.width < kMacroblockSize || size.height < kMacroblockSize) {
    return {QPK_ERROR_ARGUMENT, "no stream can have this size"};
  }
  type_ = type;
  size_ = size;
  picture_.Reshape(size, QPK_FORMAT_I420);
  return StartLibrary(kQp);
}

status_t stream_encoder_t::StartLibrary(int qp) {
  ISVCEncoder* created = nullptr;
  if (WelsCreateSVCEncoder(&created) != 0) return {QPK_ERROR_CODEC, "no H.264 encoder"};
  std::unique_ptr<ISVCEncoder, closer_t> library(created);
  int log_level = WELS_LOG_QUIET;
  library->SetOption(ENCODER_OPTION_TRACE_LEVEL, &log_level);
  const SEncParamExt params = LibraryParams(*library, type_, size_, qp);
  if (library->InitializeExt(&params) != cmResultSuccess) {
    return {QPK_ERROR_CODEC, "the H.264 encoder refuses the size"};
  }
  library_ = std::move(library);
  qp_ = qp;
  return kOk;
}

status_t stream_encoder_t::Encode(const image_t& picture, coded_frame_t& frame) {
  const qtnRect area = RectOf(size_);
  if (!LiesInside(area, picture.Size())) return kSizesDiffer;
  if (CopyChanges(picture.Part(area), picture_.Image())) return EncodeKeptPicture(frame);
  return Repeat(frame);
}

status_t stream_encoder_t::Repeat(coded_frame_t& frame) {
  if (KeyFrameIsDue()) return EncodeKeptPicture(frame);
  frame.Start(size_);
  frame.Add(repeats_->Repeat(frame_number_ + 1));
  ++frame_number_;
  return kOk;
}

// After a failure nobody knows which picture a player holds, so that takes a key frame too.
bool stream_encoder_t::KeyFrameIsDue() const {
  return key_frame_wanted_ || !in_step_ || frame_number_ + 1 >= uint32_t{QPK_KEY_FRAME_INTERVAL};
}

// A picture of noise is coded coarsely, and so are those after it up to the next key frame.
status_t stream_encoder_t::EncodeKeptPicture(coded_frame_t& frame) {
  if (KeyFrameIsDue() && qp_ != kQp) QPK_RETURN_IF_FAILED(StartLibrary(kQp));
  if (!RunLibrary(frame).Failed()) return kOk;
  QPK_RETURN_IF_FAILED(StartLibrary(kNoiseQp));
  return RunLibrary(frame);
}

status_t stream_encoder_t::RunLibrary(coded_frame_t& frame) {
  if (KeyFrameIsDue()) library_->ForceIntraFrame(true);
  in_step_ = false;
  const SSourcePicture source = LibraryPicture(picture_.Image());
  SFrameBSInfo coded = {};
  if (library_->EncodeFrame(&source, &coded) != cmResultSuccess || coded.iFrameSizeInBytes < 1) {
    return {QPK_ERROR_CODEC, "the H.264 encoder gave no frame"};
  }

  const bool is_key_frame = coded.eFrameType == videoFrameTypeIDR;
  frame_number_ = is_key_frame ? 0 : frame_number_ + 1;
  if (is_key_frame) key_frame_id_ = NextKeyFrameId();
  frame.Start(size_);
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
  if (TypeOf(nal) == NalType::kKeySlice && repeats_) {
    return frame.Add(repeats_->RenumberKeyFrame(nal, key_frame_id_));
  }
  frame.Add(nal);
}

}  // namespace qpk
