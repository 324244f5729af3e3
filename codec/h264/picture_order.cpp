/*
 * Reads the little of an H.264 stream that tells where a picture stands in display order. Read
 * walks an access unit: it parses parameter sets and keeps them by id, and stops at the first
 * slice. That slice's header names a picture set, which names a sequence, and the two tell how to
 * read the fields that OrderOf turns into an order count. The count also rests on numbers kept
 * from earlier pictures, so access units must come in decoding order, with parameter sets ahead of
 * the slices that use them.
 */
#include "codec/h264/picture_order.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "codec/pixels/image.h"

namespace qpk {
namespace {

constexpr status_t kBadParameters = {QPK_ERROR_DAMAGED, "the parameter sets cannot be read"};
constexpr status_t kBadSliceHeader = {QPK_ERROR_DAMAGED, "a slice header cannot be read"};

// A slice header's fields up to its order counts lie well inside this, escaped or not.
constexpr size_t kSliceHeaderBytes = 64;
// Of a picture parameter set, likewise: the fields that are read come first.
constexpr size_t kPictureSetBytes = 64;
constexpr int kFieldsPerFrame = 2;
constexpr uint32_t kMostParameterSets = 256;
constexpr uint32_t kMostFrameNumBits = 16;
constexpr uint32_t kMostOrderCycle = 255;
// Bounds the height in map units as well as the width.
constexpr int64_t kMostMacroblocksAcross = kMaxSide / kMacroblockSize;

constexpr uint8_t kBaselineProfile = 66;
constexpr uint8_t kCavlcIntraProfile = 44;
constexpr uint8_t kIntraFlag = 0x10;  // constraint_set3: intra only in the profiles below
// The profiles whose sequence parameters say more about chroma and scaling.
constexpr std::array<uint8_t, 13> kHighProfiles = {100, 110, 122, 244, 44,  83, 86,
                                                   118, 128, 138, 139, 134, 135};
constexpr std::array<uint8_t, 3> kProfilesWithIntraFlag = {110, 122, 244};
constexpr uint32_t kChromaSeparable = 3;  // 4:4:4
constexpr uint8_t kExtendedSar = 255;

constexpr uint32_t kOrderFromLsb = 0;
constexpr uint32_t kOrderFromCycle = 1;
constexpr uint32_t kOrderFromFrameNum = 2;  // display order is decoding order

// Five kinds, each numbered twice: the second time for a picture whose slices are all that kind.
constexpr uint32_t kSliceTypeNumbers = 10;

// The largest decoded picture buffer of each level, in macroblocks.
struct level_limit_t {
  // Ten times the level's number, so 31 is level 3.1.
  uint8_t level;
  int64_t macroblocks;
};
constexpr std::array<level_limit_t, 20> kLevelLimits = {
    {{9, 396},     {10, 396},    {11, 900},    {12, 2376},   {13, 2376},   {20, 2376},  {21, 4752},
     {22, 8100},   {30, 8100},   {31, 18000},  {32, 20480},  {40, 32768},  {41, 32768}, {42, 34816},
     {50, 110400}, {51, 184320}, {52, 184320}, {60, 696320}, {61, 696320}, {62, 696320}}};
// Level 1b, where the level's number alone would say 1.1.
constexpr uint8_t kLevelOneB = 9;
constexpr uint8_t kLevelOneOne = 11;

// Odd codes are positive and even ones negative: 0, 1, 2, 3, 4 give 0, 1, -1, 2, -2.
int32_t SignedGolomb(bit_reader_t& bits) {
  const uint32_t code = bits.Golomb();
  const auto magnitude = static_cast<int32_t>((code + 1) / 2);
  return (code & 1) != 0 ? magnitude : -magnitude;
}

bool Contains(const auto& values, uint8_t value) {
  return std::ranges::find(values, value) != values.end();
}

// Keeps nothing, but has to decode the lists: their length in bits shows only as they are read,
// and the fields after them could not be found otherwise.
void SkipScalingLists(bit_reader_t& bits, uint32_t chroma_format) {
  constexpr int kSmallLists = 6;
  constexpr int kSmallSize = 16;
  constexpr int kLargeSize = 64;
  constexpr int32_t kScaleRange = 256;
  constexpr int kLists = 8;
  constexpr int kListsOfSeparateColours = 12;
  constexpr int32_t kFirstScale = 8;
  // With 4:4:4 the two other colours have large lists of their own, which makes four more.
  const int lists = chroma_format != kChromaSeparable ? kLists : kListsOfSeparateColours;
  for (int list = 0; list < lists && bits.Ok(); ++list) {
    if (bits.Bits(1) == 0) continue;
    int32_t last = kFirstScale;
    int32_t next = kFirstScale;
    // A scale of zero ends the list's codes early, and no bits follow for the rest of it. From a
    // last scale of 8, a difference of -8 gives (8 - 8 + 256) % 256 = 0, and the loop stops there.
    for (int i = 0; i < (list < kSmallLists ? kSmallSize : kLargeSize) && next != 0; ++i) {
      next = (last + SignedGolomb(bits) + kScaleRange) % kScaleRange;
      if (next != 0) last = next;
    }
  }
}

void SkipHrd(bit_reader_t& bits) {
  constexpr int kScaleBits = 4;
  constexpr int kLengthFieldsBits = 20;
  const uint32_t count = bits.Golomb() + 1;
  bits.Bits(2 * kScaleBits);
  // Stops once the reader has failed, so a huge count from damaged bits is not followed to its
  // end.
  for (uint32_t i = 0; i < count && bits.Ok(); ++i) {
    bits.Golomb();
    bits.Golomb();
    bits.Bits(1);
  }
  bits.Bits(kLengthFieldsBits);
}

// The reorder depth, when the video usability information states it.
std::optional<uint32_t> ReadStatedDepth(bit_reader_t& bits) {
  constexpr int kSarBits = 32;
  constexpr int kVideoFormatBits = 4;
  constexpr int kColourDescriptionBits = 24;
  constexpr int kTimingBits = 65;
  constexpr int kRestrictionLengths = 4;
  if (bits.Bits(1) != 0 && bits.Byte() == kExtendedSar) bits.Bits(kSarBits);
  if (bits.Bits(1) != 0) bits.Bits(1);
  if (bits.Bits(1) != 0) {
    bits.Bits(kVideoFormatBits);
    if (bits.Bits(1) != 0) bits.Bits(kColourDescriptionBits);
  }
  if (bits.Bits(1) != 0) bits.Golomb(), bits.Golomb();
  // Two 32-bit numbers and a flag.
  if (bits.Bits(1) != 0) bits.Bits(kTimingBits);
  const bool nal_hrd = bits.Bits(1) != 0;
  if (nal_hrd) SkipHrd(bits);
  const bool vcl_hrd = bits.Bits(1) != 0;
  if (vcl_hrd) SkipHrd(bits);
  // This flag is present once if either HRD block is, not once for each.
  if (nal_hrd || vcl_hrd) bits.Bits(1);
  bits.Bits(1);
  if (bits.Bits(1) == 0) return std::nullopt;
  bits.Bits(1);
  // The depth is the fifth of these codes, so the four before it are read and dropped.
  for (int i = 0; i < kRestrictionLengths; ++i) bits.Golomb();
  return bits.Golomb();
}

// Gives the number of whole frames that the level's buffer can hold, since no more than that can
// wait to be shown. At level 4.0, 1920x1088 is 120 * 68 = 8160 macroblocks, and 32768 / 8160
// leaves 4 before the cap.
uint32_t DepthAllowedByLevel(uint8_t profile, uint8_t constraints, uint8_t level,
                             int64_t macroblocks) {
  if (level == kLevelOneOne && (constraints & kIntraFlag) != 0 && !Contains(kHighProfiles, profile))
    level = kLevelOneB;
  const auto limit = std::ranges::find(kLevelLimits, level, &level_limit_t::level);
  // A level that the table lacks gets the greatest depth, which may delay pictures but not
  // misorder them. The test for macroblocks also guards the division below.
  if (limit == kLevelLimits.end() || macroblocks < 1) return kMaxReorderDepth;
  return static_cast<uint32_t>(
      std::min<int64_t>(limit->macroblocks / macroblocks, kMaxReorderDepth));
}

// Baseline has no B-frames, intra-only profiles predict from no other picture, and order type 2
// makes display order follow decoding order. For these the depth is zero whatever the stream
// states.
bool HasNoReordering(uint8_t profile, uint8_t constraints, uint32_t order_type) {
  return profile == kBaselineProfile || profile == kCavlcIntraProfile ||
         (Contains(kProfilesWithIntraFlag, profile) && (constraints & kIntraFlag) != 0) ||
         order_type == kOrderFromFrameNum;
}

// Drops the NAL header byte. Empty input is caught first, because subspan(1) of an empty span is
// undefined.
bytes_t Payload(const std::vector<uint8_t>& plain) {
  return plain.empty() ? bytes_t{} : bytes_t(plain).subspan(1);
}

}  // namespace

// Leaves place empty, and still succeeds, when the unit holds no slice or the slice names a
// parameter set that has not been read. A parameter set that fails ends the walk before any slice
// is reached.
status_t picture_order_t::Read(bytes_t access_unit, std::optional<picture_place_t>& place) {
  place.reset();
  for (bytes_t unit = AfterStartCode(access_unit); !unit.empty();
       unit = AfterStartCode(access_unit)) {
    // The first slice's header is all that is read of a picture, and its end is not looked for.
    if (TypeOf(unit) == NalType::kSlice || TypeOf(unit) == NalType::kKeySlice) {
      // The cut keeps Unescape from copying a whole slice for a few bytes of header.
      return ReadSlice(unit.first(std::min(unit.size(), kSliceHeaderBytes)), place);
    }
    const bytes_t nal = TakeNalUnit(access_unit);
    if (nal.empty()) break;
    if (TypeOf(nal) == NalType::kSequenceParameters) QPK_RETURN_IF_FAILED(ReadSequence(nal));
    if (TypeOf(nal) == NalType::kPictureParameters) QPK_RETURN_IF_FAILED(ReadPictureSet(nal));
  }
  return kOk;
}

// Reads the fields strictly in stream order, since each one's position depends on those before it.
// The result is built aside and stored only after the checks, so a damaged set leaves the earlier
// one of the same id in force.
status_t picture_order_t::ReadSequence(bytes_t nal) {
  const std::vector<uint8_t> plain = Unescape(nal);
  bit_reader_t bits(Payload(plain));
  const uint8_t profile = bits.Byte();
  const uint8_t constraints = bits.Byte();
  const uint8_t level = bits.Byte();
  const uint32_t id = bits.Golomb();
  sequence_t sequence;
  if (Contains(kHighProfiles, profile)) {
    const uint32_t chroma_format = bits.Golomb();
    if (chroma_format == kChromaSeparable) sequence.separate_colour_planes = bits.Bits(1) != 0;
    bits.Golomb();
    bits.Golomb();
    bits.Bits(1);
    if (bits.Bits(1) != 0) SkipScalingLists(bits, chroma_format);
  }
  sequence.frame_num_bits = bits.Golomb() + kLeastNumberBits;
  sequence.order_type = bits.Golomb();
  if (sequence.order_type == kOrderFromLsb) {
    sequence.order_lsb_bits = bits.Golomb() + kLeastNumberBits;
  } else if (sequence.order_type == kOrderFromCycle) {
    sequence.order_deltas_are_zero = bits.Bits(1) != 0;
    sequence.offset_for_non_reference = SignedGolomb(bits);
    sequence.offset_top_to_bottom = SignedGolomb(bits);
    const uint32_t cycle = bits.Golomb();
    // Cannot wait for the checks at the end, because the count decides how far the loop below
    // grows the vector.
    if (cycle > kMostOrderCycle) return kBadParameters;
    for (uint32_t i = 0; i < cycle; ++i)
      sequence.offsets_for_reference.push_back(SignedGolomb(bits));
  }
  bits.Golomb();
  bits.Bits(1);
  // Widened before the addition, so that the largest 32-bit code cannot wrap to zero.
  const int64_t width = bits.Golomb() + int64_t{1};
  const int64_t map_units = bits.Golomb() + int64_t{1};
  sequence.frames_only = bits.Bits(1) != 0;
  if (!sequence.frames_only) bits.Bits(1);
  bits.Bits(1);
  constexpr int kCropSides = 4;
  if (bits.Bits(1) != 0) {
    for (int side = 0; side < kCropSides; ++side) bits.Golomb();
  }
  const std::optional<uint32_t> stated = bits.Bits(1) != 0 ? ReadStatedDepth(bits) : std::nullopt;

  // One test of the reader covers all the reads above. The limits on bit counts matter later too:
  // ReadSlice reads that many bits, and OrderOf and FrameNumOffset shift by them.
  if (!bits.Ok() || id >= kMostParameterSets || sequence.frame_num_bits > kMostFrameNumBits ||
      sequence.order_type > kOrderFromFrameNum || sequence.order_lsb_bits > kMostFrameNumBits ||
      width > kMostMacroblocksAcross || map_units > kMostMacroblocksAcross) {
    return kBadParameters;
  }
  if (HasNoReordering(profile, constraints, sequence.order_type)) {
    sequence.reorder_depth = 0;
  } else if (stated) {
    sequence.reorder_depth = std::min(*stated, kMaxReorderDepth);
  } else {
    // Where fields are allowed, a map unit spans two rows of macroblocks in the frame: 34 units
    // make 68 rows, or 1088 lines.
    const int64_t frame_height = (sequence.frames_only ? 1 : kFieldsPerFrame) * map_units;
    sequence.reorder_depth = DepthAllowedByLevel(profile, constraints, level, width * frame_height);
    sequence.depth_is_stated = false;
  }
  sequences_[id] = std::move(sequence);
  return kOk;
}

// Does not look for the sequence it names, so the two kinds of set may come in either order;
// ReadSlice joins them. For the same reason the sequence id needs no limit here: one out of range
// is simply not found there.
status_t picture_order_t::ReadPictureSet(bytes_t nal) {
  const std::vector<uint8_t> plain = Unescape(nal.first(std::min(nal.size(), kPictureSetBytes)));
  bit_reader_t bits(Payload(plain));
  const uint32_t id = bits.Golomb();
  picture_set_t set = {.sequence_id = bits.Golomb()};
  bits.Bits(1);
  set.bottom_order_present = bits.Bits(1) != 0;
  if (!bits.Ok() || id >= kMostParameterSets) return kBadParameters;
  picture_sets_[id] = set;
  return kOk;
}

status_t picture_order_t::ReadSlice(bytes_t nal, std::optional<picture_place_t>& place) {
  constexpr int kReferenceShift = 5;
  constexpr uint8_t kReferenceBits = 3;
  const std::vector<uint8_t> plain = Unescape(nal);
  bit_reader_t bits(Payload(plain));
  // The two bits above the unit's type say whether others refer to it: a first byte of 0x65 gives
  // 3, a reference, and 0x01 gives 0. Read passes no empty unit, so the first byte exists.
  slice_t slice = {.is_key = TypeOf(nal) == NalType::kKeySlice,
                   .is_reference = (nal[0] >> kReferenceShift & kReferenceBits) != 0};
  bits.Golomb();
  if (bits.Golomb() >= kSliceTypeNumbers) return kBadSliceHeader;
  const auto set = picture_sets_.find(bits.Golomb());
  if (set == picture_sets_.end()) return kOk;  // the decoder says what is missing
  const auto found = sequences_.find(set->second.sequence_id);
  if (found == sequences_.end()) return kOk;
  const sequence_t& sequence = found->second;

  constexpr int kColourPlaneIdBits = 2;
  if (sequence.separate_colour_planes) bits.Bits(kColourPlaneIdBits);
  slice.frame_num = bits.Bits(static_cast<int>(sequence.frame_num_bits));
  // The field flag is in the header only if the sequence allows fields, so the order of this test
  // matters: reading it regardless would shift every later field by a bit.
  if (!sequence.frames_only && bits.Bits(1) != 0) {
    return {QPK_ERROR_UNSUPPORTED, "interlaced fields cannot be shown in order"};
  }
  if (slice.is_key) bits.Golomb();
  if (sequence.order_type == kOrderFromLsb) {
    slice.order_lsb = bits.Bits(static_cast<int>(sequence.order_lsb_bits));
    if (set->second.bottom_order_present) slice.order_deltas[1] = SignedGolomb(bits);
  } else if (sequence.order_type == kOrderFromCycle && !sequence.order_deltas_are_zero) {
    slice.order_deltas[0] = SignedGolomb(bits);
    if (set->second.bottom_order_present) slice.order_deltas[1] = SignedGolomb(bits);
  }
  // Must come before OrderOf, which changes the state that later pictures count from; a header cut
  // short leaves that state alone.
  if (!bits.Ok()) return kBadSliceHeader;

  place = {.order = OrderOf(sequence, slice),
           .starts_sequence = slice.is_key,
           .reorder_depth = sequence.reorder_depth,
           .depth_is_stated = sequence.depth_is_stated};
  return kOk;
}

// The order count of a frame: the smaller of its two fields'.
int64_t picture_order_t::OrderOf(const sequence_t& sequence, const slice_t& slice) {
  // Has to be worked out before the next two lines overwrite the previous numbers that it compares
  // with.
  const int64_t frame_num_offset = FrameNumOffset(sequence, slice);
  previous_frame_num_ = slice.frame_num;
  previous_frame_num_offset_ = frame_num_offset;

  if (sequence.order_type == kOrderFromLsb) {
    if (slice.is_key) previous_msb_ = previous_lsb_ = 0;
    const int64_t max_lsb = int64_t{1} << sequence.order_lsb_bits;
    const int64_t lsb = slice.order_lsb;
    int64_t msb = previous_msb_;
    // The stream sends only the low bits, so a jump of half the range or more is taken for a wrap.
    // With 4 bits, 2 after 14 is a fall of 12, at least 8, so msb rises by 16 and the count is 18.
    if (lsb < previous_lsb_ && previous_lsb_ - lsb >= max_lsb / 2) msb += max_lsb;
    // The opposite case is a picture shown before the wrap but decoded after it: with 16 and 2
    // kept, an lsb of 14 brings msb back to 0, and the count is 14.
    if (lsb > previous_lsb_ && lsb - previous_lsb_ > max_lsb / 2) msb -= max_lsb;
    // Pictures that nothing refers to leave the base alone, so the next picture is measured from
    // the last reference.
    if (slice.is_reference) previous_msb_ = msb, previous_lsb_ = lsb;
    const int64_t top = msb + lsb;
    return std::min(top, top + slice.order_deltas[1]);
  }

  if (sequence.order_type == kOrderFromFrameNum) {
    // A non-reference frame takes the count just below its step, which puts it between the
    // reference before it and the one that follows with the same frame number.
    return kOrderStep * (frame_num_offset + slice.frame_num) - (slice.is_reference ? 0 : 1);
  }

  const std::vector<int32_t>& offsets = sequence.offsets_for_reference;
  int64_t frame = offsets.empty() ? 0 : frame_num_offset + slice.frame_num;
  // A non-reference frame counts from the frame before it, and offset_for_non_reference is added
  // further down.
  if (!slice.is_reference && frame > 0) --frame;
  int64_t expected = 0;
  if (frame > 0) {
    const auto cycle = static_cast<int64_t>(offsets.size());
    const int64_t per_cycle = std::accumulate(offsets.begin(), offsets.end(), int64_t{0});
    const auto in_cycle = static_cast<ptrdiff_t>((frame - 1) % cycle);
    // Whole cycles first, then the offsets of the cycle begun, this frame's included. With offsets
    // 2 and 4, frame 5 has 4 / 2 = 2 whole cycles of 6 and then the first offset: 12 + 2 = 14.
    expected = (frame - 1) / cycle * per_cycle +
               std::accumulate(offsets.begin(), offsets.begin() + in_cycle + 1, int64_t{0});
  }
  if (!slice.is_reference) expected += sequence.offset_for_non_reference;
  const int64_t top = expected + slice.order_deltas[0];
  return std::min(top, top + sequence.offset_top_to_bottom + slice.order_deltas[1]);
}

// Adds up the wraps of the frame number since the last key frame. With 4 bits, 0 after 15 adds 16,
// so that frame counts as 16. An equal number is no wrap, as frames may share one.
int64_t picture_order_t::FrameNumOffset(const sequence_t& sequence, const slice_t& slice) const {
  if (slice.is_key) return 0;
  const int64_t max_frame_num = int64_t{1} << sequence.frame_num_bits;
  return previous_frame_num_ > slice.frame_num ? previous_frame_num_offset_ + max_frame_num
                                               : previous_frame_num_offset_;
}

}  // namespace qpk
