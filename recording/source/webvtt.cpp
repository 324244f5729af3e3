#include "recording/source/webvtt.h"

#include <algorithm>
#include <cinttypes>
#include <utility>

#include "foundation/clock.h"
#include "foundation/file.h"
#include "foundation/file_tool.h"
#include "foundation/log.h"
#include "foundation/meeting_numbers.h"
#include "foundation/output_name.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr std::string_view kStartMarker = "start:066B24E9-311F-4a9f-8985-FE550466F17B";
constexpr std::string_view kStopMarker = "stop:4163C6C5-9CBB-4bef-8BB4-C791E6ED558E";

// A caption that reads like a marker is told from one by having a duration.
bool Is(std::string_view marker, const caption_entry_t& entry) {
  return entry.duration == 0 && entry.text == marker;
}

// The first stop marker from `from` on and before `end`; `end` when there is none.
caption_map_t::const_iterator FindStopMarker(caption_map_t::const_iterator from,
                                             caption_map_t::const_iterator end) {
  return std::find_if(from, end, [](const auto& entry) { return Is(kStopMarker, entry.second); });
}

// 0 when there is none after this time.
int64_t NextStopMarker(const caption_map_t& captions, int64_t time) {
  const auto marker = FindStopMarker(captions.upper_bound(time), captions.end());
  return marker != captions.end() ? marker->first : 0;
}

// The nearest time from this one on, in the direction of `step`, that holds nothing yet: a marker
// must take the place of no caption. Two captions of one time lie a millisecond apart.
int64_t FreeTime(const caption_map_t& captions, int64_t time, int64_t step) {
  while (captions.contains(time)) time += step;
  return time;
}

// Leaves the markers, and the captions that begin inside a recorded part. Words said just before
// a pause or the end are as much the meeting's as any, so their caption ends with the part, which
// also keeps it from showing over the next.
void PruneCaptions(caption_map_t& captions) {
  int64_t limit = 0;
  for (auto entry = captions.begin(); entry != captions.end();) {
    auto& [time, caption] = *entry;
    const bool is_start = Is(kStartMarker, caption);
    if (is_start) limit = NextStopMarker(captions, time);
    const bool is_marker = is_start || Is(kStopMarker, caption);
    const bool is_recorded = !is_marker && caption.duration > 0 && time < limit;
    if (is_recorded) {
      caption.duration = static_cast<uint32_t>(std::min<int64_t>(caption.duration, limit - time));
    }
    // Outside every recorded part: a caption of a pause, or of a time that the output left out.
    if (!is_marker && !is_recorded) LogNotice("[S%d]:%" PRId64 ",%u", 613, time, caption.duration);
    entry = is_marker || is_recorded ? std::next(entry) : captions.erase(entry);
  }
}

struct time_parts_t {
  int64_t hours;
  int64_t minutes;
  int64_t seconds;
  int64_t milliseconds;
};

time_parts_t SplitMs(int64_t time) {
  constexpr int64_t kMinute = 60 * kMsPerSecond;
  constexpr int64_t kHour = 60 * kMinute;
  return {time / kHour, time % kHour / kMinute, time % kMinute / kMsPerSecond, time % kMsPerSecond};
}

std::string FormatTime(int64_t time) {
  const time_parts_t parts = SplitMs(time);
  return Format("%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64, parts.hours, parts.minutes,
                parts.seconds, parts.milliseconds);
}

// A reader takes '<' as the start of a tag and '&' as the start of a character reference, and
// "-->" would begin another cue; so all three characters are written as references.
void AppendEscaped(std::string& text, char character) {
  switch (character) {
    case '&':
      text += "&amp;";
      break;
    case '<':
      text += "&lt;";
      break;
    case '>':
      text += "&gt;";
      break;
    default:
      text += character;
  }
}

