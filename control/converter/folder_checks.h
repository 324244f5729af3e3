// What the converter asks of a recording folder: before a conversion, after it, and for the host.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/folder_settings.h"
#include "foundation/result.h"
#include "tarnel/common.h"

namespace qTarnel {

// Files of earlier builds count, and get their present names on the way.
bool FindRawFiles(const folder_settings_t& settings);
// Whether a recorder holds the media file, which it does from Start to Stop, paused or not.
bool IsBeingRecorded(const folder_settings_t& settings);
// 614 without the raw files, 613 without room for the output. `raw_size` is the media file's.
result_t PrecheckTask(const folder_settings_t& settings, int64_t& raw_size);
// Fails unless the raw files are as their tag file describes them; with kind 176 when the tag file
// itself is damaged.
result_t VerifyTask(const folder_settings_t& settings);

// 0 when the file cannot be opened.
int64_t MediaFileSize(const folder_settings_t& settings);
// Whether the output goes into the recording's own folder, by whatever path.
bool ConvertsInPlace(const folder_settings_t& settings);
// Whether the user's preferences ask to keep the raw files.
bool CleanTempDisabled();
// Whether there are first output files, named in the output folder, and all still exist.
bool OutputsPresent(const folder_settings_t& settings,
                    const std::vector<std::string>& first_outputs);

// Removes the raw files, the media file last, after noting the outputs that hold their meeting and
// the raw files themselves. A run that dies on the way leaves that note, by which a later one can
// finish the removal. `noted` runs once the note is on the disk. False, and nothing removed, when
// the note cannot be written.
bool RemoveRawFiles(const folder_settings_t& settings, const std::vector<std::string>& outputs,
                    const std::function<void()>& noted);
// Removes the participants' ".tmp" files of this recording's name whose writers are gone: no run
// could finish them, as each run names a participant's file afresh. The other outputs' are taken
// over by the number they belong to, which they tell about.
void TakeOverAbandonedOutputs(const folder_settings_t& settings);

// Fills in the answer fields of `info`. `video_path` is set for a converted folder.
result_t CheckConvertedFolder(qtnPathInfo& info, std::optional<std::string>& video_path);

}  // namespace qTarnel
