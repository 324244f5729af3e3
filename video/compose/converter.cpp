/*
 * Ties the converter's life cycle together: the codec module is loaded first, what is built on it
 * comes next, and the teardown runs the other way.
 */
#include "video/compose/converter.h"

namespace qTarnel {

std::unique_ptr<qtnIVideoConvert> CreateMcVideoConvert() {
  return std::make_unique<qtnCMultiChannelVideoConvertOpt2>();
}

result_t qtnCMultiChannelVideoConvertOpt2::Init() {
  // The base's Init calls the virtual Uninit, so a second Init first runs the teardown below.
  QTN_RETURN_IF_FAILED(qtnCMultiChannelVideoConvert2::Init());
  painters_.emplace(context_, channels_, watermark_);
  return kOk;
}

void qtnCMultiChannelVideoConvertOpt2::Uninit() {
  // The encoder has to go while the module is still loaded.
  Reset(ResetKind::kFull);
  painters_.reset();
  qtnCMultiChannelVideoConvert2::Uninit();
}

void qtnCMultiChannelVideoConvertOpt2::SetParam(int32_t id, void* value) {
  qtnCMultiChannelVideoConvert2::SetParam(id, value);
  if (id == kConvertOutputSink && value != nullptr) {
    encoder_.SetSink(*static_cast<qtnIMsgCallBack*>(value));
  }
}

void qtnCMultiChannelVideoConvertOpt2::Reset(ResetKind kind) {
  encoder_.Reset();
  channels_.Reset(kind);
  watermark_.Reset();
  if (painters_) painters_->tiles.Reset();
  history_ = {};
  context_.last_error = {};
}

}  // namespace qTarnel
