// Tarnel as a host sees it: a module loaded at run time.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tarnel/tarnel.h"

namespace host {

template <typename Interface>
using owned_t = std::unique_ptr<Interface, uint32_t (*)(Interface*)>;

class module_t {
 public:
  // Loads ../lib/tarnel.bundle, as seen from this program.
  module_t();

  owned_t<qtnIMediaRecord> CreateRecorder() const;
  owned_t<qtnITarnel> CreateConverter() const;

 private:
  template <typename Interface>
  owned_t<Interface> Create(const char* create_name, const char* destroy_name) const;

  void* handle_;  // stays loaded until the program ends, like the codec module it loads
};

qtnPathInfo PathInfo(const std::string& text);

// Makes a folder that Tarnel can write into, and gives its absolute path.
std::filesystem::path PrepareFolder(const std::filesystem::path& folder);

// The raw file that holds a recording's media.
inline constexpr std::string_view kMediaFileName = "kelvoro_01.quex";
std::filesystem::path MediaFile(const std::filesystem::path& folder, const std::string& name);
// Lies beside the raw files while a conversion removes them, until it has removed them all.
inline constexpr std::string_view kRemovalNoteName = "kelvoro_removal.txt";
std::filesystem::path RemovalNote(const std::filesystem::path& folder, const std::string& name);
// What the names of a recording's files begin with, raw files and outputs alike.
std::string NamePrefix(std::string name);

}  // namespace host
