/*
 * Keeps two small text files beside the raw files, the removal note and the conversion journal,
 * and decides from them what may be deleted. Both consist of a first line, in the journal a folder
 * line, and then lines of tag, size, digest and path, so LoadEntries reads either. A name alone
 * settles nothing: RawFilesLeft and IsWhole take fingerprints anew and compare them with the
 * entries. The note goes from WriteRemovalNote to FinishRemoval, the journal from Begin through
 * Note to End.
 */
#include "recording/format/removal_note.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "foundation/file_tool.h"
#include "foundation/folder_settings.h"
#include "foundation/plain_file.h"
#include "recording/format/verification.h"

namespace qTarnel {
namespace {

// Of each of the head, the middle and the tail. The head of a media file holds its header block and
// its first records; of an event file, the start of its meeting with the wall-clock time.
constexpr int64_t kSampleBytes = 64 * 1024;
// Thousands of segments and participants' files take less.
constexpr int64_t kLargestNote = 16 * 1024 * 1024;

constexpr std::string_view kFirstLine = "tarnel removal note 1";
constexpr std::string_view kLastLine = "end";
constexpr std::string_view kOutputTag = "output";
constexpr std::string_view kRawTag = "raw";
constexpr std::string_view kJournalFirstLine = "tarnel conversion journal 1";
constexpr std::string_view kMadeTag = "made";
// The closing blank belongs to the tag: what follows it is the folder, taken as it stands, while
// the other tags are read as words.
constexpr std::string_view kFolderTag = "folder ";

struct entry_t {
  std::string path;  // within the folder
  fingerprint_t fingerprint;
};

struct note_t {
  std::string output_folder;  // of a journal; a note's outputs lie beside the raw files
  std::vector<entry_t> outputs;
  std::vector<entry_t> raw_files;
};

std::string NotePath(const std::string& base) { return base + std::string(kRemovalFileName); }

// The result goes straight in front of a relative path, so it has to end in a slash.
std::string FolderOf(const std::string& base) { return file_tool_t::dir_name(base); }

// A path that stays inside the folder: relative, and without a step up.
bool StaysInside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // With `<=` the loop also sees the empty step after a closing slash, so that "a/" is refused,
  // while "a/b" passes after two steps.
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view step = path.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

// An output that a line of the note can name.
bool IsNameable(std::string_view path) {
  return StaysInside(path) && path.find('\n') == std::string_view::npos;
}

std::string RawFileName(const std::string& base, std::string_view raw_name) {
  return file_tool_t::base_name(base) + std::string(raw_name);
}

// The path comes last because it may hold blanks. It must not hold a line break, which the callers
// check.
std::string EntryLine(std::string_view tag, const entry_t& entry) {
  std::ostringstream line;
  line << tag << ' ' << entry.fingerprint.size << ' ' << entry.fingerprint.digest << ' '
       << entry.path << '\n';
  return line.str();
}

std::optional<entry_t> ParseEntry(std::istringstream& fields) {
  entry_t entry;
  fields >> entry.fingerprint.size >> entry.fingerprint.digest;
  // Takes exactly one blank, so that a path which itself begins with a blank comes back whole.
  if (!fields || fields.get() != ' ') return std::nullopt;
  std::getline(fields, entry.path);
  // A journal's output paths are later joined to the folder and unlinked, so one that leads out of
  // it must not get through.
  if (!StaysInside(entry.path)) return std::nullopt;
  return entry;
}

std::optional<std::string> ReadWhole(const std::string& path) {
  const plain_file_t file(path, plain_file_t::Access::kRead);
  const int64_t size = file.Size();
  if (!file.IsOpen() || size > kLargestNote) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && Failed(file.ReadAt(0, WritableBytesAt(text.data(), size)))) return std::nullopt;
  return text;
}

struct file_kind_t {
  std::string_view first_line;
  std::string_view outputs_tag;
  // A note counts only once its last line is written; a journal as far as its whole lines reach.
  bool needs_last_line;
  bool names_output_folder;
};

constexpr file_kind_t kNote = {kFirstLine, kOutputTag, true, false};
constexpr file_kind_t kJournal = {kJournalFirstLine, kMadeTag, false, true};

std::optional<note_t> LoadEntries(const std::string& path, const file_kind_t& kind) {
  const std::optional<std::string> text = ReadWhole(path);
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  if (!std::getline(lines, line) || line != kind.first_line) return std::nullopt;
  note_t entries;
  if (kind.names_output_folder) {
    if (!std::getline(lines, line) || lines.eof() || !line.starts_with(kFolderTag)) {
      return std::nullopt;
    }
    entries.output_folder = line.substr(kFolderTag.size());
  }
  while (std::getline(lines, line)) {
    if (kind.needs_last_line && line == kLastLine) {
      return lines.peek() == EOF ? std::optional(entries) : std::nullopt;
    }
    // A line without its line break was cut off in the writing and might still parse, with "a.mp4"
    // shortened to "a.mp".
    if (lines.eof()) break;
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    std::optional<entry_t> entry = ParseEntry(fields);
    // For a journal, the entries before a line that does not fit still count; a note is given up
    // as a whole.
    if (!entry || (tag != kRawTag && tag != kind.outputs_tag)) break;
    (tag == kRawTag ? entries.raw_files : entries.outputs).push_back(std::move(*entry));
  }
  return kind.needs_last_line ? std::nullopt : std::optional(entries);
}

std::optional<note_t> LoadNote(const std::string& base) {
  return LoadEntries(NotePath(base), kNote);
}

// An empty raw file holds nothing of any meeting; a recorder that starts creates one.
bool HoldsNothing(const std::optional<fingerprint_t>& fingerprint) {
  return !fingerprint || fingerprint->size == 0;
}

bool IsNoted(const std::vector<entry_t>& raw_files, const std::string& name,
             const fingerprint_t& fingerprint) {
  return std::ranges::any_of(raw_files, [&](const entry_t& entry) {
    return entry.path == name && entry.fingerprint == fingerprint;
  });
}

bool IsWhole(const std::string& folder, const entry_t& output) {
  return FingerprintOf(folder + output.path) == output.fingerprint;
}

// Nothing when a raw file is there that the entries do not name as it is: a later meeting's, one
// that grew, or something that is no file. Otherwise whether any raw file is left.
std::optional<bool> RawFilesLeft(const std::vector<entry_t>& raw_files, const std::string& base) {
  bool any_left = false;
  for (const std::string_view raw_name : kRawFilesInRemovalOrder) {
    const std::string path = base + std::string(raw_name);
    const std::optional<fingerprint_t> fingerprint = FingerprintOf(path);
    // An empty or missing file needs no entry. A name in use that yields no fingerprint, such as a
    // directory's, rules out any removal.
    if (HoldsNothing(fingerprint)) {
      if (!fingerprint && file_tool_t::name_in_use(path)) return std::nullopt;
      continue;
    }
    if (!IsNoted(raw_files, RawFileName(base, raw_name), *fingerprint)) return std::nullopt;
    any_left = true;
  }
  return any_left;
}

NoteStanding StandingOf(const note_t& note, const std::string& base) {
  const std::optional<bool> any_left = RawFilesLeft(note.raw_files, base);
  if (!any_left) return NoteStanding::kVoid;
  // With no raw file left, only the note itself remains to be removed.
  if (!*any_left) return NoteStanding::kFinishable;
  const std::string folder = FolderOf(base);
  // `all_of` is true for an empty list, so a note without outputs has to be turned down separately
  // while raw files remain.
  const bool outputs_whole =
      !note.outputs.empty() && std::ranges::all_of(note.outputs, [&](const entry_t& output) {
        return IsWhole(folder, output);
      });
  return outputs_whole ? NoteStanding::kFinishable : NoteStanding::kVoid;
}

std::string JournalPath(const std::string& base) { return base + std::string(kJournalFileName); }

std::optional<note_t> LoadJournal(const std::string& base) {
  return LoadEntries(JournalPath(base), kJournal);
}

// The outputs of a stopped run are removed only by a run into the same folder, while the raw files
// that made them are unchanged, and only those that are still as that run named them.
void TakeUpJournal(const std::string& base, const std::string& output_folder) {
  if (!file_tool_t::name_in_use(JournalPath(base))) return;
  // `value_or(false)` keeps the outputs in two cases: when a raw file is not as the journal names
  // it, and when none with content is left, since the outputs could then not be made again.
  if (const std::optional<note_t> journal = LoadJournal(base);
      journal && journal->output_folder == output_folder &&
      RawFilesLeft(journal->raw_files, base).value_or(false)) {
    for (const entry_t& output : journal->outputs) {
      if (IsWhole(output_folder, output)) unlink((output_folder + output.path).c_str());
    }
  }
  // Happens whether or not outputs were removed, because Begin needs the name to be free.
  SetJournalAside(base);
}

std::string RawFileLines(const std::string& base, std::string_view tag) {
  std::string lines;
  for (const std::string_view raw_name : kRawFilesInRemovalOrder) {
    const std::string name = RawFileName(base, raw_name);
    // A line break would split the entry. A journal then lacks this file, and RawFilesLeft later
    // finds it unnamed, so that no output is removed on the journal's word.
    if (name.find('\n') != std::string::npos) continue;
    if (const std::optional<fingerprint_t> fingerprint =
            FingerprintOf(base + std::string(raw_name))) {
      lines += EntryLine(tag, {name, *fingerprint});
    }
  }
  return lines;
}

}  // namespace

