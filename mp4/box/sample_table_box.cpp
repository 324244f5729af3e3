/*
 * Keeps the tables of one track in step as samples and chunks arrive, and reads and writes them as
 * the children of one box. AddSample enters a sample into the duration and size tables, and a
 * picture into two more; AddChunk later records where a group of those samples lies. Parse hands
 * each child to the table for its type. A sound track refuses the picture tables when reading and
 * omits them when writing.
 */
#include "mp4/box/sample_table_box.h"

namespace qTarnel {
namespace {

constexpr result_t kUnknownTable = Result(0xD0, Kind::kBadBox);

// The header of the NAL unit that stands for a picture. Sound always counts as `config`, so it
// never lacks one.
std::optional<uint8_t> LeadingNalHeader(const CMp4Sample& picture) {
  if (picture.config) return kIdrSliceHeader;
  byte_reader_t reader(picture.data);
  // The NAL unit's length comes first, so the byte after it is the header. Data that ends before
  // that byte yields no header, and AddSample refuses the picture.
  reader.Skip(sizeof(nal_length_t));
  const auto header = reader.ReadBigEndian<uint8_t>();
  return reader.Ok() ? std::optional(header) : std::nullopt;
}

}  // namespace

result_t CMp4SampleTableBox::AddSample(const CMp4Sample& sample) {
  const std::optional<uint8_t> nal_header = LeadingNalHeader(sample);
  if (!nal_header) return Result(0x17, Kind::kBadArgument);
  // Index 0 means that there is no description yet, so a track's first sample must bring one.
  const bool described = sample.config || DescriptionIndex() != 0;
  if (sample.duration == 0 || !described) return kBadTableEntry;

  if (sample.config) QTN_RETURN_IF_FAILED(descriptions_.AddEntryFromSample(sample));
  QTN_RETURN_IF_FAILED(durations_.Add(sample.duration));
  QTN_RETURN_IF_FAILED(sizes_.Add(sample.data.size()));
  if (has_pictures_) {
    // The size has just been added, so the count is this sample's own number, starting from 1.
    if (sample.sync) sync_samples_.Add(sizes_.Count());
    dependencies_.AddFromNalHeader(*nal_header);
  }
  return kOk;
}

result_t CMp4SampleTableBox::AddChunk(uint64_t offset, uint32_t samples,
                                      uint32_t description_index) {
  chunk_offsets_.Add(offset);
  // Here too the offset goes in first, which makes the count this chunk's number.
  return chunk_runs_.Add({chunk_offsets_.Count(), samples, description_index});
}

result_t CMp4SampleTableBox::Parse(bytes_t body) {
  return ForEachBox(body, Result(0xAD, Kind::kBoxTooLarge),
                    [this](const box_view_t& child) { return ParseChild(child); });
}

result_t CMp4SampleTableBox::ParseChild(const box_view_t& child) {
  switch (child.type) {
    case FourCc("stsd"):
      return descriptions_.Parse(child.body);
    case FourCc("stts"):
      return durations_.Parse(child.body);
    case FourCc("stss"):
      return has_pictures_ ? sync_samples_.Parse(child.body) : kUnknownTable;
    case FourCc("sdtp"):
      return has_pictures_ ? dependencies_.Parse(child.body) : kUnknownTable;
    case FourCc("stsc"):
      return chunk_runs_.Parse(child.body);
    case FourCc("stsz"):
      return sizes_.Parse(child.body);
    case FourCc("co64"):
      return chunk_offsets_.Parse(child.body);
    case FourCc("stco"):  // 32-bit offsets, which no track has
      return Result(0x47, Kind::kBadBox);
    default:
      return kUnknownTable;
  }
}

void CMp4SampleTableBox::WriteBody(box_writer_t& out) const {
  descriptions_.Write(out);
  durations_.Write(out);
  if (has_pictures_) {
    sync_samples_.Write(out);
    dependencies_.Write(out);
  }
  chunk_runs_.Write(out);
  sizes_.Write(out);
  chunk_offsets_.Write(out);
}

}  // namespace qTarnel
