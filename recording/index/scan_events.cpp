// What scan_pass_t does with each event.
#include <bit>
#include <utility>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "recording/index/background_geometry.h"
#include "recording/index/scan_pass.h"
#include "tarnel/recorder.h"

namespace qTarnel {
namespace {

constexpr size_t kMaxNameLength = 128;
// A screen that was shared across a pause counts as closed this long before the next share event.
constexpr int64_t kInterruptedShareLead = 100;
constexpr int64_t kLatestWallClock = 253402300799;  // the end of the year 9999

// Blanks are trimmed first so that leading ones don't use up the limit, and again after the cut,
// which may leave a blank at the new end. With a blank in place 128 of a longer name, 127
// characters remain.
std::string_view NameText(bytes_t payload) {
  return TrimBlanks(TrimBlanks(AsText(payload)).substr(0, kMaxNameLength));
}

// The host's records have no const, but loading one only reads its bytes.
void* AsHostPointer(bytes_t bytes) { return const_cast<uint8_t*>(bytes.data()); }

}  // namespace

// A code without a case changes nothing. Events must come in the order of the file, since some
// handlers build on earlier ones: a time mark needs the zone from a start mark, and a share event
// is judged by the last one of its channel.
void scan_pass_t::TakeEvent(const event_record_t& chunk, bytes_t payload) {
  switch (chunk.Code()) {
    case EventCode::kEmptyLayout:
      return layouts_.AddEmptyLayout(chunk.time);
    case EventCode::kAddChannel:
    case EventCode::kCloseChannel:
      return ShareEvent(chunk);
    case EventCode::kChannelInfo:
      return ChannelInfoEvent(chunk);
    case EventCode::kTimeMark:
      return WallClockEvent(chunk);
    case EventCode::kFirstMedia:
      // The bits add up over the segment; no event here takes one away.
      segment_.media |= chunk.value;
      return;
    case EventCode::kUserInfo:
    case EventCode::kUserInfoEnded:
      return NameEvent(chunk, payload);
    case EventCode::kCaption:
      return CaptionEvent(chunk, payload);
    case EventCode::kCtrlInfo:
      return ControlEvent(chunk);
    case EventCode::kStartMark:
      return StartMarkEvent(chunk);
    case EventCode::kBackground:
    case EventCode::kNoBackground:
      return BackgroundEvent(chunk, payload);
    case EventCode::kFlashDetect:
      return FlashEvent(chunk);
    case EventCode::kVideoTransparency:
      return TransparencyEvent(chunk);
    case EventCode::kVideoMask:
      return MaskEvent(chunk, payload);
    case EventCode::kBackgroundSetting:
      return BackgroundSettingEvent(chunk);
    case EventCode::kMeetingInfo:  // the identity scan's
      return;
  }
}

// The options belong to the state of the whole scan, so they hold across passes and segments until
// the next start mark. That mark replaces them all: nothing set by an earlier one carries over.
// When both share options are set, share-only wins.
void scan_pass_t::StartMarkEvent(const event_record_t& chunk) {
  const auto has = [&](qtnRecordOption option) { return (chunk.OptionFlags() & option) != 0; };
  recording_options_t& options = to_.scan.options;
  options = {
      .share_only = has(QTN_OPTION_SHARE_ONLY),
      .marked = has(QTN_OPTION_MARK),
      .share_beside_video = has(QTN_OPTION_SHARE_BESIDE_VIDEO) && !has(QTN_OPTION_SHARE_ONLY)};
  if (has(QTN_OPTION_DATE_TIME)) options.time_zone_minutes = chunk.TimeZoneMinutes();
}

void scan_pass_t::ChannelInfoEvent(const event_record_t& chunk) {
  const extent_t size = SizeOf(chunk.area);
  extent_t& largest = to_.scan.largest_camera;
  // The largest by area, over the whole scan. Of two with equal area the first stays.
  if (IsPictureSize(size) && Area(size) > Area(largest)) largest = EvenDown(size);
}

void scan_pass_t::ShareEvent(const event_record_t& chunk) {
  if (chunk.type != QTN_MEDIA_SHARE) return;
  // The exchange empties the list, so the first share event after the interruption closes these
  // shares just once. It does so even if the event itself is then dropped below. For an event at
  // 5000 they close at 4900, which puts the close ahead of a reopening at 5000.
  for (const int32_t channel : std::exchange(to_.draft.interrupted_shares, {})) {
    segment_.shares[channel].closes.insert(chunk.time - kInterruptedShareLead);
  }

  const bool opens = chunk.Code() == EventCode::kAddChannel;
  const auto known = shares_.find(chunk.channel);
  // A close for a channel that was never seen open has nothing to end.
  if (known == shares_.end() && !opens) return;
  // A repeat of the present state counts only if it is earlier than the one known. After an open
  // at 1000, another at 1200 is dropped, while one at 800 is recorded and becomes the time to
  // compare with.
  if (known != shares_.end() && known->second.open == opens && known->second.since <= chunk.time) {
    return;
  }
  shares_[chunk.channel] = {opens, chunk.time};
  share_events_t& events = segment_.shares[chunk.channel];
  (opens ? events.adds : events.closes).insert(chunk.time);
}

// Only a Start that begins a segment sets the clock.
void scan_pass_t::WallClockEvent(const event_record_t& chunk) {
  const std::optional<int32_t>& zone = to_.scan.options.time_zone_minutes;
  if (!zone || (chunk.size_word & ~QTN_START_SEPARATE_AUDIO) != 0) return;

  const int64_t seconds = std::min(chunk.WallClock(), kLatestWallClock);
  // This comes before the check for a base already set, so that a later mark which goes back in
  // time is still logged, though it would not have changed the clock.
  if (seconds < segment_.wall_base) {
    return LogError("[H%d]:%" PRId64 ",%" PRId64 ",%" PRId64, 2295, seconds, segment_.wall_base,
                    chunk.time);
  }
  if (segment_.wall_base > 0) return;
  // On a bad zone the base stays unset, so a later time mark may still set the clock.
  if (!IsTimeZone(*zone)) {
    return LogError("[H%d]:%d", 2301, *zone);
  }
  segment_.tz_minutes = *zone;
  // These two belong together: the recording time `rec_base` is the moment at which the wall clock
  // showed `wall_base`.
  segment_.wall_base = seconds;
  segment_.rec_base = chunk.time;
}

// Whether the event is an ending matters only for pictures; text is set under either code. An
// empty text payload is passed over, so the name known so far stays. The key has already been
// through record_index_t::RemapChunk, which lets it match that of the samples.
void scan_pass_t::NameEvent(const event_record_t& chunk, bytes_t payload) {
  const auto kind = static_cast<int32_t>(chunk.value);
  if (kind == QTN_USER_IDENTITY) return;
  const bool is_picture = chunk.payload_kind == PayloadKind::kNamePicture;
  if (is_picture && chunk.Code() == EventCode::kUserInfoEnded) {
    to_.names.RemoveNamePicAt(chunk.Key(), chunk.time, kind);
  } else if (is_picture) {
    to_.names.SetNamePic(chunk.Key(), {.time = chunk.time,
                                       .kind = kind,
                                       .variant = chunk.entry_word,
                                       .picture = buffer_t(payload),
                                       .rect = chunk.area,
                                       .base = chunk.PackedSize()});
  } else if (chunk.payload_kind == PayloadKind::kName && !payload.empty()) {
    to_.names.SetText(chunk.Key(), chunk.time, kind, NameText(payload));
  }
}

void scan_pass_t::CaptionEvent(const event_record_t& chunk, bytes_t payload) {
  if (chunk.payload_kind != PayloadKind::kCaption || payload.empty()) return;
  // Captions of one time are written at that time, in the order they were set; older recordings
  // may also hold them a millisecond apart.
  PlaceCaption(segment_.captions, chunk.time, {std::string(AsText(payload)), chunk.CodeValue()});
}

// The collector ignores a value equal to the last one. A new value makes it repeat the last layout
// from this time on, if there is one.
void scan_pass_t::ControlEvent(const event_record_t& chunk) {
  layouts_.SetControl(chunk.time, chunk.size_word);
}

void scan_pass_t::FlashEvent(const event_record_t& chunk) {
  layouts_.SetFlash(chunk.time, chunk.size_word);
  // Switching the setting off later does not clear the flag: once in use, it marks the whole
  // segment.
  if (chunk.size_word != 0) segment_.flags |= kSegmentFitsShare;
}

void scan_pass_t::TransparencyEvent(const event_record_t& chunk) {
  // The level travels as the bits of a float, so it must not be converted as a number: 0x3F000000
  // means 0.5, not 1056964608. The collector bounds it to 0 through 1 and takes NaN as 1.
  layouts_.SetTransparency(chunk.time, chunk.size_word, std::bit_cast<float>(chunk.value));
  if (chunk.size_word != 0) segment_.flags |= kSegmentFitsShare;
}

void scan_pass_t::BackgroundSettingEvent(const event_record_t& chunk) {
  layouts_.SetBackgroundSetting(chunk.time, chunk.value);
}

void scan_pass_t::BackgroundEvent(const event_record_t& chunk, bytes_t payload) {
  if (chunk.payload_kind != PayloadKind::kBackground) return;
  const bool no_picture = chunk.Code() == EventCode::kNoBackground;
  const extent_t size = chunk.PackedSize();
  const rect_t& area = chunk.area;
  // An event without a picture has no box to check. A bad box costs only this background, which is
  // logged and left out, while a unit that fails to load marks the run as failed.
  if (!no_picture && !ValidBox(size, area)) {
    return LogError("[H%d]:%" PRId64 ",%d,%dx%d,(%d,%d,%dx%d)", 2457, chunk.time, chunk.type,
                    size.width, size.height, area.x, area.y, area.width, area.height);
  }

  auto unit = std::make_unique<backsplash_unit_t>();
  const result_t loaded = unit->Load({.data = AsHostPointer(payload),
                                      .length = static_cast<int32_t>(payload.size()),
                                      .time = chunk.time,
                                      .no_picture = no_picture,
                                      .type = chunk.type,
                                      .width = size.width,
                                      .height = size.height,
                                      .area = area,
                                      .value = chunk.value});
  if (Failed(loaded)) return MarkRunFailed();
  // Appended only once loaded, so no half-made unit gets into the list.
  segment_.backgrounds.Append(chunk.time, std::move(unit));
}

void scan_pass_t::MaskEvent(const event_record_t& chunk, bytes_t payload) {
  if (chunk.payload_kind != PayloadKind::kVideoMask) return;
  auto unit = std::make_unique<videomask_unit_t>();
  const result_t loaded = unit->Load({.channel = chunk.channel,
                                      .time = chunk.time,
                                      .kind = static_cast<int32_t>(chunk.size_word),
                                      .picture = AsHostPointer(payload),
                                      .picture_length = static_cast<int32_t>(payload.size())});
  if (Failed(loaded)) return MarkRunFailed();
  // Masks of one meeting share a single key, with a fixed channel in place of their own, which
  // only the unit is given. When identities are not remapped the meeting is 0, so all masks of the
  // recording come under one key.
  to_.video_masks.Set({chunk.meeting, kVideoMaskChannel}, chunk.time, std::move(unit));
}

}  // namespace qTarnel
