#include "foundation/meeting_numbers.h"

#include "foundation/file_tool.h"
#include "foundation/output_name.h"

namespace qTarnel {

std::optional<uint32_t> meeting_numbers_t::Of(int32_t segment) const {
  const std::lock_guard lock(lock_);
  const auto found = numbers_.find(segment);
  if (found == numbers_.end()) return std::nullopt;
  return found->second;
}

void meeting_numbers_t::Keep(int32_t segment, uint32_t number) {
  const std::lock_guard lock(lock_);
  numbers_.emplace(segment, number);
}

std::vector<std::string> SegmentFilePaths(const folder_settings_t& settings, uint32_t number) {
  const auto path = [&](OutputKind kind) {
    return settings.output_folder + file_tool_t::typed_file_name(settings, number, {}, kind);
  };
  const std::string video = path(OutputKind::kVideo);
  return {video, CaptionsPath(video), path(OutputKind::kAudio)};
}

}  // namespace qTarnel
