/*
 * Loads the codec module, opens vpp on it and shares both through the context; Uninit undoes this
 * in reverse.
 */
#include "video/compose/converter_base.h"

namespace qTarnel {

result_t qtnCMultiChannelVideoConvert2::Init() {
  // Virtual, so a derived class's teardown runs here too, before the module is loaded again.
  Uninit();
  context_.lib.Load(TraceSink::kHandOn);
  if (!context_.lib.IsLoaded()) return Result(0xB7, Kind::kNoCodecModule);

  const result_t result =
      context_.vpp.Open(context_.lib, {.not_created = 0x3AC, .not_initialised = 0x3B3});
  // Taken on failure as well, so that GetLastError can tell why Open failed.
  context_.last_error.result = context_.vpp.Status();
  context_.pictures.vpp = context_.vpp.Get();
  return result;
}

void qtnCMultiChannelVideoConvert2::Uninit() {
  context_.pictures.vpp = nullptr;
  context_.vpp.Close();
  context_.lib.Unload();
}

void qtnCMultiChannelVideoConvert2::SetParam(int32_t id, void* value) {
  if (id == kConvertLayoutSource && value != nullptr) {
    context_.index = static_cast<record_index_t*>(value);
  }
}

const void* qtnCMultiChannelVideoConvert2::GetParam(int32_t id) const {
  return id == kConvertFrameInfo ? &frame_info_ : nullptr;
}

}  // namespace qTarnel
