/*
 * Picks the parameter sets out of length-prefixed H.264 units and copies each with its type and
 * id. `FindParameterSets` walks a sample and hands each unit to `AppendIfParameterSet`, which
 * ignores other types. On failure, sets found earlier remain in the list.
 */
#include "mp4/box/nal_units.h"

#include <bit>
#include <climits>

namespace qTarnel {
namespace {

// Where the id begins in a unit, how many bits its largest value needs, and the code reported when
// the unit is refused.
struct set_layout_t {
  size_t id_offset;
  int id_bits;
  uint16_t refusal_site;
};
constexpr set_layout_t kSpsLayout = {sizeof(sps_head_t), 5, 0x1A2};
constexpr set_layout_t kPpsLayout = {sizeof(uint8_t), 8, 0x1C0};

// Reads an Exp-Golomb number. One that is too long for the id's bits gives the largest id.
uint8_t ReadId(bytes_t bytes, int id_bits) {
  constexpr int kWindowBits = 16;
  const uint16_t window = bytes[0] << CHAR_BIT | (bytes.size() > 1 ? bytes[1] : 0);
  const int zeros = std::countl_zero(window);
  // The largest id is also the first to have this many zeros: 31 for 5 bits, 255 for 8. The early
  // return therefore gives it correctly, and the number below fits into the window.
  if (zeros >= id_bits) return (1 << id_bits) - 1;
  // The bits 00101 have two zeros, so the top five bits are taken: 5 - 1 = 4.
  return (window >> (kWindowBits - (2 * zeros + 1))) - 1;
}

}  // namespace

result_t AppendIfParameterSet(bytes_t unit, parameter_sets_t& sets) {
  if (unit.empty()) return kOk;
  const NalType type = TypeOfNal(unit.front());
  if (type != NalType::kSps && type != NalType::kPps) return kOk;

  const set_layout_t& layout = type == NalType::kSps ? kSpsLayout : kPpsLayout;
  // At least one byte must follow the offset, as `ReadId` reads it unconditionally.
  if (unit.size() <= layout.id_offset || unit.size() > UINT16_MAX) {
    return Result(layout.refusal_site, Kind::kBadArgument);
  }
  const uint8_t id = ReadId(unit.subspan(layout.id_offset), layout.id_bits);
  sets.push_back({type, id, {unit.begin(), unit.end()}});
  return kOk;
}

result_t FindParameterSets(bytes_t sample, parameter_sets_t& sets) {
  for (byte_reader_t reader(sample); reader.Remaining() > 0;) {
    const bytes_t unit = reader.Take(reader.ReadBigEndian<nal_length_t>());
    if (!reader.Ok()) return Result(0x7B, Kind::kBadArgument);
    QTN_RETURN_IF_FAILED(AppendIfParameterSet(unit, sets));
  }
  return kOk;
}

}  // namespace qTarnel
