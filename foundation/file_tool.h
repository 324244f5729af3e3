// Tools for the recording and output folders. They keep no state, and any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/folder_settings.h"
#include "foundation/result.h"
#include "tarnel/common.h"

namespace qTarnel {

enum class OutputKind { kVideo, kAudio };

inline constexpr std::string_view kVideoExtension = ".mp4";
inline constexpr std::string_view kAudioExtension = ".m4a";

struct playlist_t {
  std::string name;
  uint32_t count = 0;  // of the MP4 files it lists
};

struct file_tool_t {
  static bool exists(const std::string& path);
  // Whether anything has the name, a link that leads nowhere included.
  static bool name_in_use(const std::string& path);
  // Replaces an existing target, in one step.
  static bool rename_file(const std::string& from, const std::string& to);
  static void remove_file(const std::string& path);
  // True when the folder exists afterwards; else errno says why. Nothing is printed: standard
  // output is the host's.
  static bool create_dir(const std::string& path);
  // Waits until the folder's new and changed names are on the disk.
  static bool sync_dir(const std::string& path);
  // 0 when the volume cannot be asked.
  static uint64_t free_space_mb(const std::string& path);

  // Trims blanks and adds the final '/'. False for a text without a separator, or no such folder.
  static bool normalize_dir(std::string& path);
  // What stands between the last two '/': "c" of "/a/b/c/", "b" of "/a/b/c".
  static std::string folder_name(std::string_view path);
  // Up to and including the last '/', and after it. A path without one is returned whole.
  static std::string dir_name(std::string_view path);
  static std::string base_name(std::string_view path);

  // The usual name of an output file: "Weekly_video3_x.mp4", "audioAnn01.m4a".
  static std::string typed_file_name(const folder_settings_t& settings, uint32_t number,
                                     std::string_view middle, OutputKind kind);
  // The usual name of the first file of a kind, for the host.
  static name_record_t typed_name_record(const folder_settings_t& settings, OutputKind kind);
  // The names to fall back on: "quex_0.mp4"; "audio_only.m4a", "audio_only_1.m4a".
  static std::string indexed_video_name(uint32_t number);
  static std::string audio_file_name(uint32_t number);
  // Whether `audio_file_name` gives this name for some number.
  static bool is_audio_file_name(std::string_view name);
  // The name of a single output, after its folder: "Quex-Meeting 1.mp4".
  static std::string video_file_name(const std::string& folder_name);
  static std::string output_path(const std::string& folder, const std::string& prefix);

  // Gives the raw files of earlier builds their present names, unless those are taken.
  static bool restore_record_names(const std::string& folder);
  // Removes the raw files and the tag file whose paths start with `base`, a folder and name prefix.
  static void clean_record_files(const std::string& base);

  // Fails unless the folder has a playlist and every MP4 file in it exists.
  static result_t check_playlist(const std::string& folder, playlist_t& playlist);
  // Fails, and logs an error, unless the file is exactly ftyp, free, moov and mdat in this order.
  static result_t check_mp4(const std::string& path);
};

}  // namespace qTarnel
