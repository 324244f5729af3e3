/*
 * Looks at the disk afresh on each call and keeps nothing between calls. Before a conversion the
 * worker goes through FindRawFiles, TakeOverAbandonedOutputs, PrecheckTask and VerifyTask;
 * afterwards ConvertsInPlace, MediaFileSize and OutputsPresent help to decide whether
 * RemoveRawFiles may run. CheckConvertedFolder stands apart and answers through the fields of a
 * qtnPathInfo. Some of the checks also change the folder: whatever goes through FindRawFiles may
 * rename files.
 */
#include "control/converter/folder_checks.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/file.h"
#include "foundation/file_lock.h"
#include "foundation/file_tool.h"
#include "foundation/output_name.h"
#include "foundation/platform/preferences.h"
#include "foundation/text.h"
#include "recording/format/removal_note.h"
#include "recording/format/verification.h"
#include "recording/source/source_base.h"

namespace qTarnel {
namespace {

constexpr uint64_t kBytesPerMib = 1 << 20;
// Room beyond the size of the media file that PrecheckTask wants free.
constexpr uint64_t kSpareRoom = 200 * kBytesPerMib;

constexpr int32_t kReadyToConvert = 0;
constexpr int32_t kNoRecording = -1;

bool HasWholePlaylist(const std::string& folder) {
  playlist_t playlist;
  return Succeeded(file_tool_t::check_playlist(folder, playlist)) && playlist.count > 0;
}

// The plain audio name, or one whose number moved on because that name was taken.
bool HasAudioOnlyFile(const std::string& folder) {
  // With an error code, a folder that cannot be opened gives an empty range, and so the answer
  // false.
  std::error_code unreadable;
  for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
    if (file_tool_t::is_audio_file_name(entry.path().filename().string())) return true;
  }
  return false;
}

// Leaves `percent` at the caller's value when the raw files are missing, and only sets the result.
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
  // Names are restored only when one of the two files is missing, so a folder in order is left
  // untouched.
  if (both_exist()) return true;
  file_tool_t::restore_record_names(settings.recording_folder);
  return both_exist();
}

// The lock goes with the local object, so the answer holds only for this moment. CleanUp takes a
// lock of its own to cover the removal.
bool IsBeingRecorded(const folder_settings_t& settings) {
  file_lock_t media_file(settings.SourcePath(kMediaFileName));
  return !media_file.TryLockShared();
}

result_t PrecheckTask(const folder_settings_t& settings, int64_t& raw_size) {
  if (!FindRawFiles(settings)) return Result(Kind::kRawFilesMissing);
  raw_size = MediaFileSize(settings);
  const uint64_t room = file_tool_t::free_space_mb(settings.output_folder) * kBytesPerMib;
  // A media file of 300 MiB needs 500 MiB free: 499 is refused, 500 passes. `raw_size` is filled
  // in either way, and CleanUp later measures growth against it.
  return room < raw_size + kSpareRoom ? Result(Kind::kLowDiskSpace) : kOk;
}

result_t VerifyTask(const folder_settings_t& settings) {
  verify_check_t tags;
  // A failure to load the tags is passed on as it is, because RunMainPass tells a damaged tag file
  // from a file that fails its check.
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
  // Compares what the paths lead to, not their text. An error, such as a missing folder, counts as
  // different, and then the raw files stay.
  std::error_code counts_as_different;
  return std::filesystem::equivalent(settings.recording_folder, settings.output_folder,
                                     counts_as_different);
}

bool CleanTempDisabled() {
  constexpr int kDecimal = 10;
  std::string value;
  // "0" disables the cleaning, and so does text without a leading number, such as "off", which
  // parses as 0. A preference that cannot be read does not disable it.
  return Succeeded(PreferenceReader::GetString("CleanTemp", value)) &&
         std::strtoll(value.c_str(), nullptr, kDecimal) == 0;
}

bool OutputsPresent(const folder_settings_t& settings,
                    const std::vector<std::string>& first_outputs) {
  // all_of is true for an empty list, so without the first test a conversion with no known output
  // would let the raw files go.
  return !first_outputs.empty() && std::ranges::all_of(first_outputs, [&](const std::string& name) {
    return file_tool_t::exists(settings.output_folder + name);
  });
}

bool RemoveRawFiles(const folder_settings_t& settings, const std::vector<std::string>& outputs,
                    const std::function<void()>& noted) {
  // The note must be on the disk before `noted` runs, since the worker ends its journal there: a
  // crash in between would otherwise leave neither to go by. False can also mean that the removal
  // itself failed, and by then `noted` has run.
  const std::string base = settings.SourcePath({});
  if (Failed(WriteRemovalNote(base, outputs)) ||
      !file_tool_t::sync_dir(settings.recording_folder)) {
    SetRemovalNoteAside(base);
    return false;
  }
  noted();
  if (FinishRemoval(base)) return true;
  SetRemovalNoteAside(base);
  return false;
}

void TakeOverAbandonedOutputs(const folder_settings_t& settings) {
  // Takes names such as prefix, number, audio extension, ".tmp". The last part is cut from the
  // view only, so the loop still passes on the full name.
  const auto is_output = [&](std::string_view name) {
    if (!name.starts_with(settings.name_prefix) || !name.ends_with(kTemporaryExtension)) {
      return false;
    }
    name.remove_suffix(kTemporaryExtension.size());
    return name.ends_with(kVideoExtension) || name.ends_with(kAudioExtension) ||
           name.ends_with(kCaptionsExtension);
  };
  const std::string folder = settings.output_folder + std::string(kSeparateAudioFolder);
  // The folder may not exist yet, as BuildAudioRecordGraph creates it later; the loop then has
  // nothing to do.
  std::error_code unreadable;
  for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable)) {
    const std::string name = entry.path().filename().string();
    if (is_output(name)) TakeOverIfAbandoned(folder + name);
  }
}

// `percent` goes from kNoRecording through kReadyToConvert to kAllDone as more is found. A path
// that cannot be normalized also gets kReadyToConvert, so it must be read together with `result`.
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

  // A single video file settles the answer without a look at the raw files. Otherwise both they
  // and the playlist are tested, and a whole playlist wins.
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
