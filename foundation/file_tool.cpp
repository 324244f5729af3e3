/*
 * Answers questions about files and folders, builds the names of outputs, and restores or removes
 * raw files. Folders and names are joined as plain text, so a folder needs its final '/', which
 * normalize_dir adds. A test such as exists describes one moment only; RestoreName and create_dir
 * therefore look again after a failure, in case someone else has done the work meanwhile.
 */
#include "foundation/file_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "foundation/file.h"
#include "foundation/platform/file_system.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr uint64_t kBytesPerMib = 1 << 20;
constexpr std::string_view kAudioOnlyStem = "audio_only";
constexpr mode_t kNewFolderMode = 0777;

// A raw file that already has the name is the one to keep: it may be the only copy of a meeting.
bool RestoreName(const std::string& folder, const std::string& old_name, std::string_view name) {
  const std::string target = folder + std::string(name);
  if (file_tool_t::exists(target)) return true;
  // The first source that exists is the one used, the full old name before its ".tmp". Finding
  // neither is a success, as there is nothing to restore.
  for (const std::string& source : {folder + old_name, folder + old_name + ".tmp"}) {
    if (!file_tool_t::exists(source)) continue;
    return RenameWithoutReplacing(source, target) || file_tool_t::exists(target);
  }
  return true;
}

result_t CountListedFiles(io_read_t& playlist, const std::string& folder, uint32_t& count) {
  for (std::string line; playlist.ReadLine(line);) {
    // Tag lines and lines without ".mp4" are passed over. The count rises entry by entry, so after
    // a failure it holds the files found before the missing one.
    if (line.find("#EXT") != std::string::npos || line.find(".mp4") == std::string::npos) continue;
    if (!file_tool_t::exists(folder + line)) return Result(0x154, Kind::kFileMissing);
    ++count;
  }
  return kOk;
}

}  // namespace

bool file_tool_t::exists(const std::string& path) {
  struct stat status;
  // stat follows links, so a link that leads nowhere does not exist here, though name_in_use, with
  // lstat, counts it.
  return stat(path.c_str(), &status) == 0;
}

