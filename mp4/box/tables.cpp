/*
 * Holds the sample tables in memory and converts them to and from their big-endian form in the
 * file. Entries come either one at a time while recording or in bulk through Parse, which for the
 * tables with validated entries goes through the same Add and so applies the same checks. Tables
 * with an entry count share ReadEntries, and durations and chunks are stored as runs to stay
 * small.
 */
#include "mp4/box/tables.h"

#include "mp4/box/nal_units.h"

namespace qTarnel {
namespace {

constexpr uint32_t kSizesDiffer = 0;  // in place of the size of every sample

// None of these is a leading picture or has redundant coding.
constexpr uint8_t kIndependentAndNeeded = 0x26;
constexpr uint8_t kNeeded = 0x06;
constexpr uint8_t kDependentAndDisposable = 0x1A;

uint32_t ReadWord(byte_reader_t& reader) { return reader.ReadBigEndian<uint32_t>(); }

// Reads an entry count, and has `add` read that many entries, which must fill the rest of the box.
template <typename Entry, typename Add>
result_t ReadEntries(byte_reader_t reader, uint16_t site, Add&& add) {
  const uint64_t count = ReadWord(reader);
  // The count is held in 64 bits, so the product cannot wrap. Three entries of 8 bytes need
  // exactly 24 bytes left; one byte more or less is refused before any entry is added.
  if (!reader.Ok() || reader.Remaining() != count * sizeof(Entry)) {
    return Result(site, Kind::kBadBox);
  }
  while (reader.Remaining() > 0) QTN_RETURN_IF_FAILED(add(reader));
  return kOk;
}

void WriteWords(box_writer_t& out, const std::vector<uint32_t>& words) {
  out.U32(words.size());
  for (const uint32_t word : words) out.U32(word);
}

}  // namespace

// Equal neighbours share a run: deltas 40, 40, 33 become {2, 40} and {1, 33}. A count of 0 adds
// nothing, and a sum that would pass UINT32_MAX is refused instead of starting a second run.
result_t CMp4TimeToSampleBox::Add(uint32_t delta, uint32_t count) {
  if (delta == 0) return kBadTableEntry;
  if (!runs_.empty() && runs_.back().delta == delta) {
    if (count > UINT32_MAX - runs_.back().count) return kBadTableEntry;
    runs_.back().count += count;
  } else if (count > 0) {
    runs_.push_back({count, delta});
  }
  return kOk;
}

result_t CMp4TimeToSampleBox::Parse(bytes_t body) {
  return ReadEntries<run_t>(FieldsOf(body), 0x50, [this](byte_reader_t& reader) {
    // The count precedes the delta in the box. It is read in its own statement because C++ does
    // not fix the order in which call arguments are evaluated.
    const uint32_t count = ReadWord(reader);
    return Add(ReadWord(reader), count);
  });
}

void CMp4TimeToSampleBox::WriteFields(box_writer_t& out) const {
  out.U32(runs_.size());
  for (const run_t& run : runs_) {
    out.U32(run.count);
    out.U32(run.delta);
  }
}

result_t CMp4SyncSampleBox::Parse(bytes_t body) {
  return ReadEntries<uint32_t>(FieldsOf(body), 0x44, [this](byte_reader_t& reader) {
    Add(ReadWord(reader));
    return kOk;
  });
}

void CMp4SyncSampleBox::WriteFields(box_writer_t& out) const { WriteWords(out, numbers_); }

void CSampleDependencyTypeBox::AddFromNalHeader(uint8_t header) {
  // A picture that no other refers to is disposable whatever its type, so the type matters only
  // for the rest.
  if (!IsReferenceNal(header)) {
    entries_.push_back(kDependentAndDisposable);
  } else {
    entries_.push_back(TypeOfNal(header) == NalType::kIdrSlice ? kIndependentAndNeeded : kNeeded);
  }
}

result_t CSampleDependencyTypeBox::Parse(bytes_t body) {
  byte_reader_t reader = FieldsOf(body);
  // This table has no entry count: all that FieldsOf leaves is taken as entries of one byte each.
  const bytes_t entries = reader.Take(reader.Remaining());
  entries_.insert(entries_.end(), entries.begin(), entries.end());
  return reader.Ok() ? kOk : Result(0x42, Kind::kBadBox);
}

result_t CMp4SampleToChunkBox::Add(const run_t& run) {
  const bool in_order = runs_.empty() ? run.first_chunk == 1 : run.first_chunk != 0;
  if (!in_order || run.samples_per_chunk == 0 || run.description_index == 0) return kBadTableEntry;
  // A run holds until the next one starts, so a chunk that matches the last run needs no entry.
  // Chunks 1, 2 and 3 with 30, 30 and 12 samples of one description leave runs that start at 1 and
  // 3.
  const bool continues = !runs_.empty() &&
                         runs_.back().samples_per_chunk == run.samples_per_chunk &&
                         runs_.back().description_index == run.description_index;
  if (!continues) runs_.push_back(run);
  return kOk;
}

result_t CMp4SampleToChunkBox::Parse(bytes_t body) {
  return ReadEntries<run_t>(FieldsOf(body), 0x4E, [this](byte_reader_t& reader) {
    // Unlike call arguments, a braced list is evaluated from left to right, so the words land in
    // the order of run_t's fields.
    return Add({ReadWord(reader), ReadWord(reader), ReadWord(reader)});
  });
}

void CMp4SampleToChunkBox::WriteFields(box_writer_t& out) const {
  out.U32(runs_.size());
  for (const run_t& run : runs_) {
    out.U32(run.first_chunk);
    out.U32(run.samples_per_chunk);
    out.U32(run.description_index);
  }
}

result_t CMp4SampleSizeBox::Add(uint32_t size) {
  if (size == 0) return Result(0x36, Kind::kBadArgument);
  sizes_.push_back(size);
  return kOk;
}

result_t CMp4SampleSizeBox::Parse(bytes_t body) {
  byte_reader_t fields = FieldsOf(body);
  // Only the form that lists a size for each sample is accepted. `fields` now stands at the entry
  // count, where ReadEntries takes over.
  if (ReadWord(fields) != kSizesDiffer) return Result(0x48, Kind::kBadBox);
  return ReadEntries<uint32_t>(fields, 0x4E,
                               [this](byte_reader_t& reader) { return Add(ReadWord(reader)); });
}

void CMp4SampleSizeBox::WriteFields(box_writer_t& out) const {
  out.U32(kSizesDiffer);
  WriteWords(out, sizes_);
}

void CMp4ChunkOffsetBox::Shift(uint64_t delta) {
  for (uint64_t& offset : offsets_) offset += delta;
}

result_t CMp4ChunkOffsetBox::Parse(bytes_t body) {
  return ReadEntries<uint64_t>(FieldsOf(body), 0x52, [this](byte_reader_t& reader) {
    Add(reader.ReadBigEndian<uint64_t>());
    return kOk;
  });
}

void CMp4ChunkOffsetBox::WriteFields(box_writer_t& out) const {
  out.U32(offsets_.size());
  for (const uint64_t offset : offsets_) out.U64(offset);
}

}  // namespace qTarnel
