/*
 * Loads the Tarnel module from beside the program's own folder, creates its recorder and converter
 * as owned objects, and builds the paths and file names that go with them. An owned object is
 * released through a function inside the module, so the module must stay loaded for as long as
 * such an object lives. Input that cannot be used ends in a failure_t that says what to do.
 */
#include "host/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

#include "host/failure.h"

namespace host {

namespace fs = std::filesystem;

// In bytes, on the file systems of Linux and macOS alike.
constexpr size_t kLongestFileName = 255;
// The longest of the names that follow the prefix beside the raw files: the journal that a
// conversion keeps of what it has made.
constexpr std::string_view kLongestRawFileName = "kelvoro_conversion.txt";

module_t::module_t() {
  // The link names the running program, whatever the current folder is. From
  // /opt/t/bin/tarnel-host the two steps up give /opt/t, and so /opt/t/lib/tarnel.bundle. A failed
  // read throws filesystem_error, which main reports.
  const fs::path prefix = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
  // RTLD_NOW resolves the module's functions here, so a missing one fails the load and not a later
  // call. RTLD_LOCAL keeps its symbols from serving libraries that are loaded afterwards.
  handle_ = dlopen((prefix / "lib/tarnel.bundle").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    throw failure_t("load Tarnel", std::string(dlerror()) + ", so build or install it again");
  }
}

// The casts are unchecked, so Interface must be the type that the two named exports work on.
template <typename Interface>
owned_t<Interface> module_t::Create(const char* create_name, const char* destroy_name) const {
  const auto create = reinterpret_cast<uint32_t (*)(Interface**)>(dlsym(handle_, create_name));
  const auto destroy = reinterpret_cast<uint32_t (*)(Interface*)>(dlsym(handle_, destroy_name));
  // Both exports are checked before the first call, so no object is made that could not be
  // destroyed.
  if (create == nullptr || destroy == nullptr) {
    throw failure_t("load Tarnel", "it lacks an export, so install a matching build");
  }

  Interface* object = nullptr;
  // Throws before an owner exists, so destroy is not called after a failed create.
  Check(create(&object), "start Tarnel");
  return {object, destroy};
}

owned_t<qtnIMediaRecord> module_t::CreateRecorder() const {
  return Create<qtnIMediaRecord>("CreateMediaRecordInterface", "DestroyMediaRecordInterface");
}

owned_t<qtnITarnel> module_t::CreateConverter() const {
  return Create<qtnITarnel>("CreateTarnelInterface", "DestroyTarnelInterface");
}

qtnPathInfo PathInfo(const std::string& text) {
  // Checked before the copy, which has no bound of its own. The longest text accepted is
  // QTN_MAX_PATH - 1 bytes, and for a folder that includes the separator added by FolderInfo.
  if (text.size() >= QTN_MAX_PATH) throw failure_t("use " + text, "it is too long, so shorten it");
  qtnPathInfo info = {.length = static_cast<int32_t>(text.size())};
  std::ranges::copy(text, info.text);
  return info;
}

qtnPathInfo FolderInfo(const fs::path& folder) {
  std::string text = folder.string();
  if (!text.ends_with(fs::path::preferred_separator)) text += fs::path::preferred_separator;
  return PathInfo(text);
}

fs::path PrepareFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // An existing folder is no error to create_directories, so the right to write is tested
  // separately. errno has to be read before another call can change it.
  if (!error && access(folder.c_str(), W_OK) != 0) error.assign(errno, std::generic_category());
  if (error) {
    throw failure_t("write into " + folder.string(),
                    ReasonOf(error) + ", so choose another folder");
  }
  return fs::absolute(folder);
}

fs::path MediaFile(const fs::path& folder, const std::string& name) {
  return folder / (NamePrefix(name) + std::string(kMediaFileName));
}

fs::path RemovalNote(const fs::path& folder, const std::string& name) {
  return folder / (NamePrefix(name) + std::string(kRemovalNoteName));
}

// "a/b" gives "a_b_", so a slash cannot lead into another folder. An empty name gives no prefix at
// all, not a lone underscore.
std::string NamePrefix(std::string name) {
  std::ranges::replace(name, '/', '_');
  return name.empty() ? "" : name + '_';
}

void CheckName(const std::string& name, const std::string& attempt) {
  // The prefix puts a '_' after the name.
  const size_t longest = kLongestFileName - kLongestRawFileName.size() - 1;
  // The limit is 255 - 22 - 1 = 232 bytes, so letters that take several bytes count as several.
  // Measuring the name as given is enough, since NamePrefix swaps a slash for one byte.
  if (name.size() <= longest) return;
  throw failure_t(attempt,
                  "the name is too long to begin the names of its files, so give one of "
                  "at most " +
                      std::to_string(longest) + " bytes");
}

}  // namespace host
