#include "codec/h264/repeat_frames.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace qpk {
namespace {

constexpr uint8_t kReferenceSliceHeader = 0x61;

// With these the arithmetic coder starts out surest that a macroblock is skipped, in state 44.
constexpr uint32_t kCabacTable = 2;
constexpr uint32_t kQpDeltaCode = 49;  // +25, to 51

// H.264 table 9-44 from state 44 on: the part of the coder's range that stands for "not skipped".
constexpr uint8_t kUnlikelyRange[][4] = {
    {14, 18, 21, 24}, {14, 17, 20, 23}, {13, 16, 19, 22}, {12, 15, 18, 21}, {12, 14, 17, 20},
    {11, 14, 16, 19}, {11, 13, 15, 18}, {10, 12, 15, 17}, {10, 12, 14, 16}, {9, 11, 13, 15},
    {9, 11, 12, 14},  {8, 10, 12, 14},  {8, 9, 11, 13},   {7, 9, 11, 12},   {7, 9, 10, 12},
    {7, 8, 10, 11},   {6, 8, 9, 11},    {6, 7, 9, 10},    {6, 7, 8, 9}};

// Each macroblock is two decisions, "skipped" and "not the last", and both take the lower end of
// the range. So the coder writes only zeros, until the last macroblock names the upper end.
std::vector<uint8_t> CodeSkippedMacroblocks(size_t count) {
  constexpr uint32_t kFirstRange = 510;
  constexpr uint32_t kLeastRange = 256;
  constexpr uint32_t kRangeQuarter = 64;
  constexpr uint32_t kEndOfSliceRange = 2;
  constexpr int kRangeBits = 9;
  constexpr uint32_t kStopBit = 1;

  std::vector<uint8_t> bytes;
  bit_writer_t writer(bytes, 0);
  uint32_t range = kFirstRange;
  const auto widen = [&] {
    for (; range < kLeastRange; range *= 2) writer.Bits(0, 1);
  };
  for (size_t i = 0; i < count; ++i) {
    widen();
    const size_t state = std::min(i, std::size(kUnlikelyRange) - 1);
    range -= kUnlikelyRange[state][(range - kLeastRange) / kRangeQuarter];
    widen();
    range -= kEndOfSliceRange;
  }
  writer.Bits(range | kStopBit, kRangeBits);
  return bytes;
}

// Where a key frame's slice header keeps its idr_pic_id, and where its data begins.
struct key_slice_layout_t {
  size_t id_start;  // bits
  size_t id_end;
  size_t header_end;
  size_t data_start;  // bytes, after the ones that align the data
};

// Copies bits, which need not start or end on a byte.
void CopyBits(bytes_t from, size_t first, size_t end, bit_writer_t& writer) {
  constexpr size_t kBitsAtOnce = 16;
  bit_reader_t source(from.subspan(first / CHAR_BIT));
  source.Bits(static_cast<int>(first % CHAR_BIT));
  for (size_t left = end - first; left > 0;) {
    const auto count = static_cast<int>(std::min(left, kBitsAtOnce));
    writer.Bits(source.Bits(count), count);
    left -= static_cast<size_t>(count);
  }
}

std::optional<key_slice_layout_t> ReadKeySlice(bytes_t plain, int frame_number_bits,
                                               int picture_order_bits) {
  constexpr uint32_t kKeepsDeblocking = 1;  // disable_deblocking_filter_idc without offsets
  bit_reader_t reader(plain);
  reader.Byte();    // NAL header
  reader.Golomb();  // first_mb_in_slice
  reader.Golomb();  // slice_type
  reader.Golomb();  // pic_parameter_set_id
  reader.Bits(frame_number_bits);
  key_slice_layout_t layout = {.id_start = reader.Position()};
  reader.Golomb();  // idr_pic_id
  layout.id_end = reader.Position();
  reader.Bits(picture_order_bits);
  reader.Bits(2);   // no_output_of_prior_pics_flag, long_term_reference_flag
  reader.Golomb();  // slice_qp_delta
  if (reader.Golomb() != kKeepsDeblocking) {
    reader.Golomb();  // slice_alpha_c0_offset_div2
    reader.Golomb();  // slice_beta_offset_div2
  }
  layout.header_end = reader.Position();
  layout.data_start = (layout.header_end + CHAR_BIT - 1) / CHAR_BIT;
  const auto alignment = static_cast<int>(layout.data_start * CHAR_BIT - layout.header_end);
  // Only the slices of this module's own streams are known to be laid out so.
  if (!reader.Ok() || reader.Bits(alignment) != (1U << alignment) - 1) return std::nullopt;
  return layout;
}

}  // namespace

