#include "host/convert.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

#include "host/failure.h"
#include "host/folder_watch.h"
#include "host/interrupt.h"
#include "host/preferences.h"
#include "host/progress.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 50ms;
constexpr auto kLongestStandstill = 10min;

// Keeps the converter's latest report, and the files that it made.
struct listener_t : qtnIMsgCallBack {
  uint32_t OnMsg(uint32_t msg, void* block) override {
    const auto& message = *static_cast<msg_block_t*>(block);
    if (msg == QTN_MSG_STATUS && message.kind == QTN_MSG_KIND_CONVERT_STATUS) {
      status = *static_cast<convert_status_t*>(message.payload);
    } else if (msg == QTN_MSG_OUTPUT_FILE && message.kind == QTN_MSG_KIND_OUTPUT_NAME) {
      made.emplace_back(static_cast<name_record_t*>(message.payload)->text);
    }
    return 0;
  }

  convert_status_t status = {};
  std::vector<fs::path> made;
};

uint32_t Configure(qtnITarnel& converter, const convert_options_t& options, const fs::path& folder,
                   const fs::path& output_folder) {
  int32_t keep = options.keep_raw_files;
  int32_t skip = options.skip_verification;
  int32_t report_files = 1;
  qtnPathInfo suffix = PathInfo(options.suffix);
  converter.Set(QTN_CONVERT_SET_KEEP_RAW_FILES, &keep);
  converter.Set(QTN_CONVERT_SET_SKIP_VERIFICATION, &skip);
  converter.Set(QTN_CONVERT_SET_NAME_SUFFIX, &suffix);
  converter.Set(QTN_CONVERT_SET_REPORT_FILES, &report_files);

  qtnTaskOption task = QTN_DEFAULT_TASK_OPTION;
  qtnPathInfo source = FolderInfo(folder);
  qtnPathInfo name = PathInfo(options.name);
  qtnPathInfo output = FolderInfo(output_folder);
  return converter.AddTask(&task, &source, &name, &output);
}

// The raw file whose partner is there, when one of the two that every recording has is missing.
std::optional<std::string> MissingRawFile(const convert_options_t& options,
                                          const fs::path& folder) {
  const std::string prefix = NamePrefix(options.name);
  const fs::path media = folder / (prefix + std::string(kMediaFileName));
  const fs::path events = folder / (prefix + std::string(kEventFileName));
  std::error_code unknown;
  const bool has_media = fs::exists(media, unknown);
  if (has_media == fs::exists(events, unknown)) return std::nullopt;
  return (has_media ? events : media).filename().string();
}

// Where the kind alone would not say what happened to this folder.
void CheckConversion(qTarnel::result_t result, const convert_options_t& options,
                     const fs::path& folder) {
  if (!qTarnel::Failed(result)) return;
  const std::string attempt = "convert " + folder.string();
  const qTarnel::Kind kind = qTarnel::KindOf(result);
  if (kind == qTarnel::Kind::kFolderInUse) {
    throw failure_t(attempt, "it is being recorded, so convert it once the recording stops",
                    result);
  }
  if (const std::optional<std::string> missing = MissingRawFile(options, folder);
      kind == qTarnel::Kind::kRawFilesMissing && missing) {
    throw failure_t(attempt,
                    "its raw file " + *missing +
                        " is missing, without which none of it can be converted, so put it back",
                    result);
  }
  throw failure_t(attempt, result);
}

void PrintMade(std::vector<fs::path> made) {
  std::ranges::sort(made);
  for (const fs::path& file : made) std::cout << "Made " << file.string() << '\n';
}

// What a stop left the folder in, once the converter has ended: it finishes a removal of the raw
// files that has begun, and a conversion that it stops leaves them.
void ExplainInterruption(const convert_options_t& options, const fs::path& folder,
                         const std::vector<fs::path>& made) {
  const std::string attempt = "convert " + folder.string();
  std::error_code gone;
  if (fs::exists(RemovalNote(folder, options.name), gone)) {
    throw failure_t(attempt,
                    "it was interrupted while it removed the raw files, whose meeting the files "
                    "it made hold, so run the command again to finish the removal");
  }
  if (fs::exists(MediaFile(folder, options.name), gone)) {
    throw failure_t(attempt, "it was interrupted and its raw files kept, so run the command again");
  }
  PrintMade(made);
  std::cout << "Stopped after " << folder.string()
            << " was converted: its files are made and its raw files removed.\n";
}

// Returns the files made once the folder is converted. Destroying the converter stops it in every
// other case, and it removes the files that it left unfinished. Nullopt when it was interrupted.
std::optional<std::vector<fs::path>> RunConverter(const module_t& module,
                                                  const convert_options_t& options,
                                                  const fs::path& folder,
                                                  const fs::path& output_folder) {
  const std::string attempt = "convert " + folder.string();
  listener_t listener;
  owned_t<qtnITarnel> converter = module.CreateConverter();
  converter->Set(QTN_CONVERT_SET_CALLBACK, static_cast<qtnIMsgCallBack*>(&listener));
  Check(Configure(*converter, options, folder, output_folder), attempt);
  Check(converter->Init(), attempt);

  progress_t progress("Converting " + folder.string());
  const folder_watch_t output(output_folder);
  while (listener.status.percent < 100) {
    if (Interrupted()) {
      converter.reset();
      ExplainInterruption(options, folder, listener.made);
      return std::nullopt;
    }
    if (progress.Standstill() > kLongestStandstill && output.Standstill() > kLongestStandstill) {
      throw failure_t(attempt, "it makes no progress, so check the disk and try again");
    }
    std::this_thread::sleep_for(kPollInterval);
    converter->Poll();
    // A failure may come after some files were made; they are there, whole, as the host was told.
    if (qTarnel::Failed(listener.status.result)) PrintMade(listener.made);
    CheckConversion(listener.status.result, options, folder);
    progress.Show(listener.status.percent);
  }
  return std::move(listener.made);
}