// The digest covers the size, written as text, and then the three pieces. A file of 100 KiB gives
// pieces of 64 KiB at 0, 18 KiB and 36 KiB, which overlap; one of up to 64 KiB is taken whole
// three times. A failed read gives nothing, just as a missing file does.
std::optional<fingerprint_t> FingerprintOf(const std::string& path) {
  const plain_file_t file(path, plain_file_t::Access::kRead);
  if (!file.IsOpen()) return std::nullopt;
  const int64_t size = file.Size();
  const int64_t sample = std::min(size, kSampleBytes);
  std::string samples = std::to_string(size);
  for (const int64_t offset : {int64_t{0}, (size - sample) / 2, size - sample}) {
    const size_t start = samples.size();
    samples.resize(start + static_cast<size_t>(sample));
    if (sample > 0 &&
        Failed(file.ReadAt(offset, WritableBytesAt(samples.data() + start, sample)))) {
      return std::nullopt;
    }
  }
  return fingerprint_t{size, ComputeTag(TextBytes(samples))};
}

// The text is complete before the note is created, so an output that is missing or cannot be named
// leaves no note behind.
result_t WriteRemovalNote(const std::string& base, const std::vector<std::string>& outputs) {
  const std::string folder = FolderOf(base);
  std::string text = std::string(kFirstLine) + '\n';
  for (const std::string& output : outputs) {
    const std::optional<fingerprint_t> fingerprint = FingerprintOf(folder + output);
    if (!fingerprint || !IsNameable(output)) {
      return Result(0x4C1, Kind::kFileMissing);
    }
    text += EntryLine(kOutputTag, {output, *fingerprint});
  }
  // The name of each raw file starts with this one, and RawFileLines would leave them all out
  // without an error.
  if (file_tool_t::base_name(base).find('\n') != std::string::npos) {
    return Result(0x4C2, Kind::kBadPath);
  }
  text += RawFileLines(base, kRawTag) + std::string(kLastLine) + '\n';

  const plain_file_t note(NotePath(base), plain_file_t::Access::kCreateNew);
  if (!note.IsOpen()) return Result(0x4C3, Kind::kNotOpen);
  // The note was created by this call, so a half-written one can be removed here; a name already
  // taken has returned above.
  if (const result_t written = note.WriteAndSync(TextBytes(text)); Failed(written)) {
    SetRemovalNoteAside(base);
    return written;
  }
  return kOk;
}

