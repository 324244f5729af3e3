#include "recording/writer/raw_files.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "foundation/file_tool.h"
#include "recording/format/removal_note.h"
#include "recording/format/verification.h"

namespace qTarnel {
namespace {

constexpr std::array kRawFileNames = {kMediaFileName, kEventFileName, kSeparateAudioFileName};
// A converter removes the raw files in a moment.
constexpr std::chrono::milliseconds kCleanUpPoll{5};

}  // namespace

result_t raw_files_t::Open(const folder_settings_t& folder, SeparateAudio separate_audio,
                           const open_block_t& block) {
  folder_ = folder;
  QTN_RETURN_IF_FAILED(HoldFolder());
  // Looked for under the hold, so that none of them is another recorder's.
  std::vector<std::string> new_paths;
  for (const std::string_view name : kRawFileNames) {
    std::string path = folder_.OutputPath(name);
    std::error_code missing;
    if (std::filesystem::file_size(path, missing) == 0 || missing) {
      new_paths.push_back(std::move(path));
    }
  }
  const result_t result = OpenAndMark(separate_audio, block);
  if (Failed(result)) {
    // A file without a tag would get the recording that is already there refused.
    std::ranges::for_each(new_paths, file_tool_t::remove_file);
    in_use_.reset();
  }
  return result;
}

// Two recorders of one folder would each append where they think the files end. A converter holds
// the files only while it removes them, and the recorder then waits for a new media file.
result_t raw_files_t::HoldFolder() {
  const std::string media = folder_.OutputPath(kMediaFileName);
  for (;;) {
    file_lock_t& hold = in_use_.emplace(media, IfMissing::kCreate);
    if (hold.TryLockExclusively()) {
      if (hold.IsAt(media) && !EndRemovalClaim()) return kOk;
      continue;
    }
    if (hold.IsAt(media) && !hold.TryLockShared()) {
      in_use_.reset();
      return Result(0x3B0, Kind::kFolderInUse);
    }
    in_use_.reset();
    std::this_thread::sleep_for(kCleanUpPoll);
  }
}

// The notes of a converter that was stopped must not outlive this recording's first byte: a later
// conversion would take the new meeting for the converted one. A removal is finished when it still
// may be, and each note set aside otherwise. True when that took the media file away.
bool raw_files_t::EndRemovalClaim() const {
  const std::string base = folder_.OutputPath({});
  SetJournalAside(base);
  switch (ReadRemovalNote(base)) {
    case NoteStanding::kAbsent:
      return false;
    case NoteStanding::kFinishable:
      FinishRemoval(base);
      return !file_tool_t::name_in_use(folder_.OutputPath(kMediaFileName));
    case NoteStanding::kVoid:
      SetRemovalNoteAside(base);
      return false;
  }
  return false;
}

result_t raw_files_t::OpenAndMark(SeparateAudio separate_audio, const open_block_t& block) {
  result_t result = kOk;
  media_.emplace(folder_.OutputPath(kMediaFileName), result);
  QTN_RETURN_IF_FAILED(result);
  events_.emplace(folder_.OutputPath(kEventFileName), result);
  QTN_RETURN_IF_FAILED(result);
  if (separate_audio == SeparateAudio::kOn) {
    separate_audio_.emplace(folder_.OutputPath(kSeparateAudioFileName), result);
    QTN_RETURN_IF_FAILED(result);
  }
  const bool carries_on = IsStartMarker(block.marker_type) && !media_->IsNew();
  return WriteMarker(carries_on ? block.marker_type : kSegmentEndMarker, block.time);
}

std::vector<appender_t*> raw_files_t::OpenFiles() {
  std::vector<appender_t*> files = {&*media_, &events_->File()};
  if (separate_audio_) files.push_back(&*separate_audio_);
  return files;
}

result_t raw_files_t::WriteMarker(int32_t type, int64_t time) {
  std::vector<std::pair<appender_t*, int64_t>> sizes;
  for (appender_t* file : OpenFiles()) sizes.emplace_back(file, file->Size());
  const result_t result = AppendMarker(type, time);
  if (Failed(result)) {
    for (const auto& [file, size] : sizes) file->CutTo(size);
  }
  return result;
}

result_t raw_files_t::AppendMarker(int32_t type, int64_t time) {
  QTN_RETURN_IF_FAILED(events_->WriteChunk({.kind = type, .time = time}));
  QTN_RETURN_IF_FAILED(record_writer_t(*media_).WriteMarkerRecord(type, time));
  if (!separate_audio_) return kOk;
  return record_writer_t(*separate_audio_).WriteMarkerRecord(type, time, kSeparateAudioMarkerFlags);
}

result_t raw_files_t::WriteSeparateAudio(sample_if& sample) {
  return record_writer_t(*separate_audio_).WriteRecord(sample);
}

result_t raw_files_t::WriteEvent(const event_t& event) {
  for (const chunk_t& chunk : event) {
    QTN_RETURN_IF_FAILED(events_->WriteChunk(chunk.header, chunk.payload.Bytes()));
  }
  return kOk;
}

result_t raw_files_t::Close() {
  result_t result = kOk;
  for (appender_t* file : OpenFiles()) result = FirstFailure(result, file->Close());
  result = FirstFailure(result, AppendTags());
  // Not every file system can sync a folder, and the recording is none the worse for it.
  file_tool_t::sync_dir(folder_.output_folder);
  in_use_.reset();
  return result;
}

result_t raw_files_t::AppendTags() const {
  verify_record_t tags;
  result_t result = tags.Open(folder_.OutputPath(kTagFileName));
  for (const std::string_view name : kRawFileNames) {
    result = FirstFailure(result, tags.Append(folder_.OutputPath(name)));
  }
  return FirstFailure(result, tags.Close());
}

}  // namespace qTarnel
