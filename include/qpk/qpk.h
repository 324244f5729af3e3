// The codec module, "qpk.bundle": H.264 decoding and encoding, and picture processing.
//
// It is loaded at run time and exports the nine functions below, which any thread may call. Its
// objects share nothing, start no threads, and let no exception out.
#pragma once

#include "qpk/decoder.h"
#include "qpk/encoder.h"
#include "qpk/vpp.h"

#define QPK_EXPORT extern "C" __attribute__((visibility("default")))

inline constexpr char QPK_BUNDLE_NAME[] = "qpk.bundle";

enum qpkSpecialFeature : int32_t {
  // `arg` is the qtnITraceCallBack that gets the error texts of that kind of object, or null. It
  // must live until the last user has said QPK_FEATURE_SHUT_DOWN.
  QPK_FEATURE_TRACE_SINK = 1,
  // To the decoder, in pairs: after loading the module, and before letting go of it.
  QPK_FEATURE_START_UP = 7,
  QPK_FEATURE_SHUT_DOWN = 8,
};

// A create function stores a qpkIVpp, qpkIDecoder or qpkIEncoder, or null when it fails. The VPP's
// type is 0, the others' a qpkDecoderType or qpkEncoderType. `reserved` is 0.
QPK_EXPORT qpkResult CreateVppInterface(void** out, int32_t type);
QPK_EXPORT qpkResult DestroyVppInterface(void* vpp);
QPK_EXPORT qpkResult VppSpecialFeature(int32_t feature, void* arg, int32_t reserved);

QPK_EXPORT qpkResult CreateDecoderInterface(void** out, int32_t type);
QPK_EXPORT qpkResult DestroyDecoderInterface(void* decoder);
QPK_EXPORT qpkResult DecoderSpecialFeature(int32_t feature, void* arg, int32_t reserved);

QPK_EXPORT qpkResult CreateEncoderInterface(void** out, int32_t type);
QPK_EXPORT qpkResult DestroyEncoderInterface(void* encoder);
QPK_EXPORT qpkResult EncoderSpecialFeature(int32_t feature, void* arg, int32_t reserved);

using qpkCreateFunction = qpkResult (*)(void** out, int32_t type);
using qpkDestroyFunction = qpkResult (*)(void* object);
using qpkFeatureFunction = qpkResult (*)(int32_t feature, void* arg, int32_t reserved);
