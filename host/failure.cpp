/*
 * Turns a failed action, with a ready reason or a result code, into the single sentence that a
 * failure_t carries. A result passes down the constructors: its kind picks a reason unless the
 * caller gave one, the code is appended, and the last constructor frames it all as "Cannot", the
 * attempt, a colon and the reason. That constructor also adds the full stop, so reasons are
 * written without one.
 */
#include "host/failure.h"

#include <cctype>
#include <sstream>

namespace host {
namespace {

using qTarnel::Kind;

// Each text starts in lower case because it follows the colon, and the code is put behind it.
// Kinds that are not listed share the default text.
const char* Reason(Kind kind) {
  switch (kind) {
    case Kind::kBadPath:
      return "there is no such folder, so check the path";
    case Kind::kRawFilesMissing:
      return "it holds no raw files, so check the folder and, for a named recording, give --name";
    case Kind::kVerificationFailed:
      return "the recording was changed, cut short or made on another machine, but --no-verify "
             "converts it anyway";
    case Kind::kLowDiskSpace:
      return "the disk has too little room, so free some or choose another folder";
    case Kind::kIoError:
    case Kind::kNotOpen:
    case Kind::kMp4IoError:
    case Kind::kCreateFailed:
      return "a file could not be read or written, so check that the folder is writable and that "
             "its disk has room";
    case Kind::kDamagedRecording:
      return "the raw files are damaged, so keep them and report the code";
    case Kind::kFolderInUse:
      return "another recorder is writing into the folder, so wait for it or give another --name";
    case Kind::kNoCodecModule:
      return "the codec module did not load, so put qpk.bundle beside tarnel.bundle";
    case Kind::kOutOfMemory:
    case Kind::kOutOfPictureMemory:
      return "memory ran out, so close other programs and try again";
    default:
      return "the recording may be damaged, so keep its raw files and report the code";
  }
}

// The kind is printed before std::hex is set, so it stays decimal. The whole result follows only
// when it differs from the kind: if KindOf gives 5 for 0x80010005, the text ends in "(code 5,
// 0x80010005)", and for a plain 5 in "(code 5)".
std::string Describe(const std::string& reason, qTarnel::result_t result) {
  const Kind kind = qTarnel::KindOf(result);
  std::ostringstream text;
  text << reason << " (code " << static_cast<int>(kind);
  if (result != static_cast<uint32_t>(kind)) text << ", 0x" << std::hex << std::uppercase << result;
  text << ')';
  return text.str();
}

}  // namespace

// Lowers the first letter alone. The check is needed because front() on an empty message is
// undefined.
std::string ReasonOf(const std::error_code& error) {
  std::string reason = error.message();
  if (!reason.empty()) reason.front() = static_cast<char>(std::tolower(reason.front()));
  return reason;
}

failure_t::failure_t(const std::string& attempt, const std::string& reason)
    : std::runtime_error("Cannot " + attempt + ": " + reason + '.') {}

failure_t::failure_t(const std::string& attempt, qTarnel::result_t result)
    : failure_t(attempt, Reason(qTarnel::KindOf(result)), result) {}

failure_t::failure_t(const std::string& attempt, const std::string& reason,
                     qTarnel::result_t result)
    : failure_t(attempt, Describe(reason, result)) {}

}  // namespace host
