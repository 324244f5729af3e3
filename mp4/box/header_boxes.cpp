/*
 * Writes the small MP4 boxes that state plain facts: file type, movie, track and media headers,
 * handler, and where the media lies. The box classes supply only their fields, and their base
 * classes add the size, type, version and flags. The track header, media header and handler can
 * also be read back, each taking just a few fields from the body. Header times come from Mp4Clock
 * during the write, so the same box written twice can differ.
 */
#include "mp4/box/header_boxes.h"

#include <array>
#include <cstdlib>

#include "foundation/clock.h"

namespace qTarnel {
namespace {

// 66 years with 17 leap days are 24107 days of 86400 seconds.
constexpr uint64_t kSecondsFrom1904To1970 = 2082844800;
constexpr uint64_t kFixedTime = 62741014800;
constexpr size_t kTimesSize = 8;

constexpr int kFractionBits = 16;  // of a 16.16 fixed-point number
constexpr uint32_t kNormalRate = 1 << kFractionBits;
constexpr uint16_t kFullVolume = 0x0100;
// The identity transform. The last element is 1.0 with 30 fraction bits, the other two ones have
// 16.
constexpr std::array<uint32_t, 9> kUnityMatrix = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
// Each letter takes five bits, counted from a = 1: 21 << 10 | 14 << 5 | 4 = 0x55C4.
constexpr uint16_t kUndeterminedLanguage = 0x55C4;  // "und"

// Runs of bytes that the format keeps at 0.
constexpr size_t kReservedAfterVolume = 10;
constexpr size_t kMovieHeaderPreDefined = 24;
constexpr size_t kReservedAfterHandler = 12;
constexpr size_t kOpColourSize = 3 * sizeof(uint16_t);

// A 32-bit size of 1 says that the real size follows the type as 64 bits, so the media may outgrow
// 4 GB.
constexpr uint32_t kSizeFollowsType = 1;
constexpr uint32_t kEnabledInMovieAndPreview = 7;
constexpr uint32_t kNoLeanAhead = 1;
constexpr uint32_t kSelfContained = 1;

// The creation and the modification time.
void WriteTimes(box_writer_t& out) {
  const uint64_t now = Mp4Clock();
  out.U32(now);
  out.U32(now);
}

void WriteMatrix(box_writer_t& out) {
  for (const uint32_t element : kUnityMatrix) out.U32(element);
}

class CMp4DataEntryUrlBox final : public CMp4FullBox {
 public:
  CMp4DataEntryUrlBox() : CMp4FullBox("url ", kSelfContained) {}

 private:
  // The self-contained flag stands in for a location, so no address follows the flags.
  void WriteFields(box_writer_t& /*out*/) const override {}
};

class CMp4DataReferenceBox final : public CMp4FullBox {
 public:
  CMp4DataReferenceBox() : CMp4FullBox("dref") {}