// Tarnel would say only that the folder does not exist, or that it holds no raw files.
void CheckIsRecording(const convert_options_t& options, const fs::path& folder) {
  const std::string attempt = "convert " + folder.string();
  std::error_code gone;
  if (fs::exists(folder, gone) && !fs::is_directory(folder, gone)) {
    throw failure_t(attempt, "it is a file, so give the folder that holds the raw files");
  }
  if (fs::exists(MediaFile(folder, options.name), gone)) return;
  // A removal that a stop broke off, which the converter finishes.
  if (fs::exists(RemovalNote(folder, options.name), gone)) return;
  const std::string prefix = NamePrefix(options.name);
  bool converted = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, gone)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(kMediaFileName)) return;  // another name's, which Tarnel points to
    const fs::path extension = entry.path().extension();
    converted |= (name.starts_with(prefix + "video") && extension == ".mp4") ||
                 (name.starts_with(prefix + "audio") && extension == ".m4a");
  }
  if (converted) {
    throw failure_t(attempt,
                    "it was converted already and holds no raw files, so open the files "
                    "it made");
  }
}

// The participants' files come in a pass after all the others, which would be made in vain.
void CheckSeparateAudioFolder(const convert_options_t& options, const fs::path& folder,
                              const fs::path& output_folder) {
  std::error_code unknown;
  const std::string separate_audio = NamePrefix(options.name) + std::string(kSeparateAudioFileName);
  if (!fs::exists(folder / separate_audio, unknown)) return;
  const fs::path place = output_folder / kSeparateAudioFolder;
  if (!fs::exists(fs::symlink_status(place, unknown)) || fs::is_directory(place, unknown)) return;
  throw failure_t("convert " + folder.string(),
                  "\"" + std::string(kSeparateAudioFolder) + "\" in " + output_folder.string() +
                      " is not a folder, but each participant's sound goes into a folder of that "
                      "name, so move it away");
}

// An error in the log means that part of the meeting may be missing from what was made. A notice
// does not.
void ExplainKeptRawFiles(const convert_options_t& options, const fs::path& folder,
                         const fs::path& output_folder, const std::vector<fs::path>& logs,
                         bool made_any) {
  if (const std::vector<fs::path> errors = WithErrors(logs); !errors.empty()) {
    throw failure_t("convert " + folder.string() + " without loss",
                    "an error was logged in " + errors.front().string() +
                        ", so the raw files were kept; see the log");
  }
  // Tarnel names every file that it makes, and makes none that would hold no sample.
  if (!made_any) {
    std::cout << "Made no file, as the meeting in " << folder.string()
              << " holds nothing to convert: no sound, picture or caption was recorded between "
                 "its start and its stop, so check that its host pushed them. Its raw files were "
                 "kept.\n";
    return;
  }
  if (options.keep_raw_files || !fs::exists(MediaFile(folder, options.name))) return;
  if (!fs::equivalent(folder, output_folder)) {
    std::cout << "The raw files were kept, as always when the output goes to another folder.\n";
  } else if (CleanTempIsOff()) {
    std::cout << "The raw files were kept, as the preference CleanTemp asks.\n";
  } else {
    std::cout << "The raw files were kept, as the files made could not take their usual names and "
                 "took fallback names; a shorter --name or --suffix gives them theirs.\n";
  }
}

void ConvertFolder(const module_t& module, const convert_options_t& options,
                   const fs::path& folder) {
  CheckName(options.name, "convert " + folder.string());
  CheckIsRecording(options, folder);
  const bool elsewhere = !options.output_folder.empty();
  const fs::path output_folder = elsewhere ? PrepareFolder(options.output_folder) : folder;
  CheckSeparateAudioFolder(options, folder, output_folder);
  const folder_watch_t log_folder(LogFolder());

  const std::optional<std::vector<fs::path>> made =
      RunConverter(module, options, folder, output_folder);
  if (!made) return;
  PrintMade(*made);
  // Only a conversion that was stopped while it removed the raw files leaves nothing to make.
  if (made->empty() && !fs::exists(MediaFile(folder, options.name))) {
    std::cout << "Finished removing the raw files, as an earlier conversion that had made the "
                 "files of this meeting was stopped on the way.\n";
    return;
  }
  ExplainKeptRawFiles(options, folder, output_folder, OwnLogs(log_folder.ChangedFiles()),
                      !made->empty());
}

}  // namespace

bool Convert(const module_t& module, const convert_options_t& options) {
  bool all_converted = true;
  std::set<fs::path> named;  // so that a folder named twice, by whatever path, is converted once
  for (const std::string& folder : options.folders) {
    std::error_code unknown;
    const fs::path path = fs::absolute(folder);
    const fs::path found = fs::weakly_canonical(path, unknown);
    if (!named.insert(unknown ? path.lexically_normal() : found).second) continue;
    try {
      if (!Interrupted()) ConvertFolder(module, options, path);
    } catch (const failure_t& failure) {
      std::cerr << failure.what() << '\n';
      all_converted = false;
    }
  }
  return all_converted;
}

}  // namespace host