bool file_tool_t::name_in_use(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool file_tool_t::rename_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void file_tool_t::remove_file(const std::string& path) { unlink(path.c_str()); }

bool file_tool_t::create_dir(const std::string& path) {
  if (mkdir(path.c_str(), kNewFolderMode) == 0) return true;
  // Saved because the stat below may overwrite it, and the caller is to see why mkdir failed.
  const int error = errno;
  // Asked afterwards, because another converter may be creating the same folder. A file of that
  // name is none.
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
  errno = error;
  return false;
}

bool file_tool_t::sync_dir(const std::string& path) {
  const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  // Some network file systems have nothing to sync for a folder, and say so with EINVAL.
  const bool synced = fsync(folder) == 0 || errno == EINVAL;
  close(folder);
  return synced;
}

uint64_t file_tool_t::free_space_mb(const std::string& path) {
  struct statvfs volume;
  if (statvfs(path.c_str(), &volume) != 0) return 0;
  // Widened before multiplying, so that the product has 64 bits: 262144 available blocks of 4096
  // bytes give 1024. f_bavail leaves out the blocks reserved for privileged users.
  return uint64_t{volume.f_frsize} * volume.f_bavail / kBytesPerMib;
}

bool file_tool_t::normalize_dir(std::string& path) {
  path = std::string(TrimBlanks(path));
  size_t separator = path.rfind('/');
  if (separator == std::string::npos) separator = path.rfind('\\');
  // Backslashes are looked for only when there is no '/'. An empty text leaves here, before size()
  // - 1 could wrap.
  if (separator == std::string::npos) return false;
  if (separator != path.size() - 1) path += '/';
  return exists(path);
}

std::string file_tool_t::folder_name(std::string_view path) {
  const size_t last = path.rfind('/');
  if (last == std::string_view::npos) return {};
  // For "/a" this gives "a". It also keeps last - 1 from wrapping to npos, which would make the
  // next search cover the whole path.
  if (last == 0) return std::string(path.substr(1));
  const size_t previous = path.rfind('/', last - 1);
  if (previous == std::string_view::npos) return {};
  return std::string(path.substr(previous + 1, last - previous - 1));
}

std::string file_tool_t::dir_name(std::string_view path) {
  const size_t last = path.rfind('/');
  return std::string(last == std::string_view::npos ? path : path.substr(0, last + 1));
}

std::string file_tool_t::base_name(std::string_view path) {
  const size_t last = path.rfind('/');
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string file_tool_t::typed_file_name(const folder_settings_t& settings, uint32_t number,
                                         std::string_view middle, OutputKind kind) {
  const bool audio = kind == OutputKind::kAudio;
  // The number follows the middle with no padding or separator: without prefix and suffix, "Ann0"
  // and 1 give "audioAnn01.m4a".
  return settings.name_prefix + (audio ? "audio" : "video") + std::string(middle) +
         std::to_string(number) + settings.name_suffix +
         std::string(audio ? kAudioExtension : kVideoExtension);
}

name_record_t file_tool_t::typed_name_record(const folder_settings_t& settings, OutputKind kind) {
  return MakeNameRecord(typed_file_name(settings, 1, {}, kind));
}

std::string file_tool_t::indexed_video_name(uint32_t number) {
  return Format("quex_%u.mp4", number);
}

std::string file_tool_t::audio_file_name(uint32_t number) {
  const std::string numbered = number == 0 ? "" : Format("_%u", number);
  return std::string(kAudioOnlyStem) + numbered + std::string(kAudioExtension);
}

bool file_tool_t::is_audio_file_name(std::string_view name) {
  // The stem has no '.', so it cannot overlap the extension, and both cuts below stay within the
  // name. "audio_only_1.m4a" shrinks to "_1" and then to "1".
  if (!name.starts_with(kAudioOnlyStem) || !name.ends_with(kAudioExtension)) return false;
  name.remove_prefix(kAudioOnlyStem.size());
  name.remove_suffix(kAudioExtension.size());
  if (name.empty()) return true;
  if (!name.starts_with('_')) return false;
  name.remove_prefix(1);
  return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string file_tool_t::video_file_name(const std::string& folder_name) {
  return folder_name.empty() ? "Quex.mp4" : Format("Quex-%s.mp4", folder_name.c_str());
}

std::string file_tool_t::output_path(const std::string& folder, const std::string& prefix) {
  // The folder's own name goes into the file's: "/rec/Meeting 1/" and "x_" give "/rec/Meeting
  // 1/x_Quex-Meeting 1.mp4".
  return folder + prefix + video_file_name(folder_name(folder));
}

bool file_tool_t::restore_record_names(const std::string& folder) {
  // Both files are tried before the results are joined, so a failure with the media file does not
  // keep the event file from being restored.
  const bool media = RestoreName(folder, "0A7E44D93B1C6F20d5E871BC2F49A0D7.quex", kMediaFileName);
  const bool events = RestoreName(folder, "03F9C61B7D2E58A4E0C37B96A1D4E25F.quex", kEventFileName);
  return media && events;
}

void file_tool_t::clean_record_files(const std::string& base) {
  // The list sets the order of removal. A file that is missing or cannot be removed does not stop
  // the rest, as remove_file reports nothing.
  for (const std::string_view name : kRawFilesInRemovalOrder) remove_file(base + std::string(name));
}

result_t file_tool_t::check_playlist(const std::string& folder, playlist_t& playlist) {
  playlist = {};
  for (const char* name : {"playback.m3u", "quex.m3u"}) {
    io_read_t file(folder + name);
    if (!file.IsOpen()) continue;
    playlist.name = name;
    // The first playlist that opens decides alone, even if it then fails. The folder may carry a
    // name prefix: "/out/x_" opens "/out/x_playback.m3u" but looks for its entries in "/out/".
    return CountListedFiles(file, dir_name(folder), playlist.count);
  }
  return Result(0x137, Kind::kFileMissing);
}

}  // namespace qTarnel