// An empty line would end the cue. Lines end in "\n", "\r" or "\r\n". A file that is not UTF-8
// throughout is no WebVTT file, and readers drop the cues that are not; the event file keeps the
// host's bytes as they came.
std::string CueText(std::string_view caption) {
  constexpr std::string_view kLineEnds = "\r\n";
  const std::string valid = ValidUtf8(caption.substr(0, caption.find_last_not_of(kLineEnds) + 1));

  std::string text;
  char previous = '\n';
  for (const char character : valid) {
    const bool at_line_start = text.empty() || kLineEnds.find(text.back()) != kLineEnds.npos;
    const bool completes_line_end = character == '\n' && previous == '\r' && text.ends_with('\r');
    previous = character;
    if (at_line_start && !completes_line_end && kLineEnds.find(character) != kLineEnds.npos)
      continue;
    AppendEscaped(text, character);
  }
  return text;
}

std::string FormatCue(int64_t start, const caption_entry_t& caption) {
  return FormatTime(start) + " --> " + FormatTime(start + caption.duration) + "\n" +
         CueText(caption.text) + "\n\n";
}

// The file gets its name only once it is whole and on the disk. One that failed is removed while
// it is still held, as no later run could finish it.
result_t WriteWholeFile(output_name_t name, std::string_view text, std::string& path) {
  const std::optional<claimed_file_t> claim = CreateUnderFreeName(name);
  if (!claim) return Result(0x415, Kind::kCreateFailed);
  io64_write_t& file = *claim->stream;
  result_t result = file.WriteToDiskAndClose(TextBytes(text));
  if (Succeeded(result) && !MoveToFreeName(file.Path(), name))
    result = Result(0x416, Kind::kIoError);
  if (Failed(result)) {
    file.Close();
    file_tool_t::remove_file(file.Path());
    return result;
  }
  path = name.Path();
  return kOk;
}

// Beside the segment's video, or where that would be if it had one.
output_name_t CaptionsName(const folder_settings_t& settings, int32_t segment_index,
                           const std::string& video_stem) {
  if (!video_stem.empty()) return output_name_t(video_stem + std::string(kCaptionsExtension));
  auto rule = [settings](uint32_t number) {
    return CaptionsPath(file_tool_t::typed_file_name(settings, number, {}, OutputKind::kVideo));
  };
  // With the number of the meeting's other files when they have one, else never beside an earlier
  // meeting's video.
  if (settings.numbers != nullptr) {
    if (const std::optional<uint32_t> number = settings.numbers->Of(segment_index)) {
      return output_name_t(settings.output_folder, std::move(rule), *number);
    }
  }
  auto group = [settings](uint32_t number) { return SegmentFilePaths(settings, number); };
  return output_name_t(settings.output_folder, std::move(rule), segment_index + 1,
                       std::move(group));
}

}  // namespace

void MarkRecordedPart(caption_map_t& captions, recorded_part_t part) {
  if (captions.empty()) return;
  const int64_t start = FreeTime(captions, part.start, -1);
  const int64_t stop = FreeTime(captions, part.stop, +1);

  // After a pause of no length the part before may reach into this one, and then simply goes on.
  // The search stays inside this part, so that a long segment is not walked again at each pause.
  const auto within = captions.upper_bound(stop);
  if (const auto earlier_stop = FindStopMarker(captions.lower_bound(start), within);
      earlier_stop != within && earlier_stop->first > 0) {
    captions.erase(earlier_stop);
  } else {
    captions[start] = {.text = std::string(kStartMarker)};
  }
  captions[stop] = {.text = std::string(kStopMarker)};
}

std::string FormatWebVtt(caption_map_t captions) {
  PruneCaptions(captions);
  std::string cues;
  int64_t part_start = 0;
  int64_t earlier_parts = 0;
  for (const auto& [time, entry] : captions) {
    if (Is(kStartMarker, entry)) {
      part_start = time;
    } else if (Is(kStopMarker, entry)) {
      earlier_parts += time - std::exchange(part_start, time);
    } else {
      cues += FormatCue(earlier_parts + time - part_start, entry);
    }
  }
  return cues.empty() ? cues : "WEBVTT\n\n\n" + cues;
}

result_t WriteWebVtt(const folder_settings_t& settings, int32_t segment_index,
                     const std::string& video_stem, caption_map_t captions, std::string& path) {
  const std::string text = FormatWebVtt(std::move(captions));
  if (text.empty()) return kOk;
  return WriteWholeFile(CaptionsName(settings, segment_index, video_stem), text, path);
}

}  // namespace qTarnel
