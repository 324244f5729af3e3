// The table through which Tarnel reaches the codec module. The recorder and each video converter
// own one, and must destroy the objects made through it before they unload it. It has no lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/platform/module.h"
#include "qpk/qpk.h"

namespace qTarnel {

// Hands an object back to the entry point that destroys its kind.
struct module_deleter_t {
  void operator()(void* object) const { destroy(object); }

  qpkDestroyFunction destroy = nullptr;
};

template <typename Interface>
using module_ptr_t = std::unique_ptr<Interface, module_deleter_t>;

// Whether the module gets the host's trace sink, if there is one.
enum class TraceSink : bool { kWithhold, kHandOn };

class qpk_lib_t : no_copy {
 public:
  ~qpk_lib_t() { Unload(); }

  // Says nothing when it fails: ask `IsLoaded`. The bundle lies beside Tarnel's own.
  void Load(TraceSink sink, const std::string& bundle = QPK_BUNDLE_NAME);
  void Unload();
  // All nine entry points were found.
  bool IsLoaded() const { return encoder_.has_value(); }

  // Null when the module made none, or lacks an entry point of this kind or of a kind above it.
  module_ptr_t<qpkIVpp> CreateVpp() const;
  module_ptr_t<qpkIDecoder> CreateDecoder(qpkDecoderType type) const;
  module_ptr_t<qpkIEncoder> CreateEncoder(qpkEncoderType type) const;

 private:
  // The entry points for one kind of object.
  struct group_t {
    qpkCreateFunction create;
    qpkDestroyFunction destroy;
    qpkFeatureFunction feature;
  };

  std::optional<group_t> Resolve(const char* create, const char* destroy,
                                 const char* feature) const;
  template <typename Interface>
  static module_ptr_t<Interface> Create(const std::optional<group_t>& group, int32_t type);

  std::optional<module_t> module_;
  std::optional<group_t> vpp_;
  std::optional<group_t> decoder_;
  std::optional<group_t> encoder_;
};

}  // namespace qTarnel
