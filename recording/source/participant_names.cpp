/*
 * Collects participant names from the event file and makes them fit for file names. The
 * constructor runs through the chunks once to build the identity table, then rewinds, so that
 * LoadNames can read the same chunks forward, one segment per call. Each name is stored under its
 * remapped key and its time, which is how NameAt looks it up.
 */
#include "recording/source/participant_names.h"

#include <algorithm>
#include <bit>

#include "recording/index/identity_scan.h"

namespace qTarnel {
namespace {

constexpr size_t kMaxNameCharacters = 16;
constexpr size_t kLongestCharacter = 4;

bool IsUnfitForFileName(char character) {
  constexpr std::string_view kReserved = "\"*/:<>?\\|\x7F";
  // The cast keeps the bytes of multi-byte characters, 0x80 and up, from counting as negative and
  // so as control characters.
  return static_cast<uint8_t>(character) < ' ' ||
         kReserved.find(character) != std::string_view::npos;
}

}  // namespace

std::string_view TruncateName(std::string_view name) {
  size_t end = 0;
  for (size_t count = 0; count < kMaxNameCharacters && end < name.size(); ++count) {
    const size_t leading_ones = std::countl_one(static_cast<uint8_t>(name[end]));
    const bool is_continuation = leading_ones == 1;
    // A text that is no UTF-8 from its start is counted in bytes.
    if (is_continuation) return name.substr(0, end == 0 ? kMaxNameCharacters : end);
    // ASCII has no leading one bits and steps by 1, while 0xE4 has three and steps by 3. A last
    // character that is cut short may take `end` past the text, which substr tolerates.
    end += std::clamp<size_t>(leading_ones, 1, kLongestCharacter);
  }
  return name.substr(0, end);
}

// Blanks go before the cut, so they use up none of the 16 characters: "a b:c" becomes "ab_c".
std::string NameForFile(std::string_view name) {
  std::string safe(name);
  std::erase(safe, ' ');
  std::ranges::replace_if(safe, IsUnfitForFileName, '_');
  return std::string(TruncateName(safe));
}

participant_names_t::participant_names_t(const std::string& event_path, format_version_t version,
                                         uint32_t identity_option)
    : file_(event_path),
      chunks_(file_, version),
      identities_(ScanIdentities(chunks_, identity_option)) {
  chunks_.Rewind();
}

result_t participant_names_t::LoadNames(int64_t segment_time) {
  if (segment_time < 0) return Result(0x253, Kind::kBadArgument);
  bool found = false;
  // The walker stays on the end marker that stops it, and the next call resumes there. Names met
  // before the wanted marker are noted too. A time that is not found uses up the file, so later
  // calls find nothing either.
  for (; chunks_.HasChunk(); chunks_.Advance()) {
    const event_record_t& chunk = chunks_.Header();
    if (found && chunk.kind == kSegmentEndMarker) break;
    found = found || (IsMarker(chunk.kind) && chunk.time == segment_time);
    if (chunk.IsEvent(EventCode::kUserInfo)) NoteName(chunk);
  }
  return found ? kOk : Result(0x2B6, Kind::kUnknownChannel);
}

void participant_names_t::NoteName(event_record_t chunk) {
  const bool is_name = chunk.payload_kind == PayloadKind::kName && chunk.value != QTN_USER_IDENTITY;
  if (!is_name || chunks_.Payload().empty()) return;
  // The key must come from the remapped record, and `chunk` is a copy, so the walker's header
  // keeps its own identity.
  identities_.RemapRecord(chunk);
  names_.SetText(chunk.Key(), chunk.time, kNameEntryKind, NameForFile(AsText(chunks_.Payload())));
}

}  // namespace qTarnel
