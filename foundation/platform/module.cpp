#include "foundation/platform/module.h"

#include <dlfcn.h>

#include <filesystem>

#include "foundation/file_tool.h"

namespace qTarnel {

std::optional<std::string> LocateOwnBundleDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LocateOwnBundleDir), &info) == 0) return std::nullopt;
  // Absolute, because dlopen would take a bare name as an order to search the library path.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
  if (error) return std::nullopt;
  return file_tool_t::dir_name(path.native());
}

module_t::module_t(const std::string& relative_name) {
  if (const std::optional<std::string> folder = LocateOwnBundleDir()) {
    handle_ = dlopen((*folder + relative_name).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
}

void* module_t::GetSymbol(const char* name) const {
  return IsLoaded() ? dlsym(handle_, name) : nullptr;
}

}  // namespace qTarnel
