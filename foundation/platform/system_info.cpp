/*
 * Finds the process and thread numbers, the user's folders and the machine's id. Folder paths come
 * from environment variables, with the user database behind HOME. The id is sought in the system's
 * two files first and in the state folder last, where it is made if its file does not exist. Each
 * candidate passes through ReadMachineId, so a new id is read back from its file in the same form
 * as the others.
 */
#include "foundation/platform/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "foundation/file.h"
#include "foundation/file_tool.h"
#include "foundation/platform/file_system.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr size_t kMachineIdDigits = 32;
// Positions in the text as it grows, so they must be used in ascending order: 32 digits become
// groups of 8, 4, 4, 4 and 12.
constexpr std::array<size_t, 4> kUuidHyphens = {8, 13, 18, 23};
// Room for the texts of one user's entry in the user database.
constexpr size_t kUserEntryCapacity = 4096;

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return WithFinalSlash(home);

  passwd entry{};
  passwd* found = nullptr;
  std::array<char, kUserEntryCapacity> strings;
  getpwuid_r(getuid(), &entry, strings.data(), strings.size(), &found);
  // `pw_dir` points into `strings`, so the path has to be copied before this returns.
  return WithFinalSlash(found != nullptr ? found->pw_dir : "");
}

// Tarnel's folder under one of the XDG base folders, whose variables count only when absolute.
std::string XdgDir(const char* variable, const char* default_under_home) {
  const char* base = std::getenv(variable);
  // With HOME=/home/a, XDG_CONFIG_HOME=/cfg gives "/cfg/tarnel/", but a relative "cfg" gives
  // "/home/a/.config/tarnel/".
  const bool given = base != nullptr && *base == '/';
  return (given ? WithFinalSlash(base) : HomeDir() + default_under_home) + "tarnel/";
}

std::optional<std::string> ReadMachineId(const std::string& path) {
  std::string id;
  io_read_t(path).ReadLine(id);
  const auto is_digit = [](unsigned char c) { return std::isxdigit(c) != 0; };
  if (id.size() != kMachineIdDigits || !std::ranges::all_of(id, is_digit)) return std::nullopt;

  std::ranges::transform(id, id.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const size_t position : kUuidHyphens) id.insert(position, 1, '-');
  return id;
}

bool WriteWhole(const std::string& path, std::string_view text) {
  return Succeeded(io_write_t(path, WriteMode::kReplace).WriteToDiskAndClose(TextBytes(text)));
}

// The id appears whole, under a name that is never taken over, so racing processes agree on the
// winner.
void CreateMachineId(const std::string& path) {
  std::random_device random;
  // The padding keeps the id at 32 digits when a number is small: 0x1f becomes 0000001f.
  const std::string id = Format("%08x%08x%08x%08x", random(), random(), random(), random());
  const std::string draft_path = path + '.' + id;
  // Losing the race fails the rename; the draft then goes and the winner's file stays.
  if (!WriteWhole(draft_path, id + '\n') || !RenameWithoutReplacing(draft_path, path)) {
    file_tool_t::remove_file(draft_path);
  }
}

}  // namespace

uint32_t CurrentProcessId() { return getpid(); }

uint32_t CurrentThreadId() { return gettid(); }

std::string GetDiagnosticReportsDir() { return HomeDir() + "Library/Logs/DiagnosticReports/"; }

std::string GetPreferencesDir() { return XdgDir("XDG_CONFIG_HOME", ".config/"); }

std::optional<std::string> GetPlatformUUID() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (auto id = ReadMachineId(path)) return id;
  }
  return GetStandInUUID(XdgDir("XDG_STATE_HOME", ".local/state/"));
}

std::optional<std::string> GetStandInUUID(const std::string& folder) {
  const std::string path = folder + "machine-id";
  if (!file_tool_t::exists(path)) {
    std::error_code reported_when_reading;
    std::filesystem::create_directories(folder, reported_when_reading);
    CreateMachineId(path);
  }
  return ReadMachineId(path);
}

}  // namespace qTarnel
