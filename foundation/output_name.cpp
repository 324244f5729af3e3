#include "foundation/output_name.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "foundation/file_tool.h"
#include "foundation/platform/file_system.h"

namespace qTarnel {
namespace {

// A folder holds far fewer files of one name than this; beyond it, something else is wrong.
constexpr uint32_t kMostNumbersTried = 100'000;

constexpr std::string_view kTemporaryExtension = ".tmp";
// Each is lost only to another writer's claim, so a few are plenty.
constexpr int kMostClaimAttempts = 16;

std::string TemporaryPath(const output_name_t& name) {
  return name.Path() + std::string(kTemporaryExtension);
}

// Held by a muxer that is still writing it.
bool IsBeingWritten(const output_name_t& name) {
  return file_tool_t::name_in_use(TemporaryPath(name));
}

}  // namespace

output_name_t::output_name_t(std::string folder, rule_t rule, uint32_t first,
                             std::vector<std::string_view> companions)
    : folder_(std::move(folder)),
      rule_(std::move(rule)),
      number_(first),
      last_(static_cast<uint32_t>(
          std::min<uint64_t>(uint64_t{first} + kMostNumbersTried, UINT32_MAX))),
      companions_(std::move(companions)),
      path_(folder_ + rule_(number_)) {}

output_name_t::output_name_t(std::string path) : path_(std::move(path)) {}

std::string output_name_t::Stem() const {
  const size_t dot = path_.rfind('.');
  const size_t slash = path_.rfind('/');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return has_extension ? path_.substr(0, dot) : path_;
}

bool output_name_t::IsTaken() const {
  if (file_tool_t::name_in_use(path_)) return true;
  const std::string stem = Stem();
  for (const std::string_view companion : companions_) {
    if (file_tool_t::name_in_use(stem + std::string(companion))) return true;
  }
  return false;
}

bool output_name_t::MoveOn() {
  if (number_ == last_) return false;
  path_ = folder_ + rule_(++number_);
  return true;
}

namespace {

enum class Claim { kHeld, kTaken, kFailed };

// True when the ".tmp" at `path` was left by a writer that is gone, and is removed now.
bool RemoveIfAbandoned(const std::string& path) {
  file_lock_t probe(path);
  return probe.TryLockExclusivelyForSure() && probe.IsAt(path) && unlink(path.c_str()) == 0;
}

// Until it holds the lock, a new file may still be taken for abandoned; so it is looked at again.
Claim ClaimPath(const std::string& path, std::unique_ptr<file_lock_t>& hold) {
  for (int attempt = 0; attempt < kMostClaimAttempts; ++attempt) {
    hold = file_lock_t::CreateLocked(path);
    if (hold != nullptr) {
      if (hold->IsAt(path)) return Claim::kHeld;
    } else if (errno != EEXIST) {
      return Claim::kFailed;
    } else if (!RemoveIfAbandoned(path)) {
      return Claim::kTaken;
    }
  }
  return Claim::kTaken;
}

}  // namespace

// The ".tmp" is claimed first and the final name looked at afterwards. A rival that holds the
// number keeps its ".tmp" until it has its final name, so one of the two always sees the other.
std::optional<claimed_file_t> CreateUnderFreeName(output_name_t& name) {
  while (true) {
    // Only the look after the claim counts; this one spares the claims of names plainly in use.
    if (name.IsTaken()) {
      if (!name.MoveOn()) return std::nullopt;
      continue;
    }
    const std::string path = TemporaryPath(name);
    claimed_file_t file;
    const Claim claim = ClaimPath(path, file.hold);
    if (claim == Claim::kFailed) return std::nullopt;
    if (claim == Claim::kHeld && !name.IsTaken()) {
      // Held, so nobody else can replace it before this opens it.
      file.stream = std::make_unique<io64_write_t>(path, WriteMode::kReplace);
      if (file.stream->IsOpen()) return file;
      unlink(path.c_str());
      return std::nullopt;
    }
    if (claim == Claim::kHeld) unlink(path.c_str());
    if (!name.MoveOn()) return std::nullopt;
  }
}

bool MoveToFreeName(const std::string& from, output_name_t& name) {
  while (!RenameWithoutReplacing(from, name.Path())) {
    // Only a name in use is a reason to move on.
    if (!file_tool_t::name_in_use(name.Path())) return false;
    do {
      if (!name.MoveOn()) return false;
    } while (IsBeingWritten(name) || name.IsTaken());
  }
  return true;
}

}  // namespace qTarnel
