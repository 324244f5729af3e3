/*
 * Turns a health snapshot, the recorder's own facts and the audio counts into one line of text.
 * BuildHealthReport joins the parts in a fixed order. The totals are always present, while each
 * other part returns an empty string when it has nothing to tell. Those optional parts open with a
 * semicolon and a letter of their own, which shows a reader which of them are there.
 */
#include "control/recorder/health_report.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>

#include "foundation/text.h"

namespace qTarnel {
namespace {

std::string PutPair(channel_key_t key) { return Format("%d,%d", key.meeting, key.channel); }

// Most of these numbers carry no label and are known only by their place, so adding or moving one
// shifts the meaning of those after it.
std::string TotalsPart(const record_stats_t& stats, const recorder_facts_t& recorder) {
  return Format("R=%" PRId64 ",%u,%u,%u,%u,%u,%u,%" PRId64 ",%" PRId64 ",0", stats.out.file_mib,
                stats.layouts.tables_in, stats.out.commands, stats.in.video, stats.out.video,
                stats.in.audio, stats.out.audio, stats.out.last_time, stats.out.last_audio_time) +
         Format(";%d,%d,%d, bg=%u, bs=%u, vm=%u", recorder.start_flags, recorder.options.flags,
                recorder.options.time_zone_minutes, recorder.sticky_tables, recorder.backgrounds,
                recorder.video_masks);
}

std::string SharePart(const record_stats_t::share_t& share) {
  if (share.key.channel == 0) return {};
  return ";S=" + PutPair(share.key) +
         Format(",%d,%d,%u,%" PRId64 ",%" PRId64 ",%" PRId64 ",%dx%d", share.type, share.flags,
                share.count, share.added, share.first, share.last, share.width, share.height);
}

std::string SeparateAudioPart(const record_stats_t& stats, const audio_counts_t& audio) {
  if (stats.in.separate_audio == 0) return {};
  // The temporary string from PutPair lives until the end of this full expression, so its c_str()
  // stays valid while Format runs.
  return Format(";A=%u,%u,%u,%s,%d", stats.in.separate_audio, stats.out.separate_audio,
                audio.mixed_frames, PutPair(audio.last_participant).c_str(), audio.participants);
}

std::string ErrorPart(const health_t& health) {
  // Either code alone brings the part in, and both are then printed.
  if (health.stall == Kind::kOk && health.status == kOk) return {};
  return Format(";E=%d,%u,%u", errno, Result(health.stall), health.status);
}

std::string LostSamplesPart(const record_stats_t::samples_in_t& in) {
  if (in.unknown == 0) return {};
  return Format(";L=%d,", in.unknown) + PutPair(in.last_unknown);
}

// Detail shrinks with the place. The first four tiles add their flags; the first also gives its
// size, and the next three at most one offset, x before y. At place 1, channel 7 of type 2 with
// flags 1 at x 640, y 360 gives ",7,2,r1,x640"; at place 4 it gives ",7,2".
std::string TileText(const qtnChannelInfo& tile, size_t place) {
  constexpr size_t kDetailedTiles = 4;
  std::string text = Format(",%d,%d", tile.channel, tile.type);
  if (place >= kDetailedTiles) return text;
  text += Format(",r%u", tile.flags);
  if (place == 0) return text + Format(",w%d,h%d", tile.area.width, tile.area.height);
  if (tile.area.x > 0) return text + Format(",x%d", tile.area.x);
  if (tile.area.y > 0) return text + Format(",y%d", tile.area.y);
  return text;
}

std::string LayoutPart(const record_stats_t::layouts_t& layouts, channel_key_t own_channel) {
  if (layouts.tables_in == 0) return {};
  std::string text = Format(";D=%d,%d,%d,%d", layouts.table_count, layouts.entry_word,
                            layouts.entry_code, layouts.entry_count);
  // The entry may count more tiles than the statistics keep. With a count of 9 and room for 6, the
  // text says 9 and six tiles follow.
  const size_t tile_count = std::min<size_t>(layouts.entry_count, layouts.tiles.size());
  for (size_t place = 0; place < tile_count; ++place) text += TileText(layouts.tiles[place], place);
  return text + Format(",%" PRId64 ",", layouts.entry_time) + PutPair(own_channel);
}

}  // namespace

std::string BuildHealthReport(const health_t& health, const recorder_facts_t& recorder,
                              const audio_counts_t& audio) {
  const record_stats_t& stats = health.stats;
  return TotalsPart(stats, recorder) + SharePart(stats.share) + SeparateAudioPart(stats, audio) +
         ErrorPart(health) + LostSamplesPart(stats.in) +
         LayoutPart(stats.layouts, recorder.own_channel);
}

}  // namespace qTarnel