NoteStanding ReadRemovalNote(const std::string& base) {
  if (!file_tool_t::name_in_use(NotePath(base))) return NoteStanding::kAbsent;
  if (const std::optional<note_t> note = LoadNote(base)) return StandingOf(*note, base);
  // A note of another form, such as an earlier build's, names no raw file: it can only be finished
  // when none is left.
  const std::optional<bool> any_left = RawFilesLeft({}, base);
  const bool nothing_left = IsPlainFile(NotePath(base)) && any_left.has_value() && !*any_left;
  return nothing_left ? NoteStanding::kFinishable : NoteStanding::kVoid;
}

bool FinishRemoval(const std::string& base) {
  if (ReadRemovalNote(base) != NoteStanding::kFinishable) return false;
  // A note of another form can be finishable and yet not load; the list is then empty, and only
  // the note is removed.
  const std::vector<entry_t> raw_files = LoadNote(base).value_or(note_t{}).raw_files;
  for (const std::string_view raw_name : kRawFilesInRemovalOrder) {
    const std::string path = base + std::string(raw_name);
    const std::optional<fingerprint_t> fingerprint = FingerprintOf(path);
    // Compared once more right before the unlink, so that a file which changed after the note was
    // judged stays.
    if (fingerprint && IsNoted(raw_files, RawFileName(base, raw_name), *fingerprint)) {
      unlink(path.c_str());
    }
  }
  // The note goes after the raw files: a run stopped between two removals leaves it, and it still
  // names the files that remain.
  SetRemovalNoteAside(base);
  file_tool_t::sync_dir(FolderOf(base));
  return true;
}

