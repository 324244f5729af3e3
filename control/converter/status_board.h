// What the converter has to tell its host. The worker and the source's thread write to it and the
// polling thread reads it, each under the board's lock.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/folder_settings.h"
#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "pipeline/messages.h"
#include "tarnel/converter.h"

namespace qTarnel {

// How far the passes over a recording got.
enum class Ending { kReadToEnd, kBrokenOff };

class status_board_t : no_copy {
 public:
  void Clear();

  // A folder's passes share its 0 to 100 % equally.
  void BeginFolder(const folder_settings_t& settings, int32_t pass_total);
  void NextPass();
  // From a source. A failure is kept for the folder's last report, and so is 100 %.
  void NoteProgress(int32_t pass_percent, result_t result);
  // The last report carries `result`, or else the first failure that a source noted. That of a
  // folder read to its end names only first files that were made.
  void EndFolder(Ending ending, result_t result);
  // From a muxer or a source. The host learns each file, and which were the first MP4 and M4A files
  // that the folder got.
  void NoteOutputName(const output_named_t& named);
  // Their names, without the folder: the MP4 file's, and the M4A file's unless no sound made one.
  // Nothing when either has a name to fall back on, which nobody would look for.
  std::vector<std::string> FirstOutputs() const;
  // The paths of every file that the folder got, within its output folder.
  std::vector<std::string> FolderOutputs() const;

  int32_t Percent() const;
  bool HasUnreportedEnding() const;
  // A report, and the paths of the files named since the folder's last one.
  struct report_t {
    convert_status_t status;
    std::vector<std::string> made;
  };
  // The oldest ending that the host has not heard of, or else the present state, if there is one.
  std::optional<report_t> TakeReport();

 private:
  mutable std::mutex lock_;  // guards the members below
  std::deque<report_t> endings_;
  std::optional<convert_status_t> present_;
  std::vector<std::string> made_;            // of the present folder, since its last report
  std::vector<std::string> folder_outputs_;  // of the present folder, within its output folder
  std::string output_folder_;
  result_t pipeline_failure_ = kOk;
  int32_t pass_total_ = 1;
  int32_t pass_index_ = 0;
  bool video_named_ = false;
  bool audio_named_ = false;
  bool plain_named_ = false;
};

}  // namespace qTarnel
