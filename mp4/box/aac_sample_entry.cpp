/*
 * Writes and reads the MP4 description of AAC samples: an audio sample entry around an esds box of
 * nested descriptors. Writing builds the descriptors from the inside out, since each states its
 * size ahead of its contents. Parse goes back over the same layout by skipping fixed distances, so
 * a change to a written field or size needs the same change on the reading side. As samples
 * arrive, UpdateBitrates keeps the figures that the next write puts into the esds box.
 */
#include "mp4/box/aac_sample_entry.h"

#include <array>
#include <climits>

namespace qTarnel {
namespace {

// MPEG-4 audio, and the three profiles of MPEG-2 AAC.
constexpr std::array<uint8_t, 4> kAacObjectTypes = {0x40, 0x66, 0x67, 0x68};
constexpr size_t kZerosBeforeChannels = 8;
// The zeros, then channel count, bits per sample and a pre-defined field of two bytes each: 8 + 6
// = 14.
constexpr size_t kFieldsBeforeRate = kZerosBeforeChannels + 3 * sizeof(uint16_t);
constexpr uint16_t kBitsPerSample = 16;
constexpr result_t kNoDescriptor = Result(0x15E, Kind::kBadBox);

// A descriptor's size is written in so many bytes of 7 bits each. These sizes all fit the last.
struct descriptor_t {
  // The tag and the size bytes: 5 for a four-byte size, 2 for a one-byte size.
  size_t HeaderSize() const { return sizeof(tag) + size_bytes; }