repeat_frames_t::repeat_frames_t(bytes_t sequence_parameters) {
  const std::vector<uint8_t> plain = Unescape(sequence_parameters);
  bit_reader_t reader(plain);
  reader.Bits(32);  // NAL header, profile, constraints, level
  reader.Golomb();  // seq_parameter_set_id
  frame_number_bits_ = kLeastNumberBits + static_cast<int>(reader.Golomb());
  const bool states_order = reader.Golomb() == 0;
  if (states_order) picture_order_bits_ = kLeastNumberBits + static_cast<int>(reader.Golomb());
  reader.Golomb();  // max_num_ref_frames
  reader.Bits(1);   // gaps_in_frame_num_value_allowed_flag
  const size_t columns = reader.Golomb() + 1;
  const size_t rows = reader.Golomb() + 1;
  skipped_macroblocks_ = CodeSkippedMacroblocks(columns * rows);
}

std::vector<uint8_t> repeat_frames_t::Repeat(uint32_t number) const {
  std::vector<uint8_t> plain;
  bit_writer_t writer(plain, 0);
  writer.Bits(kReferenceSliceHeader, CHAR_BIT);
  writer.Golomb(0);  // first_mb_in_slice
  writer.Golomb(0);  // slice_type: P
  writer.Golomb(0);  // pic_parameter_set_id
  WriteNumbers(writer, number);
  writer.Bits(0, 3);  // the references are counted, ordered and marked as by default
  writer.Golomb(kCabacTable);
  writer.Golomb(kQpDeltaCode);
  writer.Golomb(1);  // no deblocking
  writer.FillByteWithOnes();
  plain.insert(plain.end(), skipped_macroblocks_.begin(), skipped_macroblocks_.end());
  return Escape(plain);
}

std::vector<uint8_t> repeat_frames_t::Renumber(bytes_t slice, uint32_t number) const {
  std::vector<uint8_t> plain = Unescape(slice);
  bit_reader_t reader(plain);
  reader.Byte();    // NAL header
  reader.Golomb();  // first_mb_in_slice
  reader.Golomb();  // slice_type
  reader.Golomb();  // pic_parameter_set_id
  bit_writer_t writer(plain, reader.Position());
  WriteNumbers(writer, number);
  return Escape(plain);
}

std::vector<uint8_t> repeat_frames_t::RenumberKeyFrame(bytes_t slice, uint16_t id) const {
  const std::vector<uint8_t> plain = Unescape(slice);
  const std::optional<key_slice_layout_t> layout =
      ReadKeySlice(plain, frame_number_bits_, picture_order_bits_);
  if (!layout) return {slice.begin(), slice.end()};

  std::vector<uint8_t> renumbered;
  bit_writer_t writer(renumbered, 0);
  CopyBits(plain, 0, layout->id_start, writer);
  writer.Golomb(id);
  CopyBits(plain, layout->id_end, layout->header_end, writer);
  writer.FillByteWithOnes();
  renumbered.insert(renumbered.end(), plain.begin() + static_cast<ptrdiff_t>(layout->data_start),
                    plain.end());
  return Escape(renumbered);
}

void repeat_frames_t::WriteNumbers(bit_writer_t& writer, uint32_t number) const {
  writer.Bits(number, frame_number_bits_);
  writer.Bits(number * kOrderStep, picture_order_bits_);
}

}  // namespace qpk
