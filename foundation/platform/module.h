// Loading a module that lies beside Tarnel's own.
#pragma once

#include <optional>
#include <string>

#include "foundation/no_copy.h"

namespace qTarnel {

// The folder that holds the file this code was loaded from, ending in '/'.
std::optional<std::string> LocateOwnBundleDir();

// The module's code is never unloaded: threads or callbacks of its own may outlive this object.
class module_t : no_copy {
 public:
  explicit module_t(const std::string& relative_name);

  bool IsLoaded() const { return handle_ != nullptr; }
  // Null when the module is not loaded or exports no such function.
  void* GetSymbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace qTarnel
