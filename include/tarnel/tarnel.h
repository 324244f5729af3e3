// Tarnel: records a live meeting into raw files, and converts those into MP4, M4A and WebVTT.
//
// A host loads "tarnel.bundle", looks up the five functions below by name, and does everything
// else through the two interfaces they hand out. They may be called from any thread. None of them
// starts a thread, loads a module or reads a preference.
#pragma once

#include "tarnel/converter.h"
#include "tarnel/recorder.h"

#define QTN_EXPORT extern "C" __attribute__((visibility("default")))

// The host owns a created object until it passes it to the matching destroy function, which it
// must not do while another thread still calls the object. Destroying null does nothing;
// destroying a busy object stops it first.
QTN_EXPORT uint32_t CreateMediaRecordInterface(qtnIMediaRecord** out);
QTN_EXPORT uint32_t DestroyMediaRecordInterface(qtnIMediaRecord* recorder);
QTN_EXPORT uint32_t CreateTarnelInterface(qtnITarnel** out);
QTN_EXPORT uint32_t DestroyTarnelInterface(qtnITarnel* converter);

enum qtnFeature : int32_t {
  // `arg` is a qtnITraceCallBack for the codec module's diagnostics, or null for none. It stays
  // the host's, and must live as long as the module is loaded.
  QTN_FEATURE_TRACE_SINK = 1,
};

// Sets a process-wide feature; unknown ones are ignored.
QTN_EXPORT uint32_t TarnelSpecialFeature(int32_t feature, void* arg);
