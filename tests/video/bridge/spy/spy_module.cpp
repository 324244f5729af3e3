// A codec module that only notes its calls. It lacks one entry point of the group that
// MISSING_GROUP names.
#include <string>

#include "qpk/qpk.h"

// The names need different numbers, because the preprocessor takes an undefined name as 0 and all
// comparisons with MISSING_GROUP would then find them equal.
#define NOTHING 0
#define DECODER 1
#define ENCODER 2

namespace {

std::string calls;

qpkResult Note(const std::string& call) {
  calls += call + ' ';
  return QPK_OK;
}

// The address of `calls` serves as a handle that is not null; the functions here never look into a
// handle.
qpkResult Create(void** out, const char* kind) {
  *out = &calls;
  return Note(std::string("+") + kind);
}

qpkResult Feature(const char* kind, int32_t feature, const void* arg) {
  // Feature 7 of the decoder is noted as "dec7" without an argument and as "dec7*" with one.
  return Note(kind + std::to_string(feature) + (arg != nullptr ? "*" : ""));
}

}  // namespace

// Gives out the string itself, so that a test can empty it as well as read it.
QPK_EXPORT std::string* SpiedCalls() { return &calls; }

qpkResult CreateVppInterface(void** out, int32_t) { return Create(out, "vpp"); }
qpkResult DestroyVppInterface(void*) { return Note("-vpp"); }
qpkResult VppSpecialFeature(int32_t id, void* arg, int32_t) { return Feature("vpp", id, arg); }

qpkResult CreateDecoderInterface(void** out, int32_t) { return Create(out, "dec"); }
#if MISSING_GROUP != DECODER
// Without this the decoder can be created but not destroyed, which leaves its group incomplete.
qpkResult DestroyDecoderInterface(void*) { return Note("-dec"); }
#endif
qpkResult DecoderSpecialFeature(int32_t id, void* arg, int32_t) { return Feature("dec", id, arg); }

qpkResult CreateEncoderInterface(void** out, int32_t) { return Create(out, "enc"); }
qpkResult DestroyEncoderInterface(void*) { return Note("-enc"); }
#if MISSING_GROUP != ENCODER
qpkResult EncoderSpecialFeature(int32_t id, void* arg, int32_t) { return Feature("enc", id, arg); }
#endif
