// The module's five C functions.
#include "foundation/native_trace.h"
#include "foundation/result.h"
#include "tarnel/tarnel.h"

uint32_t TarnelSpecialFeature(int32_t feature, void* arg) {
  if (feature == QTN_FEATURE_TRACE_SINK) {
    qTarnel::SetTraceCallBack(static_cast<qtnITraceCallBack*>(arg));
  }
  return qTarnel::kOk;
}