 private:
  void WriteFields(box_writer_t& out) const override {
    out.U32(1);  // entry count
    CMp4DataEntryUrlBox().Write(out);
  }
};

}  // namespace

uint64_t Mp4Clock() {
  const char* fixed = std::getenv("QTN_USE_FIXED_TIMESTAMP");
  // Only the first character counts, so "10" fixes the time as well. The variable is looked up on
  // every call.
  return fixed != nullptr && fixed[0] == '1' ? kFixedTime : TimeNow() + kSecondsFrom1904To1970;
}

void CMp4FileTypeBox::WriteBody(box_writer_t& out) const {
  out.U32(FourCc("mp42"));
  out.U32(0);  // minor version
  out.U32(FourCc("isom"));
  out.U32(FourCc("mp42"));
}

std::vector<uint8_t> CMp4MediaDataBox::Header(uint64_t media_size) {
  box_writer_t out;
  out.U32(kSizeFollowsType);
  out.U32(FourCc("mdat"));
  // The size includes the header: 1000 bytes of media give 1016. The header is 16 bytes long for
  // any media size, so filling in the final size moves no media.
  out.U64(kHeaderSize + media_size);
  return out.Take();
}

void CMp4MovieHeaderBox::WriteFields(box_writer_t& out) const {
  WriteTimes(out);
  out.U32(length_.timescale);
  // The movie is never stated as shorter than one second: at 1000 ticks a second, 400 ticks are
  // written as 1000.
  out.U32(std::max<uint64_t>(length_.duration, length_.timescale));
  out.U32(kNormalRate);
  out.U16(kFullVolume);
  out.Zeros(kReservedAfterVolume);
  WriteMatrix(out);
  out.Zeros(kMovieHeaderPreDefined);
  out.U32(next_track_id_);
}

CMp4TrackHeaderBox::CMp4TrackHeaderBox(Handler handler, uint32_t track_id)
    : CMp4FullBox("tkhd", kEnabledInMovieAndPreview), handler_(handler), track_id_(track_id) {}

void CMp4TrackHeaderBox::WriteFields(box_writer_t& out) const {
  WriteTimes(out);
  out.U32(track_id_);
  out.U32(0);  // reserved
  out.U32(duration_);
  out.U64(0);  // reserved
  out.U16(0);  // layer
  out.U16(0);  // alternate group
  out.U16(handler_ == Handler::kSound ? kFullVolume : 0);
  out.U16(0);  // reserved
  WriteMatrix(out);
  // Whole pixels go into the upper 16 bits, so a width of 1280 is written as 0x05000000.
  out.U32(picture_size_.width << kFractionBits);
  out.U32(picture_size_.height << kFractionBits);
}

result_t CMp4TrackHeaderBox::Parse(bytes_t body) {
  constexpr size_t kPictureSizeLength = 2 * sizeof(uint32_t);
  if (body.size() < kPictureSizeLength) return Result(0x5A, Kind::kBadBox);
  // Width and height are the last two fields, so they are found from the end of the body. The
  // track id and duration stay as they were.
  byte_reader_t reader(body.last(kPictureSizeLength));
  picture_size_.width = reader.ReadBigEndian<uint32_t>() >> kFractionBits;
  picture_size_.height = reader.ReadBigEndian<uint32_t>() >> kFractionBits;
  return kOk;
}

void CMp4MediaHeaderBox::WriteFields(box_writer_t& out) const {
  WriteTimes(out);
  out.U32(length_.timescale);
  out.U32(length_.duration);
  out.U16(kUndeterminedLanguage);
  out.U16(0);  // pre-defined
}

result_t CMp4MediaHeaderBox::Parse(bytes_t body) {
  byte_reader_t reader = FieldsOf(body);
  reader.Skip(kTimesSize);
  length_.timescale = reader.ReadBigEndian<uint32_t>();
  length_.duration = reader.ReadBigEndian<uint32_t>();
  // A timescale of 0 is refused because ticks would then have no length. The fields are already
  // overwritten when this fails.
  return reader.Ok() && length_.timescale != 0 ? kOk : Result(0x55, Kind::kBadBox);
}

void CMp4HandlerBox::WriteFields(box_writer_t& out) const {
  out.U32(0);  // pre-defined
  out.U32(static_cast<fourcc_t>(handler_));
  out.Zeros(kReservedAfterHandler);
  out.Bytes(TextBytes(handler_ == Handler::kVideo ? "H.264/AVC video" : "AAC audio"));
  out.U8('\0');
}

std::optional<Handler> CMp4HandlerBox::ReadHandler(bytes_t body) {
  byte_reader_t reader = FieldsOf(body);
  reader.Skip(sizeof(uint32_t));  // pre-defined
  // The cast accepts any code, so the result may be neither kVideo nor kSound, and a caller has to
  // compare it.
  const Handler handler{reader.ReadBigEndian<fourcc_t>()};
  return reader.Ok() ? std::optional(handler) : std::nullopt;
}

CMp4VideoMediaHeaderBox::CMp4VideoMediaHeaderBox() : CMp4FullBox("vmhd", kNoLeanAhead) {}

void CMp4VideoMediaHeaderBox::WriteFields(box_writer_t& out) const {
  out.U16(0);  // graphics mode: copy
  out.Zeros(kOpColourSize);
}

void CMp4SoundMediaHeaderBox::WriteFields(box_writer_t& out) const {
  out.U16(0);  // balance
  out.U16(0);  // reserved
}

void CMp4DataInfoBox::WriteBody(box_writer_t& out) const { CMp4DataReferenceBox().Write(out); }

}  // namespace qTarnel
