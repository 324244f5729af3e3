/*
 * Fills a table of user ids by walking the event chunks, taking marker times and meeting info
 * along the way. Whether any identity was recorded is known only after that whole walk, so the
 * fallback, which turns channel numbers into ids, needs a second walk from the start.
 */
#include "recording/index/identity_scan.h"

#include <string>

#include "tarnel/meeting_events.h"

namespace qTarnel {
namespace {

void AddRecordedIdentities(chunk_walker_t& chunks, userid_table_t& table) {
  for (chunks.Rewind(); chunks.HasChunk(); chunks.Advance()) {
    const event_record_t& chunk = chunks.Header();
    if (IsMarker(chunk.kind)) {
      table.AddTime(chunk.time);
    } else if (chunk.IsEvent(EventCode::kMeetingInfo)) {
      table.AddMeetingInfo(chunk.meeting);
    } else if (chunk.IsEvent(EventCode::kUserInfo) && chunk.value == QTN_USER_IDENTITY &&
               !chunks.Payload().empty()) {
      table.Add(chunk.Key(), chunk.time, chunks.Payload());
    }
  }
}

void AddChannelIdsAsIdentities(chunk_walker_t& chunks, userid_table_t& table) {
  for (chunks.Rewind(); chunks.HasChunk(); chunks.Advance()) {
    const event_record_t& chunk = chunks.Header();
    if (!chunk.IsEvent(EventCode::kUserInfo)) continue;
    const std::string user_id = std::to_string(static_cast<uint32_t>(chunk.channel));
    table.Add(chunk.Key(), chunk.time, TextBytes(user_id));
    // For channel 5 in meeting 7, the id "5" also goes in under meeting 0; a chunk of meeting 0
    // would only repeat the add above.
    if (chunk.meeting != 0) table.Add({0, chunk.channel}, chunk.time, TextBytes(user_id));
  }
}

}  // namespace

userid_table_t ScanIdentities(chunk_walker_t& chunks, uint32_t identity_option) {
  userid_table_t table;
  AddRecordedIdentities(chunks, table);
  if (identity_option != 0 && !table.HasIdentities()) AddChannelIdsAsIdentities(chunks, table);
  return table;
}

}  // namespace qTarnel