  uint8_t tag;
  size_t size_bytes;
};
constexpr descriptor_t kEsDescriptor = {3, 4};
constexpr descriptor_t kDecoderConfig = {4, 4};
constexpr descriptor_t kDecoderSpecificInfo = {5, 1};
constexpr descriptor_t kSlConfig = {6, 1};
constexpr uint8_t kSizeGoesOn = 0x80;

constexpr size_t kStreamIdAndFlagsSize = 3;
// Stream type 5, audio, shifted up by two bits, with the reserved lowest bit at 1.
constexpr uint8_t kAudioStreamByte = 0x15;
constexpr uint32_t kBufferSizeMask = 0xFFFFFF;
constexpr uint8_t kSlConfigOfMp4Files = 2;

// Where the fields lie in the 16 bits of an AudioSpecificConfig, above three flags that are 0.
constexpr int kChannelConfigShift = 3;
constexpr int kFrequencyIndexShift = kChannelConfigShift + aac_config_t::kChannelConfigBits;
constexpr int kObjectTypeShift = kFrequencyIndexShift + aac_config_t::kFrequencyIndexBits;

// Each size byte but the last has its top bit set, to say that another follows. An ES descriptor
// with 28 bytes of contents begins 03 80 80 80 1C. Contents must stay below 128 bytes to fit the
// last byte's seven bits.
void WriteDescriptor(box_writer_t& out, const descriptor_t& descriptor, bytes_t contents) {
  out.U8(descriptor.tag);
  for (size_t byte = 1; byte < descriptor.size_bytes; ++byte) out.U8(kSizeGoesOn);
  out.U8(contents.size());
  out.Bytes(contents);
}

// With the standard widths of five, four and four bits, object type 2, frequency index 4 and
// channel configuration 2 give 0x1000 | 0x200 | 0x10 = 0x1210.
std::vector<uint8_t> AudioSpecificConfig(const aac_config_t& config) {
  box_writer_t out;
  out.U16(config.audio_object_type << kObjectTypeShift |
          config.sampling_frequency_index << kFrequencyIndexShift |
          config.channel_config << kChannelConfigShift);
  return out.Take();
}

void ReadAudioSpecificConfig(byte_reader_t& reader, aac_config_t& config) {
  const auto bits = reader.ReadBigEndian<uint16_t>();
  config.audio_object_type = bits >> kObjectTypeShift;
  config.sampling_frequency_index =
      LowBits(bits >> kFrequencyIndexShift, aac_config_t::kFrequencyIndexBits);
  config.channel_config = LowBits(bits >> kChannelConfigShift, aac_config_t::kChannelConfigBits);
}

// 400 bytes over 1024 ticks, at 48000 ticks a second, make 150000. The duration divides, so it
// must not be 0.
uint32_t BitsPerSecond(uint64_t bytes, uint64_t duration, uint32_t timescale) {
  return bytes * CHAR_BIT * timescale / duration;
}

}  // namespace

void CMp4EsdBox::WriteFields(box_writer_t& out) const {
  WriteDescriptor(out, kEsDescriptor, EsDescriptor());
}

std::vector<uint8_t> CMp4EsdBox::EsDescriptor() const {
  box_writer_t out;
  out.U16(stream_id_);
  out.U8(0);  // flags
  WriteDescriptor(out, kDecoderConfig, DecoderConfigDescriptor());
  WriteDescriptor(out, kSlConfig, BytesOf(kSlConfigOfMp4Files));
  return out.Take();
}

std::vector<uint8_t> CMp4EsdBox::DecoderConfigDescriptor() const {
  box_writer_t out;
  out.U8(config_.object_type_indication);
  out.U8(kAudioStreamByte);
  out.U24(bitrates_.buffer_size);
  out.U32(bitrates_.maximum);
  out.U32(bitrates_.average);
  WriteDescriptor(out, kDecoderSpecificInfo, AudioSpecificConfig(config_));
  return out.Take();
}

result_t CMp4EsdBox::Parse(bytes_t body) {
  byte_reader_t reader = FieldsOf(body);
  // Passes over 5 + 3 + 5 = 13 bytes. The stream id is among them, so the box keeps the one it was
  // constructed with.
  reader.Skip(kEsDescriptor.HeaderSize() + kStreamIdAndFlagsSize + kDecoderConfig.HeaderSize());
  config_.object_type_indication = reader.ReadBigEndian<uint8_t>();
  // The 24-bit size is read together with the audio stream byte before it, which the mask drops.
  bitrates_.buffer_size = reader.ReadBigEndian<uint32_t>() & kBufferSizeMask;
  bitrates_.maximum = reader.ReadBigEndian<uint32_t>();
  bitrates_.average = reader.ReadBigEndian<uint32_t>();
  reader.Skip(kDecoderSpecificInfo.HeaderSize());
  ReadAudioSpecificConfig(reader, config_);
  // A body that ends early shows only here, when the configuration and bitrates may already have
  // been overwritten.
  return reader.Ok() ? kOk : kNoDescriptor;
}

result_t CAacSampleEntry::Check(const aac_config_t& config) {
  const bool known = std::ranges::count(kAacObjectTypes, config.object_type_indication) > 0;
  return known ? kOk : Result(0x16, Kind::kCreateFailed);
}

// Durations are added up in ticks, so the average holds only while the samples share one
// timescale. The largest size and the peak rate never go down, and go on from the values that
// Parse loaded.
void CAacSampleEntry::UpdateBitrates(const CMp4Sample& sample) {
  const uint32_t size = sample.data.size();
  total_duration_ += sample.duration;
  total_bytes_ += size;

  bitrates_t& rates = esds_.Bitrates();
  rates.buffer_size = std::max(rates.buffer_size, size);
  rates.maximum = std::max(rates.maximum, BitsPerSecond(size, sample.duration, sample.timescale));
  rates.average = BitsPerSecond(total_bytes_, total_duration_, sample.timescale);
}

result_t CAacSampleEntry::Parse(bytes_t body) {
  byte_reader_t reader = EntryFieldsOf(body);
  reader.Skip(kFieldsBeforeRate);
  sample_rate_ = reader.ReadBigEndian<uint32_t>();
  if (!reader.Ok()) return Result(0x149, Kind::kBadBox);
  reader.Skip(sizeof(uint16_t));
  if (reader.Remaining() == 0) return Result(0x14F, Kind::kBadBox);

  bytes_t esds;
  // Without an esds box the view stays empty, and parsing it then fails with kNoDescriptor too.
  QTN_RETURN_IF_FAILED(FindBox(reader.Take(reader.Remaining()), "esds", kNoDescriptor, esds));
  QTN_RETURN_IF_FAILED(esds_.Parse(esds));
  // The totals are not saved, so the average starts afresh, from one byte in one tick.
  total_duration_ = total_bytes_ = 1;
  return Check(esds_.Config());
}

void CAacSampleEntry::WriteFields(box_writer_t& out) const {
  out.Zeros(kZerosBeforeChannels);
  // This field says only mono or stereo: configuration 0 becomes 1, and 6 becomes 2. The
  // AudioSpecificConfig carries the unclamped value.
  out.U16(std::clamp<uint8_t>(esds_.Config().channel_config, 1, 2));
  out.U16(kBitsPerSample);
  out.U16(0);  // pre-defined
  // A reserved field and the rate as a 16.16 number, as long as the rate has 16 bits.
  out.U32(sample_rate_);
  out.U16(0);
  esds_.Write(out);
}

}  // namespace qTarnel
