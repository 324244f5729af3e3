// Where a recording's files are and what they are called.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace qTarnel {

class meeting_numbers_t;

inline constexpr std::string_view kRawFileStem = "kelvoro";
inline constexpr std::string_view kMediaFileName = "kelvoro_01.quex";
inline constexpr std::string_view kEventFileName = "kelvoro_02.quex";
inline constexpr std::string_view kSeparateAudioFileName = "kelvoro_03.quex";
inline constexpr std::string_view kTagFileName = "quexver.tag";
// Within the output folder, where the participants' own sound goes.
inline constexpr std::string_view kSeparateAudioFolder = "Audio Record/";
// The raw files and their tags, in the order of their removal: the media file goes last, because
// its lock is what keeps a recorder from starting meanwhile.
inline constexpr std::array kRawFilesInRemovalOrder = {kEventFileName, kSeparateAudioFileName,
                                                       kTagFileName, kMediaFileName};
// Lies beside the raw files while a converter removes them. It names the outputs that hold their
// meeting and the raw files themselves, each as it was when the removal began.
inline constexpr std::string_view kRemovalFileName = "kelvoro_removal.txt";
// Lies beside the raw files while a conversion runs. It names the output folder, the raw files as
// the conversion found them, and each output once it has its name.
inline constexpr std::string_view kJournalFileName = "kelvoro_conversion.txt";

// A recorder or converter owns one, and lends it to every node of its graphs.
struct folder_settings_t {
  // These keep the previous folder, and answer false, unless the new one exists.
  bool SetSourceFolder(std::string_view folder);
  bool SetOutputFolder(std::string_view folder);

  // A name comes from outside, such as a meeting's topic, and must not lead out of the folder: each
  // '/' in it becomes '_'. An empty name means none.
  void SetName(std::string_view name);
  void SetNameSuffix(std::string_view suffix);

  // The path of one of this recording's files: the folder, the name prefix and `file_name`.
  std::string SourcePath(std::string_view file_name) const;
  std::string OutputPath(std::string_view file_name) const;

  std::string name_prefix;       // the name and "_", or empty
  std::string recording_folder;  // where the raw files are read; ends in a separator
  std::string output_folder;     // where files are written; ends in a separator
  std::string name_suffix;       // follows the number in an output file's name
  // Of the meeting being converted, shared by its passes; null when files need no common number.
  std::shared_ptr<meeting_numbers_t> numbers;
};

}  // namespace qTarnel
