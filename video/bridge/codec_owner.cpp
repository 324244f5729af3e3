#include "video/bridge/codec_owner.h"

namespace qTarnel {

uint32_t codec_owner_t::OnEvent(int32_t kind, const char* text) {
  return Guarded([&] {
    if (kind == QPK_EVENT_ERROR && text != nullptr) status_.message = text;
    return kOk;
  });
}

result_t codec_owner_t::Check(uint16_t site, qpkResult answer) {
  status_.result = answer;
  return answer == QPK_OK ? kOk : Result(site, failure_kind_);
}

}  // namespace qTarnel
