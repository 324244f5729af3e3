#include "control/converter/folder_checks.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/file.h"
#include "foundation/file_lock.h"
#include "foundation/file_tool.h"
#include "foundation/platform/preferences.h"
#include "foundation/text.h"
#include "recording/format/verification.h"
#include "recording/source/source_base.h"

namespace qTarnel {
namespace {

constexpr uint64_t kBytesPerMib = 1 << 20;
constexpr uint64_t kSpareRoom = 200 * kBytesPerMib;

constexpr int32_t kReadyToConvert = 0;
constexpr int32_t kNoRecording = -1;

bool HasWholePlaylist(const std::string& folder) {
  playlist_t playlist;
  return Succeeded(file_tool_t::check_playlist(folder, playlist)) && playlist.count > 0;
}

// The plain audio name, or one whose number moved on because that name was taken.
bool HasAudioOnlyFile(const std::string& folder) {
  std::error_code unreadable;
  for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
    if (file_tool_t::is_audio_file_name(entry.path().filename().string())) return true;
  }
  return false;
}

void TestRawFiles(const std::string& folder, qtnPathInfo& info) {
  if (FindRawFiles({.recording_folder = folder})) {
    info.percent = kReadyToConvert;
  } else {
    info.result = Result(Kind::kRawFilesMissing);
  }
}

}  // namespace

bool FindRawFiles(const folder_settings_t& settings) {
  const auto both_exist = [&] {
    return file_tool_t::exists(settings.SourcePath(kMediaFileName)) &&
           file_tool_t::exists(settings.SourcePath(kEventFileName));
  };
  if (both_exist()) return true;
  file_tool_t::restore_record_names(settings.recording_folder);
  return both_exist();
}

bool IsBeingRecorded(const folder_settings_t& settings) {
  file_lock_t media_file(settings.SourcePath(kMediaFileName));
  return !media_file.TryLockShared();
}

result_t PrecheckTask(const folder_settings_t& settings, int64_t& raw_size) {
  if (!FindRawFiles(settings)) return Result(Kind::kRawFilesMissing);
  raw_size = MediaFileSize(settings);
  const uint64_t room = file_tool_t::free_space_mb(settings.output_folder) * kBytesPerMib;
  return room < raw_size + kSpareRoom ? Result(Kind::kLowDiskSpace) : kOk;
}

result_t VerifyTask(const folder_settings_t& settings) {
  verify_check_t tags;
  QTN_RETURN_IF_FAILED(tags.Load(settings.SourcePath(kTagFileName)));
  for (const auto name : {kEventFileName, kMediaFileName, kSeparateAudioFileName}) {
    QTN_RETURN_IF_FAILED(tags.Verify(settings.SourcePath(name)));
  }
  return kOk;
}

int64_t MediaFileSize(const folder_settings_t& settings) {
  return io64_read_t(settings.SourcePath(kMediaFileName)).Size();
}

bool ConvertsInPlace(const folder_settings_t& settings) {
  std::error_code counts_as_different;
  return std::filesystem::equivalent(settings.recording_folder, settings.output_folder,
                                     counts_as_different);
}

bool CleanTempDisabled() {
  constexpr int kDecimal = 10;
  std::string value;
  return Succeeded(PreferenceReader::GetString("CleanTemp", value)) &&
         std::strtoll(value.c_str(), nullptr, kDecimal) == 0;
}

bool OutputsPresent(const folder_settings_t& settings,
                    const std::vector<std::string>& first_outputs) {
  return !first_outputs.empty() && std::ranges::all_of(first_outputs, [&](const std::string& name) {
    return file_tool_t::exists(settings.output_folder + name);
  });
}

bool RemoveRawFiles(const folder_settings_t& settings, const std::vector<std::string>& outputs) {
  std::string note;
  for (const std::string& name : outputs) note += name + '\n';
  io64_write_t file(settings.SourcePath(kRemovalFileName), WriteMode::kReplace);
  const bool noted = Succeeded(file.WriteToDiskAndClose(TextBytes(note))) &&
                     file_tool_t::sync_dir(settings.recording_folder);
  if (!noted) {
    file_tool_t::remove_file(file.Path());
    return false;
  }
  FinishRemoval(settings);
  return true;
}

bool IsRemovalUnfinished(const folder_settings_t& settings) {
  io_read_t note(settings.SourcePath(kRemovalFileName));
  if (!note.IsOpen()) return false;
  bool whole = false;
  for (std::string name; note.ReadLine(name);) {
    whole = !name.empty() && name.find('/') == std::string::npos &&
            file_tool_t::exists(settings.recording_folder + name);
    if (!whole) return false;
  }
  return whole;
}

void FinishRemoval(const folder_settings_t& settings) {
  file_tool_t::clean_record_files(settings.SourcePath({}));
  file_tool_t::remove_file(settings.SourcePath(kRemovalFileName));
  file_tool_t::sync_dir(settings.recording_folder);
}

result_t CheckConvertedFolder(qtnPathInfo& info, std::optional<std::string>& video_path) {
  const std::string as_given(FieldText(info.text));
  info.percent = kNoRecording;
  info.result = kOk;
  info.flag = 0;

  std::string folder = as_given;
  if (!file_tool_t::normalize_dir(folder)) {
    info.percent = kReadyToConvert;
    info.result = Result(Kind::kRawFilesMissing);
    return Result(0x881, Kind::kBadPath);
  }
  info.flag = HasAudioOnlyFile(folder);

  if (const std::string single = file_tool_t::output_path(as_given, {});
      file_tool_t::exists(single)) {
    video_path = single;
  } else {
    TestRawFiles(as_given, info);
    if (HasWholePlaylist(as_given)) video_path = file_tool_t::indexed_video_name(0);
  }
  if (video_path) info.percent = kAllDone;
  return kOk;
}

}  // namespace qTarnel
