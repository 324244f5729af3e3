// What stands behind the sample interfaces: setters that fill in a sample record.
#pragma once

#include "mp4/box/mp4_file.h"
#include "mp4/box/sample.h"

namespace qTarnel {

// Implements the setters that video and sound share, over a record that the writer reads through
// `Record`. Writing does not reset the record: each value holds for later samples until it is set
// again.
template <typename Interface>
class sample_form_t : public Interface {
 public:
  explicit sample_form_t(const CMp4Sample& record) : record_(record) {}

  const CMp4Sample& Record() const { return record_; }

  // Keeps only a view, so the bytes must still be there when the sample is written.
  void SetData(bytes_t data) override { record_.data = data; }
  // No setter turns this off again; it holds for the rest of the form's life.
  void SetNoCopy() override { record_.no_copy = true; }
  // Stays on like the other values, so pass false before the next sample unless that should be a
  // checkpoint too.
  void SetCheckpoint(bool checkpoint) override { record_.checkpoint = checkpoint; }

 protected:
  CMp4Sample record_;
};

// Duration, sync and config start out as zero and false. The caller sets them, and changes sync
// and config whenever a sample differs from the one before.
class CMp4VideoSample final : public sample_form_t<IMp4VideoSample> {
 public:
  CMp4VideoSample(uint32_t track_id, uint32_t timescale, extent_t size)
      : sample_form_t({.kind = Handler::kVideo,
                       .track_id = track_id,
                       .timescale = timescale,
                       .picture_size = size}) {}

  void SetDimensions(extent_t size) override { record_.picture_size = size; }
  void SetDuration(uint32_t duration) override { record_.duration = duration; }
  void SetSync(bool key_frame) override { record_.sync = key_frame; }
  void SetConfig(bool has_parameter_sets) override { record_.config = has_parameter_sets; }
};

class CMp4AudioSample final : public sample_form_t<IMp4AudioSample> {
 public:
  // Each sound sample counts as a sync sample and carries its configuration, and the interface has
  // no setters for these. The duration is a starting value, which `CMp4MediaBox::AddSample`
  // replaces.
  CMp4AudioSample(uint32_t track_id, uint32_t timescale)
      : sample_form_t({.kind = Handler::kSound,
                       .track_id = track_id,
                       .timescale = timescale,
                       .duration = kAacFrameLength,
                       .sync = true,
                       .config = true}) {}

  // Frame durations are derived from this rate, and zero is refused when the sample is added. The
  // record holds 44100 until this is called.
  void SetSampleRate(uint32_t rate) override { record_.sample_rate = rate; }
  void SetObjectType(uint32_t indication) override {
    // Keeps the low 8 bits, so 0x140 becomes 0x40.
    record_.aac.object_type_indication = static_cast<uint8_t>(indication);
  }
  void SetAudioObjectType(uint32_t type) override {
    // Values too wide for the field lose their upper bits without an error: 34 in 5 bits becomes
    // 2. The two setters below do the same with 4 bits, where 18 becomes 2.
    record_.aac.audio_object_type = LowBits(type, aac_config_t::kObjectTypeBits);
  }
  void SetSamplingFrequencyIndex(uint32_t index) override {
    record_.aac.sampling_frequency_index = LowBits(index, aac_config_t::kFrequencyIndexBits);
  }
  void SetChannelConfig(uint32_t config) override {
    record_.aac.channel_config = LowBits(config, aac_config_t::kChannelConfigBits);
  }
};

}  // namespace qTarnel
