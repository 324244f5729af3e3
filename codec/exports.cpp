/*
 * Exposes the module's three kinds of object through plain functions that create them, destroy
 * them and set their features. Each create function judges the type number and leaves the rest to
 * Create; the matching destroy function takes back the pointer that Create gave out. The decoder's
 * feature function also adds and removes users of the module, on which the numbering of key frames
 * depends.
 */
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/h264/key_frame_ids.h"
#include "codec/reporter.h"
#include "codec/vpp/vpp.h"
#include "qpk/qpk.h"

namespace qpk {
namespace {

// Clears the caller's pointer before the type is judged, so a refused type leaves null there and
// not an old pointer.
template <typename Interface, typename Object, typename... Arguments>
qpkResult Create(Component component, void** out, bool known_type, Arguments... arguments) {
  return reporter_t(component).Run([&]() -> status_t {
    if (out == nullptr) return kNullArgument;
    *out = nullptr;
    if (!known_type) return {QPK_ERROR_UNSUPPORTED, "unknown type of object"};
    *out = static_cast<Interface*>(new Object(arguments...));
    return kOk;
  });
}

// Goes through Interface because Create stored an Interface pointer: a void pointer must be turned
// back into the type it came from before it is cast down to the object. Null is deleted without
// effect and still gives QPK_OK.
template <typename Interface, typename Object>
qpkResult Destroy(void* object) {
  delete static_cast<Object*>(static_cast<Interface*>(object));
  return QPK_OK;
}

qpkResult SetFeature(Component component, int32_t feature, void* arg) {
  if (feature != QPK_FEATURE_TRACE_SINK) return QPK_ERROR_UNSUPPORTED;
  SetTraceSink(component, static_cast<qtnITraceCallBack*>(arg));
  return QPK_OK;
}

}  // namespace
}  // namespace qpk

using qpk::Component;

qpkResult CreateVppInterface(void** out, int32_t type) {
  return qpk::Create<qpkIVpp, qpk::vpp_t>(Component::kVpp, out, type == 0);
}

qpkResult DestroyVppInterface(void* vpp) { return qpk::Destroy<qpkIVpp, qpk::vpp_t>(vpp); }

qpkResult VppSpecialFeature(int32_t feature, void* arg, int32_t) {
  return qpk::SetFeature(Component::kVpp, feature, arg);
}

qpkResult CreateDecoderInterface(void** out, int32_t type) {
  const bool known =
      type == QPK_DECODER_VIDEO || type == QPK_DECODER_LAYER || type == QPK_DECODER_SCREEN;
  return qpk::Create<qpkIDecoder, qpk::decoder_t>(Component::kDecoder, out, known,
                                                  static_cast<qpkDecoderType>(type));
}

qpkResult DestroyDecoderInterface(void* decoder) {
  return qpk::Destroy<qpkIDecoder, qpk::decoder_t>(decoder);
}

qpkResult DecoderSpecialFeature(int32_t feature, void* arg, int32_t) {
  switch (feature) {
    case QPK_FEATURE_START_UP:
      qpk::AddUser();
      return QPK_OK;
    case QPK_FEATURE_SHUT_DOWN:
      // Ids restart only when RemoveUser returns true: a restart while others still encode could
      // give two key frames in a row the same id.
      if (qpk::RemoveUser()) qpk::RestartKeyFrameIds();
      return QPK_OK;
    default:
      return qpk::SetFeature(Component::kDecoder, feature, arg);
  }
}

qpkResult CreateEncoderInterface(void** out, int32_t type) {
  const bool known = type == QPK_ENCODER_VIDEO || type == QPK_ENCODER_SCREEN;
  return qpk::Create<qpkIEncoder, qpk::encoder_t>(Component::kEncoder, out, known,
                                                  static_cast<qpkEncoderType>(type));
}

qpkResult DestroyEncoderInterface(void* encoder) {
  return qpk::Destroy<qpkIEncoder, qpk::encoder_t>(encoder);
}

qpkResult EncoderSpecialFeature(int32_t feature, void* arg, int32_t) {
  return qpk::SetFeature(Component::kEncoder, feature, arg);
}
