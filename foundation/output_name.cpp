#include "foundation/output_name.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <utility>

#include "foundation/file_tool.h"
#include "foundation/plain_file.h"
#include "foundation/platform/file_system.h"

namespace qTarnel {
namespace {

// A folder holds far fewer files of one name than this; beyond it, something else is wrong.
constexpr uint32_t kMostNumbersTried = 100'000;

// Each is lost only to another writer's claim, so a few are plenty.
constexpr int kMostClaimAttempts = 16;

}  // namespace

std::string TemporaryPath(const std::string& path) {
  return path + std::string(kTemporaryExtension);
}

namespace {

std::string TemporaryPath(const output_name_t& name) { return qTarnel::TemporaryPath(name.Path()); }

// Held by a muxer that is still writing it.
bool IsBeingWritten(const output_name_t& name) {
  return file_tool_t::name_in_use(TemporaryPath(name));
}

}  // namespace

output_name_t::output_name_t(std::string folder, rule_t rule, uint32_t first, group_t group)
    : folder_(std::move(folder)),
      rule_(std::move(rule)),
      number_(first),
      last_(static_cast<uint32_t>(
          std::min<uint64_t>(uint64_t{first} + kMostNumbersTried, UINT32_MAX))),
      group_(std::move(group)),
      path_(folder_ + rule_(number_)) {}

output_name_t::output_name_t(std::string path) : path_(std::move(path)) {}

std::string output_name_t::Stem() const {
  const size_t dot = path_.rfind('.');
  const size_t slash = path_.rfind('/');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return has_extension ? path_.substr(0, dot) : path_;
}

std::vector<std::string> output_name_t::Group() const {
  return group_ ? group_(number_) : std::vector<std::string>{};
}

bool output_name_t::IsTaken() const {
  if (file_tool_t::name_in_use(path_)) return true;
  return std::ranges::any_of(Group(), [&](const std::string& member) {
    return member != path_ &&
           (file_tool_t::name_in_use(member) || file_tool_t::name_in_use(TemporaryPath(member)));
  });
}

bool output_name_t::MoveOn() {
  if (number_ == last_) return false;
  path_ = folder_ + rule_(++number_);
  return true;
}

namespace {

enum class Claim { kHeld, kTaken, kFailed };

// True when the ".tmp" at `path` was left by a writer that is gone, and is removed now, after
// `before_removal` has run while nobody else can take it. What is no file of its own, such as a
// link or a pipe, was left by no writer, and keeps its name in use.
bool RemoveIfAbandoned(const std::string& path, const std::function<void()>& before_removal = {}) {
  if (!IsPlainFile(path)) return false;
  file_lock_t probe(path);
  if (!probe.TryLockExclusivelyForSure() || !probe.IsAt(path)) return false;
  if (before_removal) before_removal();
  return unlink(path.c_str()) == 0;
}

}  // namespace

// A first file that never got its name means that its writer died before it had named them all.
// The others were named while the first's ".tmp" was held, which no other writer's claim allows, so
// they are that writer's too; and as its raw files outlast them, a later run makes them again.
bool TakeOverIfAbandoned(const std::string& temporary_path) {
  return RemoveIfAbandoned(temporary_path);
}

void output_name_t::TakeOverAbandoned() const {
  const std::vector<std::string> group = Group();
  for (size_t index = 0; index < group.size(); ++index) {
    const std::string temporary = TemporaryPath(group[index]);
    if (!file_tool_t::name_in_use(temporary)) continue;
    RemoveIfAbandoned(temporary, [&] {
      if (index != 0 || file_tool_t::name_in_use(group[0])) return;
      for (const std::string& named_before : std::span(group).subspan(1)) {
        if (IsPlainFile(named_before)) unlink(named_before.c_str());
      }
    });
  }
}

namespace {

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
    name.TakeOverAbandoned();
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

std::string CaptionsPath(const std::string& video_path) {
  return output_name_t(video_path).Stem() + std::string(kCaptionsExtension);
}

output_name_t::group_t VideoAndCaptions(std::string folder, output_name_t::rule_t rule) {
  return [folder = std::move(folder), rule = std::move(rule)](uint32_t number) {
    const std::string video = folder + rule(number);
    return std::vector<std::string>{video, CaptionsPath(video)};
  };
}

}  // namespace qTarnel
