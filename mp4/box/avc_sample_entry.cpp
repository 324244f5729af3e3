/*
 * Writes and reads the MP4 description of H.264 samples: the picture size, fixed display fields
 * and an avcC box with the parameter sets. Sets gather in the configuration box, where the first
 * one held under a type and id stays. They can be added outright, or through TryToExtend, which
 * refuses a set that differs from the one held under its id. Profile, compatibility and level are
 * not stored: each write works them out from the held sets.
 */
#include "mp4/box/avc_sample_entry.h"

namespace qTarnel {
namespace {

constexpr uint8_t kConfigurationVersion = 1;
// The low two bits hold the length field's size less one, below six reserved bits at 1. A
// four-byte length would give 0xFF.
constexpr uint8_t kLengthSizeByte = 0xFC | (sizeof(nal_length_t) - 1);
constexpr uint8_t kBitsAboveSpsCount = 0xE0;
// The count has five bits, so 31 is both the limit and the mask that strips the reserved bits on
// reading: 0xE2 & 31 = 2.
constexpr uint8_t kMostSps = 31;
constexpr uint8_t kMostPps = 255;
constexpr size_t kFieldsBeforeSpsCount = 5;
constexpr result_t kNoConfiguration = Result(0x11D, Kind::kBadBox);

constexpr size_t kZerosBeforeSize = 16;
// 4 + 4 + 4 + 2 + 1 + 31 + 2 + 2 bytes, from the resolution to the colour table. It must match
// WriteFields, because the avcC box is looked for right after.
constexpr size_t kFieldsAfterSize = 50;
constexpr uint32_t k72Dpi = 0x00480000;
constexpr std::string_view kCompressorName = "AVC Coding";
constexpr size_t kCompressorNameRoom = 31;
constexpr uint16_t kColourWithoutAlpha = 0x0018;
constexpr uint16_t kNoColourTable = 0xFFFF;

// What a decoder must be able to do for all the sets.
sps_head_t CombinedDemands(const parameter_sets_t& sets) {
  // The flags start all set because each SPS can only clear some: 0xE0 and 0xC0 leave 0xC0, which
  // holds for both. Profile and level take the highest value instead, so levels 30 and 40 give 40.
  sps_head_t demands = {.compatibility = UINT8_MAX};
  for (const parameter_set_t& set : sets) {
    if (set.type != NalType::kSps) continue;
    const auto head = LoadPrefix<sps_head_t>(set.unit);
    demands.profile = std::max(demands.profile, head.profile);
    demands.compatibility &= head.compatibility;
    demands.level = std::max(demands.level, head.level);
  }
  return demands;
}

result_t ReadSets(byte_reader_t& reader, uint8_t count_mask, parameter_sets_t& sets) {
  // A count larger than the data cannot keep the loop going: the first short read ends it, and the
  // check below reports that.
  for (int left = reader.ReadBigEndian<uint8_t>() & count_mask; left > 0 && reader.Ok(); --left) {
    QTN_RETURN_IF_FAILED(AppendIfParameterSet(reader.Take(reader.ReadBigEndian<uint16_t>()), sets));
  }
  return reader.Ok() ? kOk : kNoConfiguration;
}

}  // namespace

const parameter_set_t* CAVCConfigrationBox::FindSameId(const parameter_set_t& set) const {
  for (const parameter_set_t& held : sets_) {
    // The type counts as well as the id, so SPS 0 and PPS 0 are different sets.
    if (held.type == set.type && held.id == set.id) return &held;
  }
  return nullptr;
}

size_t CAVCConfigrationBox::Count(NalType type) const {
  return std::ranges::count(sets_, type, &parameter_set_t::type);
}

bool CAVCConfigrationBox::Contradicts(const parameter_sets_t& sets) const {
  return std::ranges::any_of(sets, [this](const parameter_set_t& set) {
    const parameter_set_t* held = FindSameId(set);
    return held != nullptr && held->unit != set.unit;
  });
}

// A full type does not end the loop, since sets of the other type may still find room. Each set is
// looked up just before it is added, so when `sets` repeats an id, the first one wins.
result_t CAVCConfigrationBox::AddMissingParameterSets(const parameter_sets_t& sets) {
  result_t result = kOk;
  for (const parameter_set_t& set : sets) {
    if (FindSameId(set) != nullptr) continue;
    if (Count(set.type) < (set.type == NalType::kSps ? kMostSps : kMostPps)) {
      sets_.push_back(set);
    } else {
      result = Result(0x1A6, Kind::kBadArgument);
    }
  }
  return result;
}

result_t CAVCConfigrationBox::Parse(bytes_t body) {
  byte_reader_t reader(body);
  reader.Skip(kFieldsBeforeSpsCount);
  parameter_sets_t sets;
  QTN_RETURN_IF_FAILED(ReadSets(reader, kMostSps, sets));
  QTN_RETURN_IF_FAILED(ReadSets(reader, kMostPps, sets));
  return AddMissingParameterSets(sets);
}

void CAVCConfigrationBox::WriteBody(box_writer_t& out) const {
  const sps_head_t demands = CombinedDemands(sets_);
  out.U8(kConfigurationVersion);
  out.U8(demands.profile);
  out.U8(demands.compatibility);
  out.U8(demands.level);
  out.U8(kLengthSizeByte);
  out.U8(kBitsAboveSpsCount | Count(NalType::kSps));
  WriteSets(out, NalType::kSps);
  out.U8(Count(NalType::kPps));
  WriteSets(out, NalType::kPps);
}

void CAVCConfigrationBox::WriteSets(box_writer_t& out, NalType type) const {
  for (const parameter_set_t& set : sets_) {
    if (set.type != type) continue;
    out.U16(set.unit.size());
    out.Bytes(set.unit);
  }
}

result_t CAVCSampleEntry::CollectParameterSets(const parameter_sets_t& sets) {
  return config_.AddMissingParameterSets(sets);
}

bool CAVCSampleEntry::TryToExtend(const parameter_sets_t& sets) {
  // Works on a copy because adding may take some sets before it fails. Contradicts is asked as
  // well, since adding passes over a known id without comparing the contents.
  CAVCConfigrationBox extended = config_;
  if (config_.Contradicts(sets) || Failed(extended.AddMissingParameterSets(sets))) return false;
  config_ = extended;
  return true;
}

void CAVCSampleEntry::InheritParameterSets(const CAVCSampleEntry& previous) {
  // As many as there is room for: the entry's own sets are the ones in use.
  if (size_ == previous.size_) config_.AddMissingParameterSets(previous.config_.Sets());
}

result_t CAVCSampleEntry::Parse(bytes_t body) {
  byte_reader_t reader = EntryFieldsOf(body);
  reader.Skip(kZerosBeforeSize);
  size_.width = reader.ReadBigEndian<uint16_t>();
  size_.height = reader.ReadBigEndian<uint16_t>();
  if (!reader.Ok()) return Result(0x107, Kind::kBadBox);
  reader.Skip(kFieldsAfterSize);
  if (reader.Remaining() == 0) return Result(0x10E, Kind::kBadBox);

  bytes_t config;
  QTN_RETURN_IF_FAILED(FindBox(reader.Take(reader.Remaining()), "avcC", kNoConfiguration, config));
  return config_.Parse(config);
}

void CAVCSampleEntry::WriteFields(box_writer_t& out) const {
  out.Zeros(kZerosBeforeSize);
  out.U16(size_.width);
  out.U16(size_.height);
  out.U32(k72Dpi);
  out.U32(k72Dpi);
  out.U32(0);  // reserved
  out.U16(1);  // frames in a sample
  out.U8(kCompressorName.size());
  out.Bytes(TextBytes(kCompressorName));
  // The name takes 32 bytes in all: the length byte, 10 characters and 21 zeros.
  out.Zeros(kCompressorNameRoom - kCompressorName.size());
  out.U16(kColourWithoutAlpha);
  out.U16(kNoColourTable);
  config_.Write(out);
}

}  // namespace qTarnel
