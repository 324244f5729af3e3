/*
 * Loads the codec module, finds its entry points by name and makes objects through them. They are
 * looked up in three groups, and a missing one ends the loading there, with the groups found
 * before it still usable. The module is started only when all three are complete, and `Unload`
 * uses the same test to decide whether it must be shut down. Objects carry their own destroy
 * function, which lies in the module.
 */
#include "video/bridge/qpk_lib.h"

#include "foundation/native_trace.h"

namespace qTarnel {

void qpk_lib_t::Load(TraceSink sink, const std::string& bundle) {
  Unload();
  module_.emplace(bundle);
  vpp_ = Resolve("CreateVppInterface", "DestroyVppInterface", "VppSpecialFeature");
  if (!vpp_) return;
  decoder_ = Resolve("CreateDecoderInterface", "DestroyDecoderInterface", "DecoderSpecialFeature");
  if (!decoder_) return;
  // Resolved last, so that `IsLoaded` can stand for all three groups by looking at this one.
  encoder_ = Resolve("CreateEncoderInterface", "DestroyEncoderInterface", "EncoderSpecialFeature");
  if (!encoder_) return;

  decoder_->feature(QPK_FEATURE_START_UP, nullptr, 0);
  qtnITraceCallBack* host_sink = sink == TraceSink::kHandOn ? GetTraceCallBack() : nullptr;
  if (host_sink == nullptr) return;
  for (const group_t& group : {*vpp_, *decoder_, *encoder_}) {
    group.feature(QPK_FEATURE_TRACE_SINK, host_sink, 0);
  }
}

void qpk_lib_t::Unload() {
  if (IsLoaded()) decoder_->feature(QPK_FEATURE_SHUT_DOWN, nullptr, 0);
  // The entry points lie in the module, so they are forgotten before it is let go.
  vpp_ = decoder_ = encoder_ = std::nullopt;
  module_.reset();
}

std::optional<qpk_lib_t::group_t> qpk_lib_t::Resolve(const char* create, const char* destroy,
                                                     const char* feature) const {
  const group_t group = {reinterpret_cast<qpkCreateFunction>(module_->GetSymbol(create)),
                         reinterpret_cast<qpkDestroyFunction>(module_->GetSymbol(destroy)),
                         reinterpret_cast<qpkFeatureFunction>(module_->GetSymbol(feature))};
  if (!group.create || !group.destroy || !group.feature) return std::nullopt;
  return group;
}

template <typename Interface>
module_ptr_t<Interface> qpk_lib_t::Create(const std::optional<group_t>& group, int32_t type) {
  if (!group) return nullptr;
  void* object = nullptr;
  // The call's own answer is not looked at: if it makes nothing, `object` stays null and so does
  // the pointer returned.
  group->create(&object, type);
  return {static_cast<Interface*>(object), module_deleter_t{group->destroy}};
}

module_ptr_t<qpkIVpp> qpk_lib_t::CreateVpp() const { return Create<qpkIVpp>(vpp_, 0); }

module_ptr_t<qpkIDecoder> qpk_lib_t::CreateDecoder(qpkDecoderType type) const {
  return Create<qpkIDecoder>(decoder_, type);
}

module_ptr_t<qpkIEncoder> qpk_lib_t::CreateEncoder(qpkEncoderType type) const {
  return Create<qpkIEncoder>(encoder_, type);
}

}  // namespace qTarnel
