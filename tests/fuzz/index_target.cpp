// The input is a byte of switches and an event file. It is scanned and planned, and then asked all
// that a conversion asks.
#include "recording/format/record_header.h"
#include "recording/index/record_index.h"
#include "tarnel/recorder.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/event_script.h"

namespace qTarnel {
namespace {

// Bits of the input's first byte, which let the fuzzer choose settings that don't come from the
// event file.
constexpr uint8_t kEarlyBuildSwitch = 0x1;
constexpr uint8_t kIdentityOptionSwitch = 0x2;

// A label without a picture passes whatever its rectangle is.
void CheckLabel(const placed_picture_t& label, const rect_t& tile) {
  Require(!label.HasPicture() || Contains(tile, label.rect), "a label lies inside its tile");
}

void CheckTile(record_index_t& index, const layout_entry_t& tile, const index_record_t& layout) {
  // Tiles are placed relative to the video area, not the picture. With a video area of {480, 270,
  // 960, 540}, a tile must lie inside {0, 0, 960, 540}.
  Require(Contains(RectOf(SizeOf(layout.video_area)), tile.rect),
          "a tile lies inside the video area");
  Require(tile.alpha >= 0 && tile.alpha <= 1, "a tile's alpha is a fraction");

  // Names are looked up by meeting and channel together, and at the tile's own time rather than
  // the layout's.
  const channel_key_t key = {tile.meeting, tile.channel};
  channel_info_mgr_t& names = index.Names();
  CheckLabel(names.GetNamePic0At(key, tile.time, tile.rect, LabelAlignment::kCentre), tile.rect);
  CheckLabel(names.GetNamePic1At(key, tile.time, tile.rect), tile.rect);
  CheckLabel(names.GetNamePic2At(key, tile.time, tile.rect), tile.rect);
  // The results of this call and the next are not checked. They are made for the faults they could
  // run into.
  names.GetTextAt(key, tile.time);
  index.CurrentSegment()->PruneReopenedChannel(tile.channel, tile.time, 0);
}

void CheckLayout(record_index_t& index, const index_record_t& layout) {
  const segment_t& segment = *index.CurrentSegment();
  Require(layout.IsUsable() && layout.head != nullptr, "a layout is usable and has a head");
  Require(layout.count == std::ssize(layout.entries), "a layout counts its tiles");
  // Together with the check of each tile against the video area, this keeps every tile inside the
  // picture.
  Require(Contains(RectOf(segment.OutSize()), layout.video_area),
          "the video area lies inside the picture");
  for (const layout_entry_t& tile : layout.entries) CheckTile(index, tile, layout);
  GetTimedValueAt(segment.backgrounds, layout.time);
  index.VideoMasks().GetAt(kVideoMaskKey, layout.time);
}

// The times at which there may be a new layout.
std::set<int64_t> ChunkTimes(io_read_t& file, format_version_t version) {
  // The two extremes ask for a layout before the first chunk and after the last. The set sorts the
  // times and drops repeats, so a segment is walked forwards, as in a conversion.
  std::set<int64_t> times = {0, INT64_MAX};
  chunk_walker_t chunks(file, version);
  for (chunks.Rewind(); chunks.HasChunk(); chunks.Advance()) times.insert(chunks.Header().time);
  return times;
}

void CheckSegment(record_index_t& index, const std::set<int64_t>& times) {
  const segment_t& segment = *index.CurrentSegment();
  // A copy, because ClampToH264Level changes its argument. It returns false only for a size that
  // it left alone, so the copy is still the segment's size further down.
  extent_t size = segment.OutSize();
  Require(!IsEmpty(size) && size == EvenDown(size) && !ClampToH264Level(size),
          "the picture can be encoded");
  Require(Larger(size, index.LargestOutputSize()) == index.LargestOutputSize(),
          "no picture is larger than the largest");

  layout_ptr_t layout;
  for (const int64_t time : times) {
    Require(index.GetLayoutAt(time, layout) == kOk, "every time has a layout");
    // Neighbouring times often share a layout, which is then checked once. The comparison needs
    // the current record to be set after each step.
    if (layout != index.CurrentRecord()) CheckLayout(index, *layout);
    index.SetCurrentRecord(layout);
  }
}

bool Run(bytes_t input) {
  byte_reader_t reader(input);
  // An empty input reads as 0 here and leaves an empty event file, which the scan has to turn
  // down.
  const auto switches = reader.ReadBigEndian<uint8_t>();
  const format_version_t version = {
      .level = (switches & kEarlyBuildSwitch) != 0 ? 0 : kMultiChannelLevel};
  io_read_t file(ScratchFile("events", reader.Take(reader.Remaining())));
  // The chunks must be walked with the same version as the index uses, or the times would come
  // from headers read in another way.
  const std::set<int64_t> times = ChunkTimes(file, version);

  record_index_t index(file, version);
  index.SetIdentityOption(switches & kIdentityOptionSwitch);
  if (Failed(index.Scan())) return false;
  // Runs until a number past the last segment is refused. CurrentSegment() is only used after a
  // number was accepted.
  for (int32_t number = 0; index.SetCurrentSegment(number) == kOk; ++number) {
    Require(index.FindSegmentAt(index.CurrentSegment()->start, number) >= number,
            "the search for a segment never goes back");
    // Segments have to be visited in rising order, since this discards what came before the
    // current one.
    index.PruneBeforeSegment();
    CheckSegment(index, times);
  }
  return true;
}

event_script_t Opening(uint32_t options) {
  // The switch byte, with both switches off. The seeds leave it so, and the fuzzer reaches the
  // other settings by changing this byte.
  event_script_t script = {std::string(1, '\0')};
  script.Marker(kSegmentEndMarker, 1000);
  script.Options(options, 60);
  script.Event(EventCode::kTimeMark, {.time = 1000, .area = {1'700'000'000}});
  return script;
}

std::string CameraSeed() {
  event_script_t script = Opening(QTN_OPTION_DATE_TIME);
  script.KeyFrame(1000, QTN_MEDIA_H264, 1024, {1280, 720});
  script.Background(1000, {1920, 1080}, {480, 270, 960, 540});
  script.Layout(1100, QTN_LAYOUT_SPEAKER, CameraColumn(1));
  // These events fall between the layout at 1100 and the empty one at 1300, so that they take
  // effect while there is a tile.
  for (const EventCode code : {EventCode::kCtrlInfo, EventCode::kFlashDetect,
                               EventCode::kVideoTransparency, EventCode::kBackgroundSetting}) {
    script.Event(code, {.value = 1, .size_word = 1, .time = 1200});
  }
  script.Event(EventCode::kEmptyLayout, {.time = 1300});
  script.Marker(kResumeMarker, 2000);
  script.Layout(2000, QTN_LAYOUT_GALLERY, CameraColumn(3));
  script.Marker(kSegmentEndMarker, 3000);
  // The caption comes after the marker that ends the segment, at the same time of 3000.
  script.Event(EventCode::kCaption, {.time = 3000, .payload_kind = PayloadKind::kCaption}, "Hi");
  return script.bytes;
}

std::string NameSeed() {
  event_script_t script = Opening(0);
  // Two meetings, so that a channel number alone doesn't identify a tile.
  for (const uint32_t meeting : {0, 1}) script.Event(EventCode::kMeetingInfo, {.meeting = meeting});
  // One record serves for the events below, which change only the fields that differ. What an
  // earlier step has set carries over to the later ones.
  event_record_t user = {.value = QTN_USER_IDENTITY,
                         .channel = 1024,
                         .time = 1000,
                         .area = {20, 680, 200, 30},
                         .payload_kind = PayloadKind::kName};
  script.Event(EventCode::kUserInfo, user, "ann");
  user.SetPackedSize({1280, 720});
  user.payload_kind = PayloadKind::kNamePicture;
  for (const uint32_t kind : {QTN_USER_LABEL, QTN_USER_PLACED_LABEL, QTN_USER_AVATAR_LABEL}) {
    user.value = kind;
    // The payload is six letters and no real bitmap, which the index accepts, as scanning doesn't
    // depend on the pixels.
    script.Event(EventCode::kUserInfo, user, "bitmap");
  }
  user.time = 2000;
  // The value is still QTN_USER_AVATAR_LABEL from the last turn of the loop, so that is the kind
  // that ends.
  script.Event(EventCode::kUserInfoEnded, user);
  script.Event(EventCode::kVideoMask, {.time = 1000, .payload_kind = PayloadKind::kVideoMask}, "m");
  // Written last but timed 1000, before the end event at 2000, so the seed also has records out of
  // time order.
  script.Layout(1000, QTN_LAYOUT_GALLERY, CameraColumn(2));
  return script.bytes;
}

std::string ShareSeed(uint32_t options, uint32_t kind, uint32_t flags) {
  constexpr int32_t kScreen = 1026;
  event_script_t script = Opening(options);
  script.Event(EventCode::kChannelInfo, {.area = {0, 0, 1920, 1080}});
  // The share is added and closed at 1000 and yet has a key frame and a tile at that same time,
  // which exercises a channel that is seen again after its end.
  for (const EventCode code : {EventCode::kAddChannel, EventCode::kCloseChannel}) {
    script.Event(code, {.type = QTN_MEDIA_SHARE, .channel = kScreen, .time = 1000});
  }
  script.KeyFrame(1000, QTN_MEDIA_SHARE, kScreen, {1440, 900});
  std::vector<qtnChannelInfo> tiles = CameraColumn(4, {320, 180});
  // Takes the place of the first of four cameras, leaving three beside the share. Its 960 x 600
  // keeps the shape of the 1440 x 900 screen.
  tiles[0] = {
      .type = QTN_MEDIA_SHARE, .channel = kScreen, .flags = flags, .area = {0, 0, 960, 600}};
  script.Layout(1000, kind, tiles);
  return script.bytes;
}

// The share seeds differ in layout kind, tile flag and option, so that each starts the fuzzer on
// another way of arranging the tiles.
std::vector<std::string> MakeSeeds() {
  return {CameraSeed(),
          NameSeed(),
          ShareSeed(0, QTN_LAYOUT_SHARE_THUMBNAILS, QTN_TILE_ANCHOR),
          ShareSeed(0, QTN_LAYOUT_SHARE_GALLERY, 0),
          ShareSeed(0, QTN_LAYOUT_SPEAKER, QTN_TILE_CONTAINER),
          ShareSeed(QTN_OPTION_SHARE_BESIDE_VIDEO, QTN_LAYOUT_SHARE_THUMBNAILS, 0)};
}

}  // namespace

// A const object would be local to its source file, but the extern declaration in the header makes
// it visible to the table of targets.
const fuzz_target_t kIndexTarget = {"index", Run, MakeSeeds};

}  // namespace qTarnel