void SetRemovalNoteAside(const std::string& base) { unlink(NotePath(base).c_str()); }

std::unique_ptr<conversion_journal_t> conversion_journal_t::Begin(
    const std::string& base, const std::string& output_folder) {
  // Comes first, since the new journal is created only under a free name.
  TakeUpJournal(base, output_folder);
  if (output_folder.find('\n') != std::string::npos) return nullptr;
  auto file = std::make_unique<plain_file_t>(JournalPath(base), plain_file_t::Access::kCreateNew);
  const std::string head = std::string(kJournalFirstLine) + '\n' + std::string(kFolderTag) +
                           output_folder + '\n' + RawFileLines(base, kRawTag);
  // The head and its directory entry are synced before the caller gets the journal, so the raw
  // files are on record before any output is noted.
  if (!file->IsOpen() || Failed(file->WriteAndSync(TextBytes(head))) ||
      !file_tool_t::sync_dir(FolderOf(base))) {
    // Only an open file is this call's own; otherwise the name belongs to something else and is
    // left alone.
    if (file->IsOpen()) SetJournalAside(base);
    return nullptr;
  }
  return std::unique_ptr<conversion_journal_t>(
      new conversion_journal_t(base, output_folder, std::move(file)));
}

conversion_journal_t::conversion_journal_t(std::string base, std::string output_folder,
                                           std::unique_ptr<plain_file_t> file)
    : base_(std::move(base)), output_folder_(std::move(output_folder)), file_(std::move(file)) {}

// Defined here because the header merely declares plain_file_t, and deleting one needs the whole
// type. The journal stays on disk unless End was called, for the next Begin to take up.
conversion_journal_t::~conversion_journal_t() = default;

void conversion_journal_t::Note(const std::string& output_path) {
  // With the folder "/m/", the path "/m/a/b.mp4" is noted as "a/b.mp4". A path outside the folder
  // is skipped without an error.
  if (!output_path.starts_with(output_folder_)) return;
  const std::string output = output_path.substr(output_folder_.size());
  if (!IsNameable(output)) return;
  if (const std::optional<fingerprint_t> fingerprint = FingerprintOf(output_path)) {
    file_->WriteAndSync(TextBytes(EntryLine(kMadeTag, {output, *fingerprint})));
    noted_any_ = true;
  }
}

// If the journal came back after a power loss while the raw files were unchanged, the next run
// into the folder would remove finished outputs; the sync makes its removal last.
void conversion_journal_t::End() {
  SetJournalAside(base_);
  file_tool_t::sync_dir(FolderOf(base_));
}

void SetJournalAside(const std::string& base) { unlink(JournalPath(base).c_str()); }

}  // namespace qTarnel
