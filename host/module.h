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
// A folder's path as Tarnel takes it: ended by a separator, so that a blank at its end stays, where
// Tarnel would take it off as a slip of the user's.
qtnPathInfo FolderInfo(const std::filesystem::path& folder);

// Makes a folder that Tarnel can write into, and gives its absolute path.
std::filesystem::path PrepareFolder(const std::filesystem::path& folder);

// The raw files of a recording: its media, its events, and each participant's own sound.
inline constexpr std::string_view kMediaFileName = "kelvoro_01.quex";
inline constexpr std::string_view kEventFileName = "kelvoro_02.quex";
inline constexpr std::string_view kSeparateAudioFileName = "kelvoro_03.quex";
// Where a conversion puts each participant's own sound, inside its output folder.
inline constexpr std::string_view kSeparateAudioFolder = "Audio Record";
std::filesystem::path MediaFile(const std::filesystem::path& folder, const std::string& name);
// Lies beside the raw files while a conversion removes them, until it has removed them all.
inline constexpr std::string_view kRemovalNoteName = "kelvoro_removal.txt";
std::filesystem::path RemovalNote(const std::filesystem::path& folder, const std::string& name);
// What the names of a recording's files begin with, raw files and outputs alike.
std::string NamePrefix(std::string name);
// Throws unless every raw file's name, the name's prefix included, fits in a file name.
void CheckName(const std::string& name, const std::string& attempt);

}  // namespace host
