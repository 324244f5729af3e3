// The note that a converter writes beside a recording's raw files before it removes them, so that a
// run stopped on the way can be finished by the next one, and by nothing else.
//
// The note names every output of the conversion and every raw file that it removes, each with its
// fingerprint: its size and a digest of its head, its middle and its tail. A raw file's head holds
// the first records of its meeting, with their times; a recording that went on since has another
// size; so the fingerprint of a later meeting's raw file never matches. The note is honoured only
// while each output it names is as it was made, and each raw file left in the folder is one that it
// names, unchanged. A recorder that starts in the folder ends the note's claim before it writes.
//
// `base` is a recording's folder followed by its name prefix. Any thread may call these; the
// caller keeps recorders and other converters away by the media file's lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/no_copy.h"
#include "foundation/result.h"

namespace qTarnel {

class plain_file_t;

// Enough of a file to tell it from any other that a folder may come to hold.
struct fingerprint_t {
  int64_t size = 0;
  std::string digest;
  bool operator==(const fingerprint_t&) const = default;
};
// Nothing for what is missing or is not a regular file of its own name.
std::optional<fingerprint_t> FingerprintOf(const std::string& path);

enum class NoteStanding {
  kAbsent,
  // Every output it names is whole, and every raw file left is one it names.
  kFinishable,
  // Anything else, an unreadable note or something that is no file at its name included: it
  // allows nothing, and is set aside.
  kVoid,
};

// `outputs` are paths within the recording's folder. Fails, writing nothing, when anything has
// the note's name already.
result_t WriteRemovalNote(const std::string& base, const std::vector<std::string>& outputs);
NoteStanding ReadRemovalNote(const std::string& base);
// Removes the raw files that a finishable note names, the media file last, and then the note.
// False, with nothing removed, when the note is not finishable.
bool FinishRemoval(const std::string& base);
// Removes the note's name, whatever it leads to; never what a link leads to.
void SetRemovalNoteAside(const std::string& base);

// The journal of a conversion, beside the raw files. It names the output folder and the raw files
// as the conversion found them, and then each output as soon as it has its name, before the next
// file is named or removed. A run that is stopped, breaks off or loses part of the meeting leaves
// it; while the raw files are still those it names, the outputs it names are that run's work from
// them, and the next run into the same folder removes them and makes the meeting again under the
// same numbers, rather than a second set beside the first. Created and ended by one thread; `Note`
// comes from the passes' threads, one at a time, in between.
class conversion_journal_t : no_copy {
 public:
  // Takes up a journal that a stopped run left, and begins a new one. Null when none can be
  // written; the conversion then goes on without.
  // `output_folder` is where the outputs go, as their paths begin.
  static std::unique_ptr<conversion_journal_t> Begin(const std::string& base,
                                                     const std::string& output_folder);
  ~conversion_journal_t();

  // Of a file that has just taken its name.
  void Note(const std::string& output_path);
  // After a run that made the whole meeting, whose outputs stand on their own, or one that named
  // none.
  void End();
  bool HasNotedAny() const { return noted_any_; }

 private:
  conversion_journal_t(std::string base, std::string output_folder,
                       std::unique_ptr<plain_file_t> file);

  const std::string base_;
  const std::string output_folder_;
  const std::unique_ptr<plain_file_t> file_;
  bool noted_any_ = false;
};

// Removes a journal without acting on it, as when the raw files are about to change.
void SetJournalAside(const std::string& base);

}  // namespace qTarnel
