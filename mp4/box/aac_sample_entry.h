// The description of AAC samples (ISO/IEC 14496-14, with the descriptors of ISO/IEC 14496-1).
#pragma once

#include "mp4/box/sample.h"
#include "mp4/box/sample_entry.h"

namespace qTarnel {

struct bitrates_t {
  uint32_t buffer_size = 0;  // bytes of the largest sample
  uint32_t maximum = 0;      // bits per second
  uint32_t average = 0;
};

class CMp4EsdBox final : public CMp4FullBox {
 public:
  CMp4EsdBox(uint32_t stream_id, const aac_config_t& config)
      : CMp4FullBox("esds"), stream_id_(stream_id), config_(config) {}

  const aac_config_t& Config() const { return config_; }
  bitrates_t& Bitrates() { return bitrates_; }
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;
  std::vector<uint8_t> EsDescriptor() const;
  std::vector<uint8_t> DecoderConfigDescriptor() const;

  uint32_t stream_id_;
  aac_config_t config_;
  bitrates_t bitrates_;
};

class CAacSampleEntry final : public CSampleEntry {
 public:
  // `index` is the entry's own, from 1.
  explicit CAacSampleEntry(uint32_t index, const aac_config_t& config = {}, uint32_t rate = 0)
      : CSampleEntry("mp4a"), sample_rate_(rate), esds_(index, config) {}

  // Fails for an object type that is not AAC.
  static result_t Check(const aac_config_t& config);

  bool SameConfig(const aac_config_t& config) const { return esds_.Config() == config; }
  // The sample's duration is not 0.
  void UpdateBitrates(const CMp4Sample& sample);
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  uint32_t sample_rate_;
  CMp4EsdBox esds_;
  uint64_t total_duration_ = 0;
  uint64_t total_bytes_ = 0;
};

}  // namespace qTarnel
