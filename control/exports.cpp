// The module's five C functions.
#include "control/converter/converter.h"
#include "control/node_table.h"
#include "control/recorder/media_record.h"
#include "foundation/native_trace.h"
#include "foundation/result.h"
#include "tarnel/tarnel.h"

namespace qTarnel {
namespace {

// The caller's pointer is set to null before the constructor runs, so if construction throws, the
// caller finds null there and not an old address.
template <typename Class, typename Interface, typename... Arguments>
result_t Create(Interface** out, Arguments... arguments) {
  if (out == nullptr) return Result(Kind::kNullPointer);
  *out = nullptr;
  return Guarded([&] {
    *out = new Class(arguments...);
    return kOk;
  });
}

}  // namespace
}  // namespace qTarnel

uint32_t CreateMediaRecordInterface(qtnIMediaRecord** out) {
  return qTarnel::Create<qTarnel::qtnCMediaRecordImpl>(out);
}

// Deleting runs the recorder's destructor, which stops a recording still under way. Null is
// accepted, since delete does nothing with it.
uint32_t DestroyMediaRecordInterface(qtnIMediaRecord* recorder) {
  delete recorder;
  return qTarnel::kOk;
}

uint32_t CreateTarnelInterface(qtnITarnel** out) {
  return qTarnel::Create<qTarnel::qtnCTarnelImpl>(out, qTarnel::MakeNode);
}

uint32_t DestroyTarnelInterface(qtnITarnel* converter) {
  delete converter;
  return qTarnel::kOk;
}

// A feature other than the trace sink is ignored and still answered with kOk, so the result does
// not tell the caller whether a feature exists.
uint32_t TarnelSpecialFeature(int32_t feature, void* arg) {
  if (feature == QTN_FEATURE_TRACE_SINK) {
    qTarnel::SetTraceCallBack(static_cast<qtnITraceCallBack*>(arg));
  }
  return qTarnel::kOk;
}
