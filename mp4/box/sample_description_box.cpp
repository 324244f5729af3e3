/*
 * Finds or opens the sample entry that fits each new sample, and remembers its number for the
 * tables. Video compares a sample with the latest entry only, while sound searches all of them.
 * Entries are written in the order of their numbers, so they must never be reordered or removed.
 */
#include "mp4/box/sample_description_box.h"

namespace qTarnel {

result_t CMp4SampleDescriptionBox::AddEntryFromSample(const CMp4Sample& sample) {
  const bool video = handler_ == Handler::kVideo;
  if (sample.kind != handler_) return Result(video ? 0x5F : 0x6C, Kind::kUnsupportedTrack);
  return video ? AddAvc(sample) : AddAac(sample);
}

result_t CMp4SampleDescriptionBox::AddAvc(const CMp4Sample& sample) {
  parameter_sets_t sets;
  QTN_RETURN_IF_FAILED(FindParameterSets(sample.data, sets));
  // If the latest entry can take these sets, its number remains current, and no entry is added.
  if (!avc_entries_.empty() && avc_entries_.back().TryToExtend(sets)) return kOk;

  CAVCSampleEntry entry(sample.picture_size);
  QTN_RETURN_IF_FAILED(entry.CollectParameterSets(sets));
  // Must come before `push_back`, after which `back()` would be the new entry itself.
  // `CollectParameterSets` can fail, so it too runs while the list is untouched.
  if (!avc_entries_.empty()) entry.InheritParameterSets(avc_entries_.back());
  avc_entries_.push_back(std::move(entry));
  current_index_ = EntryCount();
  return kOk;
}

result_t CMp4SampleDescriptionBox::AddAac(const CMp4Sample& sample) {
  QTN_RETURN_IF_FAILED(CAacSampleEntry::Check(sample.aac));
  size_t place = 0;
  while (place < aac_entries_.size() && !aac_entries_[place].SameConfig(sample.aac)) ++place;
  // An earlier entry is used again: configurations A, B, A get the numbers 1, 2, 1. When none
  // matches, `place` equals the list's size, which is where the new entry goes.
  current_index_ = place + 1;
  if (place == aac_entries_.size()) {
    aac_entries_.emplace_back(current_index_, sample.aac, sample.sample_rate);
  }
  aac_entries_[place].UpdateBitrates(sample);
  return kOk;
}

result_t CMp4SampleDescriptionBox::Parse(bytes_t body) {
  constexpr result_t kTooLarge = Result(0xEA, Kind::kBoxTooLarge);
  byte_reader_t reader = FieldsOf(body);
  // The count comes from the file, but the loop ends at the first entry that cannot be read, so a
  // count that is too large fails.
  for (auto left = reader.ReadBigEndian<uint32_t>(); left > 0; --left) {
    const std::optional<box_view_t> entry = ReadBox(reader);
    if (!entry) return kTooLarge;
    QTN_RETURN_IF_FAILED(ParseEntry(*entry));
  }
  // Writing goes on from the last saved entry, which is the one that the next video sample is
  // compared with.
  current_index_ = EntryCount();
  return kOk;
}

result_t CMp4SampleDescriptionBox::ParseEntry(const box_view_t& entry) {
  if (handler_ == Handler::kVideo && entry.type == FourCc("avc1")) {
    return avc_entries_.emplace_back().Parse(entry.body);
  }
  if (handler_ == Handler::kSound && entry.type == FourCc("mp4a")) {
    // The number is computed before the entry joins the list, hence the added one.
    return aac_entries_.emplace_back(EntryCount() + 1).Parse(entry.body);
  }
  return Result(0xF8, Kind::kUnsupportedTrack);
}

void CMp4SampleDescriptionBox::WriteFields(box_writer_t& out) const {
  out.U32(EntryCount());
  for (const CAVCSampleEntry& entry : avc_entries_) entry.Write(out);
  for (const CAacSampleEntry& entry : aac_entries_) entry.Write(out);
}

}  // namespace qTarnel
