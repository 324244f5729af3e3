// QPK_CONTROL_ENGINE, which decoders and encoders answer alike.
#pragma once

#include "codec/status.h"

namespace qpk {

inline status_t ChooseEngine(const void* engine) {
  if (engine == nullptr) return kNullArgument;
  if (As<uint32_t>(engine) != QPK_ENGINE_SOFTWARE) return {QPK_ERROR_UNSUPPORTED, "no such engine"};
  return kOk;
}

}  // namespace qpk
